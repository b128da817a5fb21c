/*
 * Unpacks an LZMA-compressed resource into files below a target folder. WriteArchive decodes the
 * stream in chunks straight out of the decoder's dictionary and feeds them to ProcessOutBytes, a
 * state machine that splits the decoded bytes into messages of a type byte, a 4-byte length and a
 * payload. Runs of header messages set the name, marker and platform flags of the next file; the
 * data messages after them are written to it by ProcessData. Files that did not exist before are
 * remembered so the destructor can remove them, newest first, when RollsBack() is true.
 */
#include "installer/lzma_stream_writer.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "VoRarEzu/path_utils.h"
#include "VoRarEzu/win_error_message.h"
#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/lzma/lzma_decoder.h"
#include "installer/path_tests.h"
#include "installer/reboot_delete.h"
#include "installer/resources.h"
#include "zizer/os_version.h"

namespace {

// 5 property bytes, then the 8-byte little-endian decoded size that ReadSize reads.
constexpr size_t kAloneHeaderSize = 13;
// The decoded bytes are parsed where the decoder left them, in its dictionary.
constexpr size_t kOutputChunk = 0x40000;
constexpr unsigned char kFileNameMessage = 1;
constexpr unsigned char kMarkerMessage = 2;
constexpr unsigned char kFlagsMessage = 3;
constexpr unsigned char kDataMessage = 0x65;

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

// A name that would leave the target folder or mean nothing: empty, holding "..",
// holding ':' (a drive or a stream) or starting with '\'.
bool IsSafeName(const std::string& name) {
  return !name.empty() && name.find("..") == std::string::npos && name.find(':') == std::string::npos &&
         name[0] != '\\';
}

// Little-endian: bytes[0] is the lowest byte, so 20 00 00 00 00 00 00 00 gives 32; all 0xFF gives
// UINT64_MAX, which WriteArchive refuses.
uint64_t ReadSize(const unsigned char* bytes) {
  uint64_t size = 0;
  for (int i = 7; i >= 0; --i) size = size << 8 | bytes[i];
  return size;
}

}  // namespace

// Any open handle is closed before the rollback removes files, newest first; files that existed
// before the install were never listed and stay.
WriteFilesFromLzmaStream::~WriteFilesFromLzmaStream() {
  CloseFile();
  if (!RollsBack()) return;
  while (!m_writtenFiles.empty()) {
    RemoveInstalledFile(m_writtenFiles.back());
    m_writtenFiles.pop_back();
  }
}

void WriteFilesFromLzmaStream::Write(int resourceId, const std::string& targetFolder) {
  DWORD size = 0;
  const BYTE* archive = LoadResourceData(resourceId, "BINARY", size);
  WriteArchive(archive, size, targetFolder);
}

void WriteFilesFromLzmaStream::WriteArchive(const unsigned char* archive, size_t size,
                                            const std::string& targetFolder) {
  if (size < kAloneHeaderSize) throw InstallError("WriteFilesFromLzmaStream: insufficient stream length");
  Lzma::DecoderState decoder;
  if (Lzma::LzmaDecodeProperties(&decoder, archive, Lzma::kPropertiesSize) != Lzma::kOk)
    throw InstallError("LzmaDecodeProperties() failed: incorrect stream properties");
  // This count ends the loop below: decoding stops once this many bytes came, not on an end
  // marker.
  uint64_t remaining = ReadSize(archive + Lzma::kPropertiesSize);
  if (remaining == UINT64_MAX) throw InstallError("WriteFilesFromLzmaStream: end-of-stream marker not supported");
  try {
    // Given the decoded size, Init caps the dictionary to it, so a small archive does not allocate
    // its header's dictionary size.
    decoder.Init(remaining);
  } catch (const std::bad_alloc&) {
    throw InstallError("WriteFilesFromLzmaStream: not enough memory for the archive's dictionary");
  }

  // The file being written is closed and the header buffer freed on every way out.
  struct Closer {
    WriteFilesFromLzmaStream& step;
    // Runs also when decoding or parsing throws, so no handle stays open and the buffer is freed.
    ~Closer() {
      step.CloseFile();
      step.m_header.reset();
    }
  } closer{*this};
  Begin(targetFolder);

  const unsigned char* input = archive + kAloneHeaderSize;
  size_t inputLeft = size - kAloneHeaderSize;
  while (remaining > 0) {
    // Each call asks at most 0x40000 bytes: remaining 300000 asks 262144, then 37856; the
    // dictionary's end can make a call give fewer.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(remaining, kOutputChunk));
    size_t used = 0, produced = 0;
    const unsigned char* output = nullptr;
    // The bytes live in the decoder's dictionary and hold only until the next call, so
    // ProcessOutBytes consumes them at once.
    const int result = Lzma::LzmaDecodeInPlace(&decoder, input, inputLeft, &used, wanted, &output, &produced);
    if (result != Lzma::kOk) throw InstallError("LzmaDecode() failed: error " + std::to_string(result));
    // A stream cut short gives nothing more, and would give nothing forever.
    if (produced == 0) throw InstallError("LzmaDecode() failed: error " + std::to_string(Lzma::kDataError));
    input += used;
    inputLeft -= used;
    ProcessOutBytes(output, produced);
    remaining -= produced;
  }
  End();
}

void WriteFilesFromLzmaStream::Begin(const std::string& targetFolder) {
  CloseFile();
  if (!m_header) m_header.reset(new unsigned char[kHeaderLimit]);
  m_parseState = kExpectType;
  m_headerBytes = 0;
  // With kNothingYet, the first header message resets the marker and flags.
  m_phase = kNothingYet;
  m_targetFolder = targetFolder;
}

void WriteFilesFromLzmaStream::End() {
  CloseFile();
  m_header.reset();
  // A message cut by the end of the stream would leave a short file behind.
  if (m_parseState != kExpectType) throw InstallError("WriteFilesFromLzmaStream: truncated message stream");
}

void WriteFilesFromLzmaStream::CloseFile() {
  if (m_file == INVALID_HANDLE_VALUE) return;
  CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
}

void WriteFilesFromLzmaStream::ProcessOutBytes(const unsigned char* bytes, size_t count) {
  size_t at = 0;
  while (at < count) {
    switch (m_parseState) {
      case kExpectType:
        m_messageType = bytes[at++];
        // The length is read most significant byte first: 00 00 01 00 gives 256.
        m_counter = 4;
        m_length = 0;
        m_parseState = kReadingLength;
        break;
      case kReadingLength:
        m_length = m_length << 8 | bytes[at++];
        if (--m_counter == 0) StartPayload();
        break;
      case kReadingHeader: {
        // A payload may span several chunks; copying resumes at m_headerBytes, and StartPayload
        // has already kept the total within kHeaderLimit.
        const unsigned take = static_cast<unsigned>(std::min<size_t>(count - at, m_length));
        std::copy(bytes + at, bytes + at + take, m_header.get() + m_headerBytes);
        at += take;
        m_headerBytes += take;
        m_length -= take;
        if (m_length == 0) {
          m_parseState = kExpectType;
          ProcessHeader(m_messageType, m_header.get(), m_headerBytes);
        }
        break;
      }
      case kReadingData: {
        // Data goes through chunk by chunk, so a file of any length needs no buffer of its own.
        const size_t take = std::min<size_t>(count - at, m_length);
        ProcessData(bytes + at, take);
        at += take;
        m_length -= static_cast<unsigned>(take);
        if (m_length == 0) m_parseState = kExpectType;
        break;
      }
      default:
        throw InstallError("WriteFilesFromLzmaStream::ProcessOutBytes() - invalid state");
    }
  }
}

// A message with an empty payload is complete as soon as its length is read.
void WriteFilesFromLzmaStream::StartPayload() {
  if (m_messageType == kDataMessage) {
    m_parseState = kReadingData;
    // An empty data message still calls ProcessData, so an empty file is created.
    if (m_length == 0) {
      m_parseState = kExpectType;
      ProcessData(nullptr, 0);
    }
    return;
  }
  // Checked before any byte is copied into the kHeaderLimit-byte buffer.
  if (m_length > kHeaderLimit) {
    throw InstallError("WriteFilesFromLzmaStream::ProcessOutBytes(): unsupported header message size " +
                       std::to_string(m_length) + ", maximum: " + std::to_string(kHeaderLimit));
  }
  m_headerBytes = 0;
  m_parseState = kReadingHeader;
  if (m_length == 0) {
    m_parseState = kExpectType;
    ProcessHeader(m_messageType, m_header.get(), 0);
  }
}

void WriteFilesFromLzmaStream::ProcessHeader(unsigned char type, const unsigned char* payload, unsigned length) {
  // The first header after data starts a new file: the previous one is closed and marker and flags
  // go back to defaults, while the name carries over until a name message comes.
  if (m_phase != kInHeaderRun) {
    CloseFile();
    m_phase = kInHeaderRun;
    m_marker = false;
    // Both platform bits set, so a file without a flags message is written on either platform.
    m_flags = 3;
  }
  switch (type) {
    case kFileNameMessage: {
      std::string name(reinterpret_cast<const char*>(payload), length);
      if (!IsSafeName(name)) throw InstallError("WriteFilesFromLzmaStream: invalid file name");
      m_currentName = std::move(name);
      break;
    }
    case kMarkerMessage:
      m_marker = true;
      break;
    case kFlagsMessage:
      // Only the first payload byte counts; an empty payload keeps the current flags.
      if (length != 0) m_flags = payload[0];
      break;
    default:
      throw InstallError("WriteFilesFromLzmaStream::ProcessHeader() - unsupported header message type " +
                         std::to_string(type));
  }
}

void WriteFilesFromLzmaStream::ProcessData(const unsigned char* bytes, size_t count) {
  // Only the first data message of a run opens the file; later ones append to it.
  if (m_phase != kInDataRun) {
    m_phase = kInDataRun;
    // Flags 1 write only on NT, 2 only elsewhere, 3 on both.
    const unsigned char platformBit = OsVersionCache::Instance()->IsNt() ? 1 : 2;
    if (!(m_flags & platformBit)) return;  // not for this platform: every data message of the file is skipped

    const InstallOptions& options = InstallOptions::Global();
    if (m_marker) {
      // A marked file goes to the uninstaller path from the global options, whatever its name.
      m_currentPath = options.m_uninstallerPath.Str();
    } else if (m_currentName.empty()) {
      throw InstallError("WriteFilesFromLzmaStream::ProcessData() - file to write has no name");
    } else {
      m_currentPath = JoinPath(Ansi(m_targetFolder), Ansi(m_currentName), '\\').Str();
    }
    RecordFileForUninstall(m_currentPath);
    const bool existed = PathExists(Ansi(m_currentPath));
    if (existed) ConfirmOverwrite(m_currentPath);
    PrintLine("Installing " + m_currentPath);
    m_file = CreateFileA(m_currentPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
      throw InstallError(
          "Error creating target installation file '" + m_currentPath +
          "' - CreateFile() failed with the following error: " + FormatWindowsError(GetLastError()).Str());
    }
    // Only a file that is there is the rollback's to remove.
    if (!existed) m_writtenFiles.push_back(m_currentPath);
    // Only now: a deletion still pending for the path would remove the new file at
    // the next restart.
    ClearPendingDelete(m_currentPath);
  }
  // Reached also for a skipped file, whose handle stays invalid, and for an empty message.
  if (m_file == INVALID_HANDLE_VALUE || count == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_file, bytes, static_cast<DWORD>(count), &written, nullptr)) {
    throw InstallError("Error writing to target installation file '" + m_currentPath +
                       "' - WriteFile() failed with the following error: " + FormatWindowsError(GetLastError()).Str());
  }
  if (written < count) {
    throw InstallError("Error writing to target installation file '" + m_currentPath + "' - WriteFile() wrote " +
                       std::to_string(written) + " bytes instead of " + std::to_string(count));
  }
}
