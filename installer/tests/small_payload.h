// The server installer's payload (BINARY 130) of placeholders, which the machine's
// stand-ins play, so that runs on a filling disk spend their room on what comes after
// the files; the uninstaller (BINARY 110) a packed placeholder, or a packed file given.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"

namespace runtest {

class SmallPayload {
 public:
  explicit SmallPayload(const std::string& packedUninstaller = "") : m_dir("payload") {
    std::string arguments;
    for (const char* name : {"Halvern.exe", "pelmoth.exe", "orrindel.exe", "HalvernCfgManip.dll"})
      arguments += std::string(" ") + name + " " + qtest::Quote(m_dir.Write(name, "placeholder"));
    std::filesystem::create_directories(m_dir.File("BINARY"));
    EXPECT_EQ(qtest::Run(qtest::Quote(qtest::BuildFile("installer/tools/archive-builder")) + " " +
                         qtest::Quote(m_dir.File("BINARY/130")) + arguments)
                  .status,
              0);
    if (packedUninstaller.empty()) {
      EXPECT_EQ(qtest::Run(qtest::Quote(qtest::BuildFile("installer/tools/zlib_pack/zlib-pack")) + " " +
                           qtest::Quote(m_dir.Write("uninst.exe", "placeholder")) + " " +
                           qtest::Quote(m_dir.File("BINARY/110")))
                    .status,
                0);
    } else {
      std::filesystem::copy_file(packedUninstaller, m_dir.File("BINARY/110"));
    }
    setenv("WINPLAT_RESOURCE_DIR", m_dir.Path().c_str(), 1);
  }
  ~SmallPayload() { unsetenv("WINPLAT_RESOURCE_DIR"); }
  SmallPayload(const SmallPayload&) = delete;
  SmallPayload& operator=(const SmallPayload&) = delete;

 private:
  qtest::TempDir m_dir;
};

}  // namespace runtest
