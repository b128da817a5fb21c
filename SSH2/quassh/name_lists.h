#pragma once
// Comma-separated name lists (RFC 4251, 5). Names are compared byte for byte;
// empty entries count as names, a trailing comma adds none, "" has no names.

#include <string>

namespace SSH {

bool NameListContains(const std::string& list, const std::string& name);
// Appends each name of other that list lacks (tested as the list grows).
void NameListMerge(std::string& list, const std::string& other);
// False for an empty list or one with an empty name; else whether every name
// of list is in other.
bool NameListIsSubset(const std::string& list, const std::string& other);
// The non-empty names of first that second holds, in first's order, once each.
std::string NameListIntersect(const std::string& first, const std::string& second);

}  // namespace SSH
