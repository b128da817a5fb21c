#include "installer/tools/lzma_alone_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include <lzma/LzmaEnc.h>

#include "installer/tools/build_error.h"

namespace ArchiveBuilder {

namespace {

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }
ISzAlloc g_heap = {Allocate, Free};

// The output's temporary beside it: removed unless Commit renamed it over the output.
class TemporaryOutput {
 public:
  explicit TemporaryOutput(const std::string& outputPath) : m_output(outputPath), m_path(outputPath + ".XXXXXX") {
    const int fd = mkstemp(m_path.data());
    if (fd < 0) throw SystemFailure("cannot create a temporary file beside", outputPath);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
      const int error = errno;
      close(fd);
      unlink(m_path.c_str());
      errno = error;
      throw SystemFailure("cannot write", m_path);
    }
  }
  ~TemporaryOutput() {
    if (m_file) std::fclose(m_file);
    if (!m_committed) unlink(m_path.c_str());
  }
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  // Appends the bytes; false with errno set when they could not all be written.
  bool Write(const void* bytes, size_t size) { return std::fwrite(bytes, 1, size, m_file) == size; }
  void Fail() { throw SystemFailure("cannot write", m_path); }

  // Flushes, gives the file the usual mode of a new file and renames it over the output.
  void Commit() {
    const mode_t mask = umask(0);
    umask(mask);
    if (std::fflush(m_file) != 0 || fchmod(fileno(m_file), 0666 & ~mask) != 0 || fsync(fileno(m_file)) != 0) Fail();
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (closed != 0) Fail();
    if (std::rename(m_path.c_str(), m_output.c_str()) != 0) throw SystemFailure("cannot replace", m_output);
    m_committed = true;
  }

 private:
  std::string m_output;
  std::string m_path;
  std::FILE* m_file = nullptr;
  bool m_committed = false;
};

// The SDK's streams over the source and the temporary; a failure inside a callback is
// kept for the caller to rethrow.
struct Streams {
  ByteSource* source;
  uint64_t left;  // source bytes still to pack
  TemporaryOutput* output;
  int writeErrno = 0;
  std::exception_ptr readError;
};

struct InStream {
  ISeqInStream vt;
  Streams* streams;
};

struct OutStream {
  ISeqOutStream vt;
  Streams* streams;
};

SRes ReadSource(void* self, void* buffer, size_t* size) {
  Streams& s = *static_cast<InStream*>(self)->streams;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(*size, s.left));
  *size = 0;
  if (wanted == 0) return SZ_OK;
  try {
    const size_t got = s.source->Read(static_cast<unsigned char*>(buffer), wanted);
    if (got == 0) throw BuildError("the bytes to pack ended " + std::to_string(s.left) + " bytes early");
    s.left -= got;
    *size = got;
    return SZ_OK;
  } catch (...) {
    s.readError = std::current_exception();
    return SZ_ERROR_READ;
  }
}

size_t WriteOutput(void* self, const void* bytes, size_t size) {
  Streams& s = *static_cast<OutStream*>(self)->streams;
  if (s.output->Write(bytes, size)) return size;
  s.writeErrno = errno;
  return 0;
}

struct EncoderDeleter {
  void operator()(void* encoder) const { LzmaEnc_Destroy(encoder, &g_heap, &g_heap); }
};

// The encoder's window is the archive's dictionary, or less for less data: the header
// still names the full dictionary, which decodes a stream made with any smaller window,
// and a small archive is built without the full match finder's 350 MB.
std::unique_ptr<void, EncoderDeleter> MakeEncoder(uint64_t decodedSize) {
  std::unique_ptr<void, EncoderDeleter> encoder(LzmaEnc_Create(&g_heap));
  if (!encoder) throw std::bad_alloc();
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = 9;
  props.dictSize = kDictionarySize;
  props.reduceSize = static_cast<UInt32>(std::min<uint64_t>(decodedSize, 0xFFFFFFFF));
  props.lc = 3;
  props.lp = 0;
  props.pb = 2;
  props.writeEndMark = 0;
  props.numThreads = 1;
  if (LzmaEnc_SetProps(encoder.get(), &props) != SZ_OK) throw BuildError("the LZMA encoder refused its settings");
  return encoder;
}

}  // namespace

void WriteLzmaAlone(ByteSource& source, uint64_t decodedSize, const std::string& outputPath) {
  auto encoder = MakeEncoder(decodedSize);
  unsigned char header[kAloneHeaderSize];
  SizeT propsSize = LZMA_PROPS_SIZE;
  if (LzmaEnc_WriteProperties(encoder.get(), header, &propsSize) != SZ_OK || propsSize != LZMA_PROPS_SIZE ||
      header[0] != kProperties)
    throw BuildError("the LZMA encoder gave unexpected properties");
  for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<unsigned char>(kDictionarySize >> (8 * i));
  for (int i = 0; i < 8; ++i) header[LZMA_PROPS_SIZE + i] = static_cast<unsigned char>(decodedSize >> (8 * i));

  TemporaryOutput output(outputPath);
  if (!output.Write(header, sizeof header)) output.Fail();
  Streams streams{&source, decodedSize, &output, 0, nullptr};
  InStream in{{ReadSource}, &streams};
  OutStream out{{WriteOutput}, &streams};
  const SRes result = LzmaEnc_Encode(encoder.get(), &out.vt, &in.vt, nullptr, &g_heap, &g_heap);
  if (streams.readError) std::rethrow_exception(streams.readError);
  if (result == SZ_ERROR_WRITE) {
    errno = streams.writeErrno;
    output.Fail();
  }
  if (result == SZ_ERROR_MEM) throw std::bad_alloc();
  if (result != SZ_OK) throw BuildError("the LZMA encoder failed: error " + std::to_string(result));
  if (streams.left != 0) throw BuildError("the bytes to pack ended " + std::to_string(streams.left) + " bytes early");
  // The source must end where its planned size does.
  unsigned char probe;
  if (source.Read(&probe, 1) != 0) throw BuildError("more than " + std::to_string(decodedSize) + " bytes to pack");
  output.Commit();
}

}  // namespace ArchiveBuilder
