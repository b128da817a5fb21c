// CodecLog: the message log of the byte codec and the crypto helpers. It never throws:
// running out of memory while logging sets its failure value and silences it, so that
// FormatAll then gives "" and callers still see through FailureValue() that something failed.
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/containers/nocrt_string.h"

// Heap copies of messages, owned; the pointer array grows by exactly one slot per append.
class MessageList {
 public:
  MessageList() = default;
  ~MessageList();
  MessageList(const MessageList&) = delete;
  MessageList& operator=(const MessageList&) = delete;

  // Appends a heap copy -> 0, or the failed size (also kept in af_).
  uint32_t Append(const NoCrtString& message);
  // Deletes every message and clears the failure value.
  void Reset();

  uint32_t Count() const { return m_messages.Size(); }
  const NoCrtString& At(uint32_t i) const { return **m_messages.At(i); }

  // 0, or the failure value of the last failed append.
  uint32_t af_ = 0;

 private:
  datavect<NoCrtString*> m_messages;
};

class CodecLog {
 public:
  enum List { kInfo, kWarning, kError };

  CodecLog() = default;
  ~CodecLog() = default;
  CodecLog(const CodecLog&) = delete;
  CodecLog& operator=(const CodecLog&) = delete;

  // Appends a copy of the message to one list. Ignored once the log has failed; a message
  // that itself failed to allocate, or a failed append, sets the failure value.
  void Add(const NoCrtString& message, List list);
  void Add(const char* message, List list);
  void AddError(const char* message) { Add(message, kError); }
  void AddError(const NoCrtString& message) { Add(message, kError); }
  void AddWarning(const char* message) { Add(message, kWarning); }
  void AddWarning(const NoCrtString& message) { Add(message, kWarning); }
  void AddInfo(const char* message) { Add(message, kInfo); }
  void AddInfo(const NoCrtString& message) { Add(message, kInfo); }

  // Clears the failure value and deletes every message.
  void Reset();

  // Every message, errors first ("[Error] "), then warnings ("[Warning] ") and infos
  // ("[Info] "); the separator stands between messages of one list, never between lists.
  // "" once the log has failed; running out of memory here fails the log too.
  NoCrtString FormatAll(const char* separator);

  // 0, or the failure value of the first allocation that failed while logging.
  uint32_t FailureValue() const { return m_failure; }
  const MessageList& Messages(List list) const { return m_lists[list]; }
  bool Empty() const;

 private:
  uint32_t m_failure = 0;
  MessageList m_lists[3];  // info, warning, error
};
