// The settings stream header and its version text. The header is the string "Halvern "
// followed by the version; versions compare as byte strings, character by character, so
// "4.2" is above "4.15" and "10.00" below "3.95".
#pragma once

#include <cryptopp/cryptlib.h>

#include <string>

// The version the encoder writes and the highest one the decoder reads.
inline constexpr char kSettingsVersion[] = "4.15";
// The product word and its blank that start every header.
inline constexpr char kSettingsProductWord[] = "Halvern ";

// Byte-wise comparison of two version texts: <0, 0 or >0.
int CompareSettingsVersion(const std::string& a, const std::string& b);

// A stream's version text with the gates of the decoder.
class SettingsVersion {
 public:
  explicit SettingsVersion(std::string text) : m_text(std::move(text)) {}

  // V does not compare below `gate`.
  bool AtLeast(const char* gate) const { return CompareSettingsVersion(m_text, gate) >= 0; }
  bool Below(const char* gate) const { return !AtLeast(gate); }
  bool Is(const char* gate) const { return CompareSettingsVersion(m_text, gate) == 0; }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// Rule records carry descriptions from version 4.07 on.
bool HasRuleDescriptions(const SettingsVersion& version);

// Writes the header string of the current version.
void EncodeSettingsHeader(CryptoPP::BufferedTransformation& stream);

// Reads the header string. Throws CfgEncDec::CEncodeDecodeException "invalid configuration
// version data detected" when it does not start with the product word and its blank,
// "unsupported configuration version" when its version is above the current one, and the
// primitives' texts when the stream runs short.
SettingsVersion DecodeSettingsHeader(CryptoPP::BufferedTransformation& stream);
