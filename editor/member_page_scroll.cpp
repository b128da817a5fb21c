// Sizing and scrolling a member page: stretched controls, separators and help panes
// fitted to the page, the scroll bar and the wheel, the framed look of an embedded page.
#include <algorithm>
#include <string>

#include "editor/member_map_page.h"
#include "editor/page_scrolling.h"
#include "evaluators/root_evaluator.h"
#include "ui/gdi_holders.h"
#include "ui/help_pane.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"

namespace {

// An embedded page is never laid out narrower than this, its frame's margin included.
constexpr int kEmbeddedMinimumWidth = 290;
// A window moves when its top lies more than this far below a grown pane's bottom.
constexpr int kBelowMargin = 5;
// Background behind the frame title when themed; it matches the themed page brush at 32 bits per
// pixel.
constexpr COLORREF kThemedPageColor = RGB(248, 247, 243);
constexpr COLORREF kFrameTitleColor = RGB(0, 70, 213);

// Members of these kinds get a control whose width follows the page: OnSize stretches it and
// RequiredClientWidth counts it at its minimum.
bool Stretched(int kind) {
  switch (kind) {
    case kMemberWord32Enum:
    case kMemberByteEnum:
    case kMemberUnicodeString:
    case kMemberCodePageString:
    case kMemberCodePageStringNc:
    case kMemberEncryptedString:
    case kMemberBinaryString:
      return true;
    default:
      return false;
  }
}

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  RectScreenToClient(GetParent(window), rect);
  return rect;
}

// The pane's HelpPaneSubclass, kept in GWLP_USERDATA. It is null when none is set, and such panes
// are skipped.
HelpPaneSubclass* PaneHandler(HWND pane) {
  return reinterpret_cast<HelpPaneSubclass*>(GetWindowLongPtrA(pane, GWLP_USERDATA));
}

// Queues moves and never resizes. Once DeferWindowPos fails the batch is null, so the remaining
// entries, and any later call with the same batch, do nothing.
void DeferMoves(HDWP& batch, const ChildRects& children) {
  for (const auto& [window, rect] : children) {
    if (batch == nullptr) return;
    batch =
        DeferWindowPos(batch, window, nullptr, rect.left, rect.top, 0, 0, SWP_NOCOPYBITS | SWP_NOZORDER | SWP_NOSIZE);
  }
}

// A positive delta moves the page's contents and children down and a negative one moves them up,
// and the uncovered part is repainted.
void ScrollPage(HWND page, int delta) {
  ScrollWindowEx(page, 0, delta, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

}  // namespace

int MemberMapPage::OnSize(int width, int height) {
  HWND page = PageWindow();
  if (page == nullptr) return 0;
  HWND parent = GetParent(page);
  RECT parentClient{};
  if (!GetClientRect(parent, &parentClient)) return 0;
  const EvaluatorEditorState& state = m_section.EditorState();
  const bool embedded = state.m_nested != 0;

  // An embedded page sizes itself to its parent's control area: its width is at least 290 less 10,
  // and its height at most the section's page height plus 20. With an area of 250 by 1000 and a
  // page height of 310, it becomes 280 by 330.
  if (embedded) {
    RECT area{};
    if (state.m_parent != nullptr) state.m_parent->GetControlRect(area);
    const int pageWidth = std::max<int>(area.right, kEmbeddedMinimumWidth);
    const int pageHeight = std::min<int>(area.bottom, m_section.GetPageHeight() + 20);
    SetWindowPos(page, nullptr, 0, 0, pageWidth - 10, pageHeight, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(page, &client);
    // A strip 5 pixels either side of the right edge is repainted at once, children included.
    const RECT strip{client.right - 5, client.top, client.right + 5, client.bottom};
    RedrawWindow(page, &strip, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  } else {
    // A top-level page resizes each embedded page before fitting its own rows.
    for (Evaluator* nested : m_embeddedPages) nested->OnSize(width, height);
  }

  RECT client{};
  GetClientRect(page, &client);
  for (auto& [name, member] : m_section.GetMemberMap().m_byName) {
    if (!Stretched(member.m_kind)) continue;
    HWND control = GetMemberWindow(member, kControlWindow);
    if (control == nullptr) continue;
    // Each stretched control takes the width that StretchedControlWidth gives. Its side control
    // sits 2 pixels to its right and 14 above its bottom.
    SetWindowPos(control, nullptr, 0, 0, StretchedControlWidth(client, control), GetWindowHeight(control),
                 SWP_NOMOVE | SWP_NOZORDER);
    if (HWND side = GetMemberWindow(member, kSideControlWindow)) {
      const RECT box = RectInParent(control);
      SetWindowPos(side, nullptr, box.right + 2, box.bottom - 14, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
  }
  const int clientWidth = client.right - client.left;
  // Separators span the client width less 10 and are 4 pixels high.
  for (HWND line : m_separatorLines) SetWindowPos(line, nullptr, 0, 0, clientWidth - 10, 4, SWP_NOMOVE | SWP_NOZORDER);
  UpdateScrollRange();
  // The height at which the range was set, so that below it can be seen whether grown panes need a
  // new range.
  const int rangedHeight = m_contentHeight;
  // Every pane first gets the new width, whether expanded or not. A width change makes a rich edit
  // lay its text out again before its RequestedHeight is read below.
  for (const auto& [toggle, row] : m_helpRows)
    SetWindowPos(row.pane, nullptr, 0, 0, clientWidth - 20, GetWindowHeight(row.pane), SWP_NOMOVE | SWP_NOZORDER);

  ChildRects children;
  CollectChildRects(page, children);
  ChildRects parentChildren;
  MemberMapPage* parentPage = embedded && state.m_parent != nullptr ? Of(*state.m_parent) : nullptr;
  if (parentPage != nullptr) CollectChildRects(parent, parentChildren);

  for (const auto& [toggle, row] : m_helpRows) {
    HelpPaneSubclass* handler = PaneHandler(row.pane);
    if (handler == nullptr) continue;
    auto found = children.find(row.pane);
    // The height before this pass comes from the rectangles just collected, or from the window if
    // the pane was not among them.
    const RECT before = found != children.end() ? found->second : RectInParent(row.pane);
    const int paneHeight = PageGeometry::ExpandedPaneHeight(handler->RequestedHeight(), handler->VerticalMargins());
    SetWindowPos(row.pane, nullptr, 0, 0, clientWidth - 20, paneHeight, SWP_NOMOVE | SWP_NOZORDER);
    // A pane that grew from 60 to 90 gives a delta of 30: windows whose top lies more than 5 below
    // its old bottom move down 30, and the content height grows by 30. Collapsed panes change size
    // but move nothing.
    const int delta = paneHeight - (before.bottom - before.top);
    if (delta == 0 || !row.expanded) continue;
    ShiftChildrenBelow(children, before.bottom + kBelowMargin, delta);
    if (parentPage != nullptr) {
      POINT below{0, before.bottom + kBelowMargin};
      MapWindowPoints(page, parent, &below, 1);
      // On an embedded page, the parent's rows below the same point, mapped into the parent, move
      // too, and the parent is told to size again.
      parentPage->ShiftChildrenBelow(parentChildren, below.y, delta);
      PostMessageA(parent, WM_SIZE, SIZE_RESTORED, 0);
    }
  }

  // One batch moves the parent's rows and this page's together, sized for both sets.
  HDWP batch = BeginDeferWindowPos(static_cast<int>(parentChildren.size() + children.size()));
  DeferMoves(batch, parentChildren);
  DeferMoves(batch, children);
  // A failed entry abandons the whole batch.
  if (batch != nullptr) EndDeferWindowPos(batch);
  // Grown panes lengthened the content after the range was set.
  if (m_contentHeight != rangedHeight) UpdateScrollRange();

  // The load-defaults link is placed after the rows have moved.
  if (RootEvaluator* root = SettingsWindow()) root->PositionLoadDefaultsLink();
  return 0;
}

// StretchedWidth works the width out from the page's right edge, the control's left edge and
// width, and s_minimumControlWidth.
int MemberMapPage::StretchedControlWidth(const RECT& page, HWND control) {
  const RECT box = RectInParent(control);
  return StretchedWidth(page.right, box.left, box.right - box.left, s_minimumControlWidth);
}

// The smallest client width at which no window is cut off: the rightmost edge over the member
// windows, the all-help link and the embedded pages.
int MemberMapPage::RequiredClientWidth() {
  int need = 0;
  for (auto& [name, member] : m_section.GetMemberMap().m_byName) {
    HWND control = GetMemberWindow(member, kControlWindow);
    const bool stretched = control != nullptr && Stretched(member.m_kind);
    // A stretched control at its minimum width, its side control after it.
    const int stretchedRight = stretched ? RectInParent(control).left + s_minimumControlWidth : 0;
    for (MemberWindow which : {kHelpToggleWindow, kLabelWindow, kControlWindow, kSideControlWindow}) {
      HWND window = GetMemberWindow(member, which);
      if (window == nullptr) continue;
      const RECT box = RectInParent(window);
      int right = box.right;
      // With the control at left 120 and a minimum of 100, stretchedRight is 220. The control then
      // needs 220 plus the right margin, and a 16-pixel side control needs 238.
      if (stretched && which == kControlWindow) right = stretchedRight + kStretchedRightMargin;
      if (stretched && which == kSideControlWindow) right = stretchedRight + 2 + (box.right - box.left);
      need = std::max<int>(need, right);
    }
  }
  if (m_allHelpLink != nullptr) need = std::max<int>(need, RectInParent(m_allHelpLink).right);
  for (Evaluator* nested : m_embeddedPages) {
    MemberMapPage* inner = Of(*nested);
    HWND window = inner != nullptr ? inner->PageWindow() : nullptr;
    if (window == nullptr) continue;
    // OnSize gives an embedded page the parent's width less 10, at least 280, at x 5.
    const int frame = GetWindowWidth(window) - GetClientWidth(window);
    // An embedded page needs its own required width plus its frame and 10, and never less than
    // 285.
    need = std::max(need, std::max(kEmbeddedMinimumWidth - 5, inner->RequiredClientWidth() + frame + 10));
  }
  return need;
}

// PlanVerticalScroll turns the scroll request into nothing, a jump to one end, or a move to a bar
// position.
void MemberMapPage::OnVerticalScroll(WPARAM wParam) {
  HWND page = PageWindow();
  if (page == nullptr) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(page, SB_VERT, &info)) return;
  const ScrollBarState bar{info.nMin, info.nMax, info.nPos};
  const ScrollPlan plan =
      PlanVerticalScroll(LOWORD(wParam), HIWORD(wParam), bar, m_contentHeight, m_scrollOffset, GetClientHeight(page));
  switch (plan.kind) {
    case ScrollPlan::kNothing:
      return;
    case ScrollPlan::kJump: {
      // A jump scrolls by the planned delta and pins the bar at its minimum or maximum.
      ScrollPage(page, plan.delta);
      SCROLLINFO position{};
      position.cbSize = sizeof(position);
      position.fMask = SIF_POS;
      position.nPos = plan.toMaximum ? info.nMax : info.nMin;
      SetScrollInfo(page, SB_VERT, &position, TRUE);
      m_scrollOffset += plan.delta;
      return;
    }
    case ScrollPlan::kMove: {
      SCROLLINFO position{};
      position.cbSize = sizeof(position);
      position.fMask = SIF_POS;
      position.nPos = plan.position;
      SetScrollInfo(page, SB_VERT, &position, TRUE);
      // The bar keeps the position within its range.
      GetScrollInfo(page, SB_VERT, &position);
      // With the bar at 100 and a plan of 140 held to 120, moved is -20, so the content scrolls up
      // 20 and m_scrollOffset falls by 20. The offset is the sum of all scrolls, negative when
      // scrolled down.
      const int moved = info.nPos - position.nPos;
      if (moved == 0) return;
      ScrollPage(page, moved);
      m_scrollOffset += moved;
      // Paints the uncovered part at once.
      UpdateWindow(page);
      return;
    }
  }
}

void MemberMapPage::OnMouseWheel(WPARAM wParam) {
  if (RootEvaluator* root = SettingsWindow()) root->HideBalloonTip();
  const auto delta = static_cast<short>(HIWORD(wParam));
  // Any wheel turn scrolls a whole page: toward the user scrolls down, away from the user scrolls
  // up.
  SendMessageA(PageWindow(), WM_VSCROLL, delta < 0 ? SB_PAGEDOWN : SB_PAGEUP, 0);
}

// Draws an embedded page's group frame and title off screen through MemoryDC, over a fill with the
// page brush.
void MemberMapPage::PaintGroupFrame(HDC dc) {
  HWND page = PageWindow();
  RECT client{};
  GetClientRect(page, &client);
  const EvaluatorEditorState& state = m_section.EditorState();
  const RootEvaluator* root = state.m_settingsWindow;
  const bool themed = root != nullptr && root->Window().m_themed;
  // A page with a description has a help toggle in its top-left corner, so its title starts
  // further right.
  const bool withHelp = !state.m_description.empty();
  {
    MemoryDC memory(dc, &client);
    HDC drawing = memory.Dc();
    FillRect(drawing, &client, m_pageBrush);
    GdiObject pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
    SelectObjectScope penScope(drawing, pen.Handle());
    SelectObjectScope brushScope(drawing, m_pageBrush);
    SelectObjectScope fontScope(drawing, PageFont());
    // The frame's rounded rectangle starts 8 pixels down, which leaves the top for the title.
    RoundRect(drawing, client.left, client.top + 8, client.right, client.bottom - 2, 5, 5);

    // The corner behind the help toggle, or where the title's line would cross.
    const RECT corner{client.left + (withHelp ? 4 : 9), client.top + 2, client.left + 20, client.top + 12};
    FillRect(drawing, &corner, m_pageBrush);

    // Spaces on both sides widen the opaque title background, so the frame line stops short of the
    // text.
    std::string title = " ";
    title.append(state.m_displayName.Data(), state.m_displayName.Length());
    title += " ";
    SetBkMode(drawing, OPAQUE);
    SetBkColor(drawing, themed ? kThemedPageColor : GetSysColor(COLOR_BTNFACE));
    SetTextColor(drawing, kFrameTitleColor);
    RECT titleBox = client;
    DrawTextA(drawing, title.c_str(), static_cast<int>(title.size()), &titleBox,
              DT_CALCRECT | DT_SINGLELINE | DT_CENTER);
    const int shift = withHelp ? 22 : 8;
    titleBox = RECT{titleBox.left + shift + 1, titleBox.top + 2, titleBox.right + shift - 2, titleBox.bottom + 2};
    DrawTextA(drawing, title.c_str(), static_cast<int>(title.size()), &titleBox, DT_SINGLELINE | DT_CENTER);
    InvalidateRect(page, nullptr, FALSE);
    // The scopes give the DC its objects back, then the pen goes, then the copy.
  }
}
