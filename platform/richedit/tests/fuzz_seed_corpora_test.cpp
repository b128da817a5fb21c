// The seed corpus of the RTF fuzz target, run through its probe under the sanitizers:
// RTF as the installers' licence and package texts hold it and with every word the
// reader knows, documents of every format, and RTF streamed through a window in small
// chunks; each with its truncations and single-byte changes. With QUARVEL_FUZZ_CORPUS
// set, every seed is also written to <that folder>/rtf/ for a fuzz run to start from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/richedit/fuzz/rtf_probe.h"
#include "testing/fuzz_corpus.h"
#include "winplat/testing.h"

namespace fuzz_seed_corpora_test {
namespace {

TEST(FuzzSeedCorpora, Rtf) {
  winplat::testing::FreshMachine machine;
  const std::string licence =
      "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Tahoma;}}\r\n\\f0\\fs16 {\\b The package holds:}\\par\r\n"
      "Halvern.exe, the server\\par\r\nsee http://www.example.com/licence\\par\r\n}";
  const std::string words =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl ;\\red255\\green0\\blue0;"
      "\\red0\\green0\\blue0;}{\\*\\generator x;}{\\info{\\title t}}\\uc1\\pard\\f0 plain \\b bold\\b0  "
      "\\i italic\\i0 \\ul under\\ulnone \\cf1 red\\cf2 black\\cf0 \\tab tab\\line line\\par "
      "\\'e9\\'80 \\u8364?\\uc2\\u-3??x\\uc0\\u20013 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote"
      "\\rdblquote\\~\\-\\_\\{\\}\\\\{\\b\\cf1 group}after\\plain\\b1 \\b0 end}";
  const std::string japanese = "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'b1x\\u12354?\\par}";
  std::string document;
  const std::u16string units = u"A\r\tb{\\}\u00e9\u20ac\u3042\xff61\x0001\xd800z";
  for (size_t i = 0; i < units.size(); ++i) {
    document += static_cast<char>(units[i] & 0xFF);
    document += static_cast<char>(units[i] >> 8);
    document += static_cast<char>(i % 32);
  }
  const std::vector<qtest::FuzzSeed> seeds = {
      {0, licence},  {0, words}, {4, japanese},         {0, japanese},        {1, document},
      {5, document}, {2, words}, {2 | 6 << 3, licence}, {2 | 31 << 3, words},
  };
  qtest::RunFuzzCorpus("rtf", seeds, rtfprobe::Probe, 17, 24);
}

}  // namespace
}  // namespace fuzz_seed_corpora_test
