// The editor state of the settings window's list pane: the evaluator it shows and the
// UTF-16 message lines it lists.
#pragma once

#include <vector>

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

 private:
  Evaluator& m_shown;
  std::vector<WString> m_messages;
};
