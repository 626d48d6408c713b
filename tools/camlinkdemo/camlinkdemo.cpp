// Shows Camlink's windows at a table of four chairs with three players: the own user and the
// left-hand neighbour in seat windows of the normal size, the right-hand neighbour in a small one,
// each with the video SDK's test pattern and a moving voice level, the empty chair's small seat
// with its picture for no video, and the left-hand seat's enlarged view. The SDK runs in
// its scripted mode (no video server): the demo plays the room. With a display it runs live;
// without one it saves screenshots of the seats and of the enlarged view.
//   camlinkdemo [FOLDER]                 the scripted table
//   camlinkdemo FOLDER --relay PORT      the own user and the left-hand neighbour through the
//                                        simulator's video relay on 127.0.0.1:PORT; the neighbour
//                                        is a second process of this program
//   camlinkdemo --neighbour PORT         that neighbour: until its standard input ends
#include "AnyChatScript.h"
#include "CamlinkControl.h"
#include "CamlinkManager.h"
#include "FakeClientKernel.h"
#include "Resource.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

#include "../demo_window.h"
#include "pf/user.h"

#include "child_process.h"

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

namespace script = anychat::script;

constexpr char kProgram[] = "camlinkdemo";
constexpr DWORD kMeID = 1234, kLeftID = 2001, kRightID = 2002;
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameElapse = 100;
constexpr LONG kFrameWidth = 160, kFrameHeight = 120;
constexpr DWORD kLoopback = 0x0100007F;  // 127.0.0.1 in memory order
constexpr DWORD kRelayWaitMs = 15000, kRelayFramesMs = 2000;

// The table window: three seats in a row and the empty chair's below the small one, and a timer that plays the room's frames and voices.
class CTableDemoWnd : public CWnd {
 public:
  bool Make() {
    if (!CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE)), "视频聊天",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 100, 100, 492, 240, nullptr, nullptr))
      return false;
    const CPoint Places[4] = {CPoint(10, 10), CPoint(191, 10), CPoint(372, 10), CPoint(372, 105)};
    for (int i = 0; i < 4; ++i) {
      if (!m_Seats[i].Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 400 + i)) return false;
      m_Seats[i].InitCamlink(true, i >= 2);
      m_Seats[i].SetWindowPos(nullptr, Places[i].x, Places[i].y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return true;
  }
  CCamlinkControl& Seat(int nIndex) { return m_Seats[nIndex]; }

  // One frame of each user's test pattern and a voice level on a slow wave.
  void PlayFrame() {
    for (DWORD dwUserID : {kLeftID, kMeID, kRightID}) {
      const std::vector<BYTE> Bits = script::TestPatternFrame(dwUserID, m_dwFrame, kFrameWidth, kFrameHeight);
      script::DeliverVideo(dwUserID, Bits.data(), static_cast<DWORD>(Bits.size()),
                           script::TestPatternHeader(kFrameWidth, kFrameHeight));
      const double dWave = 0.5 + 0.45 * std::sin(m_dwFrame / 4.0 + dwUserID);
      script::DeliverAudioSum(dwUserID, static_cast<ULONGLONG>(dWave * 65534));
    }
    ++m_dwFrame;
  }

 protected:
  afx_msg void OnTimer(UINT_PTR) { PlayFrame(); }
  afx_msg void OnClose() { PostQuitMessage(0); }
  DECLARE_MESSAGE_MAP()

 private:
  CCamlinkControl m_Seats[4];
  DWORD m_dwFrame = 0;
};

BEGIN_MESSAGE_MAP(CTableDemoWnd, CWnd)
  ON_WM_TIMER()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

// The room as the SDK's script plays it: the neighbours already in, their cameras on.
bool SeatTheTable(camlink_test::FakeClientKernel& Kernel, CCamlinkManager& Manager, CTableDemoWnd& Table) {
  Kernel.SetTable(12, 7);
  if (!Kernel.AddUser(kMeID, "桔川小二", 1, true) || !Kernel.AddUser(kLeftID, "左手边", 0) ||
      !Kernel.AddUser(kRightID, "右手边", 2))
    return false;
  script::Begin();
  script::UserEnter(kLeftID);
  script::UserEnter(kRightID);
  // Chairs 0, 1, 2, 3 show at view seats 1, 2, 3, 0 for the own user on chair 1.
  for (WORD i = 0; i < 4; ++i) Manager.SetCamlinkControl((i + 1) % 4, &Table.Seat(i));
  if (!Manager.SetClientKernel(&Kernel)) return false;
  Manager.SetCamlinkInfo(kMeID, 0x0100007F, 8300);
  Manager.LoginVideoSystem();
  pf::pumpUntilIdle();
  return true;
}

// What each mode of the demo holds: the skin managers at the default colour, the table's kernel,
// the video chat's manager and the table window.
class CDemoTable {
 public:
  CDemoTable() { resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0}); }
  CSkinRenderManager render;
  CSkinResourceManager resources;
  camlink_test::FakeClientKernel kernel;
  CCamlinkManager manager;
  CTableDemoWnd table;
};

// Dispatches this thread's messages for a while (INFINITE: for ever), or until `done` says so.
template <class Done>
bool PumpFor(DWORD dwMilliseconds, Done done) {
  const DWORD dwEnd = GetTickCount() + dwMilliseconds;
  while (!done()) {
    if (dwMilliseconds != INFINITE && static_cast<LONG>(GetTickCount() - dwEnd) >= 0) return false;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

// The own user (chair 1) and the left-hand neighbour (chair 0) of a table whose video comes
// through the relay, logged in as `dwOwnID`.
bool SeatRelayTable(camlink_test::FakeClientKernel& Kernel, CCamlinkManager& Manager, CTableDemoWnd& Table,
                    DWORD dwOwnID, WORD wPort) {
  Kernel.SetTable(12, 7);
  if (!Kernel.AddUser(kMeID, "桔川小二", 1, dwOwnID == kMeID) || !Kernel.AddUser(kLeftID, "左手边", 0, dwOwnID == kLeftID))
    return false;
  for (WORD i = 0; i < 4; ++i) Manager.SetCamlinkControl((i + 1) % 4, &Table.Seat(i));
  if (!Manager.SetClientKernel(&Kernel)) return false;
  Manager.SetCamlinkInfo(dwOwnID, kLoopback, wPort);
  Manager.LoginVideoSystem();
  return true;
}

// The neighbour: logged in as the left-hand user in a hidden table until its input ends.
int RunNeighbour(WORD wPort) {
  CDemoTable Demo;
  CCamlinkManager& manager = Demo.manager;
  CTableDemoWnd& table = Demo.table;
  if (!table.Make() || !SeatRelayTable(Demo.kernel, manager, table, kLeftID, wPort)) return 1;
  PumpFor(INFINITE, [] {
    pollfd Input = {STDIN_FILENO, POLLIN, 0};
    char cbIgnored[64];
    return poll(&Input, 1, 0) == 1 && read(STDIN_FILENO, cbIgnored, sizeof(cbIgnored)) <= 0;
  });
  manager.LogoutVideoSystem();
  table.DestroyWindow();
  return 0;
}

void OpenEnlargedView(CCamlinkControl& Seat) {
  Seat.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BT_CLONE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Seat.GetDlgItem(IDC_BT_CLONE)->GetSafeHwnd()));
}

int Screenshots(CTableDemoWnd& Table, const std::string& strFolder) {
  for (int i = 0; i < 3; ++i) {
    Table.PlayFrame();
    script::WaitDelivered();
    pf::pumpUntilIdle();
  }
  // The view is painted once it shows; the frames are drawn over it from then on.
  OpenEnlargedView(Table.Seat(0));
  pf::pumpUntilIdle();
  Table.PlayFrame();
  script::WaitDelivered();
  pf::pumpUntilIdle();
  bool bSaved = demo::saveScreenshot(kProgram, Table.GetSafeHwnd(), strFolder + "/camlink_seats.png", "seat windows");
  HWND hClone = FindWindowA(nullptr, "缩放视频");
  bSaved = hClone != nullptr &&
           demo::saveScreenshot(kProgram, hClone, strFolder + "/camlink_enlarged.png", "enlarged view") && bSaved;
  return bSaved ? 0 : 1;
}

}  // namespace

// The own user's table over the relay, the neighbour in a second process; a screenshot once the
// neighbour's frames have arrived for a while.
int RunOverRelay(const std::string& strFolder, WORD wPort) {
  CDemoTable Demo;
  CCamlinkManager& manager = Demo.manager;
  CTableDemoWnd& table = Demo.table;
  // This program again as the neighbour, ended by closing its input.
  tq::InputPipedChild neighbour;
  if (!table.Make() || !SeatRelayTable(Demo.kernel, manager, table, kMeID, wPort) ||
      !neighbour.Start(tq::ProgramFolder() / "camlinkdemo", {"--neighbour", std::to_string(wPort)})) {
    std::fprintf(stderr, "%s: the table over the relay was not set up\n", kProgram);
    return 1;
  }
  table.ShowWindow(SW_SHOW);
  int nResult = 0;
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    demo::runLiveOnDisplay();
  } else if (!PumpFor(kRelayWaitMs, [&] { return table.Seat(0).GetVideoUserID() == kLeftID; })) {
    std::fprintf(stderr, "%s: the neighbour did not come into the video room\n", kProgram);
    nResult = 1;
  } else {
    PumpFor(kRelayFramesMs, [] { return false; });
    nResult = demo::saveScreenshot(kProgram, table.GetSafeHwnd(), strFolder + "/camlink_relay.png", "seats over the relay")
                  ? 0
                  : 1;
  }
  manager.LogoutVideoSystem();
  table.DestroyWindow();
  return nResult;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--neighbour") == 0)
    return RunNeighbour(static_cast<WORD>(std::strtoul(argv[2], nullptr, 10)));
  if (argc == 4 && std::strcmp(argv[2], "--relay") == 0)
    return RunOverRelay(argv[1], static_cast<WORD>(std::strtoul(argv[3], nullptr, 10)));
  CDemoTable Demo;
  CCamlinkManager& manager = Demo.manager;
  CTableDemoWnd& table = Demo.table;
  if (!table.Make()) {
    std::fprintf(stderr, "%s: the demo window was not made\n", kProgram);
    return 1;
  }
  table.ShowWindow(SW_SHOW);
  if (!SeatTheTable(Demo.kernel, manager, table)) {
    std::fprintf(stderr, "%s: the table was not seated (the user item component is missing?)\n", kProgram);
    return 1;
  }
  int nResult = 0;
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    table.SetTimer(kFrameTimer, kFrameElapse, nullptr);
    OpenEnlargedView(table.Seat(0));
    demo::runLiveOnDisplay();
  } else {
    nResult = Screenshots(table, argc > 1 ? argv[1] : ".");
  }
  manager.LogoutVideoSystem();
  script::End();
  table.DestroyWindow();
  return nResult;
}
