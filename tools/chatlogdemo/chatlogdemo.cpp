// Shows the chat log with every kind of line, animated emoticons and the emoticon picker. With a
// display it runs live: the emoticons move, a click on a name prints it, the button "表情" opens
// the picker and a pick is written into the log as the user's own chat line, the right button
// opens the log's menu. Without one it saves screenshots of the log and of the picker.
#include "ExpressionControl.h"
#include "ExpressionManager.h"
#include "RichEditMessage.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

#include <afxwin.h>

#include <cstdio>
#include <string>

#include "pf/gdi.h"
#include "pf/user.h"
#include "../demo_window.h"

namespace {

constexpr UINT kLogID = 100;
constexpr UINT kPickerButtonID = 101;
constexpr char kMyName[] = "阿强";

// The window serves as the sink of both controls: the picker reports a pick to OnExpressionSelect,
// the log a clicked name to OnEventStringLink. It lives on main's stack, so Release frees nothing.
class ChatWindow : public CWnd, public IExpressionSink, public IRichEditMessageSink {
 public:
  CRichEditMessage m_Log;
  CExpressionControl m_Picker;
  CButton m_PickerButton;

  // Needs a CExpressionManager that has already loaded, because WriteEveryLine looks emoticons up
  // by index. False means that the frame or the log control could not be made.
  bool Build() {
    if (!CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "聊天记录",
                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 460, 420, nullptr, nullptr))
      return false;
    // The layout is worked out once from the client size. With a client height of 380 the log runs
    // from 8 to 340 and the button from 346 to 372, which leaves a gap of 6 between them.
    CRect client;
    GetClientRect(&client);
    HWND log = CreateWindowEx(WS_EX_CLIENTEDGE, RICHEDIT_CLASSA, "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 8, 8,
                              client.Width() - 16, client.Height() - 48, m_hWnd, reinterpret_cast<HMENU>(kLogID),
                              nullptr, nullptr);
    // The control is created as a plain rich edit and then subclassed, which routes its messages
    // through m_Log; the Insert calls need this attached window.
    if (!log || !m_Log.SubclassWindow(log)) return false;
    m_PickerButton.Create("表情", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                          CRect(8, client.Height() - 34, 80, client.Height() - 8), this, kPickerButtonID);
    // The manager and the sink are handed over before the first line is written, as the sample
    // lines already hold emoticon codes such as /wink.
    m_Log.SetExpressionManager(CExpressionManager::GetInstance(), RGB(255, 255, 255));
    m_Log.SetRichEditMessageSink(static_cast<IRichEditMessageSink*>(this));
    WriteEveryLine();
    return true;
  }

  // GetWindowRect gives screen coordinates, so the picker is placed by the button's top left
  // corner on the screen.
  void ShowPicker() {
    CRect button;
    m_PickerButton.GetWindowRect(&button);
    m_Picker.ShowExpression(this, button.left, button.top, this);
  }

  // IRichEditMessageSink
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IRichEditMessageSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IRichEditMessageSink, Guid, dwQueryVer);
    return nullptr;
  }
  bool OnEventStringLink(LPCTSTR pszString, UINT) override {
    // The flush makes the name appear at once even when the output goes to a pipe, since the
    // program keeps running after the click.
    std::printf("name clicked: %s\n", pszString);
    std::fflush(stdout);
    return true;
  }

  // IExpressionSink
  void OnExpressionSelect(CExpression*, tagExpressionInfo* pInfo) override {
    // The slash gives the pick the same form as the codes in the sample lines: "wink" becomes
    // "/wink".
    const std::string text = std::string("/") + pInfo->szExpression[0];
    m_Log.InsertUserChat(kMyName, text.c_str(), RGB(0, 0, 0));
  }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kPickerButtonID) {
      ShowPicker();
      return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
  }
  // This is the last call a destroyed window gets, so it ends the message loop here. It must not
  // delete the object, which main owns on its stack.
  void PostNcDestroy() override { PostQuitMessage(0); }

 private:
  void WriteEveryLine() {
    m_Log.InsertUserEnter("小明");
    m_Log.InsertUserChat("小明", "大家好/微笑 今晚一起打牌吧/wink", RGB(0, 0, 0));
    m_Log.InsertUserChat("小红", "小明", "好啊/dx，规则见 http://example.cn/rules?id=3 记得看", RGB(0, 128, 64));
    m_Log.InsertExpression("阿强", ExpressionPath(11).c_str());
    m_Log.InsertExpression("阿强", "小红", ExpressionPath(12).c_str());
    m_Log.InsertSystemString("系统提示：房间将在五分钟后关闭。");
    m_Log.InsertPromptString("提示：您已进入二号桌。");
    m_Log.InsertAfficheString("公告：周末比赛报名开始。");
    m_Log.InsertUserTrumpet("老王", "有人一起斗地主吗/ku", RGB(160, 0, 160));
    m_Log.InsertUserTyphon("管理员", "服务器今晚十点维护/bye", RGB(200, 0, 0));
    m_Log.InsertWhisperChat("小红", "悄悄话：等会儿来三号桌/ax", RGB(128, 0, 128), false);
    // The last argument is true for lines under the user's own name and false for a whisper from
    // somebody else.
    m_Log.InsertWhisperChat(kMyName, "好的，马上到/good", RGB(0, 0, 0), true);
    m_Log.InsertExpression(kMyName, ExpressionPath(16).c_str(), true);
    m_Log.InsertCustomString("本局底分：500", RGB(255, 255, 255), RGB(0, 90, 180));
    m_Log.InsertCustomString("本局由小明坐庄", RGB(0, 0, 255));
    m_Log.InsertNormalString("普通消息：牌局开始。");
    m_Log.InsertUserOffLine("老王");
    m_Log.InsertUserLeave("小明");
  }

  // An unknown index gives an empty string. Returning a std::string keeps the text alive until the
  // Insert call that uses its c_str() has finished.
  static std::string ExpressionPath(WORD wIndex) {
    char path[MAX_PATH] = "";
    if (CExpression* expression = CExpressionManager::GetInstance()->GetExpressionItem(wIndex))
      expression->GetExpressionPath(path, sizeof(path));
    return path;
  }
};

}  // namespace

int main(int argc, char** argv) {
  CSkinRenderManager render;
  CSkinResourceManager resources;
  resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  // Declared before the chat window, so it exists when Build calls GetInstance and is destroyed
  // after the window that uses it.
  CExpressionManager expressions;
  expressions.LoadExpression();
  ChatWindow chat;
  ChatWindow* window = &chat;
  if (!window->Build()) {
    std::fprintf(stderr, "chatlogdemo: the chat window was not made\n");
    return 1;
  }
  if (demo::runLiveOnDisplay()) return 0;
  pf::pumpUntilIdle();
  const std::string folder = argc > 1 ? argv[1] : ".";
  bool saved = demo::saveScreenshot("chatlogdemo", window->GetSafeHwnd(), folder + "/chatlog.png", "chat log");
  window->ShowPicker();
  pf::pumpUntilIdle();
  // The call stands before "&& saved", so the picker is still saved when the first screenshot
  // failed.
  saved = demo::saveScreenshot("chatlogdemo", window->m_Picker.GetSafeHwnd(), folder + "/expression.png",
                               "emoticon picker") && saved;
  window->DestroyWindow();
  pf::pumpUntilIdle();
  return saved ? 0 : 1;
}
