// MemberMapPage: the page of a settings section. One row per member in the order of
// the member map: a help toggle, a label, the control of the member's kind with an
// optional side control, and a hidden help pane under the row. Separators are etched
// lines; a nested section recorded as a member map is drawn inline as an embedded
// page, any other nested evaluator gets a link and a page (or dialog) of its own.
//
// The page dialog keeps its section in DWLP_USER; every member control and help toggle
// keeps its MemberInfo in GWLP_USERDATA. The code is split by topic:
//   member_page_build.cpp    template, CreateEditor, rows, reset and destruction
//   member_page_windows.cpp  the window creators and the help pane
//   member_page_values.cpp   values, enabling, conditions, saved layout, defaults
//   member_page_help.cpp     help panes opening and closing, rows moving
//   member_page_proc.cpp     the page procedure and brush, measuring labels
//   member_page_show.cpp     showing the page, its commands, its rectangle
//   member_page_edit.cpp     editing: values read back, browsed, suggested
//   member_page_check.cpp    every value checked before OK, the suggested values
//   member_page_scroll.cpp   scrolling, sizing, the embedded page's frame
//   member_page_columns.cpp  the section as columns of a list
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VoRarEzu/containers/ref_counted.h"
#include "editor/control_text.h"
#include "editor/evaluator_page.h"
#include "editor/page_geometry.h"
#include "evaluators/member_map.h"
#include "win/win.h"

class ComboChoiceSubclass;

// The controls of member rows (InsertControl's first argument).
enum ControlType : int {
  kComboBoxControl = 1,
  kIpAddressControl = 2,
  kEditBoxControl = 3,
  kCheckBoxControl = 4,
  kPasswordControl = 5,
  kLinkControl = 6,
  kEmbeddedPageControl = 7,
  kSeparatorControl = 8,
};

// Window identifiers of a member page.
enum MemberPageId : int {
  kEditBoxId = 7000,
  kComboBoxId = 7001,
  kLinkId = 7002,
  kIpAddressId = 7003,
  kCheckBoxId = 7004,
  kPasswordId = 7005,
  kHelpPaneId = 7006,
  kLabelId = 7007,
  kSeparatorId = 7008,
  kHelpToggleId = 7009,
};

// Where a member keeps its row's windows (MemberInfo::m_editorWindows).
enum MemberWindow : int {
  kHelpToggleWindow = 0,
  kHelpPaneWindow = 1,
  kLabelWindow = 2,
  kControlWindow = 3,
  kSideControlWindow = 4,
};
HWND GetMemberWindow(const MemberInfo& member, MemberWindow which);
void SetMemberWindow(MemberInfo& member, MemberWindow which, HWND window);

// A member's label: its caption, else its name.
WString MemberLabel(const MemberInfo& member);

// The members of the map's order list, in order; separators and names the map does
// not hold are skipped.
std::vector<MemberInfo*> OrderedMembers(MemberMap& map);

// A page's direct children with their rectangles in its client coordinates.
using ChildRects = std::map<HWND, RECT>;
// Fills `children` with the direct children of `window` (each once).
void CollectChildRects(HWND window, ChildRects& children);

class MemberMapPage : public EvaluatorPage, public MemberMapPageOps {
 public:
  using HelpRow = MemberMapEvaluator::HelpRow;

  explicit MemberMapPage(MemberMapEvaluator& section);
  ~MemberMapPage() override;

  MemberMapEvaluator& Section() const { return m_section; }
  // The page of a section, when it has a member-map page attached.
  static MemberMapPage* Of(Evaluator& evaluator);

  // --- member_page_build.cpp ---
  // Empties the page state (maps, lists, flags, heights); the brush is not deleted.
  void ResetEditor() override;
  // The base destruction, then the page brush deleted.
  void DestroyEditor() override;
  DialogTemplate& GetDialogTemplate(DialogTemplate& out) override;
  void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText, bool nested,
                    HWND parentWindow, Evaluator* parentEvaluator) override;
  // One member row; `embeddedPage` for kEmbeddedPageControl only. Throws
  // CryptoPP::InvalidArgument for another control type.
  void InsertControl(int controlType, MemberInfo& member, HWND embeddedPage = nullptr);
  // A separator line; kSeparatorControl only.
  void InsertControl(int controlType);
  // The pixel sizes of the dialog units a page's rows use, in the page's font.
  static PageUnits MeasureUnits(HWND page);

  // --- member_page_windows.cpp ---
  // Children of the page in the settings window's instance; each throws
  // CryptoPP::OS_Error "CreateWindow call failed" when its window cannot be made.
  HWND CreateLabel(const WString& text, int x, int y, int width, int height, HFONT font);
  HWND CreateLink(const WString& text, int x, int y, int width, int height);
  HWND CreateEditBox(const WString& text, int x, int y, int width, int height);
  HWND CreateComboBox(const WString& text, int x, int y, int width, int height, bool editable);
  HWND CreateIpAddressField(const WString& text, int x, int y, int width, int height);
  HWND CreateCheckBox(const WString& text, int x, int y, int width, int height);
  HWND CreatePasswordEdit(const WString& text, int x, int y, int width, int height);
  HWND CreateSeparator(const WString& text, int x, int y, int width, int height);
  HWND CreateHelpPane(const WString& markup, int x, int y, int width, int height, bool expanded);
  // A help toggle (owner-drawn button) with its handlers; not tied to a member.
  HWND CreateHelpToggle(const WString& text, int x, int y);
  // A child of the page, made with CreateWindowExA; throws as the creators do.
  HWND CreateChildWindow(DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y, int width,
                         int height, int id);

  // --- member_page_values.cpp ---
  void RefreshControls(int mode) override;
  void EnableControls(bool enable) override;
  bool HasSubPages() override;
  bool HasHelp() override;
  bool UpdateButtons() override;
  bool SaveLayout() override;
  void ConfirmSetDefaults() override;

  // --- member_page_help.cpp ---
  void ToggleAllHelp() override;
  int OnNotify(HWND page, int controlId, LPARAM notification) override;
  const HelpRow* FindHelpRow(const MemberInfo* member) override;
  void ToggleHelpRow(HelpRow& row);
  void ShowHelpPanes();
  ChildRects& ApplyHelpState(ChildRects& children, ChildRects& parentChildren, bool state);
  bool AllHelpRowsIn(bool state);
  void SetAllHelpExpanded(bool flag) { m_allHelpExpanded = flag; }
  void ShiftChildrenBelow(ChildRects& children, int y, int delta);
  void ShiftChildrenBelowRow(ChildRects& children, const HelpRow& row, int delta);
  void MoveChildren(const ChildRects& children);
  void OnHelpToggleState(HWND toggle);

  // --- member_page_proc.cpp ---
  static INT_PTR CALLBACK PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  int GetPageHeight() override;
  int MeasureLabelWidth() override;
  // The font of a member's label: the page font, or the settings window's bold, link
  // or bold link font when the member is a sort key, unique, or both.
  HFONT LabelFont(const MemberInfo& member) const;
  // The page procedure records the brush it made; DestroyEditor deletes it.
  void SetPageBrush(HBRUSH brush) { m_pageBrush = brush; }

  // --- member_page_show.cpp ---
  void ShowEditor() override;
  bool OnCommand(HWND page, WPARAM wParam, HWND control) override;
  void ScrollIntoView(HWND control) override;
  void GetControlRect(RECT& rect) override;
  void UpdateScrollRange();

  // --- member_page_edit.cpp ---
  // The commands after the all-help link: false when handled or ignored, true for a
  // notification not handled.
  bool OnMemberCommand(HWND page, WPARAM wParam, HWND control);
  // Stores the member from `text`; `check` runs the validators and shows a failure as
  // an "Error" balloon on `control`. True when stored.
  bool ReadControl(bool check, MemberInfo& member, const WString& text, HWND control);
  // The field's text when the focus leaves it: stored through ReadControl when it is not
  // the stored value's, only checked when it is (the member keeps its bytes).
  bool ReadField(MemberInfo& member, HWND control);
  // An address field's four parts: stored when each is a number 0 to 255, otherwise an
  // "Error" balloon on `control` and the member left as it was. True when stored.
  bool ReadIpAddress(MemberInfo& member, HWND control);
  bool CheckBooleanMember(bool check, MemberInfo& member, BYTE value, HWND control);
  // --- member_page_check.cpp ---
  // Every value of the page and its nested sections checked, the stored one and, when
  // it differs, the one its field shows; the first failure shown on its page. Nothing
  // stored changes.
  bool ValidateMembers() override;
  // --- member_page_edit.cpp ---
  // Enter: the focus goes to the control after the one holding it, in tab order.
  void OnEnterKey() override;
  // The controls Tab stops at (visible, enabled, WS_TABSTOP), in tab order, those of
  // embedded pages in their place.
  void CollectTabStops(std::vector<HWND>& stops);
  // The password edit's text into the member's field, in the member's code page. False
  // when it cannot be sealed: the stored password stays and an "Error" balloon says why.
  bool ReadPasswordControl(MemberInfo& member, HWND control);
  // The member's password (in its code page) into the password edit.
  static void ShowPasswordControl(const MemberInfo& member, HWND control);
  // The browse button of a member: a file (kind 1) or folder (kind 2) chosen in the
  // dialog becomes the control's text and the member's value.
  void BrowseFor(HWND page, MemberInfo& member);

  // --- member_page_scroll.cpp ---
  int OnSize(int width, int height) override;
  // WM_VSCROLL with its code in LOWORD(wParam).
  void OnVerticalScroll(WPARAM wParam);
  // WM_MOUSEWHEEL: a page down or up per message, whatever the delta.
  void OnMouseWheel(WPARAM wParam);
  // WM_ERASEBKGND of an embedded page: the group frame with its title.
  void PaintGroupFrame(HDC dc);
  int StretchedControlWidth(const RECT& page, HWND control);
  // The client width the page's rows need: every label, control and link inside it with
  // the stretched controls at their minimum width, embedded pages included.
  int RequiredClientWidth();

  // --- member_page_columns.cpp ---
  void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                       const WString& caption) override;
  void GetColumnText(WString& result, const WString& path) override;
  void ExecuteCommand(int command) override;

  // --- page state ---
  const std::map<HWND, HelpRow>& HelpRows() const { return m_helpRows; }
  const std::map<HWND, Evaluator*>& Links() const { return m_links; }
  const std::vector<Evaluator*>& EmbeddedPages() const { return m_embeddedPages; }
  const std::vector<HWND>& SeparatorLines() const { return m_separatorLines; }
  HWND AllHelpLink() const { return m_allHelpLink; }
  HBRUSH PageBrush() const { return m_pageBrush; }
  bool AllHelpExpanded() const { return m_allHelpExpanded; }
  int ContentHeight() const { return m_contentHeight; }
  int LabelColumnWidth() const { return m_labelColumnWidth; }
  int ScrollOffset() const { return m_scrollOffset; }
  // 80 horizontal dialog units in pixels; shared by all pages.
  static int MinimumControlWidth() { return s_minimumControlWidth; }

 private:
  MemberMapEvaluator& m_section;

  // Help toggle window -> its row, description row included.
  std::map<HWND, HelpRow> m_helpRows;
  // Link window -> the nested evaluator with a page or dialog of its own.
  std::map<HWND, Evaluator*> m_links;
  // Enumeration combo box -> (list index -> value).
  std::map<HWND, std::map<int, uint32_t>> m_enumLists;
  std::vector<Evaluator*> m_embeddedPages;
  std::vector<HWND> m_separatorLines;
  HWND m_allHelpLink = nullptr;
  HBRUSH m_pageBrush = nullptr;
  bool m_allHelpExpanded = false;
  // The y coordinate below the last row, in page pixels.
  int m_contentHeight = 0;
  int m_labelColumnWidth = 0;
  // Negative when scrolled down.
  int m_scrollOffset = 0;
  // Each member row's expanded flag and suggestion handler.
  struct MemberRow {
    bool expanded = false;
    RefPtr<ComboChoiceSubclass> suggestions;
  };
  std::map<const MemberInfo*, MemberRow> m_memberRows;

  // Construction: the row geometry while CreateEditor adds rows.
  std::optional<PageGeometry> m_geometry;
  // Construction: adds the separator line of a box.
  void AddSeparatorLine(const PageBox& box);
  // Construction: the row of a nested evaluator (embedded page or link).
  void InsertNestedRow(MemberInfo& member, const WString& labelText);
  // Construction: keeps m_contentHeight with the geometry's.
  void SyncContentHeight();

  static int s_minimumControlWidth;
};

// --- member_page_check.cpp ---
// The values a member's suggestion query offers, as its combo lists them: the query's
// lines, each evaluated as a value. Throws what the model's Evaluate throws.
std::vector<WString> SuggestedValues(RootEvaluator& model, const MemberInfo& member);
// Whether `text` is one of those values (numbers of a number member by value, texts
// unit for unit); true for a member without a suggestion query, without a
// model, or whose query fails.
bool IsSuggestedValue(RootEvaluator* model, const MemberInfo& member, const WString& text);

// The editor's pages: a MemberMapPage for every settings section, an own-dialog page
// for passwords, the base page for the rest.
class EditorPages : public EditorPageFactory {
 public:
  std::unique_ptr<EditorPage> CreatePage(Evaluator& evaluator) override;
};
