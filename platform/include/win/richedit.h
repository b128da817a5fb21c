// The rich edit control "RichEdit20A" (riched20.dll, registered by the first
// LoadLibraryA of it): styled text streamed in and out through the caller's callback
// as plain ANSI, UTF-16 or RTF text, links, and the height its text needs.
#pragma once

#include "win/gdi.h"
#include "win/types.h"
#include "win/ui_types.h"
#include "win/user_messages.h"

#define RICHEDIT_CLASSA "RichEdit20A"

#define ES_SAVESEL 0x00008000
#define ES_DISABLENOSCROLL 0x00002000

#define EM_SETRECT 0x00B3
#define EM_LINESCROLL 0x00B6

#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_REQUESTRESIZE (WM_USER + 65)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_SETTEXTMODE (WM_USER + 89)
#define EM_GETTEXTMODE (WM_USER + 90)
#define EM_AUTOURLDETECT (WM_USER + 91)
#define EM_SHOWSCROLLBAR (WM_USER + 96)

#define EN_REQUESTRESIZE 0x0701
#define EN_LINK 0x070B

#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_LINK 0x04000000

#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SF_UNICODE 0x0010

#define TM_PLAINTEXT 1
#define TM_RICHTEXT 2

#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_ALL 0x0004

#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_LINK 0x00000020
#define CFM_COLOR 0x40000000
#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_LINK 0x00000020
#define CFE_AUTOCOLOR 0x40000000

typedef struct _charformat {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  char szFaceName[LF_FACESIZE];
} CHARFORMATA;
static_assert(sizeof(CHARFORMATA) == 60, "CHARFORMATA holds no pointer: the same size everywhere");

typedef struct _charrange {
  LONG cpMin;
  LONG cpMax;  // -1: to the end
} CHARRANGE;

typedef struct _textrange {
  CHARRANGE chrg;
  LPSTR lpstrText;
} TEXTRANGEA;

// The stream callback: fills or takes at most `cb` bytes and reports them in *pcb; a
// non-zero result stops the transfer (EDITSTREAM.dwError gets it).
typedef DWORD(CALLBACK* EDITSTREAMCALLBACK)(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb);

typedef struct _editstream {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
} EDITSTREAM;

typedef struct _enlink {
  NMHDR nmhdr;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  CHARRANGE chrg;
} ENLINK;

typedef struct _reqresize {
  NMHDR nmhdr;
  RECT rc;
} REQRESIZE;
