// The settings stream in the store: a settings file and the registry value "Settings".
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <cryptopp/secblock.h>

#include <string>

#include "VoRarEzu/registry_names.h"
#include "config/store/config_store.h"
#include "config/store/halvern_cfg.h"
#include "config/store/store_files.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/types.h"

bool HalvernCfg::SaveToFile(const CodePageText& fileName) {
  m_pane.ClearMessages();
  std::string bytes;
  WString failure;
  if (!EncodeForSaving(m_root, bytes, failure)) return Fail(failure);
  // The file holds stored passwords.
  if (!WriteStoreFile(fileName, bytes.data(), bytes.size(), u"Error saving settings to file. ", failure))
    return Fail(failure);
  return true;
}

bool HalvernCfg::LoadFromFile(const CodePageText& fileName) {
  m_pane.ClearMessages();
  CryptoPP::SecByteBlock bytes;
  WString error;
  if (!ReadStoreFile(fileName, kSettingsBufferSize, u"Error loading settings from file. ", bytes, error))
    return Fail(error);
  CryptoPP::ByteQueue queue;
  queue.Put(bytes.data(), bytes.size());
  return Decode(queue);
}

bool ConfigStore::SaveSettingsToRegistry() {
  m_pane.ClearMessages();
  if (!OpenRegistryKey()) return false;
  std::string bytes;
  WString failure;
  if (!EncodeForSaving(Root(), bytes, failure)) return Fail(failure);
  const LONG status = RegSetValueExA(m_key.Get(), kSettingsValue, 0, REG_BINARY,
                                     reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  if (status != ERROR_SUCCESS)
    return FailWindows(u"Error writing settings to registry. RegSetValueEx() failed with the following error: ",
                       static_cast<DWORD>(status));
  return true;
}

bool ConfigStore::LoadSettingsFromRegistry() {
  m_pane.ClearMessages();
  if (!OpenRegistryKey()) return false;
  CryptoPP::SecByteBlock buffer(kSettingsBufferSize);
  DWORD size = static_cast<DWORD>(buffer.size());
  DWORD type = 0;
  const LONG status = RegQueryValueExA(m_key.Get(), kSettingsValue, nullptr, &type, buffer.data(), &size);
  if (status != ERROR_SUCCESS)
    return FailWindows(u"Error retrieving settings from registry. RegQueryValueEx() failed with the following error: ",
                       static_cast<DWORD>(status));
  CryptoPP::ByteQueue queue;
  queue.Put(buffer.data(), size);
  return Decode(queue);
}
