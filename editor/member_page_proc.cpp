/*
 * Runs a member page's dialog. WM_INITDIALOG stores the MemberMapEvaluator from lParam in
 * DWLP_USER and gives its MemberMapPage the window, font and background brush before laying it
 * out. Every later message reads that pointer back and goes to the section or its page. Until the
 * pointer is stored, every message other than WM_INITDIALOG returns 0. The page's label fonts and
 * label widths are worked out here too, the widths over nested member-map evaluators as well.
 */
#include <cryptopp/cryptlib.h>

#include <algorithm>

#include "editor/command_guard.h"
#include "editor/member_map_page.h"
#include "editor/os_error.h"
#include "evaluators/root_evaluator.h"
#include "ui/colors.h"
#include "ui/text_measure.h"

namespace {

constexpr COLORREF kThemedPageColor = RGB(248, 247, 243);
// Passed to AdjustLightness for the themed colour on displays of fewer than 32 bits per pixel.
constexpr float kLowColorLightening = 0.18f;
// A help toggle reports its new state to the page (lParam the toggle).
constexpr UINT kHelpToggleState = BM_SETSTATE;

// Null before InitPage has stored the section, and PageDialogProc then returns 0.
MemberMapEvaluator* SectionOfPage(HWND page) {
  return reinterpret_cast<MemberMapEvaluator*>(GetWindowLongPtrA(page, DWLP_USER));
}

bool Themed(const MemberMapEvaluator& section) {
  const RootEvaluator* root = section.EditorState().m_settingsWindow;
  return root != nullptr && root->Window().m_themed;
}

// The background of a page: the button face, or a soft colour when themed (lightened
// on displays of fewer than 32 bits per pixel).
HBRUSH CreatePageBrush(bool themed) {
  if (!themed) return CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HDC screen = GetDC(nullptr);
  // If the screen DC cannot be had, the depth counts as 32, so the themed colour is used
  // unchanged. At 16 bits it is lightened through HSL first.
  const int depth = screen != nullptr ? GetDeviceCaps(screen, BITSPIXEL) : 32;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  if (depth >= 32) return CreateSolidBrush(kThemedPageColor);
  HslColor hsl = HslColor::FromColorRef(kThemedPageColor);
  AdjustLightness(hsl, kLowColorLightening);
  return CreateSolidBrush(HslToRgb(hsl).ToColorRef());
}

INT_PTR InitPage(HWND window, LPARAM lParam) {
  // A zero lParam throws before anything is stored.
  if (lParam == 0) throw CryptoPP::InvalidArgument("lParam must point to a MemberMapEvaluator");
  SetWindowLongPtrA(window, DWLP_USER, lParam);
  auto& section = *reinterpret_cast<MemberMapEvaluator*>(lParam);
  MemberMapPage* page = MemberMapPage::Of(section);
  // Without a MemberMapPage the section stays in DWLP_USER, so later messages still reach it, but
  // nothing is laid out.
  if (page == nullptr) return TRUE;
  page->SetPageWindow(window);
  auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  if (font == nullptr) ThrowLastOsError("WM_GETFONT message returned invalid font handle", "WM_GETFONT");
  page->SetPageFont(font);
  page->SetPageBrush(CreatePageBrush(Themed(section)));
  // Layout comes last, once the page has its window, font and brush.
  page->LayoutPage();
  return TRUE;
}

INT_PTR RunCommand(MemberMapEvaluator& section, HWND window, WPARAM wParam, LPARAM lParam) {
  return GuardPageCommand(window, [&]() -> INT_PTR {
    // OnCommand's result is cut to a byte before it becomes the procedure's return value.
    return static_cast<BYTE>(section.OnCommand(window, wParam, reinterpret_cast<HWND>(lParam)));
  });
}

}  // namespace

INT_PTR CALLBACK MemberMapPage::PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return InitPage(window, lParam);
  MemberMapEvaluator* section = SectionOfPage(window);
  if (section == nullptr) return 0;
  switch (message) {
    // SaveLayout reads the help toggles and their rows, so it runs before the editor is destroyed
    // and reset.
    case WM_DESTROY:
      section->SaveLayout();
      section->DestroyEditor();
      section->ResetEditor();
      return 0;
    case WM_NOTIFY:
      return section->OnNotify(window, static_cast<int>(wParam), lParam);
    // Sent with the toggle in lParam. An unknown toggle only makes a shown balloon follow its
    // control.
    case kHelpToggleState:
      if (MemberMapPage* page = Of(*section)) page->OnHelpToggleState(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_COMMAND:
      return RunCommand(*section, window, wParam, lParam);
    case WM_SIZE:
      return section->OnSize(LOWORD(lParam), HIWORD(lParam));
    case WM_VSCROLL:
      if (MemberMapPage* page = Of(*section)) page->OnVerticalScroll(wParam);
      return 0;
    case WM_MOUSEWHEEL:
      if (MemberMapPage* page = Of(*section)) page->OnMouseWheel(wParam);
      return 0;
    case WM_ERASEBKGND: {
      MemberMapPage* page = Of(*section);
      // Only an embedded page paints its group frame and reports the background erased; a
      // top-level page returns 0.
      if (page == nullptr || section->EditorState().m_nested == 0) return 0;
      page->PaintGroupFrame(reinterpret_cast<HDC>(wParam));
      return 1;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG: {
      MemberMapPage* page = Of(*section);
      if (page == nullptr || !Themed(*section)) return 0;
      // The page brush answers for buttons, statics and the dialog alike, but only the controls
      // get a transparent text background.
      if (message != WM_CTLCOLORDLG) SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(page->PageBrush());
    }
    default:
      return 0;
  }
}

// Content height plus a 10-pixel margin: content 400 gives 410.
int MemberMapPage::GetPageHeight() { return m_contentHeight + 10; }

HFONT MemberMapPage::LabelFont(const MemberInfo& member) const {
  RootEvaluator* root = SettingsWindow();
  // Without a settings window every label uses the page font.
  if (root == nullptr) return PageFont();
  const SettingsWindowState& w = root->Window();
  // In sort order and unique gives the bold link font, either alone the bold or the link font, and
  // neither the page font.
  if (member.m_inSortOrder && member.m_unique) return w.m_boldLinkFont;
  if (member.m_inSortOrder) return w.m_boldFont;
  if (member.m_unique) return w.m_linkFont;
  return PageFont();
}

int MemberMapPage::MeasureLabelWidth() {
  const EvaluatorEditorState& state = m_section.EditorState();
  int widest = 0;
  for (auto& [name, member] : m_section.GetMemberMap().m_byName) {
    const WString label = MemberLabel(member);
    widest = std::max<int>(widest, GetTextExtentW(Utf16Text(label), PageWindow(), LabelFont(member)).cx);
    // Only constructed members whose nested evaluator is a member map are measured further. The
    // nested one first gets this page's settings window and model root, with its label in the ANSI
    // code page as context.
    if (member.m_kind != kMemberConstructed || member.m_nested == nullptr || !member.m_nestedIsMemberMap) continue;
    Evaluator& nested = *member.m_nested;
    nested.SetEditorContext(state.m_settingsWindow, state.m_modelRoot, CodePageText(label, GetACP()));
    // The nested page measures in this page's font until it has a window of its own.
    MemberMapPage* nestedPage = dynamic_cast<MemberMapPage*>(nested.EditorState().m_page.GetOrCreate(nested));
    if (nestedPage != nullptr && nestedPage->PageWindow() == nullptr) nestedPage->SetPageFont(PageFont());
    // The nested result already covers its own nested pages, so the widest label of the whole tree
    // is returned.
    widest = std::max(widest, nested.MeasureLabelWidth());
  }
  return widest;
}
