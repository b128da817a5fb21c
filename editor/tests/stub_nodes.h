// A stub settings tree for the window tests: each node puts itself into the navigation
// tree under its parent and records what the window asks of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "evaluators/evaluator.h"
#include "evaluators/expression_result.h"
#include "evaluators/root_evaluator.h"
#include "win/win.h"

// StubNode is an Evaluator whose data overrides return fixed answers and whose window callbacks
// only record what they were asked in public fields, so a test can drive the settings window and
// then read these fields. Each node owns its children through unique_ptr.
class StubNode : public Evaluator {
 public:
  explicit StubNode(const char* name) : m_name(name) {}

  // The evaluator's data side is inert: the type name is always "stub", there is never a summary,
  // the node always reports itself at its defaults, Process ignores its input and Query hands back
  // a cleared result.
  WString& GetTypeName(WString& out) override { return out = u"stub"; }
  bool GetSummary(WString& out) override {
    out.clear();
    return false;
  }
  void SetDefaults(bool) override {}
  bool IsDefault() override { return true; }
  void Process(const WString&, RootEvaluator&) override {}
  void Query(const WString&, RootEvaluator&, const WString&, const WString&, ExpressionResult& result) override {
    result.Clear();
  }

  // Adds this node under parentItem through the settings window's AddNavigationItem, then visits
  // the children in Add order with the new item as their parent. The navigation tree is therefore
  // filled depth-first, and each child shows its own m_name.
  void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText&, bool, HWND,
                    Evaluator*) override {
    RootEvaluator* root = EditorState().m_settingsWindow;
    // With no settings window in EditorState, nothing is added and the children are never visited,
    // so the whole subtree stays out of the tree.
    if (root == nullptr) return;
    HTREEITEM item = root->AddNavigationItem(parentItem, displayName, this);
    for (auto& child : children) {
      // Runs before the child's CreateEditor, which returns at once when its own EditorState has
      // no settings window. The same root is given for both window arguments.
      child->SetEditorContext(root, root, CodePageText(child->m_name.c_str(), kTextAll, GetACP()));
      child->CreateEditor(item, CodePageText(child->m_name.c_str(), kTextAll, GetACP()),
                          CodePageText("", kTextAll, GetACP()), false, nullptr, this);
    }
  }
  void ExecuteCommand(int command) override { commands.push_back(command); }
  void OnEnterKey() override { ++enters; }
  void ConfirmSetDefaults() override { ++defaultsAsked; }
  void EnableControls(bool enable) override { controlsEnabled = enable; }
  // Reports sub-pages either from real children or from the subPages flag, so a test can ask for
  // the sub-page layout without building children.
  bool HasSubPages() override { return !children.empty() || subPages; }
  bool ValidateMembers() override { return valid; }
  int MeasureLabelWidth() override { return labelWidth; }
  int GetPageHeight() override { return pageHeight; }
  void ShowEditor() override { ++shown; }

  // Returns the new child by reference. The unique_ptr keeps the node at a fixed address when the
  // vector grows, so the reference stays valid.
  StubNode& Add(const char* name) {
    children.push_back(std::make_unique<StubNode>(name));
    return *children.back();
  }
  void SetEnabled(bool enabled) { m_editor.m_enabled = enabled ? 1 : 0; }
  void SetContextName(const char* name) { m_editor.m_contextName = CodePageText(name, kTextAll, GetACP()); }
  // Meaningful only after CreateEditor has added the node to an open window's tree.
  HTREEITEM Item() const { return EditorState().m_navItem; }

  // Fields for tests to read and set. By default, validation passes, controls count as enabled,
  // and width and height report zero.
  std::vector<std::unique_ptr<StubNode>> children;
  std::vector<int> commands;
  int enters = 0;
  int defaultsAsked = 0;
  int shown = 0;
  bool controlsEnabled = true;
  bool valid = true;
  bool subPages = false;
  int labelWidth = 0;
  int pageHeight = 0;

 private:
  std::string m_name;
};
