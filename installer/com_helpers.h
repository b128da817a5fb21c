// The installer's COM holders: the result of a COM call with its text, a scope that
// pairs the thread's COM start with its end, and an interface holder that owns one
// reference. A failed creation throws RUDuv::ComException; a failed QueryInterface is
// kept for the caller to test.
#pragma once

#include "VoRarEzu/text/text.h"
#include "win/ole.h"
#include "winwrap/win_error_info.h"

namespace RUDuv {

// The text of a COM result; empty for a code the table lacks.
Utf16Text ComErrorText(HRESULT code);

// The state of a COM call: success is a code that is not negative, the source is
// "COM", the code is written signed ("COM error: -2147467259: Unspecified error.").
class ComResult : public WinErrorInfo {
 public:
  explicit ComResult(HRESULT code = S_OK) : WinErrorInfo(static_cast<DWORD>(code)) {}
  ComResult(const ComResult&) = default;
  using WinErrorInfo::operator=;

  bool Succeeded() const override { return Result() >= 0; }
  Utf16Text ErrorText() const override { return ComErrorText(Result()); }
  Utf16Text SourceName() const override { return Utf16Text(u"COM"); }

  HRESULT Result() const { return static_cast<HRESULT>(m_code); }
  // What a holder records after a call.
  void SetResult(const Utf16Text& callName, HRESULT code) { SetState(callName, static_cast<DWORD>(code)); }

 protected:
  Utf16Text CodeText() const override;
};

// Pairs one start of COM on this thread with one end: Start() calls CoInitializeEx
// (apartment-threaded) and keeps its result; the destructor calls CoUninitialize for
// each start that succeeded, so a failed start never ends someone else's COM.
class ComInit : public ComResult {
 public:
  ComInit() = default;
  ~ComInit() override;
  ComInit(const ComInit&) = delete;
  ComInit& operator=(const ComInit&) = delete;

  // CoInitializeEx(null, COINIT_APARTMENTTHREADED) as "CoInitializeEx()"; its result.
  HRESULT Start();

 private:
  int m_starts = 0;
};

namespace com_detail {
// CoCreateInstance as "CoCreateInstance()" into `holder`; throws ComException (the
// pointer null) when it fails.
void Create(ComResult& holder, REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// QueryInterface as "QueryInterface()" of `from` into `holder`; a failure leaves the
// pointer null and is only recorded (E_POINTER when `from` is null).
void Query(ComResult& holder, IUnknown* from, REFIID iid, void** object);
void Release(IUnknown* object);
}  // namespace com_detail

// Owns one reference on an interface of type `Interface` (IUnknown or derived), null
// when it holds none; never reseated.
template <class Interface>
class ComPtr : public ComResult {
 public:
  // A new object of `clsid` as the interface `iid`; throws ComException on failure.
  ComPtr(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid) {
    com_detail::Create(*this, clsid, outer, context, iid, reinterpret_cast<void**>(&m_pointer));
  }
  // The interface `iid` of the object `from` holds; on failure Failed() tells and the
  // pointer is null.
  template <class Other>
  ComPtr(const ComPtr<Other>& from, REFIID iid) {
    com_detail::Query(*this, from.Get(), iid, reinterpret_cast<void**>(&m_pointer));
  }
  ~ComPtr() override { com_detail::Release(m_pointer); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  Interface* Get() const { return m_pointer; }
  Interface* operator->() const { return m_pointer; }

 private:
  Interface* m_pointer = nullptr;
};

}  // namespace RUDuv
