// COM result texts and the holders' calls.
#include "installer/com_helpers.h"

#include "VoRarEzu/text/number_text.h"

namespace RUDuv {

// Looks the code up in the fixed table by linear search; any code not listed gives an empty text.
Utf16Text ComErrorText(HRESULT code) {
  static const struct {
    HRESULT code;
    const char16_t* text;
  } kTexts[] = {
      {S_OK, u"Success."},
      {S_FALSE, u"Partial success."},
      {E_NOINTERFACE, u"Interface not supported error."},
      {E_POINTER, u"Pointer not valid error."},
      {E_ABORT, u"Operation aborted error."},
      {E_FAIL, u"Unspecified error."},
      {E_UNEXPECTED, u"Catastrophic failure error."},
      {MK_E_NOOBJECT, u"The object identified by this moniker could not be found."},
      {E_ACCESSDENIED, u"General access denied error."},
      {E_HANDLE, u"Handle not valid error."},
      {E_INVALIDARG, u"One or more arguments are not valid error."},
      {E_OUTOFMEMORY, u"Out of memory error."},
  };
  for (const auto& entry : kTexts)
    if (entry.code == code) return Utf16Text(entry.text);
  return Utf16Text();
}

// The signed HRESULT written as a decimal number.
Utf16Text ComResult::CodeText() const { return Utf16Text(IntToWideString(Result())); }

ComInit::~ComInit() {
  // Makes one CoUninitialize call for each counted start; a holder whose starts all failed, or
  // that never started, makes none.
  for (; m_starts > 0; --m_starts) CoUninitialize();
}

HRESULT ComInit::Start() {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The result is recorded whether or not it succeeded, so a failed start can still be reported
  // from this object.
  SetResult(Utf16Text(u"CoInitializeEx()"), result);
  // S_FALSE (already started on this thread) also wants its CoUninitialize.
  if (SUCCEEDED(result)) ++m_starts;
  return result;
}

namespace com_detail {

void Create(ComResult& holder, REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  HRESULT result = CoCreateInstance(clsid, outer, context, iid, object);
  holder.SetResult(Utf16Text(u"CoCreateInstance()"), result);
  if (FAILED(result)) {
    *object = nullptr;
    throw ComException(holder);
  }
}

void Query(ComResult& holder, IUnknown* from, REFIID iid, void** object) {
  // A null source is never called; it is recorded as E_POINTER instead.
  HRESULT result = from != nullptr ? from->QueryInterface(iid, object) : E_POINTER;
  holder.SetResult(Utf16Text(u"QueryInterface()"), result);
  if (FAILED(result)) *object = nullptr;
}

void Release(IUnknown* object) {
  // Null is skipped, because a ComPtr may hold no interface.
  if (object != nullptr) object->Release();
}

}  // namespace com_detail

}  // namespace RUDuv
