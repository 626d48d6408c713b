// Resource tables: each library (and the program) registers the resources built into it at
// load time; FindResource and the loaders built on it search the table of the module asked
// for. The build writes the registering code from `resources/<deliverable>/resources.txt`.
#pragma once

#include "win/types.h"

#include <cstddef>

namespace pf {

// A type or a name is a number (`id` non-zero) or a string (`text`).
struct ResourceKey {
  WORD id;
  const char* text;
};

struct ResourceEntry {
  ResourceKey type;
  ResourceKey name;
  const unsigned char* data;
  size_t size;
};

// `anchor` is any address inside the registering module; its table is found by the module
// that holds it. The entries must live as long as the module.
void registerModuleResources(const void* anchor, const ResourceEntry* entries, size_t count);

}  // namespace pf
