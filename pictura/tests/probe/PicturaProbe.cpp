// A library that holds pictures under the same number and names as the test program's.
extern "C" int PicturaProbeAnchor() { return 1; }
