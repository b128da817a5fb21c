// Message boxes: there is no screen; the box goes to the transcript and standard error.
#include <cstdio>
#include <iostream>

#include "win/user.h"
#include "winplat/transcript.h"

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const char* c = caption ? caption : "Error";
  const char* t = text ? text : "";
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%08X", static_cast<unsigned>(type));
  winplat::Transcript().Append("MessageBox", std::string(c) + " | " + t + " | " + flags);
  std::cerr << c << ": " << t << std::endl;
  return IDOK;
}
