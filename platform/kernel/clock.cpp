/*
 * Serves tick and Unix time from the system clocks, both shifted by one shared atomic offset, so
 * advancing it moves them together.
 */
#include "pf/kernel.h"

#include <atomic>
#include <ctime>

namespace pf {
namespace {

std::atomic<uint64_t> g_advancedMs{0};

int64_t monotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

uint64_t clockTickMicros() { return static_cast<uint64_t>(monotonicMicros()) + g_advancedMs.load() * 1000; }

uint64_t clockTickMs() { return clockTickMicros() / 1000; }

int64_t clockUnixMicros() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000 +
         static_cast<int64_t>(g_advancedMs.load()) * 1000;
}

void advanceClock(uint64_t ms) {
  // Must precede the wake-up, or a woken waiter could still read the old time and go back to
  // sleep.
  g_advancedMs.fetch_add(ms);
  notifyWaiters();  // due timers fire at the next wait
}

}  // namespace pf
