// A program's resource table, as winplat-rc writes it. Layer-only: product code never
// includes this header; the generated source does.
//
// The table is constant data (no code runs to build it); FindResourceA finds it through
// the symbol `winplat_program_resources` on first use, so resources can be read before
// main. A program links at most one table.
//
// WINPLAT_RESOURCE_DIR, when set, names a folder whose file "<type>/<id>" stands in for
// the table's resource (the type's name in upper case, a numeric type or id in decimal).
#pragma once

#include <cstddef>

namespace winplat {

struct ResourceEntry {
  const char* typeName;  // upper case; null for a numeric type
  unsigned typeId;       // the numeric type (0 for a named one)
  unsigned id;
  const unsigned char* data;
  std::size_t size;
};

struct ResourceTable {
  const ResourceEntry* entries;
  std::size_t count;
};

}  // namespace winplat

extern "C" const winplat::ResourceTable winplat_program_resources;
