/*
 * Exports factories for a working component, for one whose constructor throws and for two that
 * throw plain values, and logs what becomes of the objects. Each object takes the next number from
 * g_serial and writes its events to g_eventLog.
 */
#include "ProbeComponent.h"

#include <stdexcept>
#include <string>

namespace {

std::string g_eventLog;
int g_serial = 0;

void Record(char cbEvent, int nSerial) {
  if (!g_eventLog.empty()) g_eventLog += ' ';
  g_eventLog += cbEvent + std::to_string(nSerial);
}

class CProbeComponent : public IProbeComponent {
 public:
  CProbeComponent() : m_nSerial(++g_serial) { Record('C', m_nSerial); }
  virtual ~CProbeComponent() {
    // Release sets the flag before it deletes, so a released object logs "R1" and no "D1" after
    // it.
    if (!m_bReleased) Record('D', m_nSerial);
  }
  void Release() override {
    m_bReleased = true;
    Record('R', m_nSerial);
    delete this;
  }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IProbeComponent, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IProbeComponent, Guid, dwQueryVer);
    return nullptr;
  }
  int GetSerial() override { return m_nSerial; }

 private:
  int m_nSerial;
  bool m_bReleased = false;
};

class CProbeFailingComponent : public CProbeComponent {
 public:
  // The base part is complete when this throws, so its destructor runs and the log reads "C1 D1".
  CProbeFailingComponent() { throw std::runtime_error("construction refused"); }
};

}  // namespace

DECLARE_CREATE_MODULE(ProbeComponent, CProbeComponent)
DECLARE_CREATE_MODULE(ProbeFailingComponent, CProbeFailingComponent)

// Factories that break the convention, so that the binding record's own guards are seen.
extern "C" __declspec(dllexport) void* CreateProbeThrowingText(const GUID&, DWORD) { throw TEXT("内存不足"); }
extern "C" __declspec(dllexport) void* CreateProbeThrowingOther(const GUID&, DWORD) { throw 42; }

// The pointer holds only until the log next changes.
extern "C" __declspec(dllexport) const char* ProbeEventLog() { return g_eventLog.c_str(); }
extern "C" __declspec(dllexport) void ProbeReset() {
  g_eventLog.clear();
  g_serial = 0;
}
