// RuleList<T>: a SortedListEvaluator<T> stored as one byte block: a big-endian word32
// record count, then each entry's record in list order (ids are not stored). T supplies
// `uint32_t Encode(EncoderSinkBase&)`, `uint32_t Decode(EncodeDecodeContext&, V)` and
// `bool IsValid(CodecLog&)`, each reporting failure by 0 / false with its own message.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log_text.h"
#include "VoRarEzu/codec/encode_decode_context.h"
#include "evaluators/sorted_list_evaluator.h"
#include "win/kernel.h"

template <class T>
class RuleList : public SortedListEvaluator<T> {
 public:
  RuleList() = default;
  RuleList(const RuleList& other) : SortedListEvaluator<T>(other) {}
  RuleList& operator=(const RuleList& other) {
    SortedListEvaluator<T>::operator=(other);
    return *this;
  }
  ~RuleList() override = default;

  // Bytes written, or 0 with "called from RuleList::Encode()" in the sink's log (a
  // partial write stays in the sink).
  uint32_t Encode(EncoderSinkBase& sink) {
    uint32_t total = EncodeWord32(sink, this->Count());
    if (total == 0) {
      sink.AddError("called from RuleList::Encode()");
      return 0;
    }
    for (uint32_t i = 0; i < this->Count(); ++i) {
      const uint32_t written = this->GetAt(i).Encode(sink);
      if (written == 0) {
        sink.AddError("called from RuleList::Encode()");
        return 0;
      }
      total += written;
    }
    return total;
  }

  // Bytes read (dropped records included), or 0 on failure; `value` goes to every
  // record's Decode. The list is cleared first and keeps the records inserted before a
  // failure; a record equal in order to an earlier one is dropped with a warning.
  template <class V>
  uint32_t Decode(EncodeDecodeContext& context, V value) {
    uint32_t count = 0;
    uint32_t total = DecodeWord32(context, count);
    if (total == 0) {
      context.AddError("called from RuleList::Decode()");
      return 0;
    }
    this->Clear();
    for (uint32_t i = 0; i < count; ++i) {
      T* entry = this->CreateEntry(nullptr);
      if (entry == nullptr) {
        this->RecordAllocFailure(sizeof(T));
        return 0;
      }
      const uint32_t read = entry->Decode(context, value);
      if (read == 0) {
        context.AddError("called from RuleList::Decode()");
        delete entry;
        return 0;
      }
      total += read;
      int status = SortedListEvaluator<T>::kNoMemory;
      this->InsertNew(status, entry);
      if (status == SortedListEvaluator<T>::kInserted) continue;
      delete entry;
      if (status == SortedListEvaluator<T>::kEqualInOrder) {
        context.m_log.AddWarning(
            "RuleList::Decode() - dropping decoded record - is equal in order to a previously decoded record");
        continue;
      }
      if (status != SortedListEvaluator<T>::kNoMemory)
        context.AddError("RuleList::Decode() - an unrecognized error occured while inserting the decoded record");
      return 0;
    }
    return total;
  }

  // Every entry's IsValid, stopping at the first false.
  bool IsValid(CodecLog& log) {
    for (uint32_t i = 0; i < this->Count(); ++i)
      if (!this->GetAt(i).IsValid(log)) return false;
    return true;
  }

  // The entry's IsValid, which IsValid runs on every entry; its log's text on failure.
  bool CheckEntryForSaving(Evaluator& entry, WString& error) override {
    auto* typed = dynamic_cast<T*>(&entry);
    if (typed == nullptr) return true;
    CodecLog log;
    if (typed->IsValid(log)) return true;
    error = CodecLogText(log, GetACP());
    return false;
  }
};
