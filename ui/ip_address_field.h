// An IPv4 address entry over a static (or any control that hosts it): four numeric
// "Edit" parts, one per byte, most significant first. The caret moves on after three
// digits, a dot or the right arrow at the end, and back on backspace in an empty part
// or the left arrow at the start; an empty part shows 0 when it loses the focus.
// The address is a host-order number, part 0 in bits 24 to 31 (192.168.1.2 is
// 0xC0A80102). Private messages of the field:
//   0x59A  wParam uint32_t* that receives the address -> TRUE; FALSE, the address
//          left as it was, when a part's whole text is no decimal number 0 to 255
//   0x59B  wParam the address, written as four decimal numbers                   -> 0
// The parent sees the parts' EN_SETFOCUS and EN_KILLFOCUS as WM_COMMAND of the field
// itself (its id, its handle); no other notification of the parts.
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/text/text.h"
#include "ui/subclass.h"

inline constexpr UINT kIpAddressGet = 0x59A;
inline constexpr UINT kIpAddressSet = 0x59B;

class IpAddressField : public SubclassHandler, public RefCountedBase {
 public:
  explicit IpAddressField(HFONT font) : m_font(font) {}

  // Makes the four parts inside the host's window rectangle and marks the host
  // WS_EX_CONTROLPARENT so that dialog navigation enters them. A part that cannot be
  // created stays null.
  void OnAttach(HWND host) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The part edits, 0 (most significant) to 3; null before OnAttach or when creation failed.
  HWND Part(int index) const { return index >= 0 && index < 4 ? m_parts[index] : nullptr; }

 private:
  HWND m_parts[4] = {nullptr, nullptr, nullptr, nullptr};
  HFONT m_font;
  HINSTANCE m_instance = nullptr;
};

// The handler of one part.
class IpAddressPart : public SubclassHandler, public RefCountedBase {
 public:
  IpAddressPart(HFONT font, HINSTANCE instance, int index) : m_index(index), m_instance(instance), m_font(font) {}

  void OnAttach(HWND edit) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_index;
  HINSTANCE m_instance;
  HFONT m_font;
};

// "a.b.c.d", most significant byte first.
Utf16Text FormatIpAddressText(uint32_t address);
