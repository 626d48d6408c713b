#include "GRandNum.h"

#include <glib.h>

#include <mutex>

namespace {

// A GRand is not safe to share between threads by itself.
std::mutex& GeneratorLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

GRand* CGRandNum::num_rand = g_rand_new();

int CGRandNum::GetRandRgn(int begin, int end) {
  if (end <= begin) return begin;
  std::lock_guard<std::mutex> guard(GeneratorLock());
  return g_rand_int_range(num_rand, begin, end);
}

bool CGRandNum::GetRandBoolean() {
  std::lock_guard<std::mutex> guard(GeneratorLock());
  return (g_rand_int(num_rand) & 0x8000u) != 0;
}
