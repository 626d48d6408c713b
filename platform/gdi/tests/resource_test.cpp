// Resources built into the program and into a library: lookups by number and by name in the
// right module, bitmaps, pictures, string tables and MFC's resource handle.
#include <afxwin.h>
#include <atlimage.h>

#include <gtest/gtest.h>

namespace {

// The running program and a library are looked up side by side. They share resource numbers with
// different contents, so a lookup in the wrong module shows up as a wrong size or text.
class Resources : public ::testing::Test {
 protected:
  HMODULE program = GetModuleHandleA(nullptr);
  HMODULE probe = LoadLibraryA("PfProbe.dll");
  void SetUp() override { ASSERT_NE(probe, nullptr); }
  // The MFC resource handle is global to the process; left on the library, it would redirect the
  // string lookups of later tests.
  void TearDown() override { AfxSetResourceHandle(nullptr); }
};

BITMAP bitmapInfo(HBITMAP h) {
  BITMAP bm{};
  // GetObject returns the number of bytes it wrote, so a full sizeof means the structure was
  // filled.
  EXPECT_EQ(GetObject(h, sizeof bm, &bm), static_cast<int>(sizeof bm));
  return bm;
}

TEST_F(Resources, TheSameNumberNamesEachModulesOwnBitmap) {
  HBITMAP mine = LoadBitmap(program, MAKEINTRESOURCE(100));
  HBITMAP theirs = static_cast<HBITMAP>(
      LoadImage(probe, MAKEINTRESOURCE(100), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  // Width 2 is the program's bitmap and width 3 the library's.
  EXPECT_EQ(bitmapInfo(mine).bmWidth, 2);
  EXPECT_EQ(bitmapInfo(mine).bmBitsPixel, 24);
  EXPECT_EQ(bitmapInfo(theirs).bmWidth, 3);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mine);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  // This puts mine out of the DC, and selecting old puts theirs out, so both can be deleted.
  SelectObject(dc, theirs);
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(mine);
  DeleteObject(theirs);

  CImage image;
  image.LoadFromResource(reinterpret_cast<HINSTANCE>(probe), 100);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetBPP(), 24);
}

TEST_F(Resources, NamedAndTypedLookupsFindTheirBytes) {
  HRSRC png = FindResource(probe, "skin_dot", "PNG");  // names without ASCII case
  ASSERT_NE(png, nullptr);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(probe, png)));
  // A PNG file begins with 0x89 and then the letters PNG, so byte 1 is 'P'. The bytes belong to
  // the loaded module and are not freed.
  EXPECT_EQ(bytes[1], 'P');
  EXPECT_EQ(SizeofResource(probe, png), 70u);
  // A name of the form "#12" stands for the number 12.
  HRSRC wave = FindResource(probe, "#12", "WAVE");
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(SizeofResource(probe, wave), 16u);
  // Cleared so that the error checked below comes from this lookup.
  SetLastError(0);
  EXPECT_EQ(FindResource(program, "SKIN_DOT", "PNG"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResource(probe, MAKEINTRESOURCE(101), RT_BITMAP), nullptr);
  EXPECT_EQ(LoadBitmap(probe, MAKEINTRESOURCE(101)), nullptr);
}

TEST_F(Resources, StringTablesFollowTheResourceHandle) {
  char text[16] = {};
  // Three characters of two bytes each give 6. With a buffer of 3 bytes, only the first character
  // and the terminator fit, which gives 2.
  EXPECT_EQ(LoadString(reinterpret_cast<HINSTANCE>(probe), 7, text, sizeof text), 6);
  EXPECT_STREQ(text, "探针库");
  EXPECT_EQ(LoadString(reinterpret_cast<HINSTANCE>(probe), 7, text, 3), 2);  // cut and terminated
  EXPECT_EQ(LoadString(reinterpret_cast<HINSTANCE>(program), 8, text, sizeof text), 0);
  CString s;
  // Without a module argument, CString looks in MFC's current resource handle: the program at
  // first, the library once it is set below.
  ASSERT_TRUE(s.LoadString(7));
  EXPECT_EQ(s, CString("本程序"));
  AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(probe));
  EXPECT_EQ(AfxGetResourceHandle(), reinterpret_cast<HINSTANCE>(probe));
  ASSERT_TRUE(s.LoadString(7));
  EXPECT_EQ(s, CString("探针库"));
  EXPECT_FALSE(s.LoadString(9));
}

TEST_F(Resources, SystemCursorsFilesAndBadRequests) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  EXPECT_NE(arrow, nullptr);
  // System cursors are shared, so loading one again gives the same handle and nobody destroys it.
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(LoadIcon(nullptr, IDI_APPLICATION), nullptr);
  // TQ_TEST_HOME must be set and name a writable directory, as the picture is written there and
  // read back.
  std::string path = std::string(std::getenv("TQ_TEST_HOME")) + "/picture.bmp";
  CImage source;
  ASSERT_TRUE(source.Create(4, 4, 24));
  ASSERT_EQ(source.Save(path.c_str()), S_OK);
  // With LR_LOADFROMFILE the name is a path and no module is needed. Without the flag, a null name
  // is an invalid parameter.
  HANDLE file = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(bitmapInfo(static_cast<HBITMAP>(file)).bmHeight, 4);
  DeleteObject(file);
  EXPECT_EQ(LoadImage(nullptr, "missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImage(probe, nullptr, IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
