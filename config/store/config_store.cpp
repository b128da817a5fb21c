// ConfigStore: construction, the registry key and the change signal.
#include "config/store/config_store.h"

#include "VoRarEzu/registry_names.h"
#include "VoRarEzu/win_error_text.h"
#include "config/store/instance_names.h"
#include "config/store/product_registry_key.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

void AppendLine(WString& text, const char16_t* prefix, DWORD code) {
  if (!text.empty()) text += u'\n';
  text += prefix;
  text += WindowsErrorTextW(code);
}

}  // namespace

WString WindowsErrorTextW(DWORD code) { return GetWindowsErrorTextW(code).Str(); }

ConfigStore::ConfigStore(bool throwOnError) : HalvernCfg(throwOnError) {}

ConfigStore::~ConfigStore() = default;

void ConfigStore::SetKeypair(const KeypairBlocks& keypair) {
  m_keypair = keypair;
  m_keypairUndefined = false;
}

bool ConfigStore::FailWindows(const char16_t* prefix, DWORD code) {
  WString text(prefix);
  text += WindowsErrorTextW(code);
  return Fail(text);
}

bool ConfigStore::TryOpenRegistryKey() {
  if (m_key.IsValid()) return true;
  try {
    m_key.Reset(OpenProductRegistryKey(GetInstanceName(), 1));
    return true;
  } catch (const TException& e) {
    m_status = u"Error creating Halvern registry key: ";
    m_status += e.WideText().Str();
    return false;
  }
}

bool ConfigStore::OpenRegistryKey() {
  if (TryOpenRegistryKey()) return true;
  return Fail(m_status);
}

LONG ConfigStore::WriteSignalByte(BYTE value) {
  return RegSetValueExA(m_key.Get(), kSignalingChangesValue, 0, REG_BINARY, &value, sizeof value);
}

bool ConfigStore::SignalChanges() {
  WString error;
  if (!TryOpenRegistryKey()) {
    error = m_status;
  } else {
    const LONG status = WriteSignalByte(0xFF);
    if (status != ERROR_SUCCESS)
      AppendLine(error, u"Error signaling changes - RegSetValueEx() failed with the following error: ",
                 static_cast<DWORD>(status));
  }
  const ScopedKernelHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, GetConfigChangeEventName().Data()));
  if (!event.IsValid()) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND)
      AppendLine(error, u"Error signaling changes - OpenEvent() failed with the following error: ", code);
  } else if (!SetEvent(event.Get())) {
    AppendLine(error, u"Error signaling changes - SetEvent() failed with the following error: ", GetLastError());
  }
  if (error.empty()) return true;
  return Fail(error);
}

bool ConfigStore::ResetChangeSignal() {
  if (!OpenRegistryKey()) return false;
  const LONG status = WriteSignalByte(0x00);
  if (status != ERROR_SUCCESS)
    return FailWindows(u"Resetting config-change signal failed - RegSetValueEx() failed with the following error: ",
                       static_cast<DWORD>(status));
  return true;
}

bool ConfigStore::QueryChangeSignal(bool& pending) {
  if (!OpenRegistryKey()) return false;
  BYTE value = 0;
  DWORD size = sizeof value;
  const LONG status = RegQueryValueExA(m_key.Get(), kSignalingChangesValue, nullptr, nullptr, &value, &size);
  if (status != ERROR_SUCCESS)
    return FailWindows(u"Querying config-change signal failed - RegQueryValueEx() failed with the following error: ",
                       static_cast<DWORD>(status));
  pending = value != 0;
  return true;
}
