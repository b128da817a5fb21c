// List rows painted in alternating colours through NM_CUSTOMDRAW.
#pragma once

#include "win/win.h"

inline constexpr COLORREF kStripeBackground = RGB(255, 250, 238);
inline constexpr COLORREF kStripeText = RGB(30, 16, 200);

// At prepaint CDRF_NOTIFYITEMDRAW; at item prepaint odd rows get kStripeBackground,
// even rows COLOR_WINDOW, every row kStripeText, and CDRF_NEWFONT. Either result is
// also the dialog's DWLP_MSGRESULT. Other stages return 1 and set no result.
int DrawStripedListRow(HWND dialog, NMLVCUSTOMDRAW& draw);
