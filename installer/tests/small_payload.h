// The server installer's resources in a test: its payload (BINARY 130) of placeholders,
// which the machine's stand-ins play, so that runs on a filling disk spend their room on
// what comes after the files; the uninstaller (BINARY 110) a packed placeholder, or a
// packed file given. Or the payload this build packed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"

namespace runtest {

// A folder whose BINARY/<id> files stand in for the program's own resources while it
// lives (WINPLAT_RESOURCE_DIR).
class ResourceFolder {
 public:
  ResourceFolder() {
    std::filesystem::create_directories(m_dir.File("BINARY"));
    setenv("WINPLAT_RESOURCE_DIR", m_dir.Path().c_str(), 1);
  }
  ~ResourceFolder() { unsetenv("WINPLAT_RESOURCE_DIR"); }
  ResourceFolder(const ResourceFolder&) = delete;
  ResourceFolder& operator=(const ResourceFolder&) = delete;

  std::string Binary(int id) const { return m_dir.File("BINARY/" + std::to_string(id)); }
  qtest::TempDir& Dir() { return m_dir; }

 private:
  qtest::TempDir m_dir{"payload"};
};

class SmallPayload {
 public:
  explicit SmallPayload(const std::string& packedUninstaller = "") {
    qtest::TempDir& dir = m_resources.Dir();
    std::string arguments;
    for (const char* name : {"Halvern.exe", "pelmoth.exe", "orrindel.exe", "HalvernCfgManip.dll"})
      arguments += std::string(" ") + name + " " + qtest::Quote(dir.Write(name, "placeholder"));
    EXPECT_EQ(qtest::Run(qtest::Quote(qtest::BuildFile("installer/tools/archive-builder")) + " " +
                         qtest::Quote(m_resources.Binary(130)) + arguments)
                  .status,
              0);
    if (packedUninstaller.empty()) {
      EXPECT_EQ(
          qtest::Run(qtest::Quote(qtest::BuildFile("installer/tools/zlib_pack/zlib-pack")) + " " +
                     qtest::Quote(dir.Write("uninst.exe", "placeholder")) + " " + qtest::Quote(m_resources.Binary(110)))
              .status,
          0);
    } else {
      std::filesystem::copy_file(packedUninstaller, m_resources.Binary(110));
    }
  }

 private:
  ResourceFolder m_resources;
};

// The server installer's own payload and uninstaller as this build packed them, so that
// its programs run in other processes too.
class BuiltPayload {
 public:
  BuiltPayload() {
    std::filesystem::copy_file(qtest::BuildFile("installer/main/payload.lzma"), m_resources.Binary(130));
    std::filesystem::copy_file(qtest::BuildFile("installer/main/uninstaller.zlib"), m_resources.Binary(110));
  }

 private:
  ResourceFolder m_resources;
};

}  // namespace runtest
