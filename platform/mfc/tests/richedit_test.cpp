// CRichEditCtrl: creating the control, appending with formats, reading text back, streams and
// the OLE interface through the wrapper.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "pf/user.h"

namespace {

class Host : public CWnd {
 public:
  // EXPECT is used because a fatal ASSERT returns from the function, which a constructor does not
  // allow.
  Host() { EXPECT_TRUE(CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr)); }
  ~Host() override { DestroyWindow(); }
};

// Appends each piece to the CString behind the cookie. The length is passed on because the buffer
// is counted and not zero-terminated.
DWORD CALLBACK collect(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  reinterpret_cast<CString*>(cookie)->Append(reinterpret_cast<const char*>(buffer), count);
  *done = count;
  return 0;
}

TEST(CRichEditCtrl, AppendsFormattedTextAndReadsItBack) {
  ASSERT_TRUE(AfxInitRichEdit2());
  Host host;
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, CRect(5, 5, 280, 180), &host, 40));
  edit.SetEventMask(ENM_LINK);
  // ECOOP_OR adds to the options already set, so the read-only option that came from ES_READONLY
  // at creation is still there below.
  edit.SetOptions(ECOOP_OR, ECO_NOHIDESEL);
  EXPECT_EQ(edit.GetEventMask(), static_cast<DWORD>(ENM_LINK));
  EXPECT_TRUE(edit.GetOptions() & ECO_NOHIDESEL);
  EXPECT_TRUE(edit.GetOptions() & ECO_READONLY);

  edit.SetSel(-1, -1);
  CHARFORMAT2 cf{};
  // The mask says which fields count. The offset is named but left at zero, which puts the text on
  // the baseline.
  cf.dwMask = CFM_COLOR | CFM_OFFSET;
  cf.crTextColor = RGB(255, 0, 0);
  // The format is set at the insertion point before the text goes in, and the inserted text takes
  // it on.
  edit.SetWordCharFormat(cf);
  edit.ReplaceSel("系统提示");
  long start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4);
  CString text;
  // The range is given in characters but the result is in bytes: two characters of two bytes each
  // make 4.
  EXPECT_EQ(edit.GetTextRange(0, 2, text), 4);
  EXPECT_EQ(text, CString("系统"));
  edit.SetSel(0, 4);
  EXPECT_EQ(edit.GetSelText(), CString("系统提示"));
  CHARFORMAT2 got{};
  edit.GetSelectionCharFormat(got);
  EXPECT_EQ(got.crTextColor, RGB(255, 0, 0));
  EXPECT_EQ(edit.GetSelectionType(), SEL_TEXT | SEL_MULTICHAR);
  EXPECT_EQ(edit.GetTextLengthEx(GTL_NUMCHARS), 4);

  CString rtf;
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&rtf), 0, collect};
  EXPECT_GT(edit.StreamOut(SF_RTF, es), 0);
  EXPECT_EQ(rtf.Find("\\red255\\green0\\blue0"), rtf.Find("\\red"));

  IRichEditOle* ole = edit.GetIRichEditOle();
  ASSERT_NE(ole, nullptr);
  EXPECT_EQ(ole->GetObjectCount(), 0);
  // GetIRichEditOle hands over a reference that the caller has to release.
  ole->Release();
  edit.DestroyWindow();
}

}  // namespace
