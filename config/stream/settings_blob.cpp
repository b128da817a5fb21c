/*
 * Renders a codec log's messages as text, decoded from UTF-8 or from the ANSI code page.
 */
#include "config/stream/settings_blob.h"

#include "VoRarEzu/codec/codec_log_text.h"
#include "win/kernel.h"
#include "win/types.h"

WString CodecLogTextUtf8(CodecLog& log) { return CodecLogText(log, 65001); }

WString CodecLogTextAnsi(CodecLog& log) { return CodecLogText(log, GetACP()); }
