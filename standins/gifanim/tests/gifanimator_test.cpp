// The animated-image control: made through CoCreateInstance, loading a GIF's frames or a still
// picture through slot 7, drawn inline in a rich edit and moving on with the clock.
#include "GifAnimator.h"

#include <richole.h>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pf/gdi.h"
#include "pf/user.h"
#include "richedit_host.h"

namespace {

// Width and height in pixels of each GIF frame these tests write.
constexpr int kSide = 8;

// TQ_TEST_HOME must be set: a null from getenv can't be turned into a string.
std::string tempPath(const char* name) { return std::string(std::getenv("TQ_TEST_HOME")) + "/" + name; }

// A GIF of solid frames, one colour each, with the delays in hundredths of a second.
std::string writeGif(const char* name, const std::vector<std::pair<GifColorType, int>>& frames) {
  const std::string path = tempPath(name);
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  EXPECT_NE(gif, nullptr);
  // Asks for GIF89a, the variant that has the graphics control extension carrying the delays.
  EGifSetGifVersion(gif, true);
  std::vector<GifColorType> colours;
  for (const auto& f : frames) colours.push_back(f.first);
  while (colours.size() < 2 || (colours.size() & (colours.size() - 1))) colours.push_back({0, 0, 0});
  // A GIF colour table holds a power of two of entries, at least two, so the loop above pads with
  // black: one frame gives two colours, three frames give four.
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map);
  for (size_t i = 0; i < frames.size(); ++i) {
    GraphicsControlBlock gcb{};
    gcb.DelayTime = frames[i].second;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control extension applies to the image after it, so it has to be written before
    // each image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr);
    // Every pixel holds the frame's number as its colour index, so frame 1 is drawn wholly in the
    // second colour passed in.
    std::vector<GifByteType> row(kSide, static_cast<GifByteType>(i));
    for (int y = 0; y < kSide; ++y) EGifPutLine(gif, row.data(), kSide);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return path;
}

// A green 24-bit BMP.
std::string writeBmp(const char* name, int width, int height) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3) &
  // ~3 gives 16.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  // Pixels are stored blue, green, red, so setting only the byte at offset 1 of each to 255 makes
  // the picture pure green; the padding stays zero.
  std::vector<char> rows(static_cast<size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[static_cast<size_t>(y * stride + x * 3 + 1)] = static_cast<char>(255);
  const std::string path = tempPath(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&info), sizeof(info));
  out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
  return path;
}

// Slot 7 called as the chat log calls it: through the interface with the path as a BSTR.
HRESULT loadFromFile(IUnknown* control, const std::string& path) {
  IGifAnimator* animator = nullptr;
  HRESULT hr = control->QueryInterface(IID_IGifAnimator, reinterpret_cast<void**>(&animator));
  if (FAILED(hr)) return hr;
  // Widens byte by byte, which is right only for ASCII paths.
  std::wstring wide(path.begin(), path.end());
  BSTR name = SysAllocString(wide.c_str());
  hr = animator->LoadFromFile(name);
  // The caller owns a BSTR it passes in, so it is freed here whether or not the load succeeded.
  SysFreeString(name);
  animator->Release();
  return hr;
}

// Hands its one reference to the caller, who must release it; the result is null if creation
// failed.
IUnknown* createControl() {
  IUnknown* control = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_GifAnimator, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&control)),
            S_OK);
  if (control) {
    EXPECT_EQ(OleRun(control), S_OK);
  }
  return control;
}

// Inserts the control as the chat log inserts emoticons.
void insert(const tq::RichHost& host, IUnknown* control) {
  IOleObject* object = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  IRichEditOle* ole = host.ole();
  IOleClientSite* site = nullptr;
  ASSERT_EQ(ole->GetClientSite(&site), S_OK);
  REOBJECT re{};
  re.cbStruct = sizeof(re);
  // Inserts at the selection, which is moved to the end of the text just before InsertObject, so
  // each call appends.
  re.cp = static_cast<LONG>(REO_CP_SELECTION);
  re.poleobj = object;
  re.polesite = site;
  re.dvaspect = DVASPECT_CONTENT;
  re.dwFlags = REO_BELOWBASELINE;
  CHARRANGE end{-1, -1};
  SendMessage(host.edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(ole->InsertObject(&re), S_OK);
  // These are only the references taken here; the edit keeps its own on what was inserted.
  site->Release();
  object->Release();
  ole->Release();
}

TEST(GifAnimator, IsCreatedByItsClassAndLoadsPicturesThroughSlotSeven) {
  IUnknown* control = createControl();
  ASSERT_NE(control, nullptr);
  IOleObject* object = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  CLSID clsid{};
  EXPECT_EQ(object->GetUserClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_GifAnimator);
  SIZEL size{};
  EXPECT_EQ(object->GetExtent(DVASPECT_CONTENT, &size), OLE_E_BLANK);  // nothing loaded yet

  EXPECT_TRUE(FAILED(loadFromFile(control, tempPath("missing.gif"))));
  std::ofstream(tempPath("not.gif")) << "not a picture";
  // An existing file of an unknown format gives a different error from a missing one.
  EXPECT_EQ(loadFromFile(control, tempPath("not.gif")), CTL_E_INVALIDPICTURE);
  EXPECT_EQ(loadFromFile(control, writeGif("two.gif", {{{255, 0, 0}, 10}, {{0, 0, 255}, 10}})), S_OK);
  EXPECT_EQ(object->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  // Extents are in hundredths of a millimetre, 2540 to the inch: 8 pixels at 96 dpi make 211.67,
  // which MulDiv rounds to 212.
  EXPECT_EQ(size.cx, MulDiv(kSide, 2540, 96));

  // A still picture: one frame.
  EXPECT_EQ(loadFromFile(control, writeBmp("still.bmp", 5, 3)), S_OK);
  EXPECT_EQ(object->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size.cx, MulDiv(5, 2540, 96));
  object->Release();
  // A count of zero shows that neither the loads nor the queries kept a reference.
  EXPECT_EQ(control->Release(), 0u);

  IUnknown* unknown = nullptr;
  const CLSID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
            REGDB_E_CLASSNOTREG);
}

TEST(GifAnimator, DrawsInlineAndAdvancesWithTheClock) {
  tq::RichHost host(200, 60);
  SendMessage(host.edit, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
  IUnknown* control = createControl();
  ASSERT_EQ(loadFromFile(control, writeGif("anim.gif", {{{255, 0, 0}, 20}, {{0, 0, 255}, 30}})), S_OK);
  host.appendColoured("表情", 0);
  insert(host, control);
  insert(host, control);  // the same emoticon twice
  host.appendColoured("!\r\nx", 0);
  // The two characters take positions 0 and 1, so the pictures are at 2 and 3, side by side and
  // one picture width apart.
  const POINT first = host.pointOf(2), second = host.pointOf(3);
  EXPECT_EQ(second.x - first.x, kSide);
  // Below the baseline: the picture's bottom is the line's bottom.
  const int y = host.pointOf(6).y - 3;
  // Position 6 is the x that starts the second line, after the exclamation mark at 4 and the break
  // at 5; y is therefore three pixels above the first line's bottom, inside both pictures.
  EXPECT_EQ(host.pixel(first.x + 3, y), RGB(255, 0, 0));
  EXPECT_EQ(host.pixel(second.x + 3, y), RGB(255, 0, 0));
  // The first delay of 20 hundredths is 200 ms, so this reaches the blue frame; the 300 ms below
  // use up the second delay and wrap to red.
  pf::advanceClockAndPump(200);
  EXPECT_EQ(host.pixel(first.x + 3, y), RGB(0, 0, 255));
  EXPECT_EQ(host.pixel(second.x + 3, y), RGB(0, 0, 255));
  pf::advanceClockAndPump(300);
  EXPECT_EQ(host.pixel(first.x + 3, y), RGB(255, 0, 0));
  control->Release();
}

TEST(GifAnimator, ControlHoldingItAtManyPositionsIsDestroyedClean) {
  IUnknown* control = createControl();
  ASSERT_EQ(loadFromFile(control, writeGif("many.gif", {{{0, 255, 0}, 5}, {{0, 0, 0}, 5}})), S_OK);
  {
    // The inner scope destroys the edit while the control still lives, with its frames changing
    // every 50 ms.
    tq::RichHost host;
    for (int i = 0; i < 100; ++i) {
      host.appendColoured("行", 0);
      insert(host, control);
    }
    pf::advanceClockAndPump(100);
  }
  pf::advanceClockAndPump(100);  // its timer finds no window to draw in
  // Zero here means that the edit gave back the references of all 100 insertions.
  EXPECT_EQ(control->Release(), 0u);
}

}  // namespace
