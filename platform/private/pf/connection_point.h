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

}  // namespace pf
