// The class object of a control a library offers, and its registration with the process's
// CoCreateInstance while the library is loaded (or until it is withdrawn).
#pragma once

#include "win/ole.h"

#include <new>

namespace pf {

// Makes `Object`s (deleted by their last Release through `Primary`); lives as long as the
// library, so its count never deletes it.
template <class Object, class Primary>
class LibraryClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new (std::nothrow) Object;
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    static_cast<Primary*>(object)->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Registered from construction (the library's load) to destruction (its unload).
template <class Object, class Primary>
class ClassRegistration {
 public:
  explicit ClassRegistration(REFCLSID clsid) : clsid_(clsid) { install(true); }
  ~ClassRegistration() { install(false); }
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

  void install(bool on) {
    if (on && !cookie_) CoRegisterClassObject(clsid_, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    if (!on && cookie_) {
      CoRevokeClassObject(cookie_);
      cookie_ = 0;
    }
  }

 private:
  CLSID clsid_;
  LibraryClassFactory<Object, Primary> factory_;
  DWORD cookie_ = 0;
};

}  // namespace pf
