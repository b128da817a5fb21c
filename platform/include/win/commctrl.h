// comctl32: the common controls "SysListView32" (report view) with its "SysHeader32",
// "SysTreeView32", "SysTabControl32" and "tooltips_class32", and custom drawing.
// Notifications arrive as WM_NOTIFY in their A forms; a parent refuses a change by a
// non-zero result (a dialog through DWLP_MSGRESULT).
#pragma once

#include <cstddef>

#include "win/gdi.h"
#include "win/types.h"
#include "win/ui_types.h"
#include "win/user_messages.h"

// The window class names a control is created with, all in their A forms.
#define WC_LISTVIEWA "SysListView32"
#define WC_HEADERA "SysHeader32"
#define WC_TREEVIEWA "SysTreeView32"
#define WC_TABCONTROLA "SysTabControl32"
#define TOOLTIPS_CLASSA "tooltips_class32"

// Toolbar styles (the class itself is not provided).
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_TRANSPARENT 0x8000

// Common notifications.
#define NM_FIRST (0U - 0U)
// NM_FIRST is 0 as an unsigned value, so each code below wraps around: NM_CLICK is 0xFFFFFFFE,
// which is -2 when the code is read as an int.
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// Custom drawing: the stages and the parent's answers.
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
// The parent's answer is a mask. CDRF_DODEFAULT is 0, so returning nothing leaves the drawing
// unchanged. CDRF_NOTIFYITEMDRAW, returned at CDDS_PREPAINT, asks for the item stages that follow.
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDIS_SELECTED 0x0001
#define CDIS_FOCUS 0x0010

// The NMHDR comes first, so a WM_NOTIFY lParam can be read as NMHDR and then cast once the code is
// NM_CUSTOMDRAW. NMLVCUSTOMDRAW and NMTVCUSTOMDRAW embed this structure first for the same reason.
typedef struct tagNMCUSTOMDRAWINFO {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;  // list view: the row; tree view: the item
  // A mask of CDIS_ bits: a selected row that has the focus gives 0x0011.
  UINT uItemState;
  LPARAM lItemlParam;
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;

// List view.
#define LVS_ICON 0x0000
// The view is chosen by the style bits under LVS_TYPEMASK, so report view is tested as (style &
// LVS_TYPEMASK) == LVS_REPORT.
#define LVS_REPORT 0x0001
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
// The extended bits go through LVM_SETEXTENDEDLISTVIEWSTYLE, not through the window style.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
// The state image index sits in bits 12 to 15, and the check box state is kept there:
// INDEXTOSTATEIMAGEMASK(2) is 0x2000. Set it with stateMask LVIS_STATEIMAGEMASK so that the other
// state bits are left alone.
#define LVIS_STATEIMAGEMASK 0xF000
#define INDEXTOSTATEIMAGEMASK(i) (static_cast<UINT>(i) << 12)

// These mask bits say which LVITEM fields are read or filled; the other fields are ignored.
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008

// Flags for LVM_GETNEXTITEM. The search starts after the row given in wParam, so -1 together with
// LVNI_SELECTED finds the first selected row.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

// Each list view message is LVM_FIRST plus an offset: LVM_GETITEMA is 0x1005.
#define LVM_FIRST 0x1000
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
// LVM_GETITEMRECT: the part of the item asked for, in the rectangle's left.
#define LVIR_BOUNDS 0
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_SORTITEMSEX (LVM_FIRST + 81)
// The wide forms: LVITEMW, whose texts the list keeps as UTF-16.
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

// These codes wrap the same way as NM_FIRST's: LVN_ITEMCHANGING is 0xFFFFFF9C (-100) and
// LVN_KEYDOWN is -155.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_KEYDOWN (LVN_FIRST - 55)

// The mask names the fields that are used. For LVM_GETCOLUMNA, pszText and cchTextMax give the
// buffer that is filled.
typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
} LVCOLUMNA, *LPLVCOLUMNA;

// iItem is the row and iSubItem the column, 0 being the item itself. Only the state bits that are
// also set in stateMask are read or changed.
typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
} LVITEMA, *LPLVITEMA;

// The same layout as LVITEMA, except that pszText is UTF-16 and cchTextMax counts WCHAR units.
typedef struct tagLVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
} LVITEMW, *LPLVITEMW;

// Sent with LVN_ITEMCHANGING and LVN_ITEMCHANGED. When uChanged has LVIF_STATE, a row has just
// become selected if uNewState has LVIS_SELECTED and uOldState does not.
typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

// NM_CLICK and NM_DBLCLK of the list view: the row hit (-1 below the last row), the
// column under the point, the point in client coordinates and the keys held.
#define LVKF_ALT 0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004

// The leading fields match NMLISTVIEW's, and uKeyFlags is added to carry the LVKF_ bits.
typedef struct tagNMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

// wVKey is the virtual key of the key pressed in the list.
typedef struct tagLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN;

// At an item stage the parent may set clrText and clrTextBk to change the colours that row is
// drawn in.
typedef struct tagNMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
} NMLVCUSTOMDRAW, *LPNMLVCUSTOMDRAW;

// LVM_SORTITEMSEX's comparator: the two rows' current indexes and the caller's value.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// Header.
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDI_WIDTH 0x0001
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
// HDI_ bits choose which HDITEMA fields HDM_GETITEMA and HDM_SETITEMA use.
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// HDF_SORTUP and HDF_SORTDOWN draw the sort arrow. HDF_STRING has pszText drawn and HDF_BITMAP has
// hbm drawn.
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_GETITEMRECT (HDM_FIRST + 7)

#define HDN_FIRST (0U - 300U)
// This wraps like the other codes: 0xFFFFFED2, which is -302.
#define HDN_ITEMCLICKA (HDN_FIRST - 2)

// cxy is the column width. fmt holds the HDF_ bits and is read only under HDI_FORMAT.
typedef struct _HD_ITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
} HDITEMA, *LPHDITEMA;

typedef struct tagNMHEADERA {
  NMHDR hdr;
  int iItem;
  int iButton;  // 0 left, 1 right, 2 middle
  HDITEMA* pitem;
} NMHEADERA, *LPNMHEADERA;

// Tree view.
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_CHILDREN 0x0040
#define TVIS_SELECTED 0x0002
#define TVIS_EXPANDED 0x0020
// Put in cChildren, this makes the control ask through TVN_GETDISPINFOA whether the item has
// children.
#define I_CHILDRENCALLBACK (-1)

// These are pseudo handles made from small negative numbers; TVI_ROOT is 0xFFFF0000 in 32-bit
// code. They are compared as pointer values, never dereferenced.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))

// Codes for TVM_GETNEXTITEM, whose lParam is the item to start from. TVGN_ROOT and TVGN_CARET need
// no item.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_CARET 0x0009

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003

// These values appear in NMTREEVIEWA's action for a selection change, saying what caused it.
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)

// TVN_SELCHANGINGA is -401, sent before the selection moves; TVN_SELCHANGEDA is sent after.
#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)

// With TVIF_HANDLE, hItem names the item that TVM_GETITEMA or TVM_SETITEMA works on. cChildren is
// read only under TVIF_CHILDREN.
typedef struct tagTVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMA, *LPTVITEMA;

typedef struct tagTVINSERTSTRUCTA {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;  // TVI_FIRST, TVI_LAST, an item, or NULL (appended last)
  TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA;

// For a selection change, itemOld is the item leaving the selection and itemNew the one taking it.
typedef struct tagNMTREEVIEWA {
  NMHDR hdr;
  UINT action;
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA;

typedef struct tagTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA;

typedef struct tagNMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iLevel;
} NMTVCUSTOMDRAW, *LPNMTVCUSTOMDRAW;

// Tab control.
#define TCS_HOTTRACK 0x0040
#define TCS_TOOLTIPS 0x4000
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
// TCIF_ bits choose which TCITEMA fields are read or filled.
#define TCIF_PARAM 0x0008

#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
// With wParam FALSE this shrinks a window rectangle to the display area; with TRUE it grows a
// display area to the window rectangle.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETTOOLTIPS (TCM_FIRST + 45)

#define TCN_FIRST (0U - 550U)
// TCN_SELCHANGING (-552) comes before the change and TCN_SELCHANGE (-551) after it.
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

typedef struct tagTCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMA, *LPTCITEMA;

// Tooltips.
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_BALLOON 0x40
// With TTF_IDISHWND, uId holds a window handle rather than a number; TTF_SUBCLASS lets the tooltip
// watch that window's mouse messages.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTI_NONE 0
#define TTI_INFO 1
#define TTI_WARNING 2
#define TTI_ERROR 3
// The pointer value -1 means the text is asked for through TTN_GETDISPINFOA each time it is shown.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<LONG_PTR>(-1)))
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))

// Tooltip messages are numbered from WM_USER.
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETCURRENTTOOLA (WM_USER + 15)
// TTM_TRACKACTIVATE shows a TTF_TRACK tool, and TTM_TRACKPOSITION moves it.
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_SETTITLEA (WM_USER + 32)

#define TTN_FIRST (0U - 520U)
// TTN_GETDISPINFOA wraps to 0xFFFFFDF8 (-520).
#define TTN_GETDISPINFOA (TTN_FIRST - 0)

// cbSize must be one of the two sizes below, and it decides whether lpReserved is read.
typedef struct tagTOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
} TOOLINFOA, TTTOOLINFOA, *LPTOOLINFOA;

// The two sizes a TOOLINFOA may have: the whole structure, and the older one that ends
// before the reserved pointer (what 32-bit code knows as 44 bytes; the whole is 48).
#define TTTOOLINFOA_V2_SIZE (offsetof(TOOLINFOA, lpReserved))
#define TTTOOLINFOA_V3_SIZE (sizeof(TOOLINFOA))

// The parent answers by pointing lpszText at its own text or by copying up to 79 characters and a
// terminator into szText.
typedef struct tagNMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA;
