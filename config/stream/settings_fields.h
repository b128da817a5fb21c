// Field helpers of the settings stream shared by the encoder and the decoder: event lists,
// texts cut at their first NUL unit and the log folder of an old log file path.
#pragma once

#include <cryptopp/cryptlib.h>

#include <cstdint>

#include "config/sections/event_list.h"
#include "win/types.h"

// The 260 flags as one string (length word 00 00 01 04).
void EncodeEventListField(CryptoPP::BufferedTransformation& stream, const EventList& list);

// The list is first set to `level` (level 2 when it is 9); then a string of n flag bytes
// is read: the first min(n, 260) become the first flags, the rest are skipped. Throws
// "unexpected end of packet" when the stream holds fewer than the length word's bytes.
void DecodeEventListField(CryptoPP::BufferedTransformation& stream, EventList& list, uint8_t level);

// The units before the first NUL unit (all of them when there is none).
WString CutAtNul(const WString& text);
// A wide string read and cut at its first NUL unit.
WString DecodeWideStringCut(CryptoPP::BufferedTransformation& stream);

// The folder of an old log file path, searched before its first NUL unit: the units before
// the last "\" or "/", that separator kept when it stands first or after ":". False (and
// `dir` untouched) when the path holds no separator.
bool LogDirFromOldPath(const WString& path, WString& dir);
