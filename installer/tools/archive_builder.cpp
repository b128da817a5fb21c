// archive-builder: makes the installers' packed archive, an LZMA-Alone file whose decoded
// bytes are the message stream of the given files, each under its name. With --raw it
// packs a message stream made elsewhere as it stands. On failure it prints one line and
// leaves the archive as it was.
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "installer/tools/build_error.h"
#include "installer/tools/lzma_alone_writer.h"
#include "installer/tools/message_stream.h"

namespace {

constexpr const char* kUsage =
    "usage: archive-builder ARCHIVE NAME FILE [NAME FILE]...\n"
    "       archive-builder --raw ARCHIVE STREAM\n"
    "Packs each FILE under NAME (relative to the install folder; no \"..\", no ':', no\n"
    "leading '\\') into ARCHIVE. With --raw, packs the message stream in STREAM as it is.\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool raw = !args.empty() && args[0] == "--raw";
  if (raw) args.erase(args.begin());
  if (raw ? args.size() != 2 : args.size() < 3 || args.size() % 2 == 0) return Usage();
  const std::string& archive = args[0];
  try {
    if (raw) {
      const uint64_t size = ArchiveBuilder::RegularFileSize(args[1]);
      ArchiveBuilder::RawSource source(args[1], size);
      ArchiveBuilder::WriteLzmaAlone(source, size, archive);
    } else {
      std::vector<ArchiveBuilder::Entry> entries;
      for (size_t i = 1; i < args.size(); i += 2) entries.push_back({args[i], args[i + 1]});
      const uint64_t size = ArchiveBuilder::PlanEntries(entries);
      ArchiveBuilder::MessageStreamSource source(entries);
      ArchiveBuilder::WriteLzmaAlone(source, size, archive);
    }
  } catch (const ArchiveBuilder::BuildError& e) {
    std::cerr << "archive-builder: " << e.what() << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "archive-builder: out of memory\n";
    return 1;
  }
  return 0;
}
