#include "editor/striped_rows.h"

int DrawStripedListRow(HWND dialog, NMLVCUSTOMDRAW& draw) {
  int result;
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      result = CDRF_NOTIFYITEMDRAW;
      break;
    case CDDS_ITEMPREPAINT:
      draw.clrTextBk = (draw.nmcd.dwItemSpec & 1) ? kStripeBackground : GetSysColor(COLOR_WINDOW);
      draw.clrText = kStripeText;
      result = CDRF_NEWFONT;
      break;
    default:
      return 1;
  }
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
  return result;
}
