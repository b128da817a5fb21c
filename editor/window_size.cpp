// Saved window sizes: REG_DWORD values "<name> Window Width" and "<name> Window Height"
// under the editor's key, only while the window remembers its layout.
#include <string>

#include "editor/editor_registry.h"
#include "editor/settings_editor.h"
#include "winwrap/registry.h"

namespace {

std::string ValueName(const CodePageText& name, const char* suffix) { return name.Str() + suffix; }

}  // namespace

bool SettingsEditor::LoadWindowSize(RootEvaluator& root, const CodePageText& name, int32_t& width, int32_t& height) {
  if (!root.Window().m_rememberLayout) return false;
  DWORD w = 0, h = 0;
  const RUDuv::RegQueryKeyEx widthValue(kEvaluatorsKeyPath, ValueName(name, " Window Width").c_str(), w);
  if (widthValue.Failed()) return false;
  const RUDuv::RegQueryKeyEx heightValue(kEvaluatorsKeyPath, ValueName(name, " Window Height").c_str(), h);
  if (heightValue.Failed()) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

bool SettingsEditor::SaveWindowSize(RootEvaluator& root, const CodePageText& name, int32_t width, int32_t height) {
  if (!root.Window().m_rememberLayout) return false;
  const RUDuv::RegKeyCreator widthValue(kEvaluatorsKeyPath, ValueName(name, " Window Width").c_str(),
                                        static_cast<DWORD>(width), false);
  if (widthValue.Failed()) return false;
  const RUDuv::RegKeyCreator heightValue(kEvaluatorsKeyPath, ValueName(name, " Window Height").c_str(),
                                         static_cast<DWORD>(height), false);
  return heightValue.Succeeded();
}
