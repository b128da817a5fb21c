/*
 * Holds a combo box's edit text to a set of choices. OnAttach records the edit and its parent
 * combo, and AddItem adds each choice to both m_choices and the combo. Focus gain remembers the
 * text, and focus loss runs Validate, which posts kComboChoiceChanged to the combo's parent.
 */
#include "editor/combo_choice.h"

#include <algorithm>
#include <string>

#include "editor/control_text.h"

ComboChoiceSubclass::ComboChoiceSubclass() = default;

void ComboChoiceSubclass::OnAttach(HWND edit) {
  m_edit = edit;
  m_combo = GetParent(edit);
}

LRESULT ComboChoiceSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      m_lastValid = ControlText(m_edit);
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

void ComboChoiceSubclass::AddItem(const WString& text) {
  m_choices.push_back(text);
  SendMessageW(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool ComboChoiceSubclass::Validate(bool leaving) {
  const WString text = ControlText(m_combo);
  bool match = false;
  for (const WString& choice : m_choices) {
    if (choice == text) {
      match = true;
      break;
    }
  }
  if (match) {
    m_lastValid = text;
  } else if (!leaving) {
    return false;
  }
  // This is reached on an exact match, or on leaving focus even without one.
  PostMessageA(GetParent(m_combo), WM_COMMAND, MAKEWPARAM(0, kComboChoiceChanged), reinterpret_cast<LPARAM>(m_combo));
  return false;
}

// The edit text is saved and restored around the deletions, so the shown text survives.
// CB_DELETESTRING returns the count left, so the loop ends at 0 or on CB_ERR.
void ComboChoiceSubclass::ClearItems() {
  const WString text = ControlText(m_edit);
  m_choices.clear();
  for (;;) {
    const LRESULT left = SendMessageA(m_combo, CB_DELETESTRING, 0, 0);
    if (left == 0 || left == CB_ERR) break;
  }
  SetWindowTextW(m_edit, text.c_str());
}
