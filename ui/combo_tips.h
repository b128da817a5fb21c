// Tooltips for the items of a combo box: over the closed box the tip carries the text
// registered for the selected item, over the open list the text of the item under the
// pointer. Items without a text show no tip. No tooltip is made on Windows 9x below
// 4.10 or on NT below 4.0 SP6; the box then works as without the handler.
#pragma once

#include <map>

#include "VoRarEzu/containers/nocrt_string.h"
#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/critical_section.h"
#include "ui/subclass.h"

class ComboTipSubclass : public SubclassHandler, public RefCountedBase {
 public:
  ComboTipSubclass() = default;

  void OnAttach(HWND combo) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Texts in the ANSI code page; a change to the shown item takes effect at the next
  // mouse move.
  void SetItemTip(int item, const NoCrtString& text);
  void RemoveItemTip(int item);
  void ClearItemTips();
  // TTM_SETMAXTIPWIDTH now, or when the tooltip is made.
  void SetMaxTipWidth(int width);

  HWND Tooltip() const { return m_tooltip; }

 private:
  friend class ComboListTipSubclass;

  int m_maxTipWidth = -1;
  HWND m_tooltip = nullptr;
  HWND m_toolWindow = nullptr;  // of the registered tool; null when none
  CriticalSection m_lock;       // the texts and the shown index
  std::map<int, NoCrtString> m_texts;
  int m_shown = -1;
};

// Stacked on the drop-down list by the owner's OnAttach; the owner outlives it, the list
// being a child of the combo box.
class ComboListTipSubclass : public SubclassHandler, public RefCountedBase {
 public:
  explicit ComboListTipSubclass(ComboTipSubclass* owner) : m_owner(owner) {}

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  ComboTipSubclass* m_owner;
  int m_lastItem = -1;
  bool m_registered = false;
};
