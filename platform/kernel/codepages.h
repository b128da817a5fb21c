// The code pages of the layer: UTF-16 to and from 1252, 932 and UTF-8.
// Internal to the kernel library; product code calls MultiByteToWideChar and
// WideCharToMultiByte.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace winplat::codepages {

// Bytes to UTF-16. Bytes the page does not define become U+FFFD.
void Cp1252ToUtf16(std::string_view bytes, std::u16string& out);
void Cp932ToUtf16(std::string_view bytes, std::u16string& out);
void Utf8ToUtf16(std::string_view bytes, std::u16string& out);

// UTF-16 to bytes. A unit the page lacks (a lone surrogate included) becomes
// `defaultChar` and sets `usedDefault`; UTF-8 has no default character and
// writes U+FFFD for a lone surrogate.
void Utf16ToCp1252(std::u16string_view units, std::string_view defaultChar, std::string& out, bool& usedDefault);
void Utf16ToCp932(std::u16string_view units, std::string_view defaultChar, std::string& out, bool& usedDefault);
void Utf16ToUtf8(std::u16string_view units, std::string& out);

// Whether the 932 tables could be built (glibc's converter is present).
bool Cp932Available();

}  // namespace winplat::codepages
