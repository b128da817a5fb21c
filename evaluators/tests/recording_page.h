// A fake editor page that writes each call into a log, one line per call, and answers
// with values no neutral slot body gives; and the factory that makes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "evaluators/editor_page.h"
#include "evaluators/evaluator.h"

// Each override appends exactly one line to the shared log before it returns, so a test can
// compare the whole log with the call order it expects. Only the last line of each call tells
// which hook ran and with what arguments.
class RecordingPage : public EditorPage {
 public:
  // The log must outlive the page; the page writes "~" into it when destroyed.
  RecordingPage(Evaluator& owner, std::vector<std::string>& log) : m_owner(owner), m_log(log) {}
  // Destruction is logged too, so a test can see when the owner released its page relative to the
  // other calls.
  ~RecordingPage() override { m_log.push_back("~"); }

  Evaluator& Owner() const { return m_owner; }

  void ResetEditor() override { m_log.push_back("ResetEditor"); }
  void DestroyEditor() override { m_log.push_back("DestroyEditor"); }
  void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText, bool nested,
                    HWND parentWindow, Evaluator* parentEvaluator) override {
    // Handles and pointers are logged as decimal integers through Number. A parent evaluator equal
    // to the page's own owner is written as "owner", so expected strings need no addresses. The
    // bool nested prints as 1 or 0.
    m_log.push_back("CreateEditor(" + Number(parentItem) + "," + displayName.Str() + "," + pathText.Str() + "," +
                    std::to_string(nested) + "," + Number(parentWindow) + "," +
                    (parentEvaluator == &m_owner ? "owner" : Number(parentEvaluator)) + ")");
  }
  void RefreshControls(int mode) override { m_log.push_back("RefreshControls(" + std::to_string(mode) + ")"); }
  void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                       const WString& caption) override {
    m_log.push_back("DescribeColumns");
    // The prefix and caption are appended, not assigned, so a test can see that the caller's
    // vectors were added to and not cleared.
    paths.push_back(prefix);
    headers.push_back(caption);
  }
  void GetColumnText(WString& result, const WString& path) override {
    m_log.push_back("GetColumnText");
    result = u"text of " + path;
  }
  int GetPageHeight() override { return Log("GetPageHeight", 11); }
  void HideEditor() override { m_log.push_back("HideEditor"); }
  void ShowEditor() override { m_log.push_back("ShowEditor"); }
  int OnSize(int width, int height) override {
    // The answer is width + height: OnSize(3,4) logs "OnSize(3,4)" and returns 7, so a caller
    // passing the result on can be checked against its arguments.
    return Log("OnSize(" + std::to_string(width) + "," + std::to_string(height) + ")", width + height);
  }
  void ExecuteCommand(int command) override { m_log.push_back("ExecuteCommand(" + std::to_string(command) + ")"); }
  void OnEnterKey() override { m_log.push_back("OnEnterKey"); }
  void ConfirmSetDefaults() override { m_log.push_back("ConfirmSetDefaults"); }
  void GetControlRect(RECT& rect) override {
    m_log.push_back("GetControlRect");
    rect = RECT{1, 2, 3, 4};
  }
  void EnableControls(bool enable) override { m_log.push_back("EnableControls(" + std::to_string(enable) + ")"); }
  bool HasSubPages() override { return Log("HasSubPages", true); }
  bool UpdateButtons() override { return Log("UpdateButtons", false); }
  bool HasHelp() override { return Log("HasHelp", true); }
  void ToggleAllHelp() override { m_log.push_back("ToggleAllHelp"); }
  bool UsesOwnDialog() override { return Log("UsesOwnDialog", true); }
  int MeasureLabelWidth() override { return Log("MeasureLabelWidth", 13); }
  bool ValidateMembers() override { return Log("ValidateMembers", false); }
  bool SaveLayout() override { return Log("SaveLayout", true); }
  bool LoadSavedLayout(datavect<BYTE>& buffer) override {
    // The byte 9 is pushed before answering true, so a test can see that the caller's buffer was
    // written through.
    buffer.PushBack(9);
    return Log("LoadSavedLayout", true);
  }
  DialogTemplate& GetDialogTemplate(DialogTemplate& out) override {
    m_log.push_back("GetDialogTemplate");
    // The caller's template is returned untouched; only the call is recorded.
    return out;
  }
  bool OnCommand(HWND page, WPARAM wParam, HWND control) override {
    return Log("OnCommand(" + Number(page) + "," + std::to_string(wParam) + "," + Number(control) + ")", true);
  }
  int OnNotify(HWND page, int controlId, LPARAM notification) override {
    return Log("OnNotify(" + Number(page) + "," + std::to_string(controlId) + "," + std::to_string(notification) + ")",
               17);
  }

 private:
  // Log records the line and passes the result through, so each override stays a single
  // expression. T is deduced from the result: Log("HasHelp", true) returns bool and
  // Log("GetPageHeight", 11) returns int.
  template <typename T>
  T Log(const std::string& line, T result) {
    m_log.push_back(line);
    return result;
  }
  // The pointer's value is converted to uintptr_t and printed in decimal, so a null pointer prints
  // as "0".
  static std::string Number(const void* pointer) { return std::to_string(reinterpret_cast<uintptr_t>(pointer)); }

  Evaluator& m_owner;
  // The log is held by reference and never owned. This is why the factory that holds it must
  // outlive every page.
  std::vector<std::string>& m_log;
};

// Makes a RecordingPage for every evaluator (or none while `m_refuse` is set) and
// installs itself for its lifetime, putting the earlier factory back afterwards. Its
// pages write into its log: declare it before the evaluators so that it outlives them.
class RecordingPageFactory : public EditorPageFactory {
 public:
  // The factory is installed in the member initializer, so it is active from construction on. The
  // factory that was installed before is kept in m_previous.
  RecordingPageFactory() : m_previous(InstallEditorPageFactory(this)) {}
  RecordingPageFactory(const RecordingPageFactory&) = delete;
  RecordingPageFactory& operator=(const RecordingPageFactory&) = delete;
  // Putting m_previous back unwinds nested factories in the reverse order of their construction.
  ~RecordingPageFactory() override { InstallEditorPageFactory(m_previous); }

  std::unique_ptr<EditorPage> CreatePage(Evaluator& evaluator) override {
    // Every request is counted, refused ones included, so a test can tell that an evaluator asked
    // even when no page came back.
    ++m_asked;
    if (m_refuse) return nullptr;
    return std::make_unique<RecordingPage>(evaluator, m_log);
  }

  std::vector<std::string> m_log;
  int m_asked = 0;
  bool m_refuse = false;

 private:
  EditorPageFactory* m_previous;
};
