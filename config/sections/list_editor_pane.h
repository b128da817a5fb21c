// The editor state of the settings window's list pane: the evaluator it shows, the
// UTF-16 message lines it lists and the pane's page, which the editor attaches.
#pragma once

#include <memory>
#include <vector>

#include "evaluators/editor_page.h"
#include "win/types.h"

class Evaluator;

class ListEditorPane {
 public:
  // `shown` is not owned and must outlive the pane.
  explicit ListEditorPane(Evaluator& shown) : m_shown(shown) {}
  ListEditorPane(const ListEditorPane&) = delete;
  ListEditorPane& operator=(const ListEditorPane&) = delete;

  Evaluator& Shown() const { return m_shown; }
  std::vector<WString>& Messages() { return m_messages; }
  const std::vector<WString>& Messages() const { return m_messages; }
  void ClearMessages() { m_messages.clear(); }

  // The page with the pane's windows, or null; it lives as long as the pane or until
  // another replaces it.
  EditorPage* Page() const { return m_page.Get(); }
  void AttachPage(std::unique_ptr<EditorPage> page) { m_page.Attach(std::move(page)); }

 private:
  Evaluator& m_shown;
  std::vector<WString> m_messages;
  EditorPageHolder m_page;
};
