// A program with nothing but its application object, started by the entry point test. Its
// InitInstance makes a main window and ends the message loop with the number its command line
// starts with, or with a code that says what it found wrong: 201 no window, 202 not started
// in its own folder, 203 a command line other than TQ_PROBE_ARGUMENTS, 204 no instance handle.
#include <afxwin.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    PostQuitMessage(exitCode());
    return TRUE;
  }
  int ExitInstance() override {
    if (m_window.m_hWnd) m_window.DestroyWindow();
    return CWinApp::ExitInstance();
  }

 private:
  int exitCode() {
    if (!m_window.CreateEx(0, AfxRegisterWndClass(0), "probe", WS_POPUP, 0, 0, 10, 10, nullptr, 0)) return 201;
    m_pMainWnd = &m_window;
    std::error_code ec;
    if (std::filesystem::current_path(ec) != std::filesystem::read_symlink("/proc/self/exe", ec).parent_path())
      return 202;
    const char* expected = std::getenv("TQ_PROBE_ARGUMENTS");
    if (!expected || !m_lpCmdLine || std::strcmp(m_lpCmdLine, expected) != 0) return 203;
    if (!m_hInstance || m_hInstance != GetModuleHandle(nullptr)) return 204;
    return std::atoi(m_lpCmdLine);
  }

  CWnd m_window;
};

CProbeApp theApp;

}  // namespace
