// Test pages for the editor's window-free pieces, and small sections with one kind of
// nested member each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/sections/binding.h"
#include "editor/member_map_queries.h"
#include "evaluators/editor_page.h"
#include "evaluators/member_map.h"
#include "evaluators/password_evaluator.h"
#include "evaluators/tests/demo_section.h"

// The part of a member-map page that the window-free pieces rely on: its sub-pages and
// help, and its refresh written into a log. Password evaluators have dialogs of their
// own.
class TestPage : public EditorPage {
 public:
  // Keeps a reference to the owning evaluator and a pointer to a log it does not own; the log must
  // outlive the page.
  TestPage(Evaluator& owner, std::vector<std::string>* log) : m_owner(owner), m_log(log) {}

  // Instead of reloading controls, records the call with its mode, e.g. "RefreshControls(3)", so
  // tests can check order and modes.
  void RefreshControls(int mode) override { m_log->push_back("RefreshControls(" + std::to_string(mode) + ")"); }
  bool HasSubPages() override {
    // Only member-map owners are asked about sub-pages; any other evaluator reports none.
    auto* map = dynamic_cast<MemberMapEvaluator*>(&m_owner);
    return map != nullptr && MemberMapHasSubPages(*map);
  }
  bool HasHelp() override {
    auto* map = dynamic_cast<MemberMapEvaluator*>(&m_owner);
    return map != nullptr && MemberMapHasHelp(*map);
  }
  // Only password evaluators report a dialog of their own.
  bool UsesOwnDialog() override { return dynamic_cast<PasswordEvaluator*>(&m_owner) != nullptr; }

  // The remaining overrides do nothing and return neutral results: zero sizes, true from
  // UpdateButtons and ValidateMembers, false from SaveLayout, LoadSavedLayout and OnCommand.
  void ResetEditor() override {}
  void DestroyEditor() override {}
  void CreateEditor(HTREEITEM, const CodePageText&, const CodePageText&, bool, HWND, Evaluator*) override {}
  void DescribeColumns(std::vector<WString>&, std::vector<WString>&, const WString&, const WString&) override {}
  void GetColumnText(WString&, const WString&) override {}
  int GetPageHeight() override { return 0; }
  void HideEditor() override {}
  void ShowEditor() override {}
  int OnSize(int, int) override { return 0; }
  void ExecuteCommand(int) override {}
  void OnEnterKey() override {}
  void ConfirmSetDefaults() override {}
  void GetControlRect(RECT&) override {}
  void EnableControls(bool) override {}
  bool UpdateButtons() override { return true; }
  void ToggleAllHelp() override {}
  int MeasureLabelWidth() override { return 0; }
  bool ValidateMembers() override { return true; }
  bool SaveLayout() override { return false; }
  bool LoadSavedLayout(datavect<BYTE>&) override { return false; }
  // Returns the caller's template unchanged.
  DialogTemplate& GetDialogTemplate(DialogTemplate& out) override { return out; }
  bool OnCommand(HWND, WPARAM, HWND) override { return false; }
  int OnNotify(HWND, int, LPARAM) override { return 0; }

 private:
  Evaluator& m_owner;
  std::vector<std::string>* m_log;
};

// Creates a TestPage for any evaluator, and every page writes to the factory's one log, so the
// order of calls across pages is kept.
class TestPages : public EditorPageFactory {
 public:
  std::unique_ptr<EditorPage> CreatePage(Evaluator& evaluator) override {
    return std::make_unique<TestPage>(evaluator, &log);
  }
  // Owned by the factory; the pages it creates hold pointers into it, so it must outlive them.
  std::vector<std::string> log;
};

// Sections with one nested member each.
class WithPassword : public MemberMapEvaluator {
 public:
  // A section whose only member is a proxy password.
  void RegisterMembers(MemberMap& map) override { AddMember(map, MemberInfo::MakeConstructed(u"password", &password)); }
  ProxyPasswordEvaluator password;
};
class WithEmbedded : public MemberMapEvaluator {
 public:
  void RegisterMembers(MemberMap& map) override {
    // The inner section is added with UpdateNestedFlag and the password without it.
    AddMember(map, MemberInfo::MakeConstructed(u"inner", &inner).UpdateNestedFlag());
    AddMember(map, MemberInfo::MakeConstructed(u"password", &password));
  }
  demo::InnerSection inner;
  ProxyPasswordEvaluator password;
};
class WithLink : public MemberMapEvaluator {
 public:
  // The tiny section is added without UpdateNestedFlag.
  void RegisterMembers(MemberMap& map) override { AddMember(map, MemberInfo::MakeConstructed(u"tiny", &tiny)); }
  demo::TinySection tiny;
};
class WithList : public MemberMapEvaluator {
 public:
  // Registers the bindings list under the member name "bindings"; the field itself is named list.
  void RegisterMembers(MemberMap& map) override { AddMember(map, MemberInfo::MakeConstructed(u"bindings", &list)); }
  BindingsList list;
};
// An embedded section whose own nested section has a page of its own.
class WithDeepPage : public MemberMapEvaluator {
 public:
  void RegisterMembers(MemberMap& map) override {
    // The demo section is added with UpdateNestedFlag, and its own nested sections come with it.
    AddMember(map, MemberInfo::MakeConstructed(u"demo", &demo).UpdateNestedFlag());
  }
  demo::DemoSection demo;
};
