// The shortcut step (its files judged by lnkinfo) and the in-process server step: what
// each makes and records, their failures, and rollbacks to the machine as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "installer/server_step.h"
#include "installer/shortcut_step.h"
#include "installer/tests/failure_texts.h"
#include "installer/tests/step_support.h"
#include "testing/child_case.h"
#include "testing/judges.h"
#include "winplat/com.h"
#include "winplat/modules.h"
#include "winplat/ui.h"

namespace shortcut_server_steps_test {

namespace {

using steptest::Caught;
using steptest::Exists;
using steptest::HostPath;
using steptest::MachineBefore;
using steptest::Outcome;
using steptest::SetOptions;
using steptest::UninstallParam;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using winplat::testing::FreshMachine;

// Windows paths on drive C: of the test machine; HostPath turns one into the host file that
// lnkinfo reads.
const std::string kPrograms = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\";
const std::string kLink = kPrograms + "Halvern.lnk";

// lnkinfo's "name : value" lines.
std::map<std::string, std::string> Lnkinfo(const std::string& hostPath) {
  // Runs lnkinfo on the host copy of the link, reading its ANSI strings as Windows-1252. A
  // non-zero status fails the test, but parsing still goes on, so fields then read as empty text.
  const qtest::Outcome outcome = qtest::Run("lnkinfo -c windows-1252 " + qtest::Quote(hostPath));
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  std::map<std::string, std::string> fields;
  std::istringstream lines(outcome.out);
  std::string line;
  while (std::getline(lines, line)) {
    // The first colon splits the name from the value, so a value that holds its own colon, such as
    // the path C:\T, stays whole. Lines without a colon are skipped.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The name is trimmed of blanks and tabs on both sides. The value starts two places after the
    // colon, skipping the colon and one space, and is empty when the line ends at the colon. For "
    // Description : Quarvel Halvern" the key is "Description" and the value is "Quarvel Halvern".
    const size_t start = line.find_first_not_of(" \t");
    const size_t end = line.find_last_not_of(" \t", colon - 1);
    fields[line.substr(start, end - start + 1)] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
  }
  return fields;
}

// The step's message for a save that failed with a Windows error.
std::string SaveFailed(DWORD code) {
  // A trailing period is dropped because the step's lines add their own ", aborting" or period
  // after the reason, as the cases below expect.
  std::string text = FailedText("IPersistFile::Save()", code);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

TEST(CreateShortcut, SavedJudgedByLnkinfoAndRolledBack) {
  FreshMachine machine;
  SetOptions("C:\\T");
  steptest::MakeFile("C:\\T\\Halvern.exe");
  const MachineBefore before;
  std::unique_ptr<CreateShortcutStep> step;
  const Outcome outcome = Caught([&] {
    // The constructor does the work: it saves the link and prints its line, so it runs inside
    // Caught. The step is kept alive so that its rollback can be checked below.
    step = std::make_unique<CreateShortcutStep>(ShortcutSpec{kLink, "C:\\T\\Halvern.exe", "-config \"x y\"", "C:\\T",
                                                             "Quarvel Halvern", "C:\\T\\orrindel.exe", 3});
  });
  EXPECT_EQ(outcome.printed, "Creating shortcut " + kLink + "\n");
  // The made link is recorded for the uninstaller as one quoted -delFile= argument with a leading
  // blank.
  EXPECT_EQ(UninstallParam(), " \"-delFile=" + kLink + "\"");
  // operator[] gives empty text for a field that lnkinfo did not print, so a missing field fails
  // as a mismatch rather than throwing.
  std::map<std::string, std::string> shown = Lnkinfo(HostPath(kLink));
  EXPECT_EQ(shown["Local path"], "C:\\T\\Halvern.exe");
  // The quotes inside the arguments must come back unchanged.
  EXPECT_EQ(shown["Command line arguments"], "-config \"x y\"");
  EXPECT_EQ(shown["Working directory"], "C:\\T");
  EXPECT_EQ(shown["Description"], "Quarvel Halvern");
  EXPECT_EQ(shown["Icon location"], "C:\\T\\orrindel.exe");
  EXPECT_EQ(shown["Icon index"], "3");
  // Destroying the uncommitted step removes the link and prints the rollback line. Afterwards the
  // machine must match the snapshot taken before the step.
  EXPECT_EQ(Caught([&] { step.reset(); }).printed, "Rollback: removing previously created shortcut " + kLink + "\n");
  EXPECT_THAT(before.Diff(), IsEmpty());

  // Empty texts are not set; the icon is then the target's.
  CreateShortcutStep plain(kPrograms + "Plain.lnk", "C:\\T\\Halvern.exe", "", "", "", "", 0);
  // Committed, so leaving scope keeps this link. It is read back with the test library's reader
  // rather than with lnkinfo.
  plain.Commit();
  const auto link = winplat::testing::ReadShortcut(kPrograms + "Plain.lnk");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->iconLocation, "C:\\T\\Halvern.exe");
  EXPECT_EQ(link->arguments, "");
  EXPECT_EQ(link->workingDirectory, "");
}

TEST(CreateShortcut, FailurePolicy) {
  const std::string kNoFolder = SaveFailed(ERROR_PATH_NOT_FOUND);
  // Each case gives the options, an optional injected COM fault, a queued message-box answer, and
  // the expected reason, output and exit.
  struct Case {
    const char* what;
    std::string link;
    const char* fault;  // a COM call failing, with its code
    DWORD code;
    bool interactive, force;
    // 0 queues no answer (see the loop); IDYES goes on with the installation and IDNO stops it.
    int answer;
    std::string message;
    std::string printed;  // after the first line
    // The SilentExit code; nullopt when the step returns and the installation goes on.
    std::optional<int> exit;
  } cases[] = {
      {"a missing folder", "C:\\No\\x.lnk", nullptr, 0, false, false, 0, kNoFolder,
       "Creating shortcut 'C:\\No\\x.lnk' failed: " + kNoFolder + ", aborting\n", 105},
      {"a missing folder, forced", "C:\\No\\x.lnk", nullptr, 0, false, true, 0, kNoFolder,
       "Warning: creating shortcut C:\\No\\x.lnk' failed: " + kNoFolder + "\n", std::nullopt},
      {"a refused save", "C:\\T\\x.lnk", "IPersistFile::Save", 0x80004005, false, false, 0,
       "IPersistFile::Save() failed: COM error: -2147467259: Unspecified error",
       "Creating shortcut 'C:\\T\\x.lnk' failed: IPersistFile::Save() failed: COM error: -2147467259: Unspecified "
       "error, aborting\n",
       105},
      {"no shell link class", "C:\\T\\x.lnk", "CoCreateInstance", 0x80040154, false, false, 0,
       "CoCreateInstance() failed: COM error: -2147221164",
       "Creating shortcut 'C:\\T\\x.lnk' failed: CoCreateInstance() failed: COM error: -2147221164, aborting\n", 105},
      {"a class that fails", "C:\\T\\x.lnk", "CoCreateInstance", 0x80004005, false, false, 0, "Unspecified error",
       "Creating shortcut 'C:\\T\\x.lnk' failed: Unspecified error, aborting\n", 105},
      {"no IPersistFile", "C:\\T\\x.lnk", "QueryInterface", 0x80004002, true, false, IDYES,
       "QueryInterface() failed: COM error: -2147467262: Interface not supported error", "", std::nullopt},
      {"No", "C:\\No\\x.lnk", nullptr, 0, true, false, IDNO, kNoFolder,
       "Installation canceled by user (creating shortcut failed)\n", 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    SetOptions("C:\\T", c.interactive, c.force);
    // Only C:\T exists, so the C:\No links fail for a missing folder, while the C:\T links reach
    // the injected COM fault.
    ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr));
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    // The snapshot is taken after the folder and the queued answer, so only the step's own changes
    // are compared.
    const MachineBefore before;
    // The expected texts print a fault's code as a signed decimal, so 0x80004005 appears as
    // -2147467259.
    if (c.fault) winplat::Faults().Add(c.fault, c.code);
    std::unique_ptr<CreateShortcutStep> step;
    const Outcome outcome = Caught([&] {
      step = std::make_unique<CreateShortcutStep>(ShortcutSpec{c.link, "C:\\T\\Halvern.exe", "", "", "", "", 0});
    });
    // Every case prints the creating line first, then its failure line. The IDYES case prints
    // nothing more.
    EXPECT_EQ(outcome.printed, "Creating shortcut " + c.link + "\n" + c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    if (c.interactive) {
      // In the box, the reason is followed by a period and the question. The last field holds the
      // box's style flags as recorded.
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                  ElementsAre("Creating Shortcut Failed | Warning: creating shortcut '" + c.link +
                              "' failed.\nReason: " + c.message +
                              ".\nDo you want to continue with the installation anyway? | 0x00000034"));
    }
    // A failed step records nothing for the uninstaller.
    EXPECT_EQ(UninstallParam(), "");
    // When construction ended in an exit, step was never assigned and reset does nothing. In the
    // IDYES case reset destroys the step, and that too must leave the machine as it was.
    step.reset();
    winplat::Faults().Clear();
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// A full disk during the save: the message gives the cause, and no link is left in the
// folder, whether the installation stops or goes on.
TEST(CreateShortcut, AFullDiskLeavesNoLink) {
  const std::string link = "C:\\T\\Halvern Control Panel.lnk";
  for (const bool force : {false, true}) {
    // With no room at all, or with 60 bytes (fewer than a link needs), the save fails. With 60
    // bytes it fails partway through its writing.
    for (const uint64_t room : {uint64_t{0}, uint64_t{60}}) {
      SCOPED_TRACE(std::to_string(room) + (force ? " bytes free, forced" : " bytes free"));
      FreshMachine machine;
      SetOptions("C:\\T", false, force);
      ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr));
      const MachineBefore before;
      winplat::Faults().LimitDiskRoom(room);
      std::unique_ptr<CreateShortcutStep> step;
      const Outcome outcome = Caught([&] {
        step = std::make_unique<CreateShortcutStep>(ShortcutSpec{link, "C:\\T\\pelmoth.exe", "", "C:\\T", "", "", 0});
      });
      // Room is restored right after the call, before the snapshot comparison and the rollback.
      winplat::Faults().Clear();
      const std::string message = SaveFailed(ERROR_DISK_FULL);
      EXPECT_EQ(outcome.printed, "Creating shortcut " + link + "\n" +
                                     (force ? "Warning: creating shortcut " + link + "' failed: " + message + "\n"
                                            : "Creating shortcut '" + link + "' failed: " + message + ", aborting\n"));
      // A forced run goes on without an exit; otherwise the run stops with 105.
      EXPECT_EQ(outcome.exit, force ? std::nullopt : std::optional<int>(105));
      // The comparison comes before reset, so the failed constructor itself must have removed any
      // partial link, not only a later rollback.
      EXPECT_THAT(before.Diff(), IsEmpty());
      step.reset();
    }
  }
}

// A shell link whose save writes part of the file and fails, as a save that is not
// whole may.
class PartSavedLink final : public IShellLinkA, public IPersistFile {
 public:
  // Any interface other than IPersistFile, IUnknown included, is answered with the IShellLinkA
  // face. Each hand-out takes a reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IPersistFile) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      *object = static_cast<IShellLinkA*>(this);
    }
    ++m_references;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  // Deletes the object when the last reference goes. The private destructor keeps it from being
  // destroyed any other way.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  // Getters report E_NOTIMPL. Setters accept and drop their values, so that creation reaches Save.
  HRESULT STDMETHODCALLTYPE GetPath(LPSTR, int, WIN32_FIND_DATAA*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDescription(LPSTR, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetArguments(LPSTR, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetShowCmd(int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR, int, int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPath(LPCSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
  // Creates or truncates the file, writes four bytes (fewer than a whole link) and then fails,
  // leaving that part on disk. A file that cannot be opened gives E_FAIL.
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR name, BOOL) override {
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return E_FAIL;
    DWORD written = 0;
    WriteFile(file, "L\0\0\0", 4, &written, nullptr);
    CloseHandle(file);
    // The failure carries the Windows disk-full error as an HRESULT, with facility Win32 and the
    // code in the low word. The step therefore reports it as SaveFailed(ERROR_DISK_FULL).
    return static_cast<HRESULT>(0x80070070u);
  }

 private:
  ~PartSavedLink() = default;
  // Starts at one, the creator's reference.
  ULONG m_references = 1;
};

// The class stays the process's: the case runs in a child of its own.
CHILD_TEST(CreateShortcutChild, RemovesTheLinkItBegan) {
  winplat::EnsureModuleProviders();  // the built-in class first, so that this one wins
  // The factory's QueryInterface takes the caller's reference, bringing the count to 2. Its
  // Release drops the creator's reference back to 1, so the caller holds the only one.
  winplat::RegisterComClass(CLSID_ShellLink, [](REFIID iid, void** object) {
    auto* link = new PartSavedLink;
    const HRESULT result = link->QueryInterface(iid, object);
    link->Release();
    return result;
  });
  const std::string link = "C:\\T\\x.lnk";
  const std::string message = SaveFailed(ERROR_DISK_FULL);
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over a link" : "a new link");
    FreshMachine machine;
    // Forced, so the failed save is a warning and the case goes on to check the file.
    SetOptions("C:\\T", false, true);
    steptest::MakeFile("C:\\T\\pelmoth.exe");
    // This earlier file is at the link's path, so the failed save overwrites it with its part.
    if (existed) steptest::MakeFile(link, "an earlier link");
    const Outcome outcome = Caught([&] {
      // The step is never committed and is destroyed at the end of the lambda. The expected output
      // has nothing after the warning, so that adds no line.
      CreateShortcutStep step(ShortcutSpec{link, "C:\\T\\pelmoth.exe", "", "", "", "", 0});
    });
    if (existed) {
      // Not the step's to remove.
      EXPECT_EQ(outcome.printed,
                "Creating shortcut " + link + "\nWarning: creating shortcut " + link + "' failed: " + message + "\n");
      EXPECT_TRUE(Exists(link));
    } else {
      // For a new link, the step removes the part the save wrote before it prints its warning.
      EXPECT_EQ(outcome.printed, "Creating shortcut " + link + "\nRollback: removing previously created shortcut " +
                                     link + "\nWarning: creating shortcut " + link + "' failed: " + message + "\n");
      EXPECT_FALSE(Exists(link));
    }
    // Nothing is recorded for the uninstaller in either case.
    EXPECT_EQ(UninstallParam(), "");
  }
}

TEST(CreateShortcut, RemovesTheLinkAFailedSaveBegan) {
  // Runs the child case in a process of its own and expects it to end with status 0.
  EXPECT_EQ(qtest::RunChild("CreateShortcutChild.RemovesTheLinkItBegan"), 0);
}

const std::string kServer = "C:\\T\\HalvernCfgManip.dll";
// The class key that the server's registration writes: its presence shows registration and its
// absence shows unregistration.
const std::string kClassKey = "HKLM\\SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}";

TEST(RegisterServer, RegisteredAndUnregistered) {
  FreshMachine machine;
  SetOptions("C:\\T");
  steptest::MakeFile(kServer, "in-process server");
  const MachineBefore before;
  std::unique_ptr<RegisterServerStep> step;
  EXPECT_EQ(Caught([&] { step = std::make_unique<RegisterServerStep>(kServer); }).printed,
            "Registering server " + kServer + "\n");
  EXPECT_TRUE(winplat::Registry().Exists(kClassKey));
  // The registered server is recorded for the uninstaller as one quoted -unregSvr= argument.
  EXPECT_EQ(UninstallParam(), " \"-unregSvr=" + kServer + "\"");
  EXPECT_EQ(Caught([&] { step.reset(); }).printed,
            "Rollback: unregistering previously registered server " + kServer + "\n");
  EXPECT_FALSE(winplat::Registry().Exists(kClassKey));
  EXPECT_THAT(before.Diff(), IsEmpty());
}

TEST(RegisterServer, FailurePolicy) {
  // The expected reason when DllRegisterServer returns 0x80004005, with the code printed as a
  // signed decimal.
  const std::string message = "DllRegisterServer() failed: COM error: -2147467259: Unspecified error";
  struct Case {
    // Non-interactive cases abort, or warn when forced; the interactive case answers IDNO and
    // stops.
    bool interactive, force;
    int answer;
    std::string printed;
    std::optional<int> exit;
  } cases[] = {
      {false, false, 0, "Server " + kServer + " registration failed: " + message + ", aborting\n", 111},
      {false, true, 0, "Warning: server " + kServer + " registration failed: " + message + "\n", std::nullopt},
      {true, false, IDNO, "Installation canceled by user (server registration failed)\n", 111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    FreshMachine machine;
    SetOptions("C:\\T", c.interactive, c.force);
    steptest::MakeFile(kServer, "in-process server");
    // Each case makes the server's DllRegisterServer return 0x80004005 before the step runs.
    winplat::Programs().Set("HalvernCfgManip.dll", "DllRegisterServer", "0x80004005");
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    const MachineBefore before;
    std::unique_ptr<RegisterServerStep> step;
    const Outcome outcome = Caught([&] { step = std::make_unique<RegisterServerStep>(kServer); });
    EXPECT_EQ(outcome.printed, "Registering server " + kServer + "\n" + c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    if (c.interactive) {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                  ElementsAre("Server Registration Failed | Warning: server '" + kServer +
                              "' registration failed.\nReason: " + message +
                              "\nDo you want to continue with the installation anyway? | 0x00000034"));
    }
    EXPECT_EQ(UninstallParam(), "");
    // step is still null here, because every case ends construction in an exit or a warning before
    // the diff.
    step.reset();
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

TEST(RegisterServer, AFailedUnregistrationIsReported) {
  FreshMachine machine;
  SetOptions("C:\\T", true);
  steptest::MakeFile(kServer, "in-process server");
  winplat::Programs().Set("HalvernCfgManip.dll", "DllUnregisterServer", "0x80004005");
  // Registration succeeds here, outside Caught, so only the rollback is watched.
  auto step = std::make_unique<RegisterServerStep>(kServer);
  const std::string message = "DllUnregisterServer() failed: COM error: -2147467259: Unspecified error";
  // The failed unregistration prints a second line with the reason after the rollback line.
  EXPECT_EQ(Caught([&] { step.reset(); }).printed, "Rollback: unregistering previously registered server " + kServer +
                                                       "\nUnregister server failed: " + message + "\n");
  // Interactive, so the failure also shows a box that states the reason without asking a question.
  // Its last field is the box's style flags.
  EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
              ElementsAre("Unregistering Server Failed | Unable to unregister previously registered server '" +
                          kServer + "'.\nReason: " + message + " | 0x00000010"));
}

}  // namespace

}  // namespace shortcut_server_steps_test
