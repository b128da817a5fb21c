/*
 * Treats comma-separated name lists as sequences of names. SplitNames cuts a list apart, and the
 * four exported operations test membership, merge, test subsets and intersect on top of it. Each
 * call splits its inputs afresh, so merging and intersecting cost time in proportion to the
 * product of the list lengths.
 */
#include "SSH2/quassh/name_lists.h"

#include <vector>

namespace SSH {

namespace {

// "a,,b" gives "a", "", "b" and ",a" gives "", "a". "a," gives only "a" because the loop ends once
// pos reaches the size, and "" gives no names.
std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string::npos) {
      names.push_back(list.substr(pos));
      break;
    }
    names.push_back(list.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return names;
}

}  // namespace

bool NameListContains(const std::string& list, const std::string& name) {
  for (const std::string& n : SplitNames(list))
    if (n == name) return true;
  return false;
}

void NameListMerge(std::string& list, const std::string& other) {
  for (const std::string& name : SplitNames(other)) {
    // Membership is tested against the list as it grows, so a name repeated in other is added
    // once.
    if (NameListContains(list, name)) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
}

bool NameListIsSubset(const std::string& list, const std::string& other) {
  if (list.empty()) return false;
  for (const std::string& name : SplitNames(list))
    if (name.empty() || !NameListContains(other, name)) return false;
  return true;
}

std::string NameListIntersect(const std::string& first, const std::string& second) {
  std::string result;
  if (first.empty() || second.empty()) return result;
  for (const std::string& name : SplitNames(first))
    if (!name.empty() && NameListContains(second, name)) NameListMerge(result, name);
  return result;
}

}  // namespace SSH
