// HalvernCfg.
#include "config/store/halvern_cfg.h"

#include <exception>

#include "VoRarEzu/text/text_convert.h"

HalvernCfg::HalvernCfg(bool throwOnError)
    : RootEvaluator(m_root),
      m_pane(m_root),
      m_throwOnError(throwOnError),
      m_status(u"The operation completed successfully") {}

bool HalvernCfg::Fail(const WString& text) {
  m_status = text;
  if (m_throwOnError) throw HalvernCfgException(m_status);
  return false;
}

WString HalvernCfg::CaughtText(const char16_t* fixedText) {
  try {
    throw;
  } catch (const CUnicodeException& e) {
    return WString(e.Message());
  } catch (const TException& e) {
    return e.WideText().Str();
  } catch (const std::exception& e) {
    WString text;
    Utf8ToWide(Utf8Text(e.what()), text);
    return text;
  } catch (...) {
    return WString(fixedText);
  }
}
