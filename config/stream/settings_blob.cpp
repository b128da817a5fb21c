#include "config/stream/settings_blob.h"

#include "VoRarEzu/text/str_ref.h"
#include "VoRarEzu/text/text_convert.h"
#include "win/win.h"

namespace {

WString LogText(CodecLog& log, UINT codePage) {
  const NoCrtString joined = log.FormatAll("\n");
  WString text;
  BytesToWide(StrRef(joined.c_str(), joined.size()), text, codePage);
  return text;
}

}  // namespace

WString CodecLogTextUtf8(CodecLog& log) { return LogText(log, 65001); }

WString CodecLogTextAnsi(CodecLog& log) { return LogText(log, GetACP()); }
