// The web views over the web control with pages served on loopback: the view's placeholder and
// loading animation until the page completes, its own drawing after an error (a late completion
// ignored), resizing by status, the whole address navigated; the browser's automation members;
// the browser dialog sized, titled and filled; the notice window's sink and drawing.
#include "BoxProbe.h"
#include "DlgBrowser.h"
#include "PngImage.h"
#include "PanekitModule.h"
#include "ScriptServer.h"
#include "WebMessage.h"
#include "WebPublicize.h"
#include "pump_until.h"

#include <afxdisp.h>
#include <exdisp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "pf/gdi.h"
#include "pf/user.h"

namespace {

using namespace panekit_test;

constexpr int kViewWidth = 300;
constexpr int kViewHeight = 200;
// Equals the background #ff8000 in the markup that PageServer sends with status 200, so a pixel of
// this colour shows that the page itself was drawn.
constexpr COLORREF kPageColour = RGB(0xFF, 0x80, 0x00);

// Serves one page (or one status) to every request, keeping the request lines.
class PageServer {
 public:
  // With a gate, each answer waits until the test opens it.
  explicit PageServer(int nStatus = 200, int nConnections = 4, script::Gate* pGate = nullptr)
      : m_Server(
            [this, nStatus, pGate](script::Connection& c) {
              // The request is read before the gate is waited on and recorded only after it, so a
              // request held at the gate doesn't appear in Requests() yet.
              const std::string head = c.ReadHead();
              if (pGate) pGate->Wait();
              {
                // The lock covers only the list; the answer is built and sent outside it, so a
                // slow client can't block Requests().
                std::lock_guard<std::mutex> hold(m_Lock);
                // Keeps the text before the first line break, such as "GET /page.html HTTP/1.1".
                m_Requests.push_back(head.substr(0, head.find("\r\n")));
              }
              const std::string body = nStatus == 200 ? "<html><body style='margin:0;background:#ff8000'>"
                                                        "<div style='height:400px'></div></body></html>"
                                                      : "<html><body>gone</body></html>";
              // Content-Length is taken from the body just built, and the connection closes after
              // one answer, so each request uses up one of nConnections.
              c.Send("HTTP/1.1 " + std::to_string(nStatus) + (nStatus == 200 ? " OK" : " Not Found") +
                     "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body);
            },
            nConnections) {}
  std::string Url(const std::string& strPath) const {
    return "http://127.0.0.1:" + std::to_string(m_Server.Port()) + strPath;
  }
  // Returns a copy made under the lock, so the caller can compare it while the server goes on
  // appending.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Requests;
  }

 private:
  std::mutex m_Lock;
  std::vector<std::string> m_Requests;
  // Declared last so that it is destroyed first: its handler uses the lock and the list, which
  // must outlive it.
  script::Server m_Server;
};

// Reads the view's animation step and counts its status changes.
class CProbedPublicize : public CWebPublicize {
 public:
  WORD LoadIndex() const { return m_wLoadIndex; }
  std::vector<BYTE> m_Statuses;

 protected:
  // Records first and then forwards, because the base class's own reaction to the status is part
  // of what the tests check.
  void OnBrowserStatus(BYTE cbStatus) override {
    m_Statuses.push_back(cbStatus);
    CWebPublicize::OnBrowserStatus(cbStatus);
  }
};

// GetWindowRect gives screen coordinates; they are mapped to the parent's client area so that
// results compare directly with the sizes given to the view.
CRect RectInParentOf(CWnd& Wnd) {
  CRect rc;
  Wnd.GetWindowRect(&rc);
  Wnd.GetParent()->ScreenToClient(&rc);
  return rc;
}

class WebViews : public SkinnedTest {
 protected:
  void SetUp() override {
    SkinnedTest::SetUp();
    // MFC must have its control container enabled before a window can host an ActiveX control such
    // as the web browser.
    AfxEnableControlContainer();
    // A popup without caption or border has a client area equal to its window, so host pixels and
    // view pixels share the same coordinates.
    ASSERT_TRUE(m_Host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                kViewWidth, kViewHeight, nullptr, nullptr));
    ASSERT_TRUE(m_View.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kViewWidth, kViewHeight), &m_Host,
                              7));
  }
  void TearDown() override {
    m_View.DestroyWindow();
    m_Host.DestroyWindow();
    SkinnedTest::TearDown();
  }
  // Checks the current status, not a change of status: if the wanted value is already set it
  // succeeds at once. Navigate sets LOAD before returning, so a wait for FINISH after it can't be
  // met by the previous page.
  bool WaitForStatus(BYTE cbStatus) {
    return tq::PumpUntil([&] { return m_View.GetBrowserStatus() == cbStatus; });
  }

  CWnd m_Host;
  CProbedPublicize m_View;
};

TEST_F(WebViews, GoFromThePlaceholderToThePageServedOnLoopback) {
  script::Gate Answer;
  PageServer Server(200, 4, &Answer);
  script::GateOpener Opener(Answer);  // opened before the server goes, should the test stop early
  // Longer than the 255 characters an address was once cut to.
  const std::string strPath = "/banner.html?ad=" + std::string(300, 'x') + "&end=1";
  // The path has 16 + 300 + 6 = 322 characters, and its tail "&end=1" is lost if the address is
  // cut anywhere.
  m_View.Navigate(Server.Url(strPath).c_str());
  CWebBrowser* pBrowser = m_View.GetWebBrowser();
  ASSERT_NE(pBrowser->GetSafeHwnd(), nullptr);
  EXPECT_EQ(pBrowser->GetDlgCtrlID(), static_cast<int>(CWebPublicize::IDC_WEB_BROWSER));
  EXPECT_EQ(m_View.GetBrowserStatus(), CWebPublicize::BROWSER_STATUS_LOAD);
  EXPECT_TRUE(RectInParentOf(*pBrowser).IsRectEmpty()) << "hidden at size zero while loading";

  // The placeholder: white, the track centred with its bar, the text under it.
  pf::pumpUntilIdle();
  // Painting is message driven, so the queue is pumped before pixels are read; the corner lies
  // outside the track and shows plain background.
  EXPECT_EQ(ShownPixel(m_Host.m_hWnd, 5, 5), RGB(255, 255, 255));
  CPngImage Track;
  ASSERT_TRUE(Track.LoadImage(PanekitInstance(), TEXT("WEB_LOAD_LINE_1")));
  // Repeats the view's layout: the track's width plus 20 is centred across, its height alone down.
  // The pixel checks below are all offsets from this point.
  const int x = (kViewWidth - Track.GetWidth() - 20) / 2, y = (kViewHeight - Track.GetHeight()) / 2;
  EXPECT_NE(ShownPixel(m_Host.m_hWnd, x + Track.GetWidth() - 3, y + 1), RGB(255, 255, 255)) << "the track";
  EXPECT_NE(ShownPixel(m_Host.m_hWnd, x + 20, y + Track.GetHeight() / 2), ShownPixel(m_Host.m_hWnd, x + 130, y + 1))
      << "the bar at the track's start";
  // Looks for one pixel of the exact text colour in a 140 by 14 area starting 20 below the track's
  // top, so the check doesn't depend on glyph shapes.
  bool bText = false;
  for (int dx = 0; dx < 140 && !bText; ++dx)
    for (int dy = 0; dy < 14 && !bText; ++dy) bText = ShownPixel(m_Host.m_hWnd, x + dx, y + 20 + dy) == RGB(0x1E, 0x1E, 0x1E);
  EXPECT_TRUE(bText) << "the loading text";

  // The gate opens only after the placeholder has been checked; an earlier answer could replace it
  // with the page.
  Answer.Open();
  ASSERT_TRUE(WaitForStatus(CWebPublicize::BROWSER_STATUS_FINISH));
  EXPECT_EQ(m_View.m_Statuses.front(), CWebPublicize::BROWSER_STATUS_LOAD);
  EXPECT_EQ(RectInParentOf(*pBrowser), CRect(0, 0, kViewWidth, kViewHeight));
  EXPECT_EQ(ShownPixel(m_Host.m_hWnd, 150, 100), kPageColour);
  // Comparing the whole list also proves that the page was fetched exactly once.
  EXPECT_EQ(Server.Requests(), std::vector<std::string>{"GET " + strPath + " HTTP/1.1"});
  EXPECT_EQ(std::string(pBrowser->get_LocationURL()), Server.Url(strPath));
  // The animation stopped with the page.
  const WORD wIndex = m_View.LoadIndex();
  pf::advanceClockAndPump(200);
  EXPECT_EQ(m_View.LoadIndex(), wIndex);

  // Resized after completion, the browser follows.
  m_View.SetWindowPos(nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(RectInParentOf(*pBrowser), CRect(0, 0, 200, 100));

  // A second navigation hides the page again and restarts the animation until it completes.
  m_View.Navigate(Server.Url("/second.html").c_str());
  // The same gate serves this request with no further Open, so the second page isn't held back and
  // loads as soon as messages are pumped.
  EXPECT_EQ(m_View.GetBrowserStatus(), CWebPublicize::BROWSER_STATUS_LOAD);
  EXPECT_TRUE(RectInParentOf(*pBrowser).IsRectEmpty());
  // Brings back the full size while the browser is hidden; the last check of this test shows that
  // this size, not 200 by 100, is applied on completion.
  m_View.SetWindowPos(nullptr, 0, 0, kViewWidth, kViewHeight, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(RectInParentOf(*pBrowser).IsRectEmpty()) << "resizing while loading keeps size zero";
  const WORD wBefore = m_View.LoadIndex();
  pf::advanceClockAndPump(CWebPublicize::kLoadElapse);
  // One elapse advances one step, and the index wraps: from kLoadSteps - 1 the next value is 0.
  EXPECT_EQ(m_View.LoadIndex(), (wBefore + 1) % CWebPublicize::kLoadSteps);
  ASSERT_TRUE(WaitForStatus(CWebPublicize::BROWSER_STATUS_FINISH));
  EXPECT_EQ(RectInParentOf(*pBrowser), CRect(0, 0, kViewWidth, kViewHeight));
}

TEST_F(WebViews, ShowItsOwnDrawingAfterANavigationError) {
  PageServer Server(404);
  m_View.Navigate(Server.Url("/missing.html").c_str());
  ASSERT_TRUE(WaitForStatus(CWebPublicize::BROWSER_STATUS_ERROR));
  // The control's own error page completes later: the browser stays hidden.
  pf::pumpUntilIdle();
  // Gives a late completion time to arrive, since checking straight after the error would pass
  // without having met one.
  pf::advanceClockAndPump(100);
  EXPECT_EQ(m_View.GetBrowserStatus(), CWebPublicize::BROWSER_STATUS_ERROR);
  // The exact list matters: a FINISH that came and was then overwritten would leave the final
  // status right but add a third entry.
  EXPECT_EQ(m_View.m_Statuses, (std::vector<BYTE>{CWebPublicize::BROWSER_STATUS_LOAD, CWebPublicize::BROWSER_STATUS_ERROR}));
  EXPECT_TRUE(RectInParentOf(*m_View.GetWebBrowser()).IsRectEmpty());
  EXPECT_EQ(ShownPixel(m_Host.m_hWnd, 5, 5), RGB(255, 255, 255));
  // With the default status handling the animation keeps running after an error.
  const WORD wIndex = m_View.LoadIndex();
  pf::advanceClockAndPump(CWebPublicize::kLoadElapse);
  EXPECT_NE(m_View.LoadIndex(), wIndex);
}

TEST_F(WebViews, ShowItsOwnDrawingWhenNoServerAnswers) {
  std::string strUrl;
  {
    // Created only to obtain a port: it accepts no connections and is gone at the end of the
    // block, so nothing listens there when the view navigates.
    PageServer Gone(200, 0);
    strUrl = Gone.Url("/nobody.html");
  }
  m_View.Navigate(strUrl.c_str());
  ASSERT_TRUE(WaitForStatus(CWebPublicize::BROWSER_STATUS_ERROR));
  EXPECT_TRUE(RectInParentOf(*m_View.GetWebBrowser()).IsRectEmpty());
}

TEST_F(WebViews, TheBrowserAnswersEveryAutomationMember) {
  PageServer Server;
  m_View.Navigate(Server.Url("/page.html").c_str());
  ASSERT_TRUE(WaitForStatus(CWebPublicize::BROWSER_STATUS_FINISH));
  CWebBrowser& Browser = *m_View.GetWebBrowser();
  EXPECT_EQ(Browser.GetClsid(), CLSID_WebBrowser);
  EXPECT_EQ(Browser.get_ReadyState(), READYSTATE_COMPLETE);
  EXPECT_FALSE(Browser.get_Busy());
  // The automation property returns the handle as a plain integer, hence the cast.
  EXPECT_EQ(reinterpret_cast<HWND>(Browser.get_HWND()), Browser.GetSafeHwnd());
  EXPECT_EQ(std::string(Browser.get_LocationURL()), Server.Url("/page.html"));
  EXPECT_FALSE(Browser.get_Type().IsEmpty());
  // The answer is a set of flags, so only the supported bit is tested, not equality.
  EXPECT_TRUE(Browser.QueryStatusWB(OLECMDID_REFRESH) & OLECMDF_SUPPORTED);

  // Pairs a setter with its getter as member pointers, letting one loop cover all the BOOL
  // properties.
  struct BoolMember {
    void (CWebBrowser::*put)(BOOL);
    BOOL (CWebBrowser::*get)();
  };
  const BoolMember Flags[] = {
      {&CWebBrowser::put_Visible, &CWebBrowser::get_Visible},
      {&CWebBrowser::put_StatusBar, &CWebBrowser::get_StatusBar},
      {&CWebBrowser::put_MenuBar, &CWebBrowser::get_MenuBar},
      {&CWebBrowser::put_FullScreen, &CWebBrowser::get_FullScreen},
      {&CWebBrowser::put_Offline, &CWebBrowser::get_Offline},
      {&CWebBrowser::put_Silent, &CWebBrowser::get_Silent},
      {&CWebBrowser::put_RegisterAsBrowser, &CWebBrowser::get_RegisterAsBrowser},
      {&CWebBrowser::put_RegisterAsDropTarget, &CWebBrowser::get_RegisterAsDropTarget},
      {&CWebBrowser::put_TheaterMode, &CWebBrowser::get_TheaterMode},
      {&CWebBrowser::put_AddressBar, &CWebBrowser::get_AddressBar},
      {&CWebBrowser::put_Resizable, &CWebBrowser::get_Resizable},
  };
  // Sets TRUE and then FALSE, so a getter stuck at either value fails one of the two checks.
  for (const BoolMember& Member : Flags) {
    (Browser.*Member.put)(TRUE);
    EXPECT_TRUE((Browser.*Member.get)());
    (Browser.*Member.put)(FALSE);
    EXPECT_FALSE((Browser.*Member.get)());
  }
  // The toolbar property is an int, not a BOOL, and so doesn't fit the table above.
  Browser.put_ToolBar(1);
  EXPECT_EQ(Browser.get_ToolBar(), 1);
  Browser.put_StatusText("就绪");
  EXPECT_EQ(std::string(Browser.get_StatusText()), "就绪");
  Browser.put_Width(120);
  EXPECT_EQ(Browser.get_Width(), 120);

  Browser.PutProperty("lobby", COleVariant(42L));
  // The VARIANT is returned by value and belongs to the caller, who clears it once it has been
  // compared.
  VARIANT Value = Browser.GetProperty("lobby");
  EXPECT_EQ(Value.vt, VT_I4);
  EXPECT_EQ(Value.lVal, 42);
  VariantClear(&Value);

  // A member the control does not support reports its failure.
  EXPECT_THROW(
      try { Browser.GoSearch(); } catch (COleDispatchException* pException) {
        // MFC throws exceptions by pointer and the catcher must delete them, so the code is copied
        // out first. The int thrown afterwards is what EXPECT_THROW sees; if GoSearch doesn't
        // throw, the check fails.
        const SCODE sc = pException->m_scError;
        pException->Delete();
        EXPECT_EQ(sc, E_NOTIMPL);
        throw 1;
      },
      int);

  // Navigate2 and Refresh go through as well.
  COleVariant varUrl(Server.Url("/again.html").c_str());
  Browser.Navigate2(&varUrl, nullptr, nullptr, nullptr, nullptr);
  // The request count is awaited first: the FINISH left by the first page could satisfy the status
  // wait before the new navigation had begun.
  ASSERT_TRUE(tq::PumpUntil([&] { return Server.Requests().size() == 2; }));
  ASSERT_TRUE(WaitForStatus(CWebPublicize::BROWSER_STATUS_FINISH));
}

// Closes the browser dialog from inside its modal loop once its page has completed, after
// recording what it showed.
struct SeenDialog {
  std::string title;
  // The window is in screen coordinates and only its size is compared; both view rectangles are
  // relative to the dialog's client area.
  CRect window, view, expectedView;
  CSize templateSize;
};

// Builds a step that returns false while the dialog or its page isn't ready and true once it has
// closed the dialog. It keeps the pointer, so the record must outlive the run.
StepRunner::Step CloseBrowserDialog(SeenDialog* pSeen) {
  return [pSeen] {
    // The active window may be none or another one; the permanent map and the dynamic cast both
    // give null then, and the step reports that it isn't done.
    CDlgBrowser* pDialog = dynamic_cast<CDlgBrowser*>(CWnd::FromHandlePermanent(GetActiveWindow()));
    if (!pDialog) return false;
    CWebPublicize* pView = static_cast<CWebPublicize*>(pDialog->GetDlgItem(CDlgBrowser::IDC_WEB_PUBLICIZE));
    if (!pView || pView->GetBrowserStatus() != CWebPublicize::BROWSER_STATUS_FINISH) return false;
    // Everything is recorded before EndDialog, because the test reads it after the modal call has
    // returned.
    pSeen->title = WindowText(pDialog->m_hWnd);
    pDialog->GetWindowRect(&pSeen->window);
    pSeen->view = RectInParent(pDialog->m_hWnd, pView->m_hWnd);
    const tagEncircleInfo& Frame = CSkinDialog::m_SkinAttribute.m_EncircleInfoFrame;
    CRect rcClient;
    pDialog->GetClientRect(&rcClient);
    // The view should fill the client area less the skin's frame: each side is moved in by that
    // side's border width.
    pSeen->expectedView = CRect(Frame.nLBorder, Frame.nTBorder, rcClient.right - Frame.nRBorder,
                                rcClient.bottom - Frame.nBBorder);
    // The template's size is in dialog units, whose pixel size depends on the dialog's font, so
    // the dialog itself converts it.
    CRect rcTemplate(0, 0, 352, 318);
    pDialog->MapDialogRect(&rcTemplate);
    pSeen->templateSize = rcTemplate.Size();
    pDialog->EndDialog(IDOK);
    return true;
  };
}

TEST_F(WebViews, TheBrowserDialogIsSizedTitledAndFilledByItsView) {
  PageServer Server;
  StepRunner Runner;
  SeenDialog Seen;
  // Started beforehand because CreateBrowserControl stays in its modal loop until this step ends
  // the dialog.
  Runner.Start({CloseBrowserDialog(&Seen)});
  CDlgBrowser Dialog;
  EXPECT_EQ(Dialog.CreateBrowserControl("帮助中心", Server.Url("/help.html").c_str(), CSize(500, 400)), IDOK);
  // No step left means that the record was really filled in.
  EXPECT_EQ(Runner.Left(), 0u);
  EXPECT_EQ(Seen.title, "帮助中心");
  EXPECT_EQ(Seen.window.Size(), CSize(500, 400));
  EXPECT_EQ(Seen.view, Seen.expectedView);
  EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandle(nullptr)) << "the program's module is the resource source again";

  // A size with one side not positive keeps the template's size.
  SeenDialog Template;
  Runner.Start({CloseBrowserDialog(&Template)});
  CDlgBrowser Second;
  // The zero width makes the height of 600 be ignored as well: both sides come from the template.
  EXPECT_EQ(Second.CreateBrowserControl("帮助中心", Server.Url("/help.html").c_str(), CSize(0, 600)), IDOK);
  EXPECT_EQ(Template.window.Size(), Template.templateSize);
  EXPECT_EQ(Template.view, Template.expectedView);
}

TEST(WebMessage, CollectsABodyOfTheAnnouncedSizeAndDrawsItsNotice) {
  CWebMessage Message;
  EXPECT_NE(Message.QueryInterface(IID_IDownLoadSink, VER_IDownLoadSink), nullptr);
  EXPECT_NE(Message.QueryInterface(IID_IUnknownEx, VER_IUnknownEx), nullptr);
  // A known interface is still refused when the version asked for doesn't match.
  EXPECT_EQ(Message.QueryInterface(IID_IUnknownEx, 0x07010100), nullptr);
  EXPECT_TRUE(Message.OnDownLoadStatus(DownLoadStatus_Service));
  EXPECT_FALSE(Message.OnDataStream("abc", 3)) << "no buffer yet";
  // Announces 5 bytes. "abc" brings the total to 3, "def" would make 6 and is refused whole, and
  // "de" then fits exactly; the result "abcde" shows that the refused piece left no trace.
  ASSERT_TRUE(Message.OnDataInformation(5, "", ""));
  EXPECT_TRUE(Message.OnDataStream("abc", 3));
  EXPECT_FALSE(Message.OnDataStream("def", 3)) << "past the announced size";
  EXPECT_TRUE(Message.OnDataStream("de", 2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Message.GetDataBuffer()), Message.GetDataSize()), "abcde");
  EXPECT_FALSE(Message.OnDataInformation(0xFFFFFFFFu, "", "")) << "a size beyond any body is refused";
  // The refused announcement also drops the body collected before it.
  EXPECT_EQ(Message.GetDataBuffer(), nullptr);

  ASSERT_TRUE(Message.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 20, nullptr, nullptr));
  pf::pumpUntilIdle();
  // The notice has a black background with yellow text, which the scan below looks for without
  // relying on exact glyph positions.
  EXPECT_EQ(ShownPixel(Message.m_hWnd, 2, 2), RGB(0, 0, 0));
  bool bText = false;
  for (int x = 5; x < 200 && !bText; ++x)
    for (int y = 0; y < 20 && !bText; ++y) bText = ShownPixel(Message.m_hWnd, x, y) == RGB(255, 255, 0);
  EXPECT_TRUE(bText);
  Message.DestroyWindow();
}

}  // namespace
