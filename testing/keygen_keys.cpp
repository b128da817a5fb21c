/*
 * Makes a key pair with ssh-keygen in a temporary folder and reads back the public-key blob, so
 * tests can compare their key formats with it.
 */
#include "testing/keygen_keys.h"

#include "testing/judges.h"

namespace qtest {

KeygenKey MakeKeygenKey(const TempDir& dir, const std::string& name, const std::string& type, int bits,
                        const std::string& comment, const std::string& options) {
  KeygenKey key;
  key.privatePath = dir.File(name);
  key.pubPath = key.privatePath + ".pub";
  key.comment = comment;
  // bits 0 leaves out -b, so ssh-keygen uses the type's default size.
  const std::string bitsOption = bits ? " -b " + std::to_string(bits) : "";
  Shell("ssh-keygen -q -t " + type + bitsOption + " -N '' -C " + Quote(comment) + (options.empty() ? "" : " ") +
        options + " -f " + Quote(key.privatePath));
  // The public-key line is "<type> <base64> <comment>": field two, decoded by base64 -d, is the
  // blob.
  key.blob = Shell("cut -d' ' -f2 " + Quote(key.pubPath) + " | base64 -d");
  return key;
}

}  // namespace qtest
