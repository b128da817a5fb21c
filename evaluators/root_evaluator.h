// RootEvaluator: the entry point of the instruction and query language for one
// settings tree: With clauses, instruction lines and the value expressions (numbers,
// IPv4 addresses, quoted strings, literals, "$" paths). Every error is EvaluationErr.
#pragma once

#include <cstdint>
#include <vector>

#include "evaluators/expression_result.h"
#include "evaluators/settings_window.h"
#include "win/types.h"

class Evaluator;

class RootEvaluator {
 public:
  // Query lines: a bare word is a member path, an empty line the general help.
  static constexpr int32_t kQueryContext = 0;
  // Values: a bare word is a literal, an empty expression an error.
  static constexpr int32_t kValueContext = 1;

  // The root node is not owned and must outlive this object; it owns the settings
  // window (m_owner). The window state starts cleared.
  explicit RootEvaluator(Evaluator& rootNode);
  RootEvaluator(const RootEvaluator&) = delete;
  RootEvaluator& operator=(const RootEvaluator&) = delete;

  // Runs one instruction line: "With <path> [{]", "EndWith" or "}", or a line for the
  // root node under the innermost clause. A failed line changes no clause.
  void Process(const WString& line);
  // Evaluates a query (context 0) or a value (context 1) into `result`.
  void Evaluate(const WString& expression, ExpressionResult& result, int32_t context);
  // The normalising step of both operations: copies the text; true.
  bool FoldString(WString& out, const WString& in);

  // The active clauses, innermost last, each a canonical member path and ".".
  const std::vector<WString>& WithClauses() const { return m_withClauses; }
  Evaluator& RootNode() const { return m_rootNode; }

  // The general help text of the language (an empty query).
  static WString GeneralHelpText();
  // A trimmed value beginning with a digit or '+': a number (decimal, octal after a
  // leading 0, hexadecimal after 0x; above 2^32 - 1 saturated) or an IPv4 address.
  static void EvaluateNumber(const WString& expression, ExpressionResult& result);

  // --- Settings window ---
  SettingsWindowState& Window() { return m_window; }
  const SettingsWindowState& Window() const { return m_window; }
  // Resets the window state before the object hosts a window: handles (but the
  // Configuration tab's header controls), instance, icons, fonts but the shared ones,
  // history, dialog list, kind, entry; options to their defaults; not modified. The
  // title, the window rectangle and the shared fonts stay.
  void Clear();
  // Makes this root an entry dialog of `parent` showing `entry`'s page, commands to
  // `ownerWindow`; copies the parent's icons, instance, options and shared fonts.
  // Returns whether the entry has sub-pages (the tree is shown).
  bool InitFromParent(const RootEvaluator& parent, Evaluator* entry, HWND ownerWindow);
  // The window operations; they need the installed SettingsWindowOps. Without one,
  // CreateDialog throws std::logic_error, SetModified and EnableEditing only store the
  // flag, and the rest do nothing and answer false, 0 or null.
  HWND CreateDialog(HWND parent);
  void SetModified(bool modified);
  void EnableEditing(bool enable);
  bool LoadWindowSize(const CodePageText& name, int32_t& width, int32_t& height);
  bool SaveWindowSize(const CodePageText& name, int32_t width, int32_t height);
  void ShowBalloonTip(HWND control, const WString& message, const WString& title);
  bool HideBalloonTip();
  void PositionBalloonTip(HWND control);
  HTREEITEM AddNavigationItem(HTREEITEM parent, const CodePageText& label, Evaluator* evaluator);
  void SetPageTitle(const CodePageText& text);
  void SetPagePath(const CodePageText& text);
  int ShowHeaderText(const WString& text, int width);
  void PositionLoadDefaultsLink();

 private:
  const WString& CurrentPrefix() const;
  void OpenWithClause(const WString& line);
  void EvaluateString(const WString& expression, ExpressionResult& result);

  Evaluator& m_rootNode;
  std::vector<WString> m_withClauses;
  SettingsWindowState m_window;
};
