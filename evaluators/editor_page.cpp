#include "evaluators/editor_page.h"

namespace {

EditorPageFactory* g_factory = nullptr;

}  // namespace

EditorPageFactory* InstallEditorPageFactory(EditorPageFactory* factory) {
  EditorPageFactory* previous = g_factory;
  g_factory = factory;
  return previous;
}

EditorPageFactory* InstalledEditorPageFactory() { return g_factory; }

EditorPage* EditorPageHolder::GetOrCreate(Evaluator& owner) {
  if (m_page == nullptr && g_factory != nullptr) m_page = g_factory->CreatePage(owner);
  return m_page.get();
}
