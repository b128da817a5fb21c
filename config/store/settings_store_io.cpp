// The settings stream in the store: a settings file and the registry value "Settings".
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <cryptopp/secblock.h>

#include <string>

#include "config/store/config_store.h"
#include "config/store/current_user_security.h"
#include "config/store/halvern_cfg.h"
#include "win/win.h"

namespace {

struct FileCloser {
  HANDLE handle;
  ~FileCloser() { CloseHandle(handle); }
};

}  // namespace

// Validate, then Encode into `bytes`; false with the convention applied.
static bool EncodeCheckedSettings(HalvernCfg& cfg, std::string& bytes, bool& failed, WString& text) {
  failed = false;
  try {
    HalvernCfg::Validate(cfg.Root());
  } catch (const HalvernCfgException& e) {
    failed = true;
    text = e.Message();
    return false;
  }
  CryptoPP::StringSink sink(bytes);
  return cfg.Encode(sink);
}

bool HalvernCfg::SaveToFile(const CodePageText& fileName) {
  std::string bytes;
  bool checkFailed = false;
  WString checkText;
  if (!EncodeCheckedSettings(*this, bytes, checkFailed, checkText)) return checkFailed ? Fail(checkText) : false;
  if (bytes.size() > kSettingsBufferSize) return Fail(u"Encoded settings length exceeds buffer size");

  // The file holds stored passwords: the current user only, no link followed.
  WString securityError;
  HANDLE file = CreateCurrentUserOnlyFile(fileName.Data(), u"Error saving settings to file. ", securityError);
  if (!securityError.empty()) return Fail(securityError);
  if (file == INVALID_HANDLE_VALUE)
    return Fail(u"Error saving settings to file. CreateFile() failed with the following error: " +
                WindowsErrorTextW(GetLastError()));
  FileCloser closer{file};
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  if (!ok || written != bytes.size())
    return Fail(u"Error saving settings to file. WriteFile() failed with the following error: " +
                WindowsErrorTextW(ok ? static_cast<DWORD>(ERROR_DISK_FULL) : GetLastError()));
  return true;
}

bool HalvernCfg::LoadFromFile(const CodePageText& fileName) {
  m_pane.ClearMessages();
  HANDLE file = CreateFileA(fileName.Data(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return Fail(u"Error loading settings from file. CreateFile() failed with the following error: " +
                WindowsErrorTextW(GetLastError()));
  CryptoPP::SecByteBlock buffer(kSettingsBufferSize);
  size_t total = 0;
  {
    FileCloser closer{file};
    while (total < buffer.size()) {
      DWORD read = 0;
      if (!ReadFile(file, buffer.data() + total, static_cast<DWORD>(buffer.size() - total), &read, nullptr))
        return Fail(u"Error loading settings from file. ReadFile() failed with the following error: " +
                    WindowsErrorTextW(GetLastError()));
      if (read == 0) break;
      total += read;
    }
  }
  CryptoPP::ByteQueue queue;
  queue.Put(buffer.data(), total);
  return Decode(queue);
}

bool ConfigStore::SaveSettingsToRegistry() {
  m_pane.ClearMessages();
  if (!OpenRegistryKey()) return false;
  std::string bytes;
  bool checkFailed = false;
  WString checkText;
  if (!EncodeCheckedSettings(*this, bytes, checkFailed, checkText)) return checkFailed ? Fail(checkText) : false;
  if (bytes.size() > kSettingsBufferSize) return Fail(u"Encoded settings length exceeds buffer size");
  const LONG status = RegSetValueExA(m_hKey, "Settings", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                                     static_cast<DWORD>(bytes.size()));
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
  const LONG status = RegQueryValueExA(m_hKey, "Settings", nullptr, &type, buffer.data(), &size);
  if (status != ERROR_SUCCESS)
    return FailWindows(
        u"Error retrieving settings from registry. RegQueryValueEx() failed with the following error: ",
        static_cast<DWORD>(status));
  CryptoPP::ByteQueue queue;
  queue.Put(buffer.data(), size);
  return Decode(queue);
}
