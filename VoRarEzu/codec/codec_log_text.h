// A codec log's messages as one wide text, for the messages the user reads.
#pragma once

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/text/text.h"

// FormatAll with line feeds between messages, decoded from `codePage`.
WString CodecLogText(CodecLog& log, UINT codePage);
