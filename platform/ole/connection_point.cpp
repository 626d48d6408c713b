// A control's connection point for one event interface.
#include <windows.h>

#include "pf/connection_point.h"

namespace pf {

// No reference is taken on the container. The control must call detach before it goes away, and
// from then on GetConnectionPointContainer returns E_UNEXPECTED.
ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, REFIID events)
    : container_(container), events_(events) {}

HRESULT STDMETHODCALLTYPE ConnectionPoint::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = events_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (!ppCPC) return E_POINTER;
  *ppCPC = container_;
  if (!container_) return E_UNEXPECTED;
  container_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pUnkSink || !pdwCookie) return E_POINTER;
  *pdwCookie = 0;
  IDispatch* dispatch = nullptr;
  // A sink may answer to the event interface itself or just to IDispatch. Either way the pointer
  // is used as an IDispatch, and its reference belongs to sinks_ until Unadvise or detach.
  if (FAILED(pUnkSink->QueryInterface(events_, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  sinks_.push_back({nextCookie_, dispatch});
  *pdwCookie = nextCookie_++;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::Unadvise(DWORD dwCookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
    if (it->cookie == dwCookie) {
      IDispatch* dispatch = it->dispatch;
      // Erased before the release, because releasing the sink may run code that calls back and
      // changes sinks_.
      sinks_.erase(it);
      dispatch->Release();
      return S_OK;
    }
  return CONNECT_E_NOCONNECTION;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (ppEnum) *ppEnum = nullptr;
  return E_NOTIMPL;
}

void ConnectionPoint::fire(DISPID id, std::vector<VARIANT> arguments) {
  // DISPPARAMS holds arguments last first, so (x, y, z) is passed as {z, y, x}. The arguments are
  // not cleared here.
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  // A sink may unadvise (or release the control) while it handles the event.
  std::vector<IDispatch*> targets;
  // A sink removed by an earlier handler still receives this event through the copied list, and
  // its extra reference keeps it alive until then.
  for (const Sink& s : sinks_) {
    s.dispatch->AddRef();
    targets.push_back(s.dispatch);
  }
  // Keeps this object alive to the end of the loop, even if a handler drops the last outside
  // reference.
  AddRef();
  for (IDispatch* target : targets) {
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VARIANT result;
    VariantInit(&result);
    // The result is ignored, so one failing sink does not stop the others.
    target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    VariantClear(&result);
    target->Release();
  }
  Release();
}

void ConnectionPoint::detach() {
  std::vector<Sink> sinks;
  // The list is emptied before any release, so a sink that calls Unadvise meanwhile gets
  // CONNECT_E_NOCONNECTION instead of being released twice.
  sinks.swap(sinks_);
  for (const Sink& s : sinks) s.dispatch->Release();
  container_ = nullptr;
}

}  // namespace pf
