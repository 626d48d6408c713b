// Checks that each operation of an interface sits at its virtual-table slot: callers built
// before reach the operations through those positions.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace slot_order {

// The virtual-table slot a pointer to a virtual member names (the Itanium C++ ABI keeps one
// plus the slot's byte offset in its first word); -1 for a member that is not virtual.
template <typename Method>
std::ptrdiff_t SlotOf(Method method) {
  static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &method, sizeof(words));
  return (words[0] & 1) ? (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)) : -1;
}

struct Slot {
  const char* name;
  std::ptrdiff_t expected;
  std::ptrdiff_t actual;
};

template <typename Method>
Slot At(const char* name, std::ptrdiff_t expected, Method method) {
  return Slot{name, expected, SlotOf(method)};
}

inline void ExpectSlots(const std::vector<Slot>& slots) {
  for (const Slot& slot : slots) EXPECT_EQ(slot.actual, slot.expected) << slot.name;
}

}  // namespace slot_order
