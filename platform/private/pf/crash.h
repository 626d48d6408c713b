// What the unhandled-exception filter knows of the fatal signal it is running for; the dump
// writer reads it. System code never includes this.
#pragma once

namespace pf {

struct FatalSignal {
  int signo;
  int code;       // siginfo's si_code
  void* address;  // siginfo's si_addr
};

// The fatal signal the calling thread is handling, or null outside the filter.
const FatalSignal* currentFatalSignal();

// The name of a signal ("SIGSEGV"), "signal" for one without a name here.
const char* signalName(int signo);

}  // namespace pf
