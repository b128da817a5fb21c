/*
 * Keeps one process-wide pointer to the SettingsWindowOps that do the window work, and forwards
 * each RootEvaluator window method to it with the root as first argument. Without installed ops,
 * CreateDialog throws, SetModified and EnableEditing only store their flag, and the others do
 * nothing or answer false, 0 or null. Clear and InitFromParent only rearrange SettingsWindowState
 * fields.
 */
#include <stdexcept>

#include "evaluators/evaluator.h"
#include "evaluators/root_evaluator.h"

namespace {

// A plain pointer with no locking; each call uses whatever ops are installed at that moment.
SettingsWindowOps* g_ops = nullptr;

}  // namespace

// The previous ops are returned so that a caller can reinstall them later.
SettingsWindowOps* InstallSettingsWindowOps(SettingsWindowOps* ops) {
  SettingsWindowOps* previous = g_ops;
  g_ops = ops;
  return previous;
}

SettingsWindowOps* InstalledSettingsWindowOps() { return g_ops; }

// Builds a default state and moves back only the kept fields: owner, title (moved out), window
// rectangle, shared fonts and the header controls. The constructor sets m_owner before calling
// this, so the owner survives.
void RootEvaluator::Clear() {
  SettingsWindowState& w = m_window;
  SettingsWindowState cleared;
  cleared.m_owner = w.m_owner;
  cleared.m_title = std::move(w.m_title);
  cleared.m_windowRect = w.m_windowRect;
  cleared.m_titleFont = w.m_titleFont;
  cleared.m_pathFont = w.m_pathFont;
  cleared.m_boldFont = w.m_boldFont;
  cleared.m_linkFont = w.m_linkFont;
  cleared.m_boldLinkFont = w.m_boldLinkFont;
  cleared.m_pageTitle = w.m_pageTitle;
  cleared.m_pathLabel = w.m_pathLabel;
  cleared.m_description = w.m_description;
  cleared.m_loadDefaults = w.m_loadDefaults;
  w = std::move(cleared);
}

// Fields the parent does not supply, such as the title, are left as they were. A null entry gives
// no sub-pages and false.
bool RootEvaluator::InitFromParent(const RootEvaluator& parent, Evaluator* entry, HWND ownerWindow) {
  const SettingsWindowState& p = parent.m_window;
  SettingsWindowState& w = m_window;
  w.m_ownerWindow = ownerWindow;
  w.m_entry = entry;
  w.m_kind = 1;
  w.m_smallIcon = p.m_smallIcon;
  w.m_bigIcon = p.m_bigIcon;
  w.m_instance = p.m_instance;
  w.m_useBalloons = p.m_useBalloons;
  w.m_themed = p.m_themed;
  w.m_rememberLayout = p.m_rememberLayout;
  w.m_browseButtons = p.m_browseButtons;
  w.m_titleFont = p.m_titleFont;
  w.m_pathFont = p.m_pathFont;
  w.m_boldFont = p.m_boldFont;
  w.m_linkFont = p.m_linkFont;
  w.m_boldLinkFont = p.m_boldLinkFont;
  w.m_hasSubPages = entry != nullptr && entry->HasSubPages();
  return w.m_hasSubPages;
}

HWND RootEvaluator::CreateDialog(HWND parent) {
  // CreateDialog is the only window operation that throws when no ops are installed.
  if (g_ops == nullptr) throw std::logic_error("no settings window operations are installed");
  return g_ops->CreateDialog(*this, parent);
}

void RootEvaluator::SetModified(bool modified) {
  if (g_ops != nullptr) {
    g_ops->SetModified(*this, modified);
  } else {
    m_window.m_modified = modified;
  }
}

void RootEvaluator::EnableEditing(bool enable) {
  if (g_ops != nullptr) {
    g_ops->EnableEditing(*this, enable);
  } else {
    m_window.m_editingEnabled = enable;
  }
}

bool RootEvaluator::LoadWindowSize(const CodePageText& name, int32_t& width, int32_t& height) {
  return g_ops != nullptr && g_ops->LoadWindowSize(*this, name, width, height);
}

bool RootEvaluator::SaveWindowSize(const CodePageText& name, int32_t width, int32_t height) {
  return g_ops != nullptr && g_ops->SaveWindowSize(*this, name, width, height);
}

void RootEvaluator::ShowBalloonTip(HWND control, const WString& message, const WString& title) {
  if (g_ops != nullptr) g_ops->ShowBalloonTip(*this, control, message, title);
}

bool RootEvaluator::HideBalloonTip() { return g_ops != nullptr && g_ops->HideBalloonTip(*this); }

void RootEvaluator::PositionBalloonTip(HWND control) {
  if (g_ops != nullptr) g_ops->PositionBalloonTip(*this, control);
}

HTREEITEM RootEvaluator::AddNavigationItem(HTREEITEM parent, const CodePageText& label, Evaluator* evaluator) {
  return g_ops != nullptr ? g_ops->AddNavigationItem(*this, parent, label, evaluator) : nullptr;
}

void RootEvaluator::SetPageTitle(const CodePageText& text) {
  if (g_ops != nullptr) g_ops->SetPageTitle(*this, text);
}

void RootEvaluator::SetPagePath(const CodePageText& text) {
  if (g_ops != nullptr) g_ops->SetPagePath(*this, text);
}

int RootEvaluator::ShowHeaderText(const WString& text, int width) {
  return g_ops != nullptr ? g_ops->ShowHeaderText(*this, text, width) : 0;
}

void RootEvaluator::PositionLoadDefaultsLink() {
  if (g_ops != nullptr) g_ops->PositionLoadDefaultsLink(*this);
}
