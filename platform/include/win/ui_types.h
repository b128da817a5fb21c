// Types of the window side that pages and dialogs keep: fonts, tree items, rectangles.
#pragma once

#include "win/types.h"

WINPLAT_DECLARE_HANDLE(HFONT);
WINPLAT_DECLARE_HANDLE(HTREEITEM);

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
