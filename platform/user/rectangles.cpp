// Rectangle arithmetic of user32.
#include "win/user.h"

// Right and bottom edges lie outside: x 10 misses {0,0,10,10}.
BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
  if (!rect) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
