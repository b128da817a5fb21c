// The Windows environment block of the profile.
#include <string>

#include "winplat/ini.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

std::string RawValue(const std::string& name, const std::string& user) {
  // A caller-supplied user takes precedence over the profile's user.
  if (EqualNoCase(name, "USERNAME")) return user.empty() ? ProfileValue("identity", "user") : user;
  if (EqualNoCase(name, "COMPUTERNAME")) return ProfileValue("identity", "computer");
  return ProfileValue("environment", name);
}

bool Known(const std::string& name) {
  const char* missing = "\x01";
  // A name counts as known when the lookup returns anything other than the given default, so a
  // name present with an empty value is still known.
  return EqualNoCase(name, "USERNAME") || EqualNoCase(name, "COMPUTERNAME") ||
         ProfileValue("environment", name, missing) != missing;
}

// Expands %NAME% references recursively. "%A%x" with A set to 1 gives "1x", while in "50% off" the
// lone '%' stays. After 8 nested levels, references are left as written.
std::string Expand(const std::string& text, const std::string& user, int depth) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) {
      out += text.substr(pos);
      break;
    }
    std::string name = text.substr(open + 1, close - open - 1);
    out += text.substr(pos, open - pos);
    if (!name.empty() && depth < 8 && Known(name)) {
      out += Expand(RawValue(name, user), user, depth + 1);
      pos = close + 1;
    } else {
      out += '%';  // not a known name: the '%' stays and the search goes on after it
      // For "%X%Y%" with X unknown, this emits '%', resumes at X and then expands %Y%.
      pos = open + 1;
    }
  }
  return out;
}

}  // namespace

std::string EnvironmentValue(const std::string& name) { return Known(name) ? Expand(RawValue(name, ""), "", 0) : ""; }

std::string ExpandEnvironmentText(const std::string& text, const std::string& user) { return Expand(text, user, 0); }

}  // namespace winplat
