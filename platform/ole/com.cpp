// COM within one process: BSTR strings, the registry of class objects the process's own
// libraries register (class objects, or the layer's own classes by their maker),
// CoCreateInstance over it, and running and containing OLE objects.
#include <windows.h>
#include <win/ole.h>

#include "pf/com.h"
#include "pf/text.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// A BSTR's block: the byte length, the characters, a terminator.
constexpr size_t kLengthBytes = sizeof(UINT);
// Twice this value is 0x7FFFFFFE bytes, so the byte length fits the UINT prefix and adding the
// prefix and terminator cannot overflow the allocation size.
constexpr UINT kMaxBstrUnits = 0x3FFFFFFF;

// A BSTR points at its characters, just past the length prefix. The argument must be non-null and
// come from one of the allocating functions below.
UINT* blockOf(BSTR s) { return reinterpret_cast<UINT*>(reinterpret_cast<char*>(s) - kLengthBytes); }

size_t unitsOf(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// An entry has either a factory or a maker, never both. The table owns one reference to each
// factory. Maker entries carry cookie 0, while cookies given out start at 1.
struct ClassEntry {
  DWORD cookie;
  CLSID clsid;
  IUnknown* factory;           // a registered class object, or
  pf::ComClassMaker maker;     // one of the layer's own classes
};

// The mutex and the table are created on first use, so a class registered from another file's
// static initializer finds them constructed.
std::mutex& classMutex() {
  static std::mutex m;
  return m;
}
std::vector<ClassEntry>& classes() {
  static std::vector<ClassEntry> table;
  return table;
}

// The reference is added while the lock is held; otherwise a revoke on another thread could
// release the object first. The caller must release it. If a CLSID is registered twice, the
// earlier entry wins.
IUnknown* findFactory(REFCLSID clsid) {
  std::lock_guard<std::mutex> lock(classMutex());
  for (const ClassEntry& e : classes())
    if (e.clsid == clsid && e.factory) {
      e.factory->AddRef();
      return e.factory;
    }
  return nullptr;
}

// Returned by value, so the caller runs the maker after the lock is gone and the maker may itself
// use the registry.
pf::ComClassMaker findMaker(REFCLSID clsid) {
  std::lock_guard<std::mutex> lock(classMutex());
  for (const ClassEntry& e : classes())
    if (e.clsid == clsid && e.maker) return e.maker;
  return {};
}

thread_local int t_initCount = 0;

}  // namespace

namespace pf {

void registerComClass(REFCLSID clsid, ComClassMaker maker) {
  std::lock_guard<std::mutex> lock(classMutex());
  classes().push_back({0, clsid, nullptr, std::move(maker)});
}

}  // namespace pf

// The prefix counts bytes without the terminator: 3 characters store 6 and take 4 + 8 = 12 bytes.
// The length comes from ui alone, so embedded zeros are kept, and a null strIn gives ui zero
// characters to fill in later.
extern "C" BSTR WINAPI SysAllocStringLen(const char16_t* strIn, UINT ui) {
  if (ui > kMaxBstrUnits) return nullptr;
  auto* block = static_cast<char*>(::operator new(kLengthBytes + (ui + 1) * sizeof(char16_t), std::nothrow));
  if (!block) return nullptr;
  const UINT bytes = ui * sizeof(char16_t);
  std::memcpy(block, &bytes, kLengthBytes);
  auto* text = reinterpret_cast<char16_t*>(block + kLengthBytes);
  if (strIn) std::memcpy(text, strIn, bytes);
  else std::memset(text, 0, bytes);
  text[ui] = 0;
  return text;
}

extern "C" BSTR WINAPI SysAllocString(const char16_t* psz) {
  if (!psz) return nullptr;
  const size_t n = unitsOf(psz);
  return n > kMaxBstrUnits ? nullptr : SysAllocStringLen(psz, static_cast<UINT>(n));
}

// This overload takes OLECHAR text with one code point per element and converts it to the UTF-16
// units a BSTR holds.
BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  std::u16string units;
  for (const OLECHAR* p = psz; *p; ++p) {
    const auto c = static_cast<char32_t>(*p);
    // Values past the last Unicode code point have no UTF-16 form, so the whole string is refused.
    if (c > 0x10FFFF) return nullptr;
    if (c >= 0x10000) {
      // The offset above 0x10000 is split into two 10-bit halves. For 0x1F600 the offset is
      // 0xF600, which gives 0xD83D and then 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units.size() > kMaxBstrUnits ? nullptr : SysAllocStringLen(units.c_str(), static_cast<UINT>(units.size()));
}

extern "C" void WINAPI SysFreeString(BSTR bstrString) {
  if (bstrString) ::operator delete(blockOf(bstrString));
}

extern "C" UINT WINAPI SysStringByteLen(BSTR bstr) { return bstr ? *blockOf(bstr) : 0; }
// The division rounds down, so a BSTR of 5 bytes reports 2 characters.
extern "C" UINT WINAPI SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(char16_t); }

// S_OK the first time on a thread, S_FALSE again; each success is ended by a CoUninitialize.
extern "C" HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return t_initCount++ == 0 ? S_OK : S_FALSE; }
extern "C" HRESULT WINAPI CoInitialize(LPVOID pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}
extern "C" void WINAPI CoUninitialize() {
  if (t_initCount > 0) --t_initCount;
}
extern "C" HRESULT WINAPI OleInitialize(LPVOID) { return S_OK; }
extern "C" void WINAPI OleUninitialize() {}

extern "C" HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD,
                                                LPDWORD lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_INVALIDARG;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(classMutex());
  // The counter is read and advanced under the lock, so two threads cannot receive the same
  // cookie.
  static DWORD nextCookie = 1;
  // This is the table's own reference; CoRevokeClassObject gives it back.
  pUnk->AddRef();
  classes().push_back({nextCookie, rclsid, pUnk, {}});
  *lpdwRegister = nextCookie++;
  return S_OK;
}

extern "C" HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister) {
  IUnknown* factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(classMutex());
    auto& table = classes();
    for (auto it = table.begin(); it != table.end(); ++it)
      if (it->factory && it->cookie == dwRegister) {
        factory = it->factory;
        table.erase(it);
        break;
      }
  }
  if (!factory) return CO_E_OBJNOTREG;
  // Released after the lock's scope has ended: the last release may run code that calls back into
  // the registry, and this mutex cannot be locked twice by one thread.
  factory->Release();
  return S_OK;
}

extern "C" HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  // Only registered class objects are found here. A class known just by its maker yields
  // REGDB_E_CLASSNOTREG, although CoCreateInstance can create it.
  IUnknown* factory = findFactory(rclsid);
  if (!factory) return REGDB_E_CLASSNOTREG;
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

extern "C" HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                           LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Makers are looked up first, so a maker hides a class object registered under the same CLSID.
  if (pf::ComClassMaker maker = findMaker(rclsid)) {
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    return maker(riid, ppv);
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  return hr;
}

extern "C" HRESULT WINAPI OleRun(LPUNKNOWN pUnknown) {
  if (!pUnknown) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  // An object without IRunnableObject has no separate running state, so there is nothing to start
  // and the call succeeds. OleSetContainedObject treats such objects the same way.
  if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable)))) return S_OK;
  HRESULT hr = runnable->Run(nullptr);
  runnable->Release();
  return hr;
}

extern "C" HRESULT WINAPI OleSetContainedObject(LPUNKNOWN pUnknown, BOOL fContained) {
  if (!pUnknown) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable)))) return S_OK;
  HRESULT hr = runnable->SetContainedObject(fContained);
  runnable->Release();
  return hr;
}

// A BSTR of `len` bytes (an odd count keeps its last byte before the terminator).
extern "C" BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > kMaxBstrUnits * sizeof(char16_t)) return nullptr;
  auto* block = static_cast<char*>(::operator new(kLengthBytes + len + sizeof(char16_t), std::nothrow));
  if (!block) return nullptr;
  std::memcpy(block, &len, kLengthBytes);
  char* text = block + kLengthBytes;
  if (psz) std::memcpy(text, psz, len);
  else std::memset(text, 0, len);
  // The terminator is written as two single bytes because len may be odd, which would put a
  // char16_t at an odd address.
  text[len] = 0;
  text[len + 1] = 0;
  return reinterpret_cast<BSTR>(text);
}

extern "C" INT WINAPI SysReAllocString(BSTR* pbstr, const char16_t* psz) {
  if (!pbstr) return FALSE;
  // The new string is made before the old one is freed, so a failed allocation leaves *pbstr
  // intact and psz may point into the old string. A null psz stores a null BSTR and counts as
  // success.
  BSTR fresh = psz ? SysAllocString(psz) : nullptr;
  if (psz && !fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

namespace pf {

// Null text is converted as an empty string. The cast selects the OLECHAR overload of
// SysAllocString, which does the UTF-16 conversion.
BSTR bstrFromAnsi(const char* text) {
  const std::wstring wide = ansiToWide(text ? text : "", text ? std::strlen(text) : 0);
  return SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
}

// The explicit count lets text with embedded zeros through; the overload below stops at the first
// zero.
std::string ansiFromBstr(const char16_t* text, size_t units) {
  if (!text) return {};
  const std::wstring wide = wideFromUtf16Le(text, units);
  return wideToAnsi(wide.c_str(), wide.size());
}

std::string ansiFromBstr(const char16_t* text) { return ansiFromBstr(text, text ? unitsOf(text) : 0); }

}  // namespace pf

extern "C" HRESULT WINAPI OleCreate(REFCLSID rclsid, REFIID riid, DWORD, LPFORMATETC, LPOLECLIENTSITE pClientSite,
                                    LPSTORAGE, LPVOID* ppvObj) {
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  IOleObject* object = nullptr;
  HRESULT hr = CoCreateInstance(rclsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  // The client site is set before the requested interface is fetched. If that fails, the query is
  // skipped and *ppvObj stays null.
  if (pClientSite) hr = object->SetClientSite(pClientSite);
  if (SUCCEEDED(hr)) hr = object->QueryInterface(riid, ppvObj);
  // Drops the creation reference on success and failure alike, so the caller ends up with just the
  // one obtained for riid.
  object->Release();
  return hr;
}
