// Dialog templates: DLGTEMPLATE and DLGTEMPLATEEX bytes as a description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/user.h"

namespace winplat::user {

// A class, menu or title field: a string, an ordinal, or nothing.
struct NameOrOrdinal {
  bool present = false;
  bool ordinal = false;
  WORD number = 0;
  WString text;
};

struct DialogItemSpec {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal cls;
  NameOrOrdinal title;
  const BYTE* creationData = nullptr;  // the size word and the bytes after it; null for none
  WORD creationSize = 0;
};

struct DialogSpec {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal cls;
  WString title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  WString face;
  std::vector<DialogItemSpec> items;
};

// The size of a template whose caller gives none (the indirect calls take a pointer).
inline constexpr size_t kUnknownTemplateSize = SIZE_MAX;
// Reads a template (the extended form when it starts with version 1 and 0xFFFF) that
// lies in `size` bytes; nullopt when a field or a control's creation data would lie past
// them.
std::optional<DialogSpec> ParseDialogTemplate(const void* bytes, size_t size);

// The class name a template's class ordinal stands for ("Button" for 0x80); empty for
// an ordinal with no class.
std::string ClassOfOrdinal(WORD ordinal);

}  // namespace winplat::user
