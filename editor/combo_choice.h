// An editable combo box whose text must be one of its items: stacked on the combo
// box's edit, it remembers the last text that was valid (letter for letter, letter case
// included) and, when the focus leaves, hands the text to its page, which takes it or
// refuses it; a text is never changed behind the user's back.
#pragma once

#include <vector>

#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/text/text.h"
#include "ui/subclass.h"

class ComboChoiceSubclass : public SubclassHandler, public RefCountedBase {
 public:
  ComboChoiceSubclass();

  // Remembers the edit and its parent, the combo box.
  void OnAttach(HWND edit) override;
  // WM_SETFOCUS: the text becomes the last valid text; WM_KILLFOCUS: Validate(true);
  // WM_KEYDOWN: typing, unless the key is Delete or Backspace. All pass on.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Appends a choice to the list and to the combo box, whole in UTF-16.
  virtual void AddItem(const WString& text);
  // A text equal to a choice becomes the last valid text. On a match, and whatever the
  // text when `leaving` (the focus leaves), the combo box's parent is posted WM_COMMAND
  // (id 0, code kComboChoiceChanged, the combo box). Always false.
  virtual bool Validate(bool leaving);
  // Empties the choices and the combo box's list; the edit keeps its text.
  virtual void ClearItems();

  bool Typing() const { return m_typing; }
  const WString& LastValidText() const { return m_lastValid; }

 private:
  bool m_typing = false;
  std::vector<WString> m_choices;
  WString m_lastValid;
  HWND m_edit = nullptr;
  HWND m_combo = nullptr;
};

// The notification code ComboChoiceSubclass posts to the combo box's parent.
inline constexpr WORD kComboChoiceChanged = 0x200;
