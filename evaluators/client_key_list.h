// ClientKeyList: a list of client public keys as its editor sees it. The keys are in
// list order and a key's index is its position; the editor reads them as texts and
// changes the list through these operations only, so it needs nothing of the key
// formats.
#pragma once

#include <cstdint>
#include <string>

#include "VoRarEzu/text/text.h"
#include "evaluators/evaluator.h"

class ClientKeyList : public Evaluator {
 public:
  // One key as the editor shows it: ASCII texts but the comment.
  struct KeyFacts {
    std::string algorithm;
    uint32_t bits = 0;
    std::string md5;
    std::string bubbleBabble;
    // UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string insertTime;
    Utf8Text comment;
  };

  enum class ImportOutcome {
    kAdded,
    kAlreadyListed,
    kNoKey,
  };
  struct ImportResult {
    ImportOutcome outcome = ImportOutcome::kNoKey;
    // The imported key's MD5 fingerprint (kAdded, kAlreadyListed).
    std::string md5;
  };

  virtual uint32_t KeyCount() const = 0;
  // `index` below KeyCount.
  virtual KeyFacts DescribeKey(uint32_t index) const = 0;
  // No effect past the end.
  virtual void RemoveKeyAt(uint32_t index) = 0;
  virtual void SetKeyComment(uint32_t index, const Utf8Text& comment) = 0;
  // Reads the file in every import form and takes its first key alone: appended, unless
  // a key with the same blob is listed. Throws what reading and parsing throw.
  virtual ImportResult ImportFirstKey(const CodePageText& fileName) = 0;
};
