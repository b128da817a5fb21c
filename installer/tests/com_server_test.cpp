// Registering the in-process server through its entry points: the layer's module
// "HalvernCfgManip.dll" answers to LoadLibraryA of an installed file of that name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "failure_texts.h"
#include "installer/com_helpers.h"
#include "installer/com_server.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace com_server_test {

namespace {

using winplat::testing::FreshMachine;

// The Windows path handed to RegisterComServer and UnregisterComServer; registration is expected
// to store it unchanged as the class's InprocServer32 default value.
const char kServer[] = "C:\\Program Files\\Quarvel Halvern\\HalvernCfgManip.dll";
// Registration must create this class key, and unregistering must remove the whole key, which the
// tests check with Exists rather than by its values.
const std::string kClassKey = "HKLM\\SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}";

void InstallServer() {
  // Places a file at the host path behind the C: drive's Program Files folder, so LoadLibraryA of
  // kServer finds it; the folders are made first because the write needs them.
  const std::string file = winplat::RootFile("drive_c/Program Files/Quarvel Halvern/HalvernCfgManip.dll");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  qtest::WriteFile(file, "in-process server");
}

// "<call> failed: COM error: N: <text>" without the text's full stop.
std::string ComFailure(const std::string& call, HRESULT code) {
  // The expectation uses the same COM error text the installer reports, converted with the ANSI
  // code page, so it follows this machine's language; the trailing full stop is dropped to match
  // the reported form.
  std::string text = CodePageText(RUDuv::ComErrorText(code), GetACP()).Str();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return call + " failed: COM error: " + std::to_string(code) + ": " + text;
}

// OLE has ended on this thread: objects cannot be made.
bool OleEnded() {
  IUnknown* object = nullptr;
  // Creating any in-process object is enough of a probe; only CO_E_NOTINITIALIZED counts as COM
  // having ended, and any other failure reads as still initialized.
  const HRESULT made =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object));
  // An object made because COM was still up is released, so the probe leaves no reference behind.
  if (object != nullptr) object->Release();
  return made == CO_E_NOTINITIALIZED;
}

// After registering and again after unregistering, the installer must have ended OLE on this
// thread, so each call starts and stops it itself.
TEST(ComServer, RegisteredAndUnregistered) {
  FreshMachine machine;
  InstallServer();
  RegisterComServer(kServer);
  // The empty value name reads the key's default value.
  const auto server = winplat::Registry().GetValue(kClassKey + "\\InprocServer32", "");
  ASSERT_TRUE(server);
  // The value's bytes are read up to their first zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(server->data.data())), kServer);
  EXPECT_TRUE(OleEnded());
  UnregisterComServer(kServer);
  EXPECT_FALSE(winplat::Registry().Exists(kClassKey));
  EXPECT_TRUE(OleEnded());
}

// Each case must throw the listed text from both calls, leave the earlier class key in place and
// end OLE; in the "E_FAIL" case, -2147467259 is 0x80004005 read as a signed 32-bit HRESULT.
TEST(ComServer, Failures) {
  struct Case {
    const char* what;
    const char* profile;
    bool installed;
    const char* setting;  // programs.ini's answer for both entries
    std::string registering, unregistering;
  } cases[] = {
      {"no file", "xp-admin", false, nullptr, FailedText("LoadLibraryA()", ERROR_MOD_NOT_FOUND),
       FailedText("LoadLibraryA()", ERROR_MOD_NOT_FOUND)},
      {"hidden entries", "xp-admin", true, "hidden", FailedText("GetProcAddress()", ERROR_PROC_NOT_FOUND),
       FailedText("GetProcAddress()", ERROR_PROC_NOT_FOUND)},
      {"E_FAIL", "xp-admin", true, "0x80004005",
       "DllRegisterServer() failed: COM error: -2147467259: Unspecified error",
       "DllUnregisterServer() failed: COM error: -2147467259: Unspecified error"},
      {"a user", "xp-user", true, nullptr, ComFailure("DllRegisterServer()", static_cast<HRESULT>(0x80070005)),
       ComFailure("DllUnregisterServer()", static_cast<HRESULT>(0x80070005))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine(c.profile);
    if (c.installed) InstallServer();
    if (c.setting) {
      // The expected texts show the effect of the setting: "hidden" makes GetProcAddress fail, and
      // a hex value is what the entry point returns.
      winplat::Programs().Set("HalvernCfgManip.dll", "DllRegisterServer", c.setting);
      winplat::Programs().Set("HalvernCfgManip.dll", "DllUnregisterServer", c.setting);
    }
    // Unregistering has something to remove.
    winplat::Registry().SetString(kClassKey + "\\InprocServer32", "", "C:\\earlier.dll");
    EXPECT_EQ(InstallFailure([] { RegisterComServer(kServer); }), c.registering);
    EXPECT_EQ(InstallFailure([] { UnregisterComServer(kServer); }), c.unregistering);
    // A failed register or unregister leaves the key the case wrote beforehand untouched.
    EXPECT_TRUE(winplat::Registry().Exists(kClassKey));
    EXPECT_TRUE(OleEnded());
  }
}

TEST(ComServer, ARefusedOleStartLeavesTheThreadsCom) {
  FreshMachine machine;
  InstallServer();
  // S_OK means the thread had no COM before; this initialization is the test's own, and only the
  // test may undo it.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  RegisterComServer(kServer);
  EXPECT_TRUE(winplat::Registry().Exists(kClassKey));
  // OleInitialize was refused for the other model, so COM is still this thread's.
  EXPECT_FALSE(OleEnded());
  // Only this call, which matches the test's CoInitializeEx, ends COM; the probe then sees the
  // thread uninitialized.
  CoUninitialize();
  EXPECT_TRUE(OleEnded());
}

}  // namespace

}  // namespace com_server_test
