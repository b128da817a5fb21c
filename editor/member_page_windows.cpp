#include "editor/help_text.h"
#include "editor/help_toggle.h"
#include "editor/member_control.h"
#include "editor/member_map_page.h"
#include "editor/os_error.h"
#include "evaluators/root_evaluator.h"
#include "ui/etched_line.h"
#include "ui/help_pane.h"
#include "ui/hyperlink.h"
#include "ui/ip_address_field.h"
#include "ui/password_edit.h"
#include "ui/rich_edit_text.h"
#include "ui/subclass.h"
#include "win/richedit.h"

namespace {

constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLinkStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | SS_NOTIFY;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kListStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_NOINTEGRALHEIGHT;
constexpr DWORD kEditableComboStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL |
                                      CBS_HASSTRINGS | CBS_NOINTEGRALHEIGHT;
constexpr DWORD kIpHostStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kCheckBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY | BS_LEFTTEXT | BS_AUTOCHECKBOX;
constexpr DWORD kToggleStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY | BS_OWNERDRAW;
constexpr DWORD kHelpPaneStyle = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE;
constexpr COLORREF kThemedPaneBorder = RGB(120, 152, 181);
constexpr COLORREF kPlainPaneBorder = RGB(113, 111, 100);

void SetFont(HWND window, HFONT font) { SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

void Subclass(HWND window, SubclassHandler* handler) { SubclassWindow(window, RefPtr<SubclassHandler>(handler)); }

// Plain text as rich text: backslashes, braces and line feeds escaped.
WString EscapeRtf(const WString& text) {
  WString out;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += u'\\';
      out += c;
    } else if (c == u'\n') {
      out += u"\\line ";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

HWND MemberMapPage::CreateChildWindow(DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y,
                                      int width, int height, int id) {
  RootEvaluator* root = SettingsWindow();
  HWND window = CreateWindowExA(exStyle, className, text, style, x, y, width, height, PageWindow(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                root != nullptr ? root->Window().m_instance : nullptr, nullptr);
  if (window == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  return window;
}

HWND MemberMapPage::CreateLabel(const WString& text, int x, int y, int width, int height, HFONT font) {
  HWND label =
      CreateChildWindow(0, "STATIC", CodePageText(text, GetACP()).Data(), kLabelStyle, x, y, width, height, kLabelId);
  SetFont(label, font);
  return label;
}

HWND MemberMapPage::CreateLink(const WString& text, int x, int y, int width, int height) {
  HWND link =
      CreateChildWindow(0, "STATIC", CodePageText(text, GetACP()).Data(), kLinkStyle, x, y, width, height, kLinkId);
  SetFont(link, PageFont());
  // Without a target the link reports its activation to the page as WM_COMMAND.
  Subclass(link, new HyperlinkSubclass);
  Subclass(link, new MemberControlSubclass(PageWindow()));
  return link;
}

HWND MemberMapPage::CreateEditBox(const WString& text, int x, int y, int width, int height) {
  HWND edit = CreateChildWindow(WS_EX_CLIENTEDGE, "Edit", CodePageText(text, GetACP()).Data(), kEditStyle, x, y, width,
                                height, kEditBoxId);
  SetWindowTextW(edit, text.c_str());
  SetFont(edit, PageFont());
  Subclass(edit, new MemberControlSubclass(PageWindow()));
  return edit;
}

HWND MemberMapPage::CreateComboBox(const WString& text, int x, int y, int width, int height, bool editable) {
  HWND combo = CreateChildWindow(0, "COMBOBOX", CodePageText(text, GetACP()).Data(),
                                 editable ? kEditableComboStyle : kListStyle, x, y, width, height, kComboBoxId);
  if (editable) SetWindowTextW(combo, text.c_str());
  SetFont(combo, PageFont());
  Subclass(combo, new MemberControlSubclass(PageWindow()));
  return combo;
}

HWND MemberMapPage::CreateIpAddressField(const WString& text, int x, int y, int width, int height) {
  HWND host = CreateChildWindow(WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE, "Edit", CodePageText(text, GetACP()).Data(),
                                kIpHostStyle, x, y, width, height, kIpAddressId);
  RefPtr<IpAddressField> field(new IpAddressField(PageFont()));
  SubclassWindow(host, RefPtr<SubclassHandler>(field.Get()));
  for (int i = 0; i < 4; ++i)
    if (HWND part = field->Part(i)) Subclass(part, new MemberControlSubclass(PageWindow()));
  return host;
}

HWND MemberMapPage::CreateCheckBox(const WString& text, int x, int y, int width, int height) {
  HWND box = CreateChildWindow(0, "Button", CodePageText(text, GetACP()).Data(), kCheckBoxStyle, x, y, width, height,
                               kCheckBoxId);
  SetFont(box, PageFont());
  Subclass(box, new MemberControlSubclass(PageWindow()));
  return box;
}

HWND MemberMapPage::CreatePasswordEdit(const WString& text, int x, int y, int width, int height) {
  HWND edit = CreateChildWindow(WS_EX_CLIENTEDGE, "Edit", CodePageText(text, GetACP()).Data(), kEditStyle, x, y, width,
                                height, kPasswordId);
  SetFont(edit, PageFont());
  // The handler draws fresh keys of its own and masks with '*'.
  Subclass(edit, new SecurePasswordEditSubclass);
  Subclass(edit, new MemberControlSubclass(PageWindow()));
  return edit;
}

HWND MemberMapPage::CreateSeparator(const WString& text, int x, int y, int width, int height) {
  HWND line = CreateChildWindow(0, "STATIC", CodePageText(text, GetACP()).Data(), kLabelStyle, x, y, width, height,
                                kSeparatorId);
  SetFont(line, PageFont());
  Subclass(line, new EtchedLineSubclass);
  return line;
}

HWND MemberMapPage::CreateHelpToggle(const WString& text, int x, int y) {
  HWND toggle =
      CreateChildWindow(0, "Button", text.empty() ? nullptr : CodePageText(text, GetACP()).Data(), kToggleStyle, x, y,
                        PageGeometry::kToggleWidth, PageGeometry::kToggleHeight, kHelpToggleId);
  Subclass(toggle, new HelpToggleSubclass);
  Subclass(toggle, new MemberControlSubclass(PageWindow()));
  return toggle;
}

HWND MemberMapPage::CreateHelpPane(const WString& markup, int x, int y, int width, int height, bool expanded) {
  HWND pane =
      CreateChildWindow(WS_EX_STATICEDGE, "RichEdit20A", nullptr, kHelpPaneStyle, x, y, width, height, kHelpPaneId);
  RootEvaluator* root = SettingsWindow();
  const bool themed = root != nullptr && root->Window().m_themed;
  RefPtr<HelpPaneSubclass> handler(new HelpPaneSubclass(PageFont(), GetSysColor(COLOR_INFOBK),
                                                        themed ? kThemedPaneBorder : kPlainPaneBorder,
                                                        GetSysColor(COLOR_INFOTEXT)));
  SubclassWindow(pane, RefPtr<SubclassHandler>(handler.Get()));

  WString text;
  {
    const RtfHelpText rtf(markup);
    // Markup that could not be converted is shown as it stands.
    text = rtf.Converted() ? rtf.Text() : EscapeRtf(rtf.Text());
  }
  if (text.compare(0, 3, u"{\\r") != 0) text = u"{\\r " + text + u" }";
  SetRichEditText(pane, CodePageText(text, GetACP()), SF_RTF);

  if (expanded) {
    handler->SetExpanded(true);
    const int paneHeight = PageGeometry::ExpandedPaneHeight(handler->RequestedHeight(), handler->VerticalMargins());
    SetWindowPos(pane, nullptr, 0, 0, width, paneHeight, SWP_NOZORDER | SWP_NOMOVE);
    if (m_geometry) {
      m_geometry->AddExpandedPane(paneHeight);
      SyncContentHeight();
    } else {
      m_contentHeight += paneHeight + 20;
    }
  }
  return pane;
}
