// Random numbers from one process-wide GLib generator, seeded by GLib when the library loads.
#pragma once

typedef struct _GRand GRand;

class CGRandNum {
 public:
  // A uniform number from begin up to but not including end (begin when the range is empty).
  static int GetRandRgn(int begin, int end);
  static bool GetRandBoolean();

  static GRand* num_rand;
};
