// Help panes opening and closing: one at a time through their toggles, all at once
// through "Expand / Collapse all help"; the rows below a pane move by its height + 20,
// on an embedded page the parent page's rows below it too.
#include "editor/member_control.h"
#include "editor/member_map_page.h"
#include "evaluators/root_evaluator.h"
#include "ui/help_pane.h"
#include "ui/hyperlink.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/richedit.h"

namespace {

// Gap between a pane and the next row, counted into each move.
constexpr int kPaneGap = 20;
// A window moves when its top lies more than this far below the toggle's bottom.
constexpr int kBelowMargin = 5;

HelpPaneSubclass* PaneHandler(HWND pane) {
  return reinterpret_cast<HelpPaneSubclass*>(GetWindowLongPtrA(pane, GWLP_USERDATA));
}

// The window's rectangle in `page`'s client coordinates.
RECT RectInPage(HWND page, HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  RectScreenToClient(page, rect);
  return rect;
}

// The page of the evaluator in the dialog's DWLP_USER.
MemberMapPage* PageOfDialog(HWND dialog) {
  auto* section = reinterpret_cast<MemberMapEvaluator*>(GetWindowLongPtrA(dialog, DWLP_USER));
  return section != nullptr ? MemberMapPage::Of(*section) : nullptr;
}

// `y` of the page's client area in the parent's client coordinates.
int MapYToParent(HWND page, HWND parent, int y) {
  POINT point{0, y};
  MapWindowPoints(page, parent, &point, 1);
  return point.y;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM lParam) {
  auto* target = reinterpret_cast<std::pair<HWND, ChildRects*>*>(lParam);
  if (reinterpret_cast<HWND>(GetWindowLongPtrA(child, GWLP_HWNDPARENT)) == target->first)
    target->second->emplace(child, RectInPage(target->first, child));
  return TRUE;
}

}  // namespace

void CollectChildRects(HWND window, ChildRects& children) {
  std::pair<HWND, ChildRects*> target{window, &children};
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&target));
}

const MemberMapPage::HelpRow* MemberMapPage::FindHelpRow(const MemberInfo* member) {
  if (member == nullptr) return nullptr;
  HWND toggle = GetMemberWindow(*member, kHelpToggleWindow);
  if (toggle == nullptr) return nullptr;
  auto it = m_helpRows.find(toggle);
  return it != m_helpRows.end() ? &it->second : nullptr;
}

void MemberMapPage::ToggleHelpRow(HelpRow& row) {
  HelpPaneSubclass* handler = PaneHandler(row.pane);
  if (handler == nullptr) return;
  row.expanded = !row.expanded;
  handler->SetExpanded(row.expanded);
  HWND page = PageWindow();
  const RECT toggle = RectInPage(page, row.toggle);
  const int height = GetWindowHeight(row.pane);
  RichEdit_RequestResize(row.pane);
  const int delta = row.expanded ? height + kPaneGap : -(height + kPaneGap);
  ChildRects children;
  CollectChildRects(page, children);
  if (!row.expanded) ShowWindow(row.pane, SW_HIDE);
  const bool nested = Owner().EditorState().m_nested != 0;
  HWND parent = GetParent(page);
  if (nested) {
    if (MemberMapPage* parentPage = PageOfDialog(parent)) {
      ChildRects parentChildren;
      CollectChildRects(parent, parentChildren);
      parentPage->ShiftChildrenBelow(parentChildren, MapYToParent(page, parent, toggle.bottom + kBelowMargin), delta);
      parentPage->MoveChildren(parentChildren);
    }
  }
  ShiftChildrenBelowRow(children, row, delta);
  MoveChildren(children);
  if (row.expanded) ShowWindow(row.pane, SW_SHOW);
  // A width change makes the rich edit lay its text out again.
  constexpr UINT kResize = SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE;
  const int width = GetWindowWidth(row.pane);
  const int paneHeight = GetWindowHeight(row.pane);
  SetWindowPos(row.pane, nullptr, 0, 0, width - 10, paneHeight, kResize);
  SetWindowPos(row.pane, nullptr, 0, 0, width, paneHeight, kResize);
  PostMessageA(nested ? parent : page, WM_SIZE, SIZE_RESTORED, 0);
}

void MemberMapPage::ToggleAllHelp() {
  // Set: the next click collapses. The panes may have been toggled by hand since.
  bool collapse = m_allHelpExpanded;
  if (!collapse && AllHelpRowsIn(true)) collapse = true;
  if (collapse && AllHelpRowsIn(false)) collapse = false;
  ChildRects children;
  ChildRects noParent;
  ApplyHelpState(children, noParent, collapse);
  // Expanding: move the rows out of the way, then show the panes; collapsing the other
  // way round.
  auto apply = [collapse](MemberMapPage& page, const ChildRects& rects) {
    if (collapse) page.ShowHelpPanes();
    page.MoveChildren(rects);
    if (!collapse) page.ShowHelpPanes();
  };
  for (Evaluator* embedded : m_embeddedPages) {
    MemberMapPage* page = Of(*embedded);
    if (page == nullptr) continue;
    ChildRects embeddedChildren;
    page->ApplyHelpState(embeddedChildren, children, collapse);
    apply(*page, embeddedChildren);
  }
  apply(*this, children);
  SetAllHelpExpanded(!collapse);
  HWND page = PageWindow();
  PostMessageA(Owner().EditorState().m_nested ? GetParent(page) : page, WM_SIZE, SIZE_RESTORED, 0);
  PostMessageA(page, WM_SIZE, SIZE_RESTORED, 0);
}

ChildRects& MemberMapPage::ApplyHelpState(ChildRects& children, ChildRects& parentChildren, bool state) {
  HWND page = PageWindow();
  CollectChildRects(page, children);
  const bool nested = Owner().EditorState().m_nested != 0;
  HWND parent = GetParent(page);
  MemberMapPage* parentPage = nested ? PageOfDialog(parent) : nullptr;
  for (auto& [toggle, row] : m_helpRows) {
    HelpPaneSubclass* handler = PaneHandler(row.pane);
    if (handler == nullptr) break;
    handler->SetExpanded(row.expanded);
    if (row.expanded != state) continue;
    const int height = GetWindowHeight(row.pane);
    const int delta = row.expanded ? -(height + kPaneGap) : height + kPaneGap;
    ShiftChildrenBelowRow(children, row, delta);
    SendMessageA(toggle, BM_SETSTATE, TRUE, 1);
    row.expanded = !row.expanded;
    handler->SetExpanded(row.expanded);
    if (parentPage != nullptr) {
      const int y = MapYToParent(page, parent, RectInPage(page, toggle).bottom) + kBelowMargin;
      parentPage->ShiftChildrenBelow(parentChildren, y, delta);
    }
  }
  return children;
}

bool MemberMapPage::AllHelpRowsIn(bool state) {
  for (const auto& [toggle, row] : m_helpRows)
    if (row.expanded != state) return false;
  for (Evaluator* embedded : m_embeddedPages) {
    MemberMapPage* page = Of(*embedded);
    if (page != nullptr && !page->AllHelpRowsIn(state)) return false;
  }
  return true;
}

void MemberMapPage::ShowHelpPanes() {
  for (const auto& [toggle, row] : m_helpRows) {
    SendMessageA(toggle, WM_KILLFOCUS, 0, 0);
    ShowWindow(row.pane, row.expanded ? SW_SHOW : SW_HIDE);
  }
}

void MemberMapPage::ShiftChildrenBelow(ChildRects& children, int y, int delta) {
  HWND page = PageWindow();
  for (auto& [window, rect] : children) {
    if (RectInPage(page, window).top <= y) continue;
    rect.top += delta;
    rect.bottom += delta;
  }
  m_contentHeight += delta;
}

void MemberMapPage::ShiftChildrenBelowRow(ChildRects& children, const HelpRow& row, int delta) {
  HWND page = PageWindow();
  const RECT toggle = RectInPage(page, row.toggle);
  for (auto& [window, rect] : children) {
    if (RectInPage(page, window).top <= toggle.bottom + kBelowMargin) continue;
    rect.top += delta;
    rect.bottom += delta;
  }
  // The pane stays under its toggle, wherever the toggle goes.
  auto anchor = children.find(row.toggle);
  auto pane = children.find(row.pane);
  if (anchor != children.end() && pane != children.end()) {
    pane->second.top = anchor->second.top + DialogYToPixels(page, 14) - 1;
    pane->second.bottom = anchor->second.bottom + GetWindowHeight(row.pane) + 5;
  }
  m_contentHeight += delta;
}

void MemberMapPage::MoveChildren(const ChildRects& children) {
  HDWP batch = BeginDeferWindowPos(static_cast<int>(children.size()));
  if (batch == nullptr) return;
  for (const auto& [window, rect] : children) {
    batch =
        DeferWindowPos(batch, window, nullptr, rect.left, rect.top, 0, 0, SWP_NOCOPYBITS | SWP_NOZORDER | SWP_NOSIZE);
    // A failed entry abandons the whole batch.
    if (batch == nullptr) return;
  }
  EndDeferWindowPos(batch);
}

int MemberMapPage::OnNotify(HWND, int, LPARAM notification) {
  const auto* header = reinterpret_cast<const NMHDR*>(notification);
  if (header == nullptr) return 0;
  switch (header->code) {
    case EN_LINK:
      RichEdit_OpenClickedLink(reinterpret_cast<const ENLINK*>(header));
      return 0;
    case EN_REQUESTRESIZE: {
      HelpPaneSubclass* handler = PaneHandler(header->hwndFrom);
      if (handler == nullptr) return 0;
      const RECT& wanted = reinterpret_cast<const REQRESIZE*>(header)->rc;
      handler->SetRequestedHeight(wanted.bottom - wanted.top);
      return 1;
    }
    default:
      return 1;
  }
}

void MemberMapPage::OnHelpToggleState(HWND toggle) {
  auto it = m_helpRows.find(toggle);
  if (it != m_helpRows.end()) ToggleHelpRow(it->second);
  // The rows moved: a shown balloon follows its control.
  if (RootEvaluator* root = SettingsWindow()) FollowBalloon(*root);
}
