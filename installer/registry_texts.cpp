/*
 * Each function builds one reader or writer inside WithInstallError, which turns RegException into
 * InstallError; the writers report whether the key was new by reading its creation disposition.
 */
#include "installer/registry_texts.h"

#include "installer/install_errors.h"
#include "installer/reg_values.h"

namespace {

// Runs `body`, turning the registry classes' exception into the installer's.
template <class Body>
auto WithInstallError(Body body) -> decltype(body()) {
  try {
    return body();
  } catch (const RUDuv::RegException& e) {
    // Only the Windows error text is carried over.
    throw InstallError(e.GetErrorTextA());
  }
}

}  // namespace

std::string ReadRegistryText(HKEY root, const char* subKey, const char* valueName) {
  return WithInstallError([&] {
    std::string text;
    // True asks for REG_EXPAND_SZ data to be expanded.
    RUDuv::RegStringReader reader(root, subKey, valueName, text, true);
    return text;
  });
}

bool WriteRegistryText(HKEY root, const char* subKey, const char* valueName, const std::string& text, bool expandable) {
  return WithInstallError([&] {
    RUDuv::RegStringWriter writer(root, subKey, valueName, text, expandable);
    // True only for REG_CREATED_NEW_KEY; an existing key that was opened gives false.
    return writer.Disposition() == REG_CREATED_NEW_KEY;
  });
}

std::vector<std::string> ReadRegistryMultiText(HKEY root, const char* subKey, const char* valueName) {
  return WithInstallError([&] {
    std::vector<std::string> texts;
    RUDuv::RegMultiStringReader reader(root, subKey, valueName, texts);
    return texts;
  });
}

bool WriteRegistryMultiText(HKEY root, const char* subKey, const char* valueName,
                            const std::vector<std::string>& texts) {
  return WithInstallError([&] {
    RUDuv::RegMultiStringWriter writer(root, subKey, valueName, texts);
    return writer.Disposition() == REG_CREATED_NEW_KEY;
  });
}
