// The server dialog's location rules: which site or new site the location means, and
// the folder a new default or named site gets.
#include <algorithm>
#include <vector>

#include "VoRarEzu/path_utils.h"
#include "installer/product_texts.h"
#include "installer/server_dialog_state.h"
#include "win/commctrl.h"
#include "win/crt.h"
#include "zizer/window/window_text.h"

namespace server_dialog {

namespace {

// "Halvern-": the start of a named site's folder.
const std::string kNamedSitePrefix = std::string(kProductWord) + "-";

// Wraps text as a CodePageText in the process's ANSI code page, the same code page as the
// A-variant window calls here, so the path helpers and the shared install folder get matching
// text.
CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

// Folder and site names compare without regard to case, so "C:\Apps" and "c:\apps" count as the
// same location.
bool SameNoCase(const std::string& a, const std::string& b) { return _strcmpi(a.c_str(), b.c_str()) == 0; }

bool StartsNoCase(const std::string& text, const std::string& start) {
  // The size check stops a shorter text from matching; for example, StartsNoCase("ab", "abc") is
  // false.
  return text.size() >= start.size() && SameNoCase(text.substr(0, start.size()), start);
}

// Returns the backslash-split pair that callers use as parent folder and last part.
std::pair<std::string, std::string> Split(const std::string& path) {
  auto parts = SplitPath(Ansi(path), '\\');
  return {parts.first.Str(), parts.second.Str()};
}

std::string Join(const std::string& a, const std::string& b) { return JoinPath(Ansi(a), Ansi(b), '\\').Str(); }

// Returns a function-local static empty list when the params carry no site list. Callers can then
// loop and index without a null check, and the returned reference stays valid.
const std::vector<InstalledSite>& Sites(HWND dialog) {
  static const std::vector<InstalledSite> none;
  const InstallerDialogParams& p = Params(dialog);
  return p.installedSites ? *p.installedSites : none;
}

// Finds the first row whose name is the bare product word, ignoring case, or returns -1. Row
// numbers follow the list order, so they can go straight to SelectRow.
int DefaultSiteRow(HWND dialog) {
  const std::vector<InstalledSite>& sites = Sites(dialog);
  for (size_t i = 0; i < sites.size(); ++i)
    if (SameNoCase(sites[i].name, kProductWord)) return static_cast<int>(i);
  return -1;
}

// The first site at the location or named as its last part; -1 for none.
int SiteAt(HWND dialog, const std::string& location, const std::string& last) {
  const std::vector<InstalledSite>& sites = Sites(dialog);
  for (size_t i = 0; i < sites.size(); ++i)
    if (SameNoCase(sites[i].installDir, location) || SameNoCase(sites[i].name, last)) return static_cast<int>(i);
  return -1;
}

void ReplaceSite(HWND dialog, int row) {
  CheckRadioButton(dialog, kReplaceSite, kNewSite, kReplaceSite);
  SelectRow(dialog, row);
  const std::string& version = Sites(dialog)[static_cast<size_t>(row)].version;
  // An installed version that sorts below this product's version is labelled Upgrade; an equal or
  // higher one is labelled Replace.
  SetDlgItemTextA(dialog, IDOK, version < kProductVersion ? "Upgrade" : "Replace");
}

// `kind` is kDefaultSite or kNamedSite, the button checked within the 1017–1018 group.
void NewSite(HWND dialog, int kind) {
  CheckRadioButton(dialog, kReplaceSite, kNewSite, kNewSite);
  CheckRadioButton(dialog, kDefaultSite, kNamedSite, kind);
  SetDlgItemTextA(dialog, IDOK, "Install");
}

}  // namespace

void SelectRow(HWND dialog, int row) {
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  // With only LVIS_SELECTED in the mask, the call sets that one state bit and leaves the row's
  // other state bits alone.
  SendDlgItemMessageA(dialog, kSiteList, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void SetLocation(HWND dialog, const std::string& location) {
  Updating updating;
  *Params(dialog).installDir = Ansi(location);
  SetDlgItemTextA(dialog, kLocation, location.c_str());
}

// Cases are tried in this order: an existing site at the location or named by its last part, then
// a named-site folder, then replacing the default site, then a new default site. Only `edited`
// switches the radio buttons; otherwise the current checks just decide whether OK is allowed.
void EvaluateLocation(HWND dialog, bool edited) {
  Updating updating;
  InstallerDialogParams& p = Params(dialog);
  if (edited) *p.installDir = Ansi(ItemText(dialog, kLocation));
  const std::string location = p.installDir->Str();
  const std::string last = Split(location).second;
  const bool accepted = *p.acceptEula;
  bool allowed = false;
  bool siteChosen = false;
  if (const int row = SiteAt(dialog, location, last); row >= 0) {
    if (edited) ReplaceSite(dialog, row);
    allowed = Current().selectedRow == row && IsChecked(dialog, kReplaceSite) && accepted;
    siteChosen = true;
  } else if (StartsNoCase(last, kNamedSitePrefix)) {
    if (edited) {
      NewSite(dialog, kNamedSite);
      SetDlgItemTextA(dialog, kSiteName, last.substr(kNamedSitePrefix.size()).c_str());
    }
    // A folder that is exactly the prefix has no site name, so it is refused. For example, with a
    // prefix of 7 characters, the last part must be at least 8 characters long.
    allowed = IsChecked(dialog, kNewSite) && IsChecked(dialog, kNamedSite) && accepted &&
              last.size() > kNamedSitePrefix.size();
  } else if (const int defaultRow = DefaultSiteRow(dialog); defaultRow >= 0) {
    if (edited) ReplaceSite(dialog, defaultRow);
    allowed = IsChecked(dialog, kReplaceSite) && accepted;
    siteChosen = true;
  } else {
    if (edited) NewSite(dialog, kDefaultSite);
    allowed = IsChecked(dialog, kNewSite) && IsChecked(dialog, kDefaultSite) && accepted;
  }
  // When no existing site is meant, the recorded row is cleared and the whole list is repainted so
  // its drawing follows the cleared row.
  if (!siteChosen && Current().selectedRow != -1) {
    Current().selectedRow = -1;
    InvalidateRect(GetDlgItem(dialog, kSiteList), nullptr, TRUE);
  }
  // While replacing, both new-site kind buttons are unchecked so that no kind looks chosen.
  if (siteChosen && IsWindowEnabled(GetDlgItem(dialog, kDefaultSite)) && !IsChecked(dialog, kNewSite)) {
    CheckDlgButton(dialog, kDefaultSite, BST_UNCHECKED);
    CheckDlgButton(dialog, kNamedSite, BST_UNCHECKED);
  }
  EnableWindow(GetDlgItem(dialog, IDOK), allowed);
  // When OK is allowed it is drawn in the bold font; otherwise it gets the dialog's own font back.
  HFONT font = allowed ? Current().boldFont : reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  SendDlgItemMessageA(dialog, IDOK, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void SelectRowForReplace(HWND dialog) {
  const std::string location = Params(dialog).installDir->Str();
  const int row = SiteAt(dialog, location, Split(location).second);
  if (row >= 0) {
    Updating updating;
    SelectRow(dialog, row);
    return;
  }
  const int defaultRow = DefaultSiteRow(dialog);
  // With no matching site and no default site, row 0 is selected.
  SelectRow(dialog, defaultRow >= 0 ? defaultRow : 0);
}

void ApplyDefaultSiteRule(HWND dialog) {
  if (!IsChecked(dialog, kNewSite) || !IsChecked(dialog, kDefaultSite)) return;
  Updating updating;
  const std::string location = Params(dialog).installDir->Str();
  const auto [parent, last] = Split(location);
  // An empty last part, or a named-site folder, becomes the parent plus the full product name; for
  // example "C:\Apps\<prefix>Test" becomes "C:\Apps\<full name>". Any other folder the user chose
  // is kept.
  if (last.empty() || StartsNoCase(last, kNamedSitePrefix)) SetLocation(dialog, Join(parent, kProductFullName));
  // Passing false keeps the buttons as they are and only updates the selection state and the OK
  // button.
  EvaluateLocation(dialog, false);
}

void ApplyNamedSiteRule(HWND dialog) {
  if (!IsChecked(dialog, kNewSite) || !IsChecked(dialog, kNamedSite)) return;
  Updating updating;
  const std::string folder = kNamedSitePrefix + ItemText(dialog, kSiteName);
  const std::string location = Params(dialog).installDir->Str();
  const auto [parent, last] = Split(location);
  // A last part that is not the product's own folder is taken as the user's parent folder. For
  // example, "D:\Tools" becomes "D:\Tools\<prefix>Name", while "D:\<product>..." becomes
  // "D:\<prefix>Name".
  const bool ownFolder = !last.empty() && !StartsNoCase(last, kProductWord) && !StartsNoCase(last, kProductFullName);
  SetLocation(dialog, Join(ownFolder ? location : parent, folder));
  EvaluateLocation(dialog, false);
}

InstallerDialogParams& Params(HWND dialog) {
  // The params are the object whose address is held in the dialog's DWLP_USER slot, so that slot
  // must be set before any rule runs.
  return *reinterpret_cast<InstallerDialogParams*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::string ItemText(HWND dialog, int id) { return WindowTextToCodePageText(GetDlgItem(dialog, id)).Str(); }

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

State& Current() {
  // A single static holds the state shared by every caller, which is why only one dialog can run
  // at a time.
  static State state;
  return state;
}

}  // namespace server_dialog
