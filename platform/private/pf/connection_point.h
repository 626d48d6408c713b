// The connection point a control of the layer or of a stand-in offers for one event interface:
// sinks advise their IDispatch (or an object that answers the event interface), and fire()
// calls each sink's Invoke on the calling thread.
#pragma once

#include "win/olecontrol.h"
#include "pf/com_object.h"

#include <vector>

namespace pf {

class ConnectionPoint final : public ComObject<IConnectionPoint, IID_IConnectionPoint> {
 public:
  // The container is not referenced: its owner detaches the point before it goes.
  ConnectionPoint(IConnectionPointContainer* container, REFIID events);

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override;

  // Calls event `id` on every sink with the arguments in their call order (the first argument
  // first); the sinks' answers are ignored and the arguments stay the caller's to free. A
  // by-reference argument sees what earlier sinks wrote into it.
  void fire(DISPID id, std::vector<VARIANT> arguments = {});
  size_t sinkCount() const { return sinks_.size(); }
  // Lets go of the sinks and the container.
  void detach();

 private:
  struct Sink {
    DWORD cookie;
    IDispatch* dispatch;
  };
  IConnectionPointContainer* container_;
  IID events_;
  std::vector<Sink> sinks_;
  DWORD nextCookie_ = 1;
};

// The container side of a control with one event interface: it finds that interface's point
// and names the interface as the default source, which is how a container learns what to
// advise. The control answers QueryInterface for both interfaces and fires through events().
class EventSource : public IConnectionPointContainer, public IProvideClassInfo2 {
 public:
  explicit EventSource(REFIID events) : eventsIid_(events), events_(new ConnectionPoint(this, events)) {}
  virtual ~EventSource() {
    events_->detach();
    events_->Release();
  }
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (riid != eventsIid_) return CONNECT_E_NOCONNECTION;
    *point = events_;
    events_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = eventsIid_;
    return S_OK;
  }

 protected:
  ConnectionPoint& events() { return *events_; }

 private:
  IID eventsIid_;
  ConnectionPoint* events_;
};

}  // namespace pf
