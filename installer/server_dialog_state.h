// What the server installer's dialog keeps while it runs, and its location rules.
// One dialog at a time; the state starts afresh at each WM_INITDIALOG.
#pragma once

#include <string>

#include "VoRarEzu/containers/datavect.h"
#include "installer/installer_dialog.h"
#include "ui/anchor_layout.h"
#include "win/win.h"

namespace server_dialog {

enum ControlId {
  kLocation = 1001,
  kWebLink = 1002,
  kLicenceView = 1005,
  kAccept = 1006,
  kBrowseLink = 1007,
  kPackageLink = 1008,
  kTopLine = 1013,
  kMiddleLine = 1009,
  kBottomLine = 1010,
  kSiteNamePrefix = 1011,
  kControlPanel = 1012,
  kSiteList = 1014,
  kReplaceSite = 1015,
  kNewSite = 1016,
  kDefaultSite = 1017,
  kNamedSite = 1018,
  kSiteName = 1019,
};

struct State {
  bool updating = false;
  int selectedRow = -1;
  HFONT boldFont = nullptr;
  datavect<BYTE> packageTemplate;
  HWND packageWindow = nullptr;
  RefPtr<AnchorLayoutSubclass> layout;
};

State& Current();

// Sets the updating flag for its lifetime and puts the earlier value back.
class Updating {
 public:
  Updating() : m_was(Current().updating) { Current().updating = true; }
  ~Updating() { Current().updating = m_was; }
  Updating(const Updating&) = delete;
  Updating& operator=(const Updating&) = delete;

 private:
  bool m_was;
};

InstallerDialogParams& Params(HWND dialog);
std::string ItemText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);

// The install folder and 1001 both become `location` (with updating set).
void SetLocation(HWND dialog, const std::string& location);
// Checks, selects and enables from the location; `edited`: 1001 was typed in.
void EvaluateLocation(HWND dialog, bool edited);
// The row of 1014 for 1015: the site at the location, else the default site, else 0.
void SelectRowForReplace(HWND dialog);
// Lets the list select the row; its notification does the rest.
void SelectRow(HWND dialog, int row);
// The new default site's folder, when 1016 and 1017 are checked.
void ApplyDefaultSiteRule(HWND dialog);
// The new named site's folder, when 1016 and 1018 are checked.
void ApplyNamedSiteRule(HWND dialog);

}  // namespace server_dialog
