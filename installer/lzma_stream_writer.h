// The install step that unpacks the packed archive: an LZMA-Alone stream (all numbers
// little-endian)
//
//   offset 0   properties: lc + 9 * (lp + 5 * pb)
//   offset 1   dictionary size, 4 bytes
//   offset 5   decoded size, 8 bytes (all ones, "unknown, end marker", is refused)
//   offset 13  the LZMA data
//
// whose decoded bytes are messages, one after the other:
//
//   offset 0   type: 1 file name, 2 uninstaller marker, 3 flags, 0x65 ('e') data
//   offset 1   payload length, 4 bytes big-endian
//   offset 5   payload
//
// Types 1 to 3 are header messages (payload at most 4,096 bytes, collected whole); a
// run of them describes the next file and resets the marker and the flags (3: bit 0
// installs on NT, bit 1 elsewhere), not the name. Data messages go to the file as their
// bytes arrive. The stream ends at the decoded size, which must fall between messages.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "installer/install_step.h"
#include "win/win.h"

class WriteFilesFromLzmaStream : public InstallStep {
 public:
  WriteFilesFromLzmaStream() = default;
  // Rollback: deletes the files this step created, last to first.
  ~WriteFilesFromLzmaStream();

  // Unpacks the archive of the "BINARY" resource into the folder, printing "Installing
  // <path>" and recording each file for the uninstaller. Throws InstallError on a
  // missing or damaged archive or a file that cannot be written; a refused overwrite
  // ends the run (SilentExit 104).
  void Write(int resourceId, const std::string& targetFolder);
  // The same with the archive's bytes at hand.
  void WriteArchive(const unsigned char* archive, size_t size, const std::string& targetFolder);

  // Parsing a decoded message stream directly: Begin, ProcessOutBytes in any split of
  // the stream, then End, which closes the last file and throws InstallError when the
  // stream stopped inside a message. Write does the same around the decoder.
  void Begin(const std::string& targetFolder);
  void End();

  // Feeds decoded bytes to the message parser.
  void ProcessOutBytes(const unsigned char* bytes, size_t count);
  // Acts on one complete header message.
  void ProcessHeader(unsigned char type, const unsigned char* payload, unsigned length);
  // Writes a piece of a data message (the first piece opens the file).
  void ProcessData(const unsigned char* bytes, size_t count);

  // The paths of the files this step created, in creation order.
  const std::vector<std::string>& WrittenFiles() const { return m_writtenFiles; }

 private:
  enum ParseState { kExpectType = 0, kReadingLength = 1, kReadingHeader = 2, kReadingData = 3 };
  enum Phase { kNothingYet = 0, kInHeaderRun = 1, kInDataRun = 2 };
  static constexpr unsigned kHeaderLimit = 4096;

  // Closes the file being written, if any.
  void CloseFile();
  // The message whose length was just read: its payload starts, or it is complete.
  void StartPayload();

  std::vector<std::string> m_writtenFiles;
  int m_parseState = kExpectType;
  unsigned char m_messageType = 0;
  unsigned m_length = 0;
  int m_counter = 0;
  std::unique_ptr<unsigned char[]> m_header;
  unsigned m_headerBytes = 0;
  std::string m_targetFolder;
  int m_phase = kNothingYet;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  std::string m_currentName;
  std::string m_currentPath;
  bool m_marker = false;
  unsigned char m_flags = 3;
};
