// The server installer's dialog procedure: the licence, the site and its folder, and
// the control panel at the end; the choices go straight into the installer's options.
#include <algorithm>
#include <string>
#include <vector>

#include "installer/package_window.h"
#include "installer/product_texts.h"
#include "installer/resources.h"
#include "installer/server_dialog_state.h"
#include "ui/colors.h"
#include "ui/hyperlink.h"
#include "ui/images.h"
#include "ui/rich_edit_text.h"
#include "ui/template_bytes.h"
#include "ui/text_measure.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"
#include "win/crt.h"
#include "win/shell.h"

using namespace server_dialog;

namespace {

constexpr int kLicenceResource = 129;
constexpr int kLargeIcon = 117;
constexpr int kSmallIcon = 119;
// Caps the rows that the site list is sized for.
constexpr int kMostRows = 4;
constexpr char kWebAddress[] = "https://www.quarvel.example/halvern/";
constexpr char kBrowseTitle[] = "Please Select Halvern Install Directory";

// Example: Caption("Installer") gives the product's full name, its version and "Installer",
// separated by spaces.
std::string Caption(const char* what) { return std::string(kProductFullName) + " " + kProductVersion + " " + what; }

// A null target leaves the link without one; the package and browse links are then handled by
// their ids in OnCommand.
void Link(HWND dialog, int id, const char* target) {
  RefPtr<HyperlinkSubclass> link(new HyperlinkSubclass);
  if (target) link->SetTarget(CodePageText(target, kTextAll, GetACP()), true);
  SubclassWindow(GetDlgItem(dialog, id), RefPtr<SubclassHandler>(link.Get()));
}

void MakeTaller(HWND dialog) {
  RECT frame{}, work{};
  // If either the frame or the work area cannot be read, the dialog keeps its size and is not
  // centred.
  if (!GetWindowRect(dialog, &frame) || !QueryWorkArea(work)) return;
  const int height = frame.bottom - frame.top;
  // Example: if the height is 400 pixels, 80 units are 130 pixels and the work area is 900 pixels
  // high, the result is min(530, 700) = 530.
  const int taller = std::min(height + DialogYToPixels(dialog, 80), (work.bottom - work.top) * 7 / 9);
  // The dialog only ever grows here.
  if (taller > height)
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, taller, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(dialog, kCenterOnWorkArea);
}

void ShowLicence(HWND dialog) {
  HWND view = GetDlgItem(dialog, kLicenceView);
  RichEdit_SetBackgroundColor(view, GetNearestWindowColor(BlendedFaceColor(), dialog));
  // The ANSI bytes of the "RTF" resource are converted and parsed as RTF.
  SetRichEditText(view, CodePageText(LoadResourceText(kLicenceResource), 0, kTextAll, GetACP()), SF_RTF);
  SubclassWindow(view, RefPtr<SubclassHandler>(new NoFocusHandler));
}

// As many rows as sites, at most four: the height grows a unit at a time until the
// list shows them, and stops at 12 units a row. The height in units.
int SizeSiteList(HWND list, int rows) {
  HWND dialog = GetParent(list);
  RECT rect{};
  // Falls back to 12 units when the list's rectangle cannot be read.
  if (!GetWindowRect(list, &rect)) return 12;
  const int width = rect.right - rect.left;
  // Starts at 10 units and grows by one; with 3 rows the loop stops at 36 units at the latest, or
  // sooner once the list reports 3 visible rows.
  int units = 10;
  for (;; ++units) {
    SetWindowPos(list, nullptr, 0, 0, width, DialogYToPixels(dialog, units), SWP_NOMOVE | SWP_NOZORDER);
    if (SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0) >= rows || units >= 12 * rows) break;
  }
  // The returned height moves the upper controls in LayOut.
  return units;
}

void FillSiteList(HWND dialog, const std::vector<InstalledSite>& sites) {
  HWND list = GetDlgItem(dialog, kSiteList);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  SendMessageA(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(face));
  // Both backgrounds use the button face colour, so the list blends into the dialog.
  SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(face));
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (int column : {0, 1}) {
    LVCOLUMNA c{};
    c.mask = LVCF_WIDTH | LVCF_SUBITEM;
    // Column 0 holds the site name and column 1 its version.
    c.cx = DialogXToPixels(dialog, column == 0 ? 105 : 30);
    c.iSubItem = column;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
  }
  for (size_t i = 0; i < sites.size(); ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<LPSTR>(sites[i].name.c_str());
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // The same item is reused to set column 1 of row i, since the row already exists.
    item.iSubItem = 1;
    item.pszText = const_cast<LPSTR>(sites[i].version.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
  }
  // Called only after every row exists, so row 0 is there.
  SelectRow(dialog, 0);
}

// The buttons stay centred: IDOK ends 3 units right of the middle's left, IDCANCEL
// starts 2 units right of it.
void CentreButtons(HWND dialog, int clientWidth) {
  // WM_SIZE can arrive before LayOut (MakeTaller resizes the dialog) or after WM_NCDESTROY, when
  // no layout exists.
  if (!Current().layout.Get()) return;
  const int half = clientWidth / 2;
  // The values are distances from the right and bottom edges. With a client width of 400 pixels
  // and 3 units equal to 5 pixels, OK's right edge sits 205 pixels from the right, at x = 195,
  // just left of the centre at 200.
  Current().layout->AddControl(IDOK, RECT{-1, -1, half + DialogXToPixels(dialog, 3), DialogYToPixels(dialog, 7)}, true,
                               false);
  // Cancel's left edge sits half plus 2 units from the left, just right of the centre.
  Current().layout->AddControl(IDCANCEL, RECT{half + DialogXToPixels(dialog, 2), -1, -1, DialogYToPixels(dialog, 7)},
                               true, false);
}

// Distances in dialog units (-1: free), registered in pixels.
void Anchor(HWND dialog, int id, int left, int top, int right, int bottom, bool redraw, bool erase) {
  // -1 is passed through unconverted, so a free side stays free.
  auto x = [&](int v) { return v < 0 ? -1 : DialogXToPixels(dialog, v); };
  auto y = [&](int v) { return v < 0 ? -1 : DialogYToPixels(dialog, v); };
  Current().layout->AddControl(id, RECT{x(left), y(top), x(right), y(bottom)}, redraw, erase);
}

void LayOut(HWND dialog, bool sites, int listUnits) {
  // Replaces any earlier layout.
  Current().layout = new AnchorLayoutSubclass;
  // Bottom distance of the upper block: with a site list of 24 units, the licence view ends 159
  // units above the bottom edge.
  const int b = sites ? 100 + listUnits : 100;
  Anchor(dialog, kPackageLink, 7, 5, -1, -1, true, false);
  Anchor(dialog, kWebLink, -1, 5, 7, -1, true, false);
  Anchor(dialog, kTopLine, 1, 18, 1, -1, true, true);
  // Anchored on all four sides, so the licence view takes up any growth of the dialog.
  Anchor(dialog, kLicenceView, 7, 23, 7, b + 35, true, false);
  Anchor(dialog, kAccept, -1, -1, -1, b + 20, true, false);
  Anchor(dialog, kMiddleLine, 1, -1, 1, b + 16, true, true);
  Anchor(dialog, kReplaceSite, -1, -1, -1, b, true, false);
  // Only a visible list is anchored.
  if (sites) Anchor(dialog, kSiteList, -1, -1, -1, 100, false, false);
  Anchor(dialog, kNewSite, -1, -1, -1, 88, true, false);
  Anchor(dialog, kDefaultSite, -1, -1, -1, 76, true, false);
  Anchor(dialog, kNamedSite, -1, -1, -1, 64, true, false);
  Anchor(dialog, kSiteNamePrefix, -1, -1, -1, 64, true, false);
  Anchor(dialog, kSiteName, 157, -1, 7, 64, true, false);
  Anchor(dialog, kBrowseLink, -1, -1, -1, 47, true, false);
  Anchor(dialog, kLocation, 50, -1, 7, 47, true, false);
  Anchor(dialog, kControlPanel, -1, -1, -1, 32, true, false);
  Anchor(dialog, kBottomLine, 1, -1, 1, 27, true, true);
  Anchor(dialog, IDOK, -1, -1, -1, 7, true, false);
  Anchor(dialog, IDCANCEL, -1, -1, -1, 7, true, false);
  // The layout subclass then follows the dialog's later sizes.
  SubclassWindow(dialog, RefPtr<SubclassHandler>(Current().layout.Get()));
  // The dialog grew before the layout knew it: lay out once for the size it has.
  RECT client{};
  GetClientRect(dialog, &client);
  CentreButtons(dialog, client.right);
  Current().layout->Relayout(dialog);
}

void BuildPackageTemplate() {
  State& s = Current();
  // A resizable tool window of 190 by 190 dialog units.
  s.packageTemplate =
      BuildBareDialogTemplate(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFOREGROUND,
                              WS_EX_TOOLWINDOW, 0, 0, 190, 190, 0);
  SetDialogTemplateTitle(s.packageTemplate,
                         Utf16Text(CodePageText(Caption("Package Contents"), 0, kTextAll, GetACP())));
  SetDialogTemplateFont(s.packageTemplate, 8, Utf16Text(u"MS Shell Dlg"));
}

BOOL InitDialog(HWND dialog, InstallerDialogParams* params) {
  // Resets the shared state, so values from an earlier dialog do not carry over.
  Current() = State{};
  // Params(dialog) later reads this pointer.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(params));
  // Read first, so the location box ends with the folder the dialog was given, even if the steps
  // below change the box.
  const std::string initialLocation = params->installDir->Str();
  HFONT normal = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  LOGFONTA font{};
  // If the dialog's font cannot be read, boldFont stays null.
  if (GetWindowLogFont(font, dialog)) {
    font.lfWeight = FW_BOLD;
    Current().boldFont = CreateFontIndirectA(&font);
  }
  HINSTANCE instance = GetWindowInstance(dialog);
  if (HICON icon = LoadSharedIcon(instance, MAKEINTRESOURCEA(kLargeIcon), 0, 0))
    SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  if (HICON icon = LoadSharedIcon(instance, MAKEINTRESOURCEA(kSmallIcon), GetSystemMetrics(SM_CXSMICON),
                                  GetSystemMetrics(SM_CYSMICON)))
    SetClassLongPtrA(dialog, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(icon));
  MakeTaller(dialog);
  SetWindowTextA(dialog, Caption("Installer").c_str());
  Link(dialog, kPackageLink, nullptr);
  Link(dialog, kWebLink, kWebAddress);
  Link(dialog, kBrowseLink, nullptr);
  ShowLicence(dialog);
  CheckDlgButton(dialog, kAccept, *params->acceptEula ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kControlPanel, *params->startControlPanel ? BST_CHECKED : BST_UNCHECKED);

  static const std::vector<InstalledSite> none;
  const std::vector<InstalledSite>& sites = params->installedSites ? *params->installedSites : none;
  // A site already named kProductWord (case ignored) takes the default name, so the named-site
  // choice is checked and the default one is disabled.
  for (const InstalledSite& site : sites) {
    if (_strcmpi(site.name.c_str(), kProductWord) != 0) continue;
    CheckRadioButton(dialog, kDefaultSite, kNamedSite, kNamedSite);
    HWND defaultSite = GetDlgItem(dialog, kDefaultSite);
    // Clearing WS_GROUP and WS_TABSTOP makes keyboard navigation skip the disabled button.
    SetWindowLongA(defaultSite, GWL_STYLE, GetWindowLongA(defaultSite, GWL_STYLE) & ~(WS_GROUP | WS_TABSTOP));
    EnableWindow(defaultSite, FALSE);
    break;
  }
  int listUnits = 0;
  if (!sites.empty()) {
    listUnits = SizeSiteList(GetDlgItem(dialog, kSiteList), std::min<int>(static_cast<int>(sites.size()), kMostRows));
    FillSiteList(dialog, sites);
  } else {
    // With no sites, the list is hidden and replacing is disabled.
    ShowWindow(GetDlgItem(dialog, kSiteList), SW_HIDE);
    EnableWindow(GetDlgItem(dialog, kReplaceSite), FALSE);
  }
  // Runs after the list is sized, since its height feeds the offsets.
  LayOut(dialog, !sites.empty(), listUnits);
  BuildPackageTemplate();

  UpdateInstallButton(dialog, normal, Current().boldFont);
  SetFocus(GetDlgItem(dialog, *params->acceptEula ? kLocation : kLicenceView));
  SetDlgItemTextA(dialog, kLocation, initialLocation.c_str());
  // FALSE because focus was set above.
  return FALSE;
}

int CALLBACK BrowseFolderCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  // TRUE marks `data` as a path string, which preselects the current folder.
  if (message == BFFM_INITIALIZED && data != 0) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

void BrowseForFolder(HWND dialog) {
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr) return;
  const std::string folder = Params(dialog).installDir->Str();
  // Zero-filled and at least MAX_PATH long, so the copy is terminated.
  std::vector<char> selection(std::max<size_t>(MAX_PATH, folder.size() + 1), '\0');
  std::copy(folder.begin(), folder.end(), selection.begin());
  char name[MAX_PATH] = "";
  BROWSEINFOA info{};
  info.hwndOwner = dialog;
  info.pszDisplayName = name;
  info.lpszTitle = kBrowseTitle;
  info.lpfn = BrowseFolderCallback;
  info.lParam = reinterpret_cast<LPARAM>(selection.data());
  if (LPITEMIDLIST list = SHBrowseForFolderA(&info)) {
    char path[MAX_PATH] = "";
    // The box changes only when the selection maps to a file-system path.
    if (SHGetPathFromIDListA(list, path)) SetDlgItemTextA(dialog, kLocation, path);
    allocator->Free(list);
  }
  allocator->Release();
}

void ShowPackage(HWND dialog) {
  State& s = Current();
  // Only one package window exists; a second click focuses it.
  if (s.packageWindow) {
    SetFocus(s.packageWindow);
    return;
  }
  // Modeless; kPackageWindowClosed clears this handle.
  s.packageWindow =
      CreateDialogIndirectParamA(GetWindowInstance(dialog), reinterpret_cast<LPCDLGTEMPLATEA>(s.packageTemplate.Data()),
                                 dialog, PackageContentsProc, 0);
}

void OnCommand(HWND dialog, int id, int code) {
  InstallerDialogParams& p = Params(dialog);
  // While `updating` is set, most handlers below skip their rules.
  const bool updating = Current().updating;
  switch (id) {
    case IDOK:
      *p.startControlPanel = IsChecked(dialog, kControlPanel);
      EndDialog(dialog, IDOK);
      break;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      break;
    case kAccept:
      *p.acceptEula = IsChecked(dialog, kAccept);
      UpdateInstallButton(dialog, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), Current().boldFont);
      EvaluateLocation(dialog, false);
      break;
    case kBrowseLink:
      BrowseForFolder(dialog);
      break;
    case kPackageLink:
      ShowPackage(dialog);
      break;
    case kLocation:
      if (code == EN_CHANGE && !updating) EvaluateLocation(dialog, true);
      break;
    case kReplaceSite:
      SetDlgItemTextA(dialog, IDOK, "Replace");
      if (!updating) SelectRowForReplace(dialog);
      break;
    case kNewSite:
      SetDlgItemTextA(dialog, IDOK, "Install");
      if (updating) break;
      if (IsChecked(dialog, kNamedSite))
        ApplyNamedSiteRule(dialog);
      else if (IsChecked(dialog, kDefaultSite))
        ApplyDefaultSiteRule(dialog);
      else
        EvaluateLocation(dialog, false);
      break;
    case kDefaultSite:
    case kNamedSite:
      // Choosing either site-name option also checks kNewSite within the replace/new pair.
      CheckRadioButton(dialog, kReplaceSite, kNewSite, kNewSite);
      SetDlgItemTextA(dialog, IDOK, "Install");
      if (updating) break;
      if (id == kDefaultSite)
        ApplyDefaultSiteRule(dialog);
      else
        ApplyNamedSiteRule(dialog);
      break;
    case kSiteName:
      if (code == EN_CHANGE && !updating) ApplyNamedSiteRule(dialog);
      break;
    default:
      break;
  }
}

INT_PTR OnNotify(HWND dialog, const NMHDR& header) {
  if (header.idFrom != kSiteList) return FALSE;
  if (header.code == LVN_ITEMCHANGED) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // Only changes to the selected state are handled.
    if (!(change.uNewState & LVIS_SELECTED)) return FALSE;
    State& s = Current();
    const int previous = s.selectedRow;
    s.selectedRow = change.iItem;
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    // A zero state under LVIS_SELECTED clears the list's own selection; custom draw then
    // highlights selectedRow. The change this causes has no selected bit and is ignored above.
    SendMessageA(header.hwndFrom, LVM_SETITEMSTATE, static_cast<WPARAM>(change.iItem), reinterpret_cast<LPARAM>(&item));
    // Both rows are repainted so the highlight moves.
    if (previous >= 0) SendMessageA(header.hwndFrom, LVM_UPDATE, static_cast<WPARAM>(previous), 0);
    SendMessageA(header.hwndFrom, LVM_UPDATE, static_cast<WPARAM>(change.iItem), 0);
    if (!s.updating) {
      CheckRadioButton(dialog, kReplaceSite, kNewSite, kReplaceSite);
      const std::vector<InstalledSite>& sites = *Params(dialog).installedSites;
      // Out-of-range rows leave the location box unchanged.
      if (change.iItem >= 0 && static_cast<size_t>(change.iItem) < sites.size())
        SetDlgItemTextA(dialog, kLocation, sites[static_cast<size_t>(change.iItem)].installDir.c_str());
    }
    return TRUE;
  }
  if (header.code == static_cast<UINT>(NM_CUSTOMDRAW)) {
    auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
    LRESULT result = CDRF_DODEFAULT;
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
      // Asks for a notification for each item, so the selected row can be coloured.
      result = CDRF_NOTIFYITEMDRAW;
    } else if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
               static_cast<int>(draw.nmcd.dwItemSpec) == Current().selectedRow) {
      draw.clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
      draw.clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
    }
    // A dialog procedure returns its notify result through DWLP_MSGRESULT.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK InstallerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitDialog(dialog, reinterpret_cast<InstallerDialogParams*>(lParam));
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      return OnNotify(dialog, *reinterpret_cast<const NMHDR*>(lParam));
    case WM_SIZE:
      // LOWORD(lParam) is the new client width; the whole dialog is invalidated so the old drawing
      // is erased.
      CentreButtons(dialog, LOWORD(lParam));
      InvalidateRect(dialog, nullptr, TRUE);
      return FALSE;
    case WM_GETMINMAXINFO:
      SetMinTrackSize(dialog, *reinterpret_cast<MINMAXINFO*>(lParam), 240, 240);
      return TRUE;
    case kPackageWindowClosed:
      // Lets the next click create a new package window.
      Current().packageWindow = nullptr;
      return TRUE;
    case WM_NCDESTROY:
      // The template, the bold font and the layout are released with the window.
      Current().packageTemplate = datavect<BYTE>();
      if (Current().boldFont) DeleteObject(Current().boldFont);
      Current().boldFont = nullptr;
      Current().layout = RefPtr<AnchorLayoutSubclass>();
      return FALSE;
    default:
      return FALSE;
  }
}
