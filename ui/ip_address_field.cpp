/*
 * Builds an IP address entry from four edit children on a host window. IpAddressField handles the
 * host and creates the parts, each subclassed by an IpAddressPart that knows its index. The host
 * packs the parts' values into one address for kIpAddressGet, most significant first, and writes
 * the four bytes back for kIpAddressSet. It forwards the parts' focus notices to its parent and
 * hands its own focus to the first part. The parts move focus among themselves through the dialog
 * with WM_NEXTDLGCTL on the arrow keys, '.', a digit typed into a full part, and Backspace.
 */
#include "ui/ip_address_field.h"

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kPartStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | ES_CENTER;

std::string TextOf(HWND window) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The value of a part's whole text: decimal digits for 0 to 255 (an empty text is 0);
// false for any other text.
bool PartValue(const std::string& text, unsigned& value) {
  if (text.size() > 3) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 255;
}

void SetNumber(HWND window, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  SetWindowTextA(window, text);
}

}  // namespace

void IpAddressField::OnAttach(HWND host) {
  RECT rect{};
  GetWindowRect(host, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Four equal parts separated by 2-pixel gaps: a 200-pixel host gives parts 48 wide at x = 1, 51,
  // 101 and 151.
  const int partWidth = width / 4 - 2;
  m_instance = GetModuleHandleA(nullptr);
  // WS_EX_CONTROLPARENT lets dialog navigation step into the parts.
  SetWindowLongA(host, GWL_EXSTYLE, GetWindowLongA(host, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  const int id = GetDlgCtrlID(host);
  for (int i = 0; i < 4; ++i) {
    HWND part = CreateWindowExA(0, "Edit", "0", kPartStyle, 1 + i * (partWidth + 2), 1, partWidth, height - 2, host,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    m_parts[i] = part;
    // A part that fails stays null; Get, Set and the text length skip it, with Get counting it as
    // 0.
    if (part) SubclassWindow(part, RefPtr<SubclassHandler>(new IpAddressPart(m_font, m_instance, i)));
  }
}

LRESULT IpAddressField::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      // Posted rather than sent, so the move happens after the host's own focus change; a TRUE
      // lParam makes wParam the window to focus.
      PostMessageA(GetParent(window), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_parts[0]), TRUE);
      return 0;
    case WM_GETTEXTLENGTH: {
      // The sum of the parts' lengths without dots: "192", "168", "1", "1" give 8.
      LRESULT length = 0;
      for (HWND part : m_parts)
        if (part) length += GetWindowTextLengthA(part);
      return length;
    }
    case WM_COMMAND: {
      // Only focus notices reach the parent, re-sent with the host as the control; every other
      // notice is dropped.
      const WORD code = HIWORD(wParam);
      if (code == EN_SETFOCUS || code == EN_KILLFOCUS)
        SendMessageA(GetParent(window), WM_COMMAND, wParam, reinterpret_cast<LPARAM>(window));
      return 0;
    }
    case kIpAddressGet: {
      uint32_t address = 0;
      for (HWND part : m_parts) {
        unsigned value = 0;
        // Fails on the first invalid part, leaving *wParam untouched. For example, 192, 168, 0, 1
        // give 0xC0A80001.
        if (part && !PartValue(TextOf(part), value)) return FALSE;
        address = address << 8 | value;
      }
      // A zero wParam only validates.
      if (wParam) *reinterpret_cast<uint32_t*>(wParam) = address;
      return TRUE;
    }
    case kIpAddressSet: {
      const auto address = static_cast<uint32_t>(wParam);
      for (int i = 0; i < 4; ++i)
        if (m_parts[i]) SetNumber(m_parts[i], (address >> (24 - 8 * i)) & 0xFF);
      return 0;
    }
    default:
      return CallPrevious(window, message, wParam, lParam);
  }
}

void IpAddressPart::OnAttach(HWND edit) {
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
  // Three characters at most, so a value up to 999 can be typed; kIpAddressGet rejects anything
  // above 255.
  SendMessageA(edit, EM_LIMITTEXT, 3, 0);
}

LRESULT IpAddressPart::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Focus moves through the dialog that holds the field: the part's grandparent.
  auto move = [window](bool previous) {
    PostMessageA(GetParent(GetParent(window)), WM_NEXTDLGCTL, previous ? 1 : 0, FALSE);
  };
  switch (message) {
    case WM_KEYDOWN: {
      DWORD start = 0, end = 0;
      // Asks the previous procedure directly. While text is selected none of the automatic moves
      // happen, so typing replaces the selection.
      CallPrevious(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      if (start != end) break;
      // Right at the end of the text moves forward and Left at the start moves back; the key still
      // reaches the edit.
      if (wParam == VK_RIGHT && m_index != 3 && start == static_cast<DWORD>(GetWindowTextLengthA(window))) move(false);
      if (wParam == VK_LEFT && m_index != 0 && start == 0) move(true);
      break;
    }
    case WM_CHAR: {
      DWORD start = 0, end = 0;
      CallPrevious(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      if (start != end) break;
      const int length = GetWindowTextLengthA(window);
      // '.' jumps to the next part and is not inserted; in the last part it reaches the edit.
      if (wParam == '.' && m_index != 3) {
        move(false);
        return 0;
      }
      // A digit typed into a full part moves focus on and is dropped, not carried into the next
      // part.
      if (wParam >= '0' && wParam <= '9' && length == 3 && m_index != 3) {
        move(false);
        return 0;
      }
      // Backspace (8) in an empty part goes back to the previous part.
      if (wParam == 8 && length == 0 && m_index != 0) {
        move(true);
        return 0;
      }
      break;
    }
    case WM_KILLFOCUS:
      // An empty part shows 0; any other text stays for the field's reader to judge.
      if (GetWindowTextLengthA(window) == 0) SetNumber(window, 0);
      break;
    case WM_NCPAINT:
      if (m_index < 3) {
        // The separator dot in the gap after the part.
        RECT client{};
        GetClientRect(window, &client);
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        // A single black pixel at the client's right edge, 8 pixels above the bottom. The message
        // is not passed on, so no default non-client painting runs.
        SetPixel(dc, client.right, client.bottom - 8, RGB(0, 0, 0));
        EndPaint(window, &paint);
        InvalidateRect(window, &client, FALSE);
      }
      return 0;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}

Utf16Text FormatIpAddressText(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
  return Utf16Text(AsciiText(text));
}
