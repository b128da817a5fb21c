// ole32: COM results, class and interface ids, IUnknown and IPersistFile, and the
// calls that start COM on a thread and create objects. HRESULT, GUID and the most
// common results are in win/types.h.
#pragma once

#include <cstring>

#include "win/types.h"

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define S_OK (static_cast<HRESULT>(0x00000000))
#define S_FALSE (static_cast<HRESULT>(0x00000001))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_ABORT (static_cast<HRESULT>(0x80004004u))
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005u))
#define E_HANDLE (static_cast<HRESULT>(0x80070006u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define MK_E_NOOBJECT (static_cast<HRESULT>(0x800401E5u))
#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110u))
#define RPC_E_CHANGED_MODE (static_cast<HRESULT>(0x80010106u))

typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define STDMETHODCALLTYPE

// {00000000-0000-0000-C000-000000000046}
struct IUnknown {
  // The interface `riid` of the object with one more reference, in `*object`; fails with
  // E_NOINTERFACE (null in `*object`) for an interface the object lacks, E_POINTER for
  // a null `object`.
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  // Drops a reference; the object goes with the last one. The count left.
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;
extern const IID IID_IUnknown;

// {0000010C-0000-0000-C000-000000000046}
struct IPersist : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) = 0;
};

// {0000010B-0000-0000-C000-000000000046}
struct IPersistFile : public IPersist {
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD mode) = 0;
  // Writes the object to the file (created or replaced); fails with the Windows error
  // as an HRESULT (0x80070003 when the folder is missing).
  virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR fileName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName) = 0;
};
extern const IID IID_IPersistFile;

// {00000002-0000-0000-C000-000000000046}: a task allocator. Free takes NULL.
struct IMalloc : public IUnknown {
  virtual LPVOID STDMETHODCALLTYPE Alloc(SIZE_T size) = 0;
  virtual LPVOID STDMETHODCALLTYPE Realloc(LPVOID block, SIZE_T size) = 0;
  virtual void STDMETHODCALLTYPE Free(LPVOID block) = 0;
  virtual SIZE_T STDMETHODCALLTYPE GetSize(LPVOID block) = 0;
  virtual int STDMETHODCALLTYPE DidAlloc(LPVOID block) = 0;
  virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;
extern const IID IID_IMalloc;

// Frees a block of the task allocator (an item list of the shell); NULL is ignored.
void WINAPI CoTaskMemFree(LPVOID block);

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define CLSCTX_INPROC_SERVER 0x1

// Starts COM on this thread: S_OK the first time, S_FALSE again (each call wants its
// CoUninitialize); RPC_E_CHANGED_MODE, counting nothing, for the other model.
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
// Matches one successful CoInitializeEx.
void WINAPI CoUninitialize();
// CoInitializeEx with COINIT_APARTMENTTHREADED.
HRESULT WINAPI OleInitialize(LPVOID reserved);
void WINAPI OleUninitialize();
// A new object of a class the layer serves in process (the shell link), as `riid`.
// Fails (null in `*object`) with CO_E_NOTINITIALIZED before CoInitializeEx on this
// thread, REGDB_E_CLASSNOTREG for another class or context, CLASS_E_NOAGGREGATION
// with an outer object, E_NOINTERFACE, E_POINTER for a null `object`.
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD classContext, REFIID riid, LPVOID* object);
