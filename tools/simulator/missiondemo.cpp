// The demo's client: one mission to the logon server, as a lobby window makes it. With no server
// list beside the program it reaches the fallback host (127.0.0.1:8131 by default), where the
// demo runs the platform simulator; it sends request 9/9 with the text given and prints the
// answer. Usage: missiondemo [text]
#include "MissionManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr WORD kEchoMain = 9;
constexpr WORD kEchoSub = 9;

class DemoItem : public CMissionItem {
 public:
  explicit DemoItem(std::string text) : m_strText(std::move(text)) {}

  bool OnEventMissionLink(INT nErrorCode) override {
    if (nErrorCode != 0) {
      std::printf("missiondemo: no logon server answered (error %d)\n", nErrorCode);
      m_bFinished = true;
      return true;
    }
    std::printf("missiondemo: connected to %s\n", GetMissionManager()->GetCurrentServer());
    if (!GetMissionManager()->SendData(kEchoMain, kEchoSub, m_strText.data(), static_cast<WORD>(m_strText.size()))) {
      std::printf("missiondemo: the request could not be sent\n");
      m_bFinished = true;
    }
    return true;
  }
  bool OnEventMissionShut(BYTE cbShutReason) override {
    std::printf("missiondemo: the server ended the connection (reason %u)\n", cbShutReason);
    m_bFinished = true;
    return true;
  }
  bool OnEventMissionRead(TCP_Command Command, VOID* pData, WORD wDataSize) override {
    if (Command.wMainCmdID != kEchoMain || Command.wSubCmdID != kEchoSub) return true;
    std::printf("missiondemo: the server answered %u/%u with %u bytes: %.*s\n", Command.wMainCmdID, Command.wSubCmdID,
                wDataSize, static_cast<int>(wDataSize), static_cast<const char*>(pData));
    m_bAnswered = true;
    m_bFinished = true;
    GetMissionManager()->ConcludeMissionItem(this, false);
    return true;
  }

  bool m_bFinished = false;
  bool m_bAnswered = false;

 private:
  std::string m_strText;
};

}  // namespace

int main(int argc, char** argv) {
  DemoItem item(argc > 1 ? argv[1] : "hello from the mission framework");
  CMissionManager manager;
  manager.InsertMissionItem(&item);
  if (!manager.AvtiveMissionItem(&item, false)) {
    std::printf("missiondemo: no logon server to connect to\n");
    return 1;
  }
  DWORD dwStart = GetTickCount();
  while (!item.m_bFinished && GetTickCount() - dwStart < 10000) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (!item.m_bFinished) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  manager.DeleteMissionItem(&item);
  return item.m_bAnswered ? 0 : 1;
}
