// The handler on every control of a member page (and on its help toggles): typing or
// pasting marks the settings window modified, focus arriving by keyboard scrolls the
// control (or the help pane it opens) into view, and an error balloon stays on its
// control. It finds the page's MemberMapEvaluator in the page window's DWLP_USER.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "ui/subclass.h"

class RootEvaluator;

class MemberControlSubclass : public SubclassHandler, public RefCountedBase {
 public:
  explicit MemberControlSubclass(HWND pageWindow) : m_pageWindow(pageWindow) {}

  // Without a page evaluator every message passes on untouched. WM_KEYDOWN and WM_PASTE
  // enable OK and set m_modified; WM_SETFOCUS by keyboard (Tab or Enter down) scrolls:
  // a control without a MemberInfo (GWLP_USERDATA) itself, a member's help toggle its
  // pane when expanded, any other member control itself, nothing for a member without a
  // help row; then a shown balloon moves to its tool. Every message then passes on.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND m_pageWindow;
};

// A shown balloon moves to its current tool's window, which may have moved.
void FollowBalloon(RootEvaluator& root);
