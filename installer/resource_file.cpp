// WriteResourceToFile: the zlib resource inflated through a sink over the machine's
// file calls.
#include <cryptopp/filters.h>
#include <cryptopp/zlib.h>

#include <algorithm>

#include "installer/install_errors.h"
#include "installer/resources.h"
#include "winwrap/file.h"

namespace {

// Writes what it is given to an open file; the file's failures throw
// RUDuv::FileException.
class OpenFileSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  explicit OpenFileSink(RUDuv::File& file) : m_file(file) {}

  size_t Put2(const CryptoPP::byte* bytes, size_t length, int, bool) override {
    while (length > 0) {
      const DWORD count = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
      LONGLONG offset = 0;
      m_file.Write(bytes, count, offset, FILE_CURRENT, true);
      bytes += count;
      length -= count;
    }
    return 0;
  }

 private:
  RUDuv::File& m_file;
};

}  // namespace

void WriteResourceToFile(const std::string& path, int id) {
  DWORD size = 0;
  const BYTE* data = LoadResourceData(id, "BINARY", size);
  try {
    RUDuv::File file;
    file.Open(CodePageText(path.data(), path.size(), GetACP()), GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
              FILE_SHARE_READ, nullptr);
    CryptoPP::ZlibDecompressor inflater(new OpenFileSink(file));
    inflater.Put(data, size);
    inflater.MessageEnd();
  } catch (const RUDuv::FileException& e) {
    throw InstallError(std::string(e.what()));
  }
}
