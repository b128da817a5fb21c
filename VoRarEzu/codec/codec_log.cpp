/*
 * Collects codec messages in three lists and formats them into one text, reporting errors through
 * codes instead of exceptions: a nonzero value is the size of an allocation that failed. CodecLog
 * keeps the first such failure, after which Add and FormatAll do nothing until Reset. MessageList
 * owns heap copies of its messages and frees them in Reset and in its destructor.
 */
#include "VoRarEzu/codec/codec_log.h"

#include <initializer_list>
#include <new>

namespace {

const char* const kPrefixes[3] = {"[Info] ", "[Warning] ", "[Error] "};

// Appends the list's messages to text -> 0, or the failed size.
uint32_t FormatList(const MessageList& list, const char* prefix, const NoCrtString& separator, NoCrtString& text) {
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (text.size() != 0)
      if (uint32_t failed = text.Append(separator)) return failed;
    // Inserting at npos appends the prefix.
    if (uint32_t failed = text.Insert(NoCrtString::npos, prefix)) return failed;
    if (uint32_t failed = text.Append(list.At(i))) return failed;
  }
  return 0;
}

}  // namespace

MessageList::~MessageList() { Reset(); }

uint32_t MessageList::Append(const NoCrtString& message) {
  NoCrtString* copy = new (std::nothrow) NoCrtString(message);
  // The failure is reported as the size that could not be allocated.
  if (!copy) return af_ = static_cast<uint32_t>(sizeof(NoCrtString));
  if (copy->af_) {
    af_ = copy->af_;
    delete copy;
    return af_;
  }
  if (uint32_t failed = m_messages.Reserve(m_messages.Size() + 1)) {
    // A failed reserve changes nothing: the list keeps its messages and the failure.
    m_messages.af_ = 0;
    delete copy;
    return af_ = failed;
  }
  m_messages.PushBack(copy);
  return 0;
}

void MessageList::Reset() {
  for (uint32_t i = 0; i < m_messages.Size(); ++i) {
    delete m_messages[i];
    m_messages[i] = nullptr;
  }
  m_messages.Resize(0);
  af_ = 0;
}

void CodecLog::Add(const NoCrtString& message, List list) {
  // The first failure is sticky: later messages are dropped until Reset.
  if (m_failure) return;
  if (message.af_) {
    m_failure = message.af_;
    return;
  }
  if (uint32_t failed = m_lists[list].Append(message)) m_failure = failed;
}

void CodecLog::Add(const char* message, List list) {
  // This is checked first so that no string is built once the log has failed.
  if (m_failure) return;
  Add(NoCrtString(message), list);
}

void CodecLog::Reset() {
  m_failure = 0;
  for (auto& list : m_lists) list.Reset();
}

// Only the counts are checked, so a log that failed before holding any message still reads as
// empty.
bool CodecLog::Empty() const {
  for (const auto& list : m_lists)
    if (list.Count()) return false;
  return true;
}

NoCrtString CodecLog::FormatAll(const char* separator) {
  if (m_failure) return NoCrtString();
  const NoCrtString sep(separator);
  if (sep.af_) {
    m_failure = sep.af_;
    return NoCrtString();
  }
  // Each list is formatted into its own text, with separators only between that list's entries.
  // The three texts are then joined in the order errors, warnings, info, with nothing placed
  // between them.
  NoCrtString text[3];
  for (int list : {kError, kWarning, kInfo}) {
    if (uint32_t failed = FormatList(m_lists[list], kPrefixes[list], sep, text[list])) {
      m_failure = failed;
      return NoCrtString();
    }
  }
  NoCrtString all;
  for (int list : {kError, kWarning, kInfo}) {
    if (uint32_t failed = all.Append(text[list])) {
      m_failure = failed;
      return NoCrtString();
    }
  }
  return all;
}
