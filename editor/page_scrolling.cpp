#include "editor/page_scrolling.h"

#include <cstdlib>

#include "win/win.h"

ScrollPlan PlanVerticalScroll(int code, int trackPosition, const ScrollBarState& bar, int contentHeight, int offset,
                              int clientHeight) {
  ScrollPlan plan;
  // Scrolled further than the content needs (the page grew): back to the content's end.
  if (offset != 0 && std::abs(offset) + clientHeight > contentHeight + 31) {
    plan.kind = ScrollPlan::kJump;
    plan.delta = clientHeight - contentHeight - offset - 30;
    plan.toMaximum = true;
    return plan;
  }
  if (offset != 0 && bar.position == bar.minimum) {
    plan.kind = ScrollPlan::kJump;
    plan.delta = -offset;
    return plan;
  }
  int position = bar.position;
  switch (code) {
    case SB_LINEUP:
      position -= kScrollLine;
      break;
    case SB_LINEDOWN:
      position += kScrollLine;
      break;
    case SB_PAGEUP:
      if (bar.position <= 0) return plan;
      position -= kScrollPage;
      break;
    case SB_PAGEDOWN:
      if (bar.position >= bar.maximum) return plan;
      position += kScrollPage;
      break;
    case SB_THUMBTRACK:
      position = static_cast<short>(trackPosition);
      break;
    case SB_ENDSCROLL:
      return plan;
    default:
      break;
  }
  plan.kind = ScrollPlan::kMove;
  plan.position = position;
  return plan;
}

int StretchedWidth(int pageRight, int controlLeft, int currentWidth, int minimumWidth) {
  int width = pageRight - controlLeft - kStretchedRightMargin;
  // Compared unsigned: a sum below zero counts as large.
  if (static_cast<unsigned>(pageRight - controlLeft + minimumWidth) <= static_cast<unsigned>(kStretchedRightMargin))
    width = currentWidth;
  return width >= minimumWidth && width > 0 ? width : minimumWidth;
}
