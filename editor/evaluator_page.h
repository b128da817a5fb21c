// EvaluatorPage: the page base of every evaluator. It keeps the page dialog and its
// font, gives the base bodies of the page operations (reset, hide, show, the saved
// layout) and the helpers the page types build on: creating the page dialog from an
// in-memory template and placing it in the settings window. The other operations
// answer neutrally, as an evaluator without a page does.
#pragma once

#include "evaluators/editor_page.h"
#include "evaluators/evaluator.h"
#include "win/win.h"

// After the editor changed `changed` (a section's members, a list's entries, a nested
// evaluator's value), the after-change hooks that the language runs for the same change:
// OnMembersChanged of `changed` when it is a section, then of every section above it up
// to the top of the settings tree (an entry dialog's entry continues at its list). With
// `subtree` the sections nested below `changed` run theirs first, innermost first (a
// reset of the descendants).
void RunChangeHooks(Evaluator& changed, bool subtree = false);

class EvaluatorPage : public EditorPage {
 public:
  // The evaluator owns the page and outlives every call of it.
  explicit EvaluatorPage(Evaluator& evaluator) : m_evaluator(evaluator) {}

  // Forgets the page dialog and its font.
  void ResetEditor() override;
  // The base reset above (not through the slot).
  void DestroyEditor() override;
  void HideEditor() override;
  // Shows the page: the description pane invalidated, the page shown, its title and
  // path in the header, the evaluator's UpdateButtons, the Load Defaults link placed.
  void ShowEditor() override;
  // The page's saved layout: false without touching `buffer` unless the settings
  // window remembers layouts; else `buffer` emptied and filled with the REG_BINARY value
  // named by the context name under HKEY_CURRENT_USER\Software\Quarvel\Evaluators.
  // Any failure (no key or value, another type) is false, never an error.
  bool LoadSavedLayout(datavect<BYTE>& buffer) override;
  // Writes the bytes as that value, the key made when missing. False without writing
  // when layouts are not remembered or there are no bytes (no empty value is made),
  // and on any failure, which is not reported.
  bool StoreSavedLayout(const datavect<BYTE>& bytes);

  void CreateEditor(HTREEITEM, const CodePageText&, const CodePageText&, bool, HWND, Evaluator*) override {}
  void RefreshControls(int) override {}
  void DescribeColumns(std::vector<WString>&, std::vector<WString>&, const WString&, const WString&) override {}
  void GetColumnText(WString&, const WString&) override {}
  int GetPageHeight() override { return 0; }
  int OnSize(int, int) override { return 0; }
  void ExecuteCommand(int) override {}
  void OnEnterKey() override {}
  void ConfirmSetDefaults() override {}
  void GetControlRect(RECT&) override {}
  void EnableControls(bool) override {}
  bool HasSubPages() override { return false; }
  bool UpdateButtons() override { return true; }
  bool HasHelp() override { return false; }
  void ToggleAllHelp() override {}
  bool UsesOwnDialog() override { return false; }
  int MeasureLabelWidth() override { return 0; }
  bool ValidateMembers() override { return true; }
  bool SaveLayout() override { return false; }
  DialogTemplate& GetDialogTemplate(DialogTemplate& out) override { return out; }
  bool OnCommand(HWND, WPARAM, HWND) override { return false; }
  int OnNotify(HWND, int, LPARAM) override { return 0; }

  // Creates the page dialog in the settings window's instance and keeps it as the page
  // window (0 on failure). The template must carry no allocation failure (asserted).
  // Throws CryptoPP::OS_Error "CreateDialogIndirectParam call failed".
  HWND CreatePageDialog(const datavect<BYTE>& dialogTemplate, HWND parent, DLGPROC procedure, LPARAM parameter);
  // Runs a modal dialog of the template in the settings window's instance, owned by
  // `owner` (the settings window when null), its procedure given `parameter`; the
  // dialog's result. Throws CryptoPP::OS_Error "DialogBoxIndirectParam call failed"
  // when the dialog cannot be made.
  INT_PTR RunPageDialog(const datavect<BYTE>& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM parameter);
  // Places and sizes the page: an evaluator with its own dialog never moves; an
  // embedded page 10 pixels narrower than its parent's client area and 80 high; a top
  // page right of the splitter, under the description (38 + its height + 10).
  void LayoutPage();

  HWND PageWindow() const { return m_pageWindow; }
  // The page procedure records the dialog while it is being made.
  void SetPageWindow(HWND window) { m_pageWindow = window; }
  HFONT PageFont() const { return m_pageFont; }
  // The page procedure records the dialog's font when the dialog is made.
  void SetPageFont(HFONT font) { m_pageFont = font; }
  Evaluator& Owner() const { return m_evaluator; }

 protected:
  // The settings window hosting the page; null before SetEditorContext.
  RootEvaluator* SettingsWindow() const { return m_evaluator.EditorState().m_settingsWindow; }

 private:
  Evaluator& m_evaluator;
  HWND m_pageWindow = nullptr;
  HFONT m_pageFont = nullptr;
};
