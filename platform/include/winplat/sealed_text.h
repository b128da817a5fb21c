// Text files of the machine that carry their own size and checksum, so that a file cut
// short or changed by hand is found out: a header line "<word> <version> <size of the
// rest> <CRC-32 of the rest in hex>", then the rest.
#pragma once

#include <optional>
#include <string>

namespace winplat {

std::string SealText(const std::string& word, int version, const std::string& body);
// The rest of a sealed text whose header names `word` and `version` and whose size and
// checksum match; else nullopt, with what is wrong in `problem`.
std::optional<std::string> UnsealText(const std::string& text, const std::string& word, int version,
                                      std::string& problem);
// Whether the open file `fd` begins with `header` (a sealed text's header line): with an
// unchanged stamp, the file whose header that was. False for an empty `header`.
bool FileBeginsWith(int fd, const std::string& header);

}  // namespace winplat
