/*
 * Joins every logged message with line feeds, then decodes those bytes from the given code page
 * into wide text.
 */
#include "VoRarEzu/codec/codec_log_text.h"

#include "VoRarEzu/text/str_ref.h"
#include "VoRarEzu/text/text_convert.h"

WString CodecLogText(CodecLog& log, UINT codePage) {
  const NoCrtString joined = log.FormatAll("\n");
  WString text;
  BytesToWide(StrRef(joined.c_str(), joined.size()), text, codePage);
  return text;
}
