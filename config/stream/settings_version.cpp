/*
 * Writes and checks the settings stream header, the product word followed by a version text.
 * Decoding returns a SettingsVersion whose gates the section decoders use, and refuses headers
 * with another word or a newer version.
 */
#include "config/stream/settings_version.h"

#include <cstring>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/exceptions.h"

// E.g. "4.2" against "4.15": the third characters are '2' and '1', so the result is positive.
int CompareSettingsVersion(const std::string& a, const std::string& b) {
  // char_traits<char> compares as unsigned char.
  return a.compare(b);
}

bool HasRuleDescriptions(const SettingsVersion& version) { return version.AtLeast("4.07"); }

void EncodeSettingsHeader(CryptoPP::BufferedTransformation& stream) {
  CfgEncDec::EncodeCharString(stream, std::string(kSettingsProductWord) + kSettingsVersion);
}

SettingsVersion DecodeSettingsHeader(CryptoPP::BufferedTransformation& stream) {
  std::string header;
  CfgEncDec::DecodeCharString(stream, header);
  const size_t wordLength = std::strlen(kSettingsProductWord);
  // A header shorter than the word is refused before the prefix compare.
  if (header.size() < wordLength || header.compare(0, wordLength, kSettingsProductWord) != 0)
    throw CfgEncDec::CEncodeDecodeException(u"invalid configuration version data detected");
  // E.g. the header "Halvern 4.15" yields the version "4.15".
  SettingsVersion version(header.substr(wordLength));
  // The current version itself and every lower one pass; only higher texts are refused.
  if (CompareSettingsVersion(version.Text(), kSettingsVersion) > 0)
    throw CfgEncDec::CEncodeDecodeException(u"unsupported configuration version");
  return version;
}
