#include "installer/shortcut_step.h"

#include "VoRarEzu/win_error_message.h"
#include "installer/com_helpers.h"
#include "installer/console.h"
#include "installer/reboot_delete.h"
#include "installer/registration_failure.h"
#include "win/win.h"

namespace {

constexpr int kExitShortcutFailed = 105;

std::string WithoutFullStop(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// A COM failure's message: the code's text, or the whole description ("CoCreateInstance()
// failed: COM error: -2147221164") for a code without one.
std::string ComMessage(const RUDuv::ComException& e) {
  const std::string text = WithoutFullStop(e.GetErrorTextA().Str());
  return text.empty() ? WithoutFullStop(e.what()) : text;
}

// "IPersistFile::Save() failed: " and the cause: the Windows error of a code that
// carries one ("Windows error 112: There is not enough space on the disk"), else the
// COM error.
std::string SaveFailure(HRESULT result) {
  const std::string call = "IPersistFile::Save() failed";
  if ((static_cast<DWORD>(result) & 0xFFFF0000u) == 0x80070000u)
    return WithoutFullStop(call + ": " + FormatWindowsError(static_cast<DWORD>(result) & 0xFFFFu).Str());
  RUDuv::ComResult failed;
  failed.SetResult(Utf16Text(u"IPersistFile::Save()"), result);
  return WithoutFullStop(CodePageText(failed.Text(), GetACP()).Str());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

CreateShortcutStep::CreateShortcutStep(const ShortcutSpec& spec) : m_linkPath(spec.linkPath) {
  PrintLine("Creating shortcut " + m_linkPath);
  // A save that fails may leave part of a link behind it: the step removes a link it
  // began, never one that was there before.
  const bool existed = Exists(m_linkPath);
  std::string message;
  {
    RUDuv::ComInit com;
    com.Start();
    try {
      message = Save(spec);
    } catch (const RUDuv::ComException& e) {
      message = ComMessage(e);
    }
  }
  if (message.empty()) {
    AppendUninstallOption("delFile", m_linkPath);
    m_created = true;
    ClearPendingDelete(m_linkPath);
    return;
  }
  if (!existed && Exists(m_linkPath)) RemoveOnRollback(RemovalKind::kShortcut, m_linkPath);
  HandleRegistrationFailure({"Warning: creating shortcut '" + m_linkPath + "' failed.\nReason: " + message +
                                 ".\nDo you want to continue with the installation anyway?",
                             "Creating Shortcut Failed", "Installation canceled by user (creating shortcut failed)",
                             "Warning: creating shortcut " + m_linkPath + "' failed: " + message,
                             "Creating shortcut '" + m_linkPath + "' failed: " + message + ", aborting",
                             kExitShortcutFailed});
}

std::string CreateShortcutStep::Save(const ShortcutSpec& spec) {
  RUDuv::ComPtr<IShellLinkA> link(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA);
  // The setters' results are not looked at: the save tells.
  link->SetPath(spec.target.c_str());
  if (!spec.arguments.empty()) link->SetArguments(spec.arguments.c_str());
  if (!spec.workingFolder.empty()) link->SetWorkingDirectory(spec.workingFolder.c_str());
  if (!spec.description.empty()) link->SetDescription(spec.description.c_str());
  link->SetIconLocation(spec.iconFile.empty() ? spec.target.c_str() : spec.iconFile.c_str(), spec.iconIndex);

  RUDuv::ComPtr<IPersistFile> file(link, IID_IPersistFile);
  if (file.Failed()) return WithoutFullStop(CodePageText(file.Text(), GetACP()).Str());
  const Utf16Text widePath(CodePageText(m_linkPath, 0, kTextAll, GetACP()));
  const HRESULT saved = file->Save(reinterpret_cast<LPCOLESTR>(widePath.Data()), TRUE);
  return FAILED(saved) ? SaveFailure(saved) : "";
}

CreateShortcutStep::~CreateShortcutStep() {
  if (RollsBack() && m_created) RemoveOnRollback(RemovalKind::kShortcut, m_linkPath);
}
