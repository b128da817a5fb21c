// WriteStoreFile and ReadStoreFile.
#include "config/store/store_files.h"

#include "VoRarEzu/exceptions.h"
#include "config/store/config_store.h"
#include "win/kernel.h"
#include "winwrap/whole_file.h"

namespace {

// `prefix`, the call as the store names it, and the Windows text of the code.
WString FailureText(const char16_t* prefix, const RUDuv::FileException& e) {
  WString text(prefix);
  const std::u16string call = e.CallName().Str();
  text += call == u"CreateFileA()" ? u"CreateFile()" : call;
  text += u" failed with the following error: ";
  text += WindowsErrorTextW(static_cast<DWORD>(e.GetCode()));
  return text;
}

}  // namespace

bool WriteStoreFile(const CodePageText& path, const void* data, size_t size, const char16_t* prefix, WString& error,
                    WholeFileBatch* batch) {
  WholeFileOptions options;
  options.trustees = kCurrentUserOnly;
  options.shareMode = 0;
  options.attributes = FILE_ATTRIBUTE_ARCHIVE;
  try {
    if (batch)
      batch->Add(path, static_cast<const BYTE*>(data), size, options);
    else
      WriteWholeFile(path, static_cast<const BYTE*>(data), size, options);
    return true;
  } catch (const RUDuv::FileException& e) {
    error = FailureText(prefix, e);
  } catch (const TException& e) {
    error = prefix;
    error += e.WideText().Str();
  }
  return false;
}

bool ReadStoreFile(const CodePageText& path, size_t limit, const char16_t* prefix, CryptoPP::SecByteBlock& bytes,
                   WString& error) {
  try {
    CryptoPP::SecByteBlock read = ReadWholeFile2(path, static_cast<DWORD>(limit), false, 0);
    bytes.swap(read);
    return true;
  } catch (const RUDuv::FileException& e) {
    error = FailureText(prefix, e);
  }
  return false;
}
