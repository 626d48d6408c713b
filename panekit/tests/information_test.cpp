// The message box: every button set with its default and last buttons, answered by Enter,
// Escape, a click and closing; the layout from the text and the button count; the count-down on
// the layer's clock; the icons; the one-call functions and the caller's resource module.
#include "BoxProbe.h"
#include "Information.h"
#include "PanekitModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {

using panekit_test::BoxView;
using panekit_test::OpenBox;
using panekit_test::PressKey;
using panekit_test::RectInParent;
using panekit_test::ShownPixel;
using panekit_test::StepRunner;
using panekit_test::WindowText;

// The ids are the standard Windows ones, 1 IDOK through 7 IDNO. One id serves both as the control
// id looked up in the box and as the result the box gives when that button answers it.
struct Button {
  int id;
  const char* text;
};

// The buttons are in their order on screen. The tests take the front one as the answer to Enter
// and the back one as the answer to Escape, so reordering a row changes what is expected. Set 2
// expects 3 for Enter and 5 for Escape.
struct SetCase {
  UINT set;
  std::vector<Button> buttons;
};

const std::vector<SetCase>& SetCases() {
  static const std::vector<SetCase> cases = {
      {0, {{1, "确定(&O)"}}},
      {1, {{1, "确定(&O)"}, {2, "取消(&C)"}}},
      {2, {{3, "中止(&A)"}, {4, "重试(&R)"}, {5, "忽略(&I)"}}},
      {3, {{6, "是(&Y)"}, {7, "否(&N)"}, {2, "取消(&C)"}}},
      {4, {{6, "是(&Y)"}, {7, "否(&N)"}}},
      {5, {{4, "重试(&R)"}, {2, "取消(&C)"}}},
      {6, {{1, "确定(&O)"}}},
      {7, {{6, "返回游戏"}, {7, "否(&N)"}}},
      {8, {{6, "领取桔川豆"}, {2, "放弃(&G)"}}},
      {9, {{6, "充值(&P)"}, {2, "取消(&C)"}}},
      {10, {{6, "购买(&P)"}, {2, "放弃(&G)"}}},
      {11, {{6, "强行退出"}, {7, "继续游戏)"}, {2, "取消(&C)"}}},
      {12, {{1, "确定(&O)"}}},
      {13, {{1, "确定(&O)"}}},
      {14, {{1, "确定(&O)"}}},
      {15, {{1, "确定(&O)"}}},
  };
  return cases;
}

// The box's buttons left to right: those of its children that show.
std::vector<HWND> ShownButtons(HWND hBox) {
  std::vector<HWND> buttons;
  // This walk follows the z-order, which need not match the order on screen, hence the sort by
  // left edge below.
  for (HWND h = GetWindow(hBox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsWindowVisible(h)) buttons.push_back(h);
  std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  return buttons;
}

class Information : public panekit_test::SkinnedTest {
 protected:
  // Shows a box and runs the steps inside its loop; the result is the box's.
  INT Show(UINT uType, std::deque<StepRunner::Step> steps, const char* pszText = "请确认。", UINT nElapse = 0,
           const char* pszTitle = nullptr) {
    // The steps have to be queued first, because ShowMessageBox does not return until the box has
    // ended.
    m_Runner.Start(std::move(steps));
    CInformation box;
    const INT nResult =
        pszTitle ? box.ShowMessageBox(pszTitle, pszText, uType, nElapse) : box.ShowMessageBox(pszText, uType, nElapse);
    m_Runner.Stop();
    // This cannot be an ASSERT, since those need a function returning void and this one hands back
    // the box's result.
    EXPECT_TRUE(m_Runner.Done()) << "the box ended before every step ran";
    return nResult;
  }
  // The key is captured by value because the step runs after Press has returned. With no box open
  // the step gives false and sends nothing.
  static StepRunner::Step Press(UINT vk) {
    return [vk] {
      if (!OpenBox()) return false;
      PressKey(vk);
      return true;
    };
  }
  // A failed ASSERT inside the check leaves only the check. The step still returns true, so a
  // following Press can end the box.
  static StepRunner::Step Check(std::function<void(CInformation*)> check) {
    return [check] {
      CInformation* pBox = OpenBox();
      if (!pBox) return false;
      check(pBox);
      return true;
    };
  }

  StepRunner m_Runner;
};

TEST_F(Information, EachButtonSetShowsItsButtonsAndEnterAndEscapeGiveTheDefaultAndTheLast) {
  for (const SetCase& c : SetCases()) {
    SCOPED_TRACE("set " + std::to_string(c.set));
    const INT nEscape = Show(c.set, {Check([&](CInformation* pBox) {
                                       const std::vector<HWND> shown = ShownButtons(pBox->GetSafeHwnd());
                                       // Stops the check before the loop indexes c.buttons by the
                                       // number of buttons shown.
                                       ASSERT_EQ(shown.size(), c.buttons.size());
                                       for (size_t i = 0; i < shown.size(); ++i) {
                                         EXPECT_EQ(GetDlgCtrlID(shown[i]), c.buttons[i].id);
                                         EXPECT_EQ(WindowText(shown[i]), c.buttons[i].text);
                                       }
                                       // The set numbers carry no default-button bits, so the
                                       // leftmost button has the focus.
                                       EXPECT_EQ(GetFocus(), shown[0]);
                                     }),
                                     Press(VK_ESCAPE)});
    EXPECT_EQ(nEscape, c.buttons.back().id);
    // Escape ended the first box, so Enter needs a second one.
    EXPECT_EQ(Show(c.set, {Press(VK_RETURN)}), c.buttons.front().id);
  }
}

TEST_F(Information, TheDefaultButtonIndexPicksTheButtonAndOneOutsideTheRowPicksTheFirst) {
  // 0x114: yes and no, the error icon, the second button the default.
  EXPECT_EQ(Show(0x114, {Check([](CInformation* pBox) {
                           EXPECT_EQ(GetFocus(), pBox->GetDlgItem(IDNO)->GetSafeHwnd());
                         }),
                         Press(VK_RETURN)}),
            IDNO);
  EXPECT_EQ(Show(0x114, {Press(VK_ESCAPE)}), IDNO);
  // MB_DEFBUTTON3 is 0x200, index 2 counted from zero, which is the cancel button in the row yes,
  // no, cancel.
  EXPECT_EQ(Show(MB_YESNOCANCEL | MB_DEFBUTTON3, {Press(VK_RETURN)}), IDCANCEL);
  // 0x300 asks for index 3, but this row has only indexes 0 and 1, so the first button answers.
  EXPECT_EQ(Show(MB_OKCANCEL | 0x300, {Press(VK_RETURN)}), IDOK);
}

TEST_F(Information, AClickOrClosingTheWindowEndsTheBox) {
  EXPECT_EQ(Show(MB_OKCANCEL, {[] {
                   CInformation* pBox = OpenBox();
                   if (!pBox) return false;
                   const CRect rc = RectInParent(pBox->GetSafeHwnd(), pBox->GetDlgItem(IDCANCEL)->GetSafeHwnd());
                   panekit_test::ClickAt(pBox->GetSafeHwnd(), rc.CenterPoint().x, rc.CenterPoint().y);
                   return true;
                 }}),
            IDCANCEL);
  // The close is posted, so the check returns before the box handles it. The answer is the last
  // button of the row, as with Escape.
  EXPECT_EQ(Show(MB_YESNO, {Check([](CInformation* pBox) { pBox->PostMessage(WM_CLOSE); })}), IDNO);
  // A command of no button of the row ends the box with that command.
  EXPECT_EQ(Show(MB_OK, {Check([](CInformation* pBox) { pBox->PostMessage(WM_COMMAND, 1234, 0); })}), 1234);
}

TEST_F(Information, TheBoxSizesItselfToItsTextAndButtons) {
  const tagEncircleInfo& view = CSkinDialog::m_SkinAttribute.m_EncircleInfoView;
  // The literal 37 and 8 in the checks below are these borders, so another skin stops the test
  // here.
  ASSERT_EQ(view.nTBorder, 37);
  ASSERT_EQ(view.nBBorder, 8);
  struct Case {
    const char* text;
    UINT type;
    int buttons;
  } cases[] = {{"好", MB_OK, 1}, {"好", MB_YESNOCANCEL, 3}, {"第一行比较长的提示文字，说明了发生的事情\n第二行", MB_OKCANCEL, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Show(c.type,
         {Check([&](CInformation* pBox) {
            const CRect rcText = BoxView::TextRect(pBox);
            const int nTextWidth = rcText.Width(), nTextHeight = rcText.Height();
            EXPECT_GT(nTextWidth, 0);
            // The widest of three needs wins. With a short text, one button needs 134 and gets the
            // minimum of 230, while three need 314. A text wider than 202 pixels outgrows even the
            // three-button row.
            const int nContent = std::max({230, 90 * c.buttons + 44, nTextWidth + 112});
            EXPECT_EQ(rcText.top, 37 + 25);
            // The text starts at 72 when it sets the width itself; otherwise half the spare room
            // is added. A text 18 wide in a content of 230 starts at 72 + (230 - 18 - 112) / 2 =
            // 122.
            EXPECT_EQ(rcText.left, nContent == nTextWidth + 112 ? 72 : 72 + (nContent - nTextWidth - 112) / 2);
            CRect rcWindow;
            pBox->GetWindowRect(&rcWindow);
            EXPECT_EQ(rcWindow.Width(), 5 + nContent + 5);
            EXPECT_EQ(rcWindow.Height(), 37 + 8 + nTextHeight + 84);
            const std::vector<HWND> shown = ShownButtons(pBox->GetSafeHwnd());
            ASSERT_EQ(static_cast<int>(shown.size()), c.buttons);
            for (int i = 0; i < c.buttons; ++i) {
              const CRect rc = RectInParent(pBox->GetSafeHwnd(), shown[i]);
              // Each button takes a 90-pixel slot, 70 for itself and 20 for the gap. The last gap
              // does not count towards centring, hence the + 20. Three buttons in 314 start at 32,
              // 122 and 212, and the last ends at 282, leaving 32 again.
              EXPECT_EQ(rc.left, (nContent - 90 * c.buttons + 20) / 2 + 90 * i);
              EXPECT_EQ(rc.top, rcWindow.Height() - 34);
              EXPECT_EQ(rc.Width(), 70);
              EXPECT_EQ(rc.Height(), 22);
            }
          }),
          Press(VK_ESCAPE)},
         c.text);
  }
  // Two lines are twice as tall as one.
  int nOneLine = 0, nTwoLines = 0;
  Show(MB_OK, {Check([&](CInformation* pBox) { nOneLine = BoxView::TextRect(pBox).Height(); }), Press(VK_ESCAPE)}, "一行");
  Show(MB_OK, {Check([&](CInformation* pBox) { nTwoLines = BoxView::TextRect(pBox).Height(); }), Press(VK_ESCAPE)},
       "一行\n两行");
  EXPECT_EQ(nTwoLines, 2 * nOneLine);
}

TEST_F(Information, TheIconOfTheTypeIsDrawnBesideTheText) {
  struct Case {
    UINT type;
    COLORREF disc;
  } cases[] = {{MB_ICONERROR, RGB(0xD0, 0x30, 0x30)}, {MB_ICONQUESTION, RGB(0x2F, 0x6F, 0xD0)},
               {MB_ICONWARNING, RGB(0xF0, 0xC0, 0x20)}, {0x40, RGB(0x2F, 0x6F, 0xD0)}, {0x70, RGB(0x2F, 0x6F, 0xD0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Show(c.type, {Check([&](CInformation* pBox) {
                    // The icon is centred on the text's middle with its top 16 above it, so the
                    // first probe lands 11 pixels below the middle.
                    const int nMiddle = BoxView::TextRect(pBox).CenterPoint().y;
                    // Inside the disc (or triangle), clear of the mark.
                    EXPECT_EQ(ShownPixel(pBox->GetSafeHwnd(), 20 + 16, nMiddle - 16 + 27), c.disc);
                    // Left of the icon: the dialog's background.
                    EXPECT_EQ(ShownPixel(pBox->GetSafeHwnd(), 15, nMiddle),
                              CSkinDialog::m_SkinAttribute.m_crBackGround);
                  }),
                  Press(VK_ESCAPE)});
  }
}

TEST_F(Information, TheCountdownShowsEverySecondInTheCaptionAndClosesTheBoxWithTheLastButton) {
  std::vector<std::string> captions;
  const INT nResult = Show(0x08,
                           {[&] {
                             CInformation* pBox = OpenBox();
                             if (!pBox) return false;
                             const HWND hBox = pBox->GetSafeHwnd();
                             // Each caption is read before the clock moves, so entry 0 is the
                             // plain title and entries 1 to 30 count from 30 down to 1. The next
                             // advance hides the box. The limit of 40 ends the loop even if the
                             // box stays up.
                             for (int i = 0; i < 40 && IsWindowVisible(hBox); ++i) {
                               captions.push_back(WindowText(hBox));
                               pf::advanceClockAndPump(1000);
                             }
                             return true;
                           }},
                           "每日可领取桔川豆。", 30);
  EXPECT_EQ(nResult, IDCANCEL);
  // The loop below reads up to index 30, so a shorter list must stop here.
  ASSERT_EQ(captions.size(), 31u);
  EXPECT_EQ(captions[0], "系统提示");
  for (int n = 30; n >= 1; --n) EXPECT_EQ(captions[31 - n], "系统提示 （" + std::to_string(n) + " 秒）");
}

TEST_F(Information, TheCountdownCaptionIsCutWithinThirtyOneBytesOnACharacterBoundary) {
  std::string caption;
  Show(MB_OK,
       {[&] {
          CInformation* pBox = OpenBox();
          if (!pBox) return false;
          // The seconds appear in the caption only after the first tick.
          pf::advanceClockAndPump(1000);
          caption = WindowText(pBox->GetSafeHwnd());
          PressKey(VK_ESCAPE);
          return true;
        }},
       "文字", 5, "a一二三四五六七八九十甲");
  // The title takes 23 bytes, one for the letter and two for each of 11 characters, and the suffix
  // up to here takes 7. The closing bracket needs two more, which would make 32, so it is dropped
  // whole and 30 bytes remain.
  EXPECT_EQ(caption, "a一二三四五六七八九十甲 （5 秒");
  EXPECT_EQ(caption.size(), 30u);
}

TEST_F(Information, TheOneCallFunctionsTitleTheBoxAndGiveTheCallersResourceModuleBack) {
  const HINSTANCE hBefore = AfxGetResourceHandle();
  // If both modules were the same, the handle comparisons below would prove nothing.
  ASSERT_NE(hBefore, PanekitInstance());
  std::string title, text;
  HINSTANCE hDuring = nullptr;
  // The runner is started directly because the one-call functions make their own box, which Show
  // cannot do for them.
  m_Runner.Start({Check([&](CInformation* pBox) {
                    title = WindowText(pBox->GetSafeHwnd());
                    text = BoxView::Text(pBox);
                    hDuring = AfxGetResourceHandle();
                  }),
                  Press(VK_RETURN)});
  EXPECT_EQ(ShowInformation("已保存。", MB_OKCANCEL, 0), IDOK);
  EXPECT_EQ(title, "系统提示");
  EXPECT_EQ(text, "已保存。");
  // The caller's module is already back in place while the box is still open, not just after the
  // call returns.
  EXPECT_EQ(hDuring, hBefore);
  EXPECT_EQ(AfxGetResourceHandle(), hBefore);

  m_Runner.Start({Check([&](CInformation* pBox) { title = WindowText(pBox->GetSafeHwnd()); }), Press(VK_ESCAPE)});
  EXPECT_EQ(ShowInformationEx("银行", "余额不足。", MB_YESNO | MB_ICONERROR, 0), IDNO);
  EXPECT_EQ(title, "银行");
  m_Runner.Stop();
}

}  // namespace
