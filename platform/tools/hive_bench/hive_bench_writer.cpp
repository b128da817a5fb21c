// hive-bench-writer: what a program writes to the registry when it keeps its settings,
// for make bench-hive (scripts/bench_hive.sh): a key of its own with values and
// sub-keys, read back, one value and one key removed, and one value and one key beside
// those others keep in SOFTWARE\BenchExtra. Runs in the machine WINPLAT_ROOT names;
// exit 1 on a failed call.
#include <cstdio>
#include <string>

#include "win/win.h"

namespace {

bool Check(LONG status, const char* what) {
  if (status == ERROR_SUCCESS) return true;
  std::fprintf(stderr, "hive-bench-writer: %s: error %ld\n", what, static_cast<long>(status));
  return false;
}

bool SetText(HKEY key, const std::string& name, const std::string& text) {
  return Check(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1)),
               "RegSetValueExA");
}

bool CreateKey(HKEY parent, const std::string& path, HKEY* key) {
  DWORD disposition = 0;
  return Check(RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key,
                               &disposition),
               "RegCreateKeyExA");
}

bool WriteSettings() {
  HKEY settings = nullptr;
  if (!CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\HiveBench", &settings)) return false;
  bool ok = true;
  for (int i = 0; ok && i < 20; ++i)
    ok = SetText(settings, "Setting" + std::to_string(i), "value of setting " + std::to_string(i));
  for (int i = 0; ok && i < 5; ++i) {
    HKEY part = nullptr;
    ok = CreateKey(settings, "Part" + std::to_string(i), &part) && SetText(part, "Name", "part " + std::to_string(i));
    if (part) RegCloseKey(part);
  }
  for (int i = 0; ok && i < 20; ++i) {
    char data[64] = {};
    DWORD size = sizeof data, type = 0;
    ok = Check(RegQueryValueExA(settings, ("Setting" + std::to_string(i)).c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(data), &size),
               "RegQueryValueExA");
  }
  ok = ok && Check(RegDeleteValueA(settings, "Setting0"), "RegDeleteValueA") &&
       Check(RegDeleteKeyA(settings, "Part0"), "RegDeleteKeyA");
  RegCloseKey(settings);
  HKEY extra = nullptr;
  ok = ok && CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\BenchExtra\\Values", &extra) &&
       SetText(extra, "HiveBench", "one more");
  if (extra) RegCloseKey(extra);
  extra = nullptr;
  ok = ok && CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\BenchExtra\\Keys\\Group00\\HiveBench", &extra);
  if (extra) RegCloseKey(extra);
  return ok;
}

}  // namespace

int main() { return WriteSettings() ? 0 : 1; }
