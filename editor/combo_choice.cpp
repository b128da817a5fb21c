#include "editor/combo_choice.h"

#include <algorithm>
#include <string>

namespace {

std::string WindowTextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

}  // namespace

ComboChoiceSubclass::ComboChoiceSubclass() : m_lastValid(GetACP()) {}

void ComboChoiceSubclass::OnAttach(HWND edit) {
  m_edit = edit;
  m_combo = GetParent(edit);
}

LRESULT ComboChoiceSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      m_lastValid.Assign(WindowTextOf(m_edit));
      break;
    case WM_KILLFOCUS:
      Validate(true);
      break;
    case WM_KEYDOWN:
      m_typing = wParam != VK_DELETE && wParam != VK_BACK;
      break;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}

void ComboChoiceSubclass::AddItem(const CodePageText& text) {
  m_choices.push_back(text);
  SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.Data()));
}

bool ComboChoiceSubclass::Validate(bool leaving) {
  const std::string text = WindowTextOf(m_combo);
  bool match = false;
  for (const CodePageText& choice : m_choices) {
    if (choice.Str() == text) {
      match = true;
      break;
    }
  }
  if (match) {
    m_lastValid.Assign(text);
  } else if (!leaving) {
    return false;
  }
  PostMessageA(GetParent(m_combo), WM_COMMAND, MAKEWPARAM(0, kComboChoiceChanged), reinterpret_cast<LPARAM>(m_combo));
  return false;
}

void ComboChoiceSubclass::ClearItems() {
  // Kept wide: the edit's text may hold what the ANSI list cannot.
  const int length = std::max(0, GetWindowTextLengthW(m_edit));
  WString text(static_cast<size_t>(length) + 1, u'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(m_edit, text.data(), length + 1))));
  m_choices.clear();
  for (;;) {
    const LRESULT left = SendMessageA(m_combo, CB_DELETESTRING, 0, 0);
    if (left == 0 || left == CB_ERR) break;
  }
  SetWindowTextW(m_edit, text.c_str());
}
