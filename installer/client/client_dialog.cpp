/*
 * Runs the client installer's modal dialog. WM_INITDIALOG stores main's options block in
 * DWLP_USER, fills the controls from it, and builds a bold font, icons, links and an anchor
 * layout, keeping them in one static DialogState. Button clicks then do one of three things: copy
 * the controls back into main's variables (Install), open a folder browser, or open a modeless
 * package-contents window. Each WM_SIZE re-centres the buttons, and WM_NCDESTROY releases what the
 * state holds. Because the state is a single static, only one dialog at a time can use it.
 */
#include "installer/client/client_dialog.h"

#include <algorithm>

#include "VoRarEzu/containers/datavect.h"
#include "installer/client/client_texts.h"
#include "installer/installer_dialog.h"
#include "installer/package_window.h"
#include "installer/resources.h"
#include "ui/anchor_layout.h"
#include "ui/colors.h"
#include "ui/hyperlink.h"
#include "ui/images.h"
#include "ui/rich_edit_text.h"
#include "ui/template_bytes.h"
#include "ui/text_measure.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/shell.h"

namespace {

// Ids of the controls in the dialog's template. They are matched against LOWORD(wParam) of
// WM_COMMAND and passed to GetDlgItem and to the layout.
enum Control : int {
  kPackageLink = 1008,
  kWebLink = 1002,
  kTopLine = 1014,
  kLicence = 1005,
  kAccept = 1006,
  kMiddleLine = 1009,
  kFolderLink = 1007,
  kFolder = 1001,
  kAllUsers = 1011,
  kDesktopIcon = 1012,
  kRunWhenDone = 1013,
  kBottomLine = 1010,
};

// The longest folder the dialog hands back.
constexpr int kFolderLimit = 260;
// What the procedure keeps while its dialog lives; made anew at each WM_INITDIALOG.
struct DialogState {
  // Bold copy of the dialog font, made in OnInitDialog and deleted at WM_NCDESTROY; it stays null
  // when the dialog's font cannot be read.
  HFONT boldFont = nullptr;
  RefPtr<AnchorLayoutSubclass> layout;
  // Kept alive here because ShowPackage builds the package window from it each time the window is
  // opened.
  datavect<BYTE> packageTemplate;
  // The open package window, or null. kPackageWindowClosed clears it, so the next click creates a
  // new window.
  HWND packageWindow = nullptr;
};

// The function-local static is built on first use and shared by every call, so all handlers see
// the same state.
DialogState& State() {
  static DialogState state;
  return state;
}

// Reads back the pointer OnInitDialog stored in DWLP_USER, so it may be called only after
// WM_INITDIALOG.
ClientInstallerOptions& Options(HWND dialog) {
  return *reinterpret_cast<ClientInstallerOptions*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The text of 1001, at most kFolderLimit characters.
std::string FolderText(HWND dialog) {
  // The buffer is zeroed and one longer than the limit, so the text always ends with a terminator;
  // GetDlgItemTextA cuts longer text to fit.
  char buffer[kFolderLimit + 1] = {};
  GetDlgItemTextA(dialog, kFolder, buffer, sizeof buffer);
  return buffer;
}

HFONT DialogFont(HWND dialog) { return reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)); }

void AddLink(HWND dialog, int id, const char* target) {
  RefPtr<HyperlinkSubclass> link(new HyperlinkSubclass);
  if (target) {
    link->SetToolTip(Ansi(target));
    link->SetTarget(Ansi(target), false);
  }
  SubclassWindow(GetDlgItem(dialog, id), link);
}

// Distances in dialog units (-1: not anchored); repaint -1 none, 0 without erasing, 1
// with erasing.
void Anchor(HWND dialog, int id, int left, int top, int right, int bottom, int repaint) {
  // -1 passes through unconverted so that side stays unanchored; other values become pixels for
  // this dialog's font. Example: the licence's (7, 31, 7, 107, -1) holds all four sides, and
  // repaint -1 passes false, false.
  const auto x = [&](int units) { return units < 0 ? -1 : DialogXToPixels(dialog, units); };
  const auto y = [&](int units) { return units < 0 ? -1 : DialogYToPixels(dialog, units); };
  State().layout->AddControl(id, RECT{x(left), y(top), x(right), y(bottom)}, repaint >= 0, repaint == 1);
}

// The buttons keep a gap of six dialog units about the middle of the client width.
void CentreButtons(HWND dialog, int clientWidth) {
  // Example: with a client width of 400 and 3 dialog units as 5 pixels, this gives 205. OK's right
  // edge is 205 from the right (at x 195) and Cancel's left edge is 205 from the left, a 10-pixel
  // gap centred on 200. Both sit 7 units above the bottom.
  const int fromMiddle = clientWidth / 2 + DialogXToPixels(dialog, 3);
  State().layout->AddControl(IDOK, RECT{-1, -1, fromMiddle, DialogYToPixels(dialog, 7)}, true, false);
  State().layout->AddControl(IDCANCEL, RECT{fromMiddle, -1, -1, DialogYToPixels(dialog, 7)}, true, false);
}

void LayOut(HWND dialog) {
  // Controls anchored only at the bottom move with it. The three lines (1 unit from each side) and
  // the folder box stretch sideways, and the licence, held on all sides, takes up any extra
  // height.
  State().layout = new AnchorLayoutSubclass;
  Anchor(dialog, kWebLink, -1, -1, 7, -1, 0);
  Anchor(dialog, kTopLine, 1, -1, 1, -1, 1);
  Anchor(dialog, kLicence, 7, 31, 7, 107, -1);
  Anchor(dialog, kAccept, -1, -1, -1, 92, 0);
  Anchor(dialog, kMiddleLine, 1, -1, 1, 84, 1);
  Anchor(dialog, kFolderLink, -1, -1, -1, 67, 0);
  Anchor(dialog, kFolder, 87, -1, 7, 66, -1);
  Anchor(dialog, kAllUsers, -1, -1, -1, 51, 0);
  Anchor(dialog, kDesktopIcon, -1, -1, -1, 51, 0);
  Anchor(dialog, kRunWhenDone, -1, -1, -1, 36, 0);
  Anchor(dialog, kBottomLine, 1, -1, 1, 28, 1);
  // The button anchors depend on the current client width, so they are set from it here and again
  // on every WM_SIZE.
  SIZE client{};
  GetClientSize(dialog, client);
  CentreButtons(dialog, client.cx);
  // Positions every control once before the layout is subclassed onto the dialog.
  State().layout->Relayout(dialog);
  SubclassWindow(dialog, State().layout);
}

// Taller by 40 dialog units, up to seven ninths of the work area, never lower.
void Heighten(HWND dialog) {
  SIZE window{}, work{};
  if (!GetWindowSize(dialog, window) || !GetWorkAreaSize(work)) return;
  // Example: a 400-pixel window, with 40 units as 65 pixels and a 1000-pixel work area (7/9 is
  // 777), becomes min(465, 777) = 465. A window already 800 high gives min(865, 777) = 777, and
  // max keeps 800. If either size cannot be read, the window is left alone.
  const LONG height = std::max(window.cy, std::min(window.cy + DialogYToPixels(dialog, 40), work.cy * 7 / 9));
  SetWindowPos(dialog, nullptr, 0, 0, window.cx, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void OnInitDialog(HWND dialog, ClientInstallerOptions& options) {
  // Resets the shared state so nothing from an earlier run of the dialog survives. The layout
  // stays null until LayOut, and WM_SIZE checks for that.
  State() = DialogState{};
  // Stored first, so Options works in every later handler.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&options));
  LOGFONTA bold{};
  // If the window's font cannot be read, no bold font is made.
  if (GetWindowLogFont(bold, dialog)) {
    bold.lfWeight = FW_BOLD;
    State().boldFont = CreateFontIndirectA(&bold);
  }
  const HINSTANCE module = GetModuleHandleA(nullptr);
  // The icons are set on the window class (GCLP_), so they apply to every window of that class:
  // the large one at its default size, the small one at the system's small-icon size.
  SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(LoadSharedIcon(module, MAKEINTRESOURCEA(140), 0, 0)));
  SetClassLongPtrA(dialog, GCLP_HICONSM,
                   reinterpret_cast<LONG_PTR>(LoadSharedIcon(
                       module, MAKEINTRESOURCEA(144), GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON))));
  // Heightened before centring, so the window is centred at its final height.
  Heighten(dialog);
  CenterWindow(dialog, kCenterOnWorkArea);
  SetWindowTextA(dialog, (std::string(ProductFullName) + " " + ProductVersion + " Installer").c_str());

  AddLink(dialog, kPackageLink, nullptr);
  AddLink(dialog, kWebLink, ProductWebAddress);
  const HWND licence = GetDlgItem(dialog, kLicence);
  RichEdit_SetBackgroundColor(licence, GetNearestWindowColor(BlendedFaceColor(), dialog));
  // The licence is streamed in as RTF from text resource 129.
  SetRichEditText(licence, Ansi(LoadResourceText(129)), SF_RTF);
  SubclassWindow(licence, RefPtr<SubclassHandler>(new NoFocusHandler));
  // The check boxes start from main's current values, so defaults set by main show up in the
  // dialog.
  CheckDlgButton(dialog, kAccept, *options.acceptEula ? BST_CHECKED : BST_UNCHECKED);
  AddLink(dialog, kFolderLink, nullptr);

  SetDlgItemTextA(dialog, kFolder, options.installDir->c_str());
  CheckDlgButton(dialog, kAllUsers, *options.allUsers ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kDesktopIcon, *options.createDesktopIcon ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kRunWhenDone, *options.runClientWhenDone ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(dialog, IDOK, options.buttonText.c_str());
  LayOut(dialog);

  // Built once per dialog at 190 by 190 dialog units and kept in the state, since
  // CreateDialogIndirectParamA reads it whenever the package window opens.
  State().packageTemplate =
      BuildBareDialogTemplate(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFOREGROUND,
                              WS_EX_TOOLWINDOW, 0, 0, 190, 190, 0);
  const std::string title = std::string(ProductFullName) + " " + ProductVersion + " Package Contents";
  SetDialogTemplateTitle(State().packageTemplate, Utf16Text(Ansi(title)));
  SetDialogTemplateFont(State().packageTemplate, 8, Utf16Text(u"MS Shell Dlg"));

  // Also run on every click of the accept box, with the normal and the bold font.
  UpdateInstallButton(dialog, DialogFont(dialog), State().boldFont);
  // Focus goes to the folder box when the licence is already accepted, else to the licence.
  // WM_INITDIALOG returns FALSE so this focus stands.
  SetFocus(GetDlgItem(dialog, *options.acceptEula ? kFolder : kLicence));
}

void OnInstall(HWND dialog) {
  // Copies every check box and the folder text back through main's pointers, then ends the dialog
  // with IDOK. Cancel ends it without this copy.
  ClientInstallerOptions& options = Options(dialog);
  *options.acceptEula = Checked(dialog, kAccept);
  *options.allUsers = Checked(dialog, kAllUsers);
  *options.createDesktopIcon = Checked(dialog, kDesktopIcon);
  *options.runClientWhenDone = Checked(dialog, kRunWhenDone);
  *options.installDir = FolderText(dialog);
  EndDialog(dialog, IDOK);
}

void ChooseFolder(HWND dialog) {
  // The typed folder is stored before the browser opens, so it is kept even when the browse is
  // cancelled.
  ClientInstallerOptions& options = Options(dialog);
  *options.installDir = FolderText(dialog);
  BROWSEINFOA browse{};
  browse.hwndOwner = dialog;
  browse.lpszTitle = "Please Select Trevalane Install Directory";
  // Null when the user cancels; the folder text then stays as typed.
  LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
  if (!chosen) return;
  char path[MAX_PATH + 1] = {};
  // Fails for a choice that has no file-system path, leaving the folder text unchanged.
  if (SHGetPathFromIDListA(chosen, path)) {
    *options.installDir = path;
    SetDlgItemTextA(dialog, kFolder, path);
  }
  // The item list belongs to the shell's allocator, so it is freed through IMalloc, including when
  // no path could be got.
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator))) {
    allocator->Free(chosen);
    allocator->Release();
  }
}

// Opens the package window, or gives it the focus when it is open.
void ShowPackage(HWND dialog) {
  DialogState& s = State();
  // Only one package window at a time; a second click just focuses it.
  if (s.packageWindow) {
    SetFocus(s.packageWindow);
    return;
  }
  s.packageWindow =
      CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(s.packageTemplate.Data()),
                                 dialog, PackageContentsProc, 0);
}

}  // namespace

INT_PTR CALLBACK ClientInstallerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog, *reinterpret_cast<ClientInstallerOptions*>(lParam));
      // FALSE because OnInitDialog has set the focus itself.
      return FALSE;
    case WM_COMMAND:
      // Only clicks are handled; other notifications, such as edits in the folder box, fall
      // through with FALSE.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
          OnInstall(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case kAccept:
          UpdateInstallButton(dialog, DialogFont(dialog), State().boldFont);
          return TRUE;
        case kFolderLink:
          ChooseFolder(dialog);
          return TRUE;
        case kPackageLink:
          ShowPackage(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    // Clears the stored handle so the next click on the package link creates a new window.
    case kPackageWindowClosed:
      State().packageWindow = nullptr;
      return TRUE;
    case WM_GETMINMAXINFO:
      if (lParam) SetMinTrackSize(dialog, *reinterpret_cast<MINMAXINFO*>(lParam), 240, 200);
      return TRUE;
    case WM_SIZE:
      // LOWORD of lParam is the new client width. The layout is still null during OnInitDialog's
      // own resize in Heighten, which comes before LayOut.
      if (State().layout.Get()) CentreButtons(dialog, LOWORD(lParam));
      InvalidateRect(dialog, nullptr, FALSE);
      return FALSE;
    case WM_NCDESTROY:
      // The static state outlives the window, so what it holds is released here.
      State().packageTemplate = datavect<BYTE>();
      if (State().boldFont) DeleteObject(State().boldFont);
      State().boldFont = nullptr;
      State().layout = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

int RunClientInstallerDialog(ClientInstallerOptions* options) {
  return InstallerDialog::Run(ClientInstallerDialogProc, options);
}

// Compares the strings byte by byte. An installed "4.28" gives "Upgrade" and an equal version
// gives "Replace". "4.3" gives "Replace", since '3' is greater than '2' at the third byte.
std::string InstallButtonText(const std::string& installedVersion) {
  if (installedVersion.empty()) return "Install";
  return installedVersion < ProductVersion ? "Upgrade" : "Replace";
}
