#include "editor/config_tab.h"

#include <algorithm>

#include "editor/evaluator_page.h"
#include "editor/list_page.h"
#include "editor/member_map_page.h"
#include "editor/os_error.h"
#include "editor/path_label.h"
#include "editor/settings_editor.h"
#include "editor/settings_window.h"
#include "evaluators/evaluator.h"
#include "ui/dialog_items.h"
#include "ui/dialog_template.h"
#include "ui/hyperlink.h"
#include "ui/splitter.h"
#include "ui/text_measure.h"
#include "ui/theme.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"
#include "win/richedit.h"
#include "win/uxtheme.h"

namespace {

constexpr COLORREF kTitleColor = RGB(0, 70, 213);
constexpr COLORREF kPathColor = RGB(53, 53, 53);
constexpr COLORREF kThemedDescriptionColor = RGB(251, 250, 251);

DialogItem Item(const char16_t* className, const char16_t* text, DWORD style, short x, short y, short cx, short cy) {
  DialogItem item;
  item.SetClass(Utf16Text(className));
  item.SetTitle(Utf16Text(text));
  item.SetStyle(style);
  item.SetPosition(x, y);
  item.SetSize(cx, cy);
  item.SetId(0);
  return item;
}

HWND CreateChildOrThrow(HWND page, const char* className, const char* text, DWORD style, int x, int y, int cx, int cy,
                        HINSTANCE instance, DWORD exStyle = 0) {
  HWND child = CreateWindowExA(exStyle, className, text, style, x, y, cx, cy, page, reinterpret_cast<HMENU>(1000),
                               instance, nullptr);
  if (child == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  return child;
}

Evaluator* ItemEvaluator(HWND tree, HTREEITEM item) {
  if (item == nullptr) return nullptr;
  TVITEMA data = {};
  data.mask = TVIF_PARAM;
  data.hItem = item;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data))) return nullptr;
  return reinterpret_cast<Evaluator*>(data.lParam);
}

bool ItemEnabled(HWND tree, HTREEITEM item) {
  const Evaluator* evaluator = ItemEvaluator(tree, item);
  return evaluator == nullptr || evaluator->EditorState().m_enabled != 0;
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT direction) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, direction, reinterpret_cast<LPARAM>(item)));
}

bool SiblingLies(HWND tree, HTREEITEM from, HTREEITEM wanted, UINT direction) {
  for (HTREEITEM item = NextItem(tree, from, direction); item != nullptr; item = NextItem(tree, item, direction)) {
    if (item == wanted) return true;
  }
  return false;
}

// A keyboard move onto a disabled item goes on to the next enabled sibling the same way.
void SkipDisabled(HWND tree, HTREEITEM oldItem, HTREEITEM newItem) {
  const bool oldAfter = SiblingLies(tree, newItem, oldItem, TVGN_NEXT);
  const bool oldBefore = SiblingLies(tree, newItem, oldItem, TVGN_PREVIOUS);
  if (oldAfter == oldBefore) return;
  const UINT direction = oldBefore ? TVGN_NEXT : TVGN_PREVIOUS;
  for (HTREEITEM item = NextItem(tree, oldItem, direction); item != nullptr; item = NextItem(tree, item, direction)) {
    if (item != newItem && ItemEnabled(tree, item)) {
      SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
      return;
    }
  }
}

LRESULT OnTreeNotify(RootEvaluator& root, const NMHDR& header) {
  SettingsWindowState& w = root.Window();
  HWND tree = w.m_navTree;
  switch (header.code) {
    case TVN_GETDISPINFOA: {
      auto& info = const_cast<NMTVDISPINFOA&>(reinterpret_cast<const NMTVDISPINFOA&>(header));
      if (info.item.mask & TVIF_CHILDREN) info.item.cChildren = NextItem(tree, info.item.hItem, TVGN_CHILD) ? 1 : 0;
      return 0;
    }
    case TVN_SELCHANGINGA: {
      const auto& change = reinterpret_cast<const NMTREEVIEWA&>(header);
      if (ItemEnabled(tree, change.itemNew.hItem)) return FALSE;
      if (change.action == TVC_BYKEYBOARD) SkipDisabled(tree, change.itemOld.hItem, change.itemNew.hItem);
      return TRUE;
    }
    case TVN_SELCHANGEDA: {
      const auto& change = reinterpret_cast<const NMTREEVIEWA&>(header);
      Evaluator* oldPage = reinterpret_cast<Evaluator*>(change.itemOld.lParam);
      Evaluator* newPage = reinterpret_cast<Evaluator*>(change.itemNew.lParam);
      w.m_currentPage = newPage;
      if (oldPage != nullptr) oldPage->HideEditor();
      if (newPage != nullptr) newPage->ShowEditor();
      return 0;
    }
    case NM_CUSTOMDRAW: {
      const auto& draw = reinterpret_cast<const NMTVCUSTOMDRAW&>(header);
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const Evaluator* evaluator = reinterpret_cast<const Evaluator*>(draw.nmcd.lItemlParam);
        if (evaluator != nullptr && evaluator->EditorState().m_enabled == 0) {
          const_cast<NMTVCUSTOMDRAW&>(draw).clrText = kDisabledItemColor;
          return CDRF_NEWFONT;
        }
      }
      return CDRF_DODEFAULT;
    }
    default:
      return 0;
  }
}

BOOL InitConfigTab(RootEvaluator& root, HWND page) {
  SettingsWindowState& w = root.Window();
  if (w.m_themed && AreThemesActive()) EnableThemeDialogTextureIfThemed(page, ETDT_ENABLETAB);
  w.m_splitter = FindWindowExA(page, nullptr, "Static", "");
  if (w.m_splitter == nullptr) ThrowLastOsError("FindWindowEx call failed", "FindWindowEx");
  w.m_navTree = FindWindowExA(page, nullptr, "SysTreeView32", "NavigationTreeView");
  if (w.m_navTree == nullptr) ThrowLastOsError("FindWindowEx call failed", "FindWindowEx");

  w.m_pageTitle = CreateChildOrThrow(page, "STATIC", "", WS_CHILD | WS_VISIBLE, 200, 5, 100, 20, w.m_instance);
  SendMessageA(w.m_pageTitle, WM_SETFONT, reinterpret_cast<WPARAM>(w.m_titleFont), FALSE);
  w.m_pathLabel =
      CreateChildOrThrow(page, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 200, 5, 100, 10, w.m_instance);
  SendMessageA(w.m_pathLabel, WM_SETFONT, reinterpret_cast<WPARAM>(w.m_pathFont), FALSE);
  SubclassWindow(w.m_pathLabel, RefPtr<SubclassHandler>(new PathLabelSubclass));

  const RichEditItem loadsTheRichEditClass;
  w.m_description = CreateChildOrThrow(page, "RichEdit20A", "", 0x44000804, 200, 5, 100, 10, w.m_instance);
  SendMessageA(w.m_description, WM_SETFONT, reinterpret_cast<WPARAM>(w.m_dialogFont), FALSE);
  SendMessageA(w.m_description, EM_AUTOURLDETECT, TRUE, 0);
  SendMessageA(w.m_description, EM_SETEVENTMASK, 0, ENM_LINK);
  SendMessageA(w.m_description, EM_SETBKGNDCOLOR, 0, w.m_themed ? kThemedDescriptionColor : GetSysColor(COLOR_BTNFACE));
  SubclassWindow(w.m_description, RefPtr<SubclassHandler>(new NoFocusHandler));

  w.m_loadDefaults = CreateChildOrThrow(page, "STATIC", "Load Defaults", 0x54010100, 5, 300, 90, 15, w.m_instance);
  SendMessageA(w.m_loadDefaults, WM_SETFONT, reinterpret_cast<WPARAM>(w.m_dialogFont), FALSE);
  SizeWindowToText(w.m_loadDefaults, w.m_dialogFont);
  RefPtr<HyperlinkSubclass> link(new HyperlinkSubclass);
  link->SetToolTip(CodePageText("Load default values.", kTextAll, GetACP()));
  SubclassWindow(w.m_loadDefaults, RefPtr<SubclassHandler>(link.Get()));

  SubclassWindow(w.m_splitter, RefPtr<SubclassHandler>(new SplitterSubclass(kSplitterMargin)));
  if (!w.m_hasSubPages) {
    SetWindowPos(w.m_navTree, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(w.m_splitter, nullptr, 0, 0, 4, 10, SWP_NOZORDER);
    ShowWindow(w.m_navTree, SW_HIDE);
    ShowWindow(w.m_splitter, SW_HIDE);
  }
  return FALSE;
}

void OnConfigTabSize(RootEvaluator& root, HWND page, int height) {
  SettingsWindowState& w = root.Window();
  UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED;
  if (!IsZoomed(w.m_window)) flags |= SWP_NOREDRAW;
  SetWindowPos(w.m_splitter, nullptr, 0, 0, 4, height - 8, flags);
  SendMessageA(w.m_splitter, WM_NCPAINT, 1, 0);
  const RECT splitter = GetSplitterRect(w);
  RECT strip = {splitter.left, splitter.bottom, splitter.left + 6, splitter.bottom + 10};
  InvalidateRect(page, &strip, TRUE);
  LayoutConfigTab(root);
}

}  // namespace

HWND CreateConfigTab(HWND rootWindow, DLGPROC procedure, RootEvaluator& root) {
  DialogTemplate dialog;
  SetDefaultDialogFont(dialog);
  dialog.SetStyle(0x52C00400);
  dialog.SetWidth(390);
  dialog.SetHeight(210);
  dialog.SetTitle(Utf16Text(u"Settings"));
  dialog.AddItem(Item(u"SysTreeView32", u"NavigationTreeView", 0x50B10037, 3, 3, 42, 32));
  dialog.AddItem(Item(u"STATIC", u"", 0x50800100, 125, 3, -122, 159));
  return CreateRootDialog(root, dialog.Build(), rootWindow, procedure);
}

INT_PTR CALLBACK ConfigTabProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return InitConfigTab(AttachRoot(page, lParam), page);
  RootEvaluator* root = RootOfWindow(page);
  if (root == nullptr) return FALSE;
  SettingsWindowState& w = root->Window();
  switch (message) {
    case WM_SIZE:
      if (LOWORD(lParam) != 0 || HIWORD(lParam) != 0) OnConfigTabSize(*root, page, HIWORD(lParam));
      return TRUE;
    case WM_SHOWWINDOW:
      if (wParam) SetFocus(w.m_navTree);
      return FALSE;
    case WM_NOTIFY: {
      const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.hwndFrom == w.m_description && header.code == EN_LINK) {
        RichEdit_OpenClickedLink(reinterpret_cast<const ENLINK*>(lParam));
        return TRUE;
      }
      if (header.hwndFrom == w.m_navTree) {
        SetWindowLongPtrA(page, DWLP_MSGRESULT, OnTreeNotify(*root, header));
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (control == w.m_loadDefaults && control != nullptr && HIWORD(wParam) == STN_CLICKED) {
        if (w.m_currentPage != nullptr) w.m_currentPage->ConfirmSetDefaults();
        return TRUE;
      }
      if (control == w.m_splitter && control != nullptr && HIWORD(wParam) == kSplitterMoved) {
        OnSplitterMoved(*root);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CTLCOLORSTATIC: {
      HWND control = reinterpret_cast<HWND>(lParam);
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (control == w.m_pageTitle) SetTextColor(dc, kTitleColor);
      if (control == w.m_pathLabel) SetTextColor(dc, kPathColor);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

RECT GetSplitterRect(const SettingsWindowState& w) {
  RECT rect = {};
  GetWindowRect(w.m_splitter, &rect);
  RectScreenToClient(w.m_tabPages[0], rect);
  return rect;
}

namespace {

// The page area's width right of the splitter.
int PageAreaWidth(const SettingsWindowState& w) {
  return GetClientWidth(w.m_tabPages[0]) - GetSplitterRect(w).right - 4;
}

// The page's top below the title, the path and a description of `description` pixels;
// the page ends 2 pixels above the tab page's bottom.
int PageTop(int description) { return 38 + (description != 0 ? description + 10 : 0); }
constexpr int kBelowPage = 2;

}  // namespace

void LayoutConfigTab(RootEvaluator& root) {
  SettingsWindowState& w = root.Window();
  const RECT splitter = GetSplitterRect(w);
  const int tabHeight = GetClientHeight(w.m_tabPages[0]);
  SetWindowPos(w.m_navTree, nullptr, 0, 0, splitter.right - 10, tabHeight - 10, SWP_NOMOVE | SWP_NOZORDER);
  constexpr UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER;
  SetWindowPos(w.m_pathLabel, nullptr, splitter.right + 5, 21, 0, 0, kMoveOnly);
  SetWindowPos(w.m_pageTitle, nullptr, splitter.right + 5, 3, 0, 0, kMoveOnly);
  SetWindowPos(w.m_description, nullptr, splitter.right + 5, 41, 0, 0, kMoveOnly);
  if (w.m_currentPage == nullptr) return;
  const int pageWidth = PageAreaWidth(w);
  const int top = PageTop(root.ShowHeaderText(w.m_currentPage->EditorState().m_description, pageWidth - 10));
  auto* page = dynamic_cast<EvaluatorPage*>(w.m_currentPage->AttachedPage());
  HWND pageWindow = page != nullptr ? page->PageWindow() : nullptr;
  if (pageWindow != nullptr)
    SetWindowPos(pageWindow, nullptr, splitter.right, top, pageWidth, tabHeight - top - kBelowPage,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// Each item under `item` and its siblings after it, depth first.
template <class Visit>
void VisitItems(HWND tree, HTREEITEM item, Visit& visit) {
  for (; item != nullptr; item = NextItem(tree, item, TVGN_NEXT)) {
    if (Evaluator* evaluator = ItemEvaluator(tree, item)) visit(*evaluator);
    VisitItems(tree, NextItem(tree, item, TVGN_CHILD), visit);
  }
}

}  // namespace

int RequiredWindowWidth(RootEvaluator& root) {
  SettingsWindowState& w = root.Window();
  if (w.m_navTree == nullptr || w.m_tabPages[0] == nullptr) return 0;
  // LayoutConfigTab's page width, and what the window has around it.
  const int pageWidth = GetClientWidth(w.m_tabPages[0]) - GetSplitterRect(w).right - 4;
  const int around = GetWindowWidth(w.m_window) - pageWidth;
  int needed = 0;
  auto visit = [&](Evaluator& evaluator) {
    MemberMapPage* page = MemberMapPage::Of(evaluator);
    HWND window = page != nullptr ? page->PageWindow() : nullptr;
    if (window == nullptr || evaluator.EditorState().m_nested) return;
    int frame = GetWindowWidth(window) - GetClientWidth(window);
    if ((GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) == 0) frame += GetSystemMetrics(SM_CXVSCROLL);
    needed = std::max(needed, page->RequiredClientWidth() + frame + around);
  };
  VisitItems(w.m_navTree, NextItem(w.m_navTree, nullptr, TVGN_ROOT), visit);
  return needed;
}

int MinimumWindowWidth(RootEvaluator& root) { return std::max(kSettingsMinWidth, RequiredWindowWidth(root)); }

int RequiredWindowHeight(RootEvaluator& root) {
  SettingsWindowState& w = root.Window();
  if (w.m_navTree == nullptr || w.m_tabPages[0] == nullptr) return 0;
  // The page area as narrow as the window can become.
  const int pageWidth = PageAreaWidth(w) - std::max(0, GetWindowWidth(w.m_window) - MinimumWindowWidth(root));
  // What the window has around the tab page's client area.
  const int around = GetWindowHeight(w.m_window) - GetClientHeight(w.m_tabPages[0]);
  int needed = 0;
  auto visit = [&](Evaluator& evaluator) {
    ListPage* page = ListPage::Of(evaluator);
    HWND window = page != nullptr ? page->PageWindow() : nullptr;
    if (window == nullptr || evaluator.EditorState().m_nested) return;
    const int description = DescriptionHeight(w, evaluator.EditorState().m_description, pageWidth - 10);
    const int frame = GetWindowHeight(window) - GetClientHeight(window);
    needed = std::max(needed, PageTop(description) + page->RequiredClientHeight() + frame + kBelowPage + around);
  };
  VisitItems(w.m_navTree, NextItem(w.m_navTree, nullptr, TVGN_ROOT), visit);
  return needed;
}

void OnSplitterMoved(RootEvaluator& root) {
  LayoutConfigTab(root);
  if (root.Window().m_currentPage != nullptr) root.Window().m_currentPage->ShowEditor();
  // A narrower page area wraps the descriptions into more lines: the window grows to
  // keep the list pages' rows.
  HWND window = root.Window().m_window;
  if (window != nullptr && GetWindowHeight(window) < RequiredWindowHeight(root))
    SetWindowPos(window, nullptr, 0, 0, GetWindowWidth(window), RequiredWindowHeight(root),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int LoadDefaultsLinkX(int linkWidth, int treeWidth, int titleWidth, int tabWidth) {
  const unsigned sum =
      static_cast<unsigned>(treeWidth) + static_cast<unsigned>(titleWidth) + static_cast<unsigned>(linkWidth) + 24u;
  if (sum < static_cast<unsigned>(tabWidth)) return tabWidth - linkWidth - 5;
  return treeWidth + titleWidth + 20;
}

HTREEITEM SettingsEditor::AddNavigationItem(RootEvaluator& root, HTREEITEM parent, const CodePageText& label,
                                            Evaluator* evaluator) {
  HWND tree = root.Window().m_navTree;
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = nullptr;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<char*>(label.Data());
  insert.item.cchTextMax = 100;
  insert.item.lParam = reinterpret_cast<LPARAM>(evaluator);
  insert.item.cChildren = evaluator != nullptr && evaluator->HasSubPages() ? I_CHILDRENCALLBACK : 0;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  if (evaluator != nullptr) evaluator->SetNavigationItem(item);
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  return item;
}
