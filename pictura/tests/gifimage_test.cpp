// GIF files split into frames: byte arrays built here for each layout the parser meets, the
// frames' pictures drawn, and reads that never pass the end of the data.
#include "GIFImage.h"
#include "PicturaTesting.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace pictura_test;
using Bytes = std::vector<BYTE>;

// The palette of every test file: red, green, blue, white.
const BYTE kPalette[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// The image data of a 2 × 2 picture of one colour index: LZW codes of 3 bits, a clear code
// before each pixel so the code size never grows.
Bytes pixelData(BYTE index) {
  // With a minimum code size of 2 the colour indexes are codes 0 to 3, 4 is the clear code and 5
  // ends the data. Four pairs of clear code and pixel plus the end code make 9 codes, 27 bits, so
  // the result has 4 bytes.
  std::vector<int> codes;
  for (int i = 0; i < 4; ++i) codes.insert(codes.end(), {4, index});
  codes.push_back(5);
  Bytes data;
  unsigned bits = 0;
  int count = 0;
  for (int code : codes) {
    // Codes are packed from the lowest bit up. For index 1 the codes 4, 1, 4 give 4 + 8 + 256 =
    // 268: the byte 12 is written and one bit is carried into the next.
    bits |= static_cast<unsigned>(code) << count;
    count += 3;
    for (; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<BYTE>(bits));
  }
  // The last 3 bits, the end code, do not fill a byte and are written with zeros above them.
  if (count) data.push_back(static_cast<BYTE>(bits));
  return data;
}

// Builds a GIF block by block; calls are chained and the bytes come out in call order. Nothing is
// checked, so a test can equally well write a wrong signature, leave out the trailer or put
// garbage between blocks.
class Gif {
 public:
  explicit Gif(const char* signature = "GIF89a", bool globalTable = true, BYTE background = 0) {
    add(signature);
    // The 2 by 2 screen size is written low byte first. In 0x81 the top bit announces a global
    // colour table and the low bits hold 1, which means 2^(1+1) = 4 colours, the 12 bytes of
    // kPalette. Signature and descriptor take 13 bytes, so the first block starts at 25 with a
    // table and at 13 without.
    bytes_.insert(bytes_.end(), {2, 0, 2, 0, static_cast<BYTE>(globalTable ? 0x81 : 0), background, 0});
    if (globalTable) bytes_.insert(bytes_.end(), std::begin(kPalette), std::end(kPalette));
  }
  // An 8 byte block. The disposal sits in bits 2 to 4 of the packed byte, so disposal 2 is written
  // as 8, and the delay goes low byte first. The transparency and user input bits stay 0.
  Gif& control(WORD delay, BYTE disposal) {
    bytes_.insert(bytes_.end(), {0x21, 0xF9, 4, static_cast<BYTE>(disposal << 2), static_cast<BYTE>(delay),
                                 static_cast<BYTE>(delay >> 8), 0, 0});
    return *this;
  }
  Gif& comment(const char* text) {
    // The text is a single sub-block with a one byte length, so it can have at most 255
    // characters.
    bytes_.insert(bytes_.end(), {0x21, 0xFE, static_cast<BYTE>(std::strlen(text))});
    add(text);
    bytes_.push_back(0);
    return *this;
  }
  Gif& plainText() {
    // The 12 bytes after the length 12 are the text grid and its colours; the final 2 is already
    // the length of the sub-block holding "hi".
    bytes_.insert(bytes_.end(), {0x21, 0x01, 12, 0, 0, 0, 0, 2, 0, 2, 0, 1, 1, 0, 1, 2});
    add("hi");
    bytes_.push_back(0);
    return *this;
  }
  Gif& application() {
    bytes_.insert(bytes_.end(), {0x21, 0xFF, 11});
    add("NETSCAPE2.0");
    // A sub-block of three bytes, then the 0 that ends the extension; with the name in front the
    // block has 19 bytes.
    bytes_.insert(bytes_.end(), {3, 1, 0, 0, 0});
    return *this;
  }
  // Descriptor, optional local table, code size and one data sub-block: 17 bytes, or 29 with the
  // table.
  Gif& image(BYTE index, bool localTable = false) {
    bytes_.insert(bytes_.end(), {',', 0, 0, 0, 0, 2, 0, 2, 0, static_cast<BYTE>(localTable ? 0x81 : 0)});
    if (localTable) bytes_.insert(bytes_.end(), std::begin(kPalette), std::end(kPalette));
    const Bytes data = pixelData(index);
    // The minimum code size has to be 2, because pixelData writes 3 bit codes with 4 as clear and
    // 5 as end.
    bytes_.push_back(2);
    bytes_.push_back(static_cast<BYTE>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    bytes_.push_back(0);
    return *this;
  }
  Gif& trailer() {
    bytes_.push_back(';');
    return *this;
  }
  // Appends bytes as they are, for blocks the other methods would not write.
  Gif& raw(std::initializer_list<BYTE> more) {
    bytes_.insert(bytes_.end(), more);
    return *this;
  }
  Bytes bytes() const { return bytes_; }

 private:
  void add(const char* text) { bytes_.insert(bytes_.end(), text, text + std::strlen(text)); }
  Bytes bytes_;
};

// The vector is a copy that is gone when this returns, so frames drawn afterwards cannot depend on
// the file's bytes.
bool load(CGIFImage& gif, Bytes bytes) { return gif.LoadFromMemroy(bytes.data(), static_cast<long>(bytes.size())); }

// Separates what refuses a whole file from what merely ends the reading. A wrong signature, or a
// control extension followed by a trailer or garbage, makes the load fail, even after a good
// frame. A missing trailer or garbage straight after a frame keeps the frames read so far.
TEST(GifLayouts, FramesOfEachLayout) {
  struct Case {
    const char* name;
    Bytes bytes;
    // True does not promise a frame: a valid header with no image loads with none.
    bool result;
    int frames;
    // 0xFFFF stands for a frame with no control extension of its own; a plain text block uses up
    // the extension before it, so the image after it gets 0xFFFF too.
    DWORD delay;  // of the first frame
    DWORD disposal;
  } cases[] = {
      {"header and trailer only", Gif().trailer().bytes(), true, 0, 0, 0},
      {"control, comment, image", Gif().control(25, 2).comment("smile").image(0).trailer().bytes(), true, 1, 25, 2},
      {"control, plain text: no frame", Gif().control(25, 2).plainText().trailer().bytes(), true, 0, 0, 0},
      {"the image after a plain text is its own", Gif().control(25, 2).plainText().image(1).trailer().bytes(), true, 1,
       0xFFFF, 0},
      {"image without a control extension", Gif().image(1).trailer().bytes(), true, 1, 0xFFFF, 0},
      {"application extension skipped", Gif().application().control(7, 1).image(0).image(1).trailer().bytes(), true,
       2, 7, 1},
      {"GIF87a", Gif("GIF87a").image(0).trailer().bytes(), true, 1, 0xFFFF, 0},
      {"GIF88a is refused", Gif("GIF88a").image(0).trailer().bytes(), false, 0, 0, 0},
      {"not a GIF", Gif("PNG89a").trailer().bytes(), false, 0, 0, 0},
      {"a control extension before the trailer", Gif().image(0).control(3, 0).trailer().bytes(), false, 0, 0, 0},
      {"a control extension before garbage", Gif().control(3, 0).raw({0x99, 1, 2, 3}).bytes(), false, 0, 0, 0},
      {"no trailer", Gif().image(0).bytes(), true, 1, 0xFFFF, 0},
      {"garbage after a frame", Gif().image(0).raw({0x99}).image(1).bytes(), true, 1, 0xFFFF, 0},
  };
  for (const Case& c : cases) {
    CGIFImage gif;
    EXPECT_EQ(load(gif, c.bytes), c.result) << c.name;
    EXPECT_EQ(gif.GetFrameCount(), c.frames) << c.name;
    // IsNull follows the number of frames and not the result of the load.
    EXPECT_EQ(gif.IsNull(), c.frames == 0) << c.name;
    if (c.frames > 0) {
      EXPECT_EQ(gif.GetCurrentFrame()->dwDelayTime, c.delay) << c.name;
      EXPECT_EQ(gif.GetCurrentFrame()->dwDisposal, c.disposal) << c.name;
      EXPECT_EQ(gif.GetCurrentFrame()->wWidth, 2) << c.name;
      EXPECT_NE(gif.GetCurrentFrame()->pPicture, nullptr) << c.name;
    } else {
      EXPECT_EQ(gif.GetCurrentFrame(), nullptr) << c.name;
    }
    // The width comes from the screen descriptor, so an accepted file without frames still reports
    // 2, while a refused one reports 0.
    EXPECT_EQ(gif.GetWidth(), c.result ? 2 : 0) << c.name;
  }
}

// The index is looked up in the global table alone, and white is the answer when that fails. In
// the second case the local table does have green at index 1, yet white is expected; in the third,
// index 9 is beyond the four colours.
TEST(GifLayouts, TheBackgroundColourComesFromTheGlobalTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    COLORREF background;
  } cases[] = {
      {"index 1", Gif("GIF89a", true, 1).image(0).trailer().bytes(), RGB(0, 255, 0)},
      {"no global table", Gif("GIF89a", false, 1).image(0, true).trailer().bytes(), RGB(255, 255, 255)},
      {"index beyond the table", Gif("GIF89a", true, 9).image(0).trailer().bytes(), RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    CGIFImage gif;
    EXPECT_TRUE(load(gif, c.bytes)) << c.name;
    EXPECT_EQ(gif.GetBackgroundColor(), c.background) << c.name;
    EXPECT_EQ(gif.GetFrameCount(), 1) << c.name;
  }
}

// Cuts a two frame file at every length from the bare signature up to one byte short. A cut never
// makes the load fail. Nor does a control extension that ends the data, unlike one that stands
// before a trailer.
TEST(GifLayouts, DataCutShortKeepsTheFramesBeforeIt) {
  const Bytes whole = Gif().control(4, 0).image(0).control(5, 0).image(1).trailer().bytes();
  // 25 bytes of header and table, 8 of control extension and 17 of image: 50. The whole file has
  // 76, so lengths 50 to 74 keep one frame and 75, with just the trailer gone, keeps both.
  const size_t firstFrameEnd = Gif().control(4, 0).image(0).bytes().size();
  for (size_t size = 6; size < whole.size(); ++size) {
    CGIFImage gif;
    // The cut is an array of its own, so a read past its end leaves the allocation instead of
    // finding the rest of the file.
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
    EXPECT_TRUE(load(gif, cut)) << size;
    const int framesWhole = size < firstFrameEnd ? 0 : size < whole.size() - 1 ? 1 : 2;  // the trailer may be missing
    EXPECT_EQ(gif.GetFrameCount(), framesWhole) << size;
  }
  // A sub-block whose length runs past the end, and a header cut inside its colour table.
  CGIFImage gif;
  // The second image claims a sub-block of 200 bytes where two follow; that frame is dropped and
  // the first stays.
  EXPECT_TRUE(load(gif, Gif().image(0).raw({',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 200, 1, 2}).bytes()));
  EXPECT_EQ(gif.GetFrameCount(), 1);
  Bytes header = Gif().bytes();
  // The header has 25 bytes; 20 leaves 7 of the 12 colour table bytes.
  header.resize(20);
  EXPECT_TRUE(load(gif, header));
  // The frame of the load before is gone: loading again replaces what the object held.
  EXPECT_TRUE(gif.IsNull());
  EXPECT_FALSE(gif.LoadFromMemroy(nullptr, 10));
  // Five bytes cannot hold the signature, so this is refused, whereas six are accepted in the loop
  // above.
  EXPECT_FALSE(load(gif, Bytes{'G', 'I', 'F', '8', '9'}));
}

// Drawing without a frame number draws the current frame and moves to the next, going back to 0
// after the last; with a number it draws that frame, counted from 0.
TEST(GifFrames, DrawingTheCurrentFrameCyclesThroughTheFrames) {
  CGIFImage gif;
  ASSERT_TRUE(load(gif, Gif().control(1, 0).image(0).control(1, 0).image(1).control(1, 0).image(2).trailer().bytes()));
  ASSERT_EQ(gif.GetFrameCount(), 3);
  tq::Canvas canvas(4, 4, bgr(kBackground));
  const uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gif.GetCurrentIndex(), i);
    gif.DrawImageFrame(CDC::FromHandle(canvas.dc), 1, 1);
    EXPECT_EQ(canvas.at(2, 2) & 0xFFFFFF, expected[i]);
    // The 2 by 2 frame at 1, 1 covers 1 to 2 in both directions, so the corner must keep the
    // background.
    EXPECT_EQ(canvas.at(0, 0) & 0xFFFFFF, bgr(kBackground));
  }
  EXPECT_EQ(gif.GetCurrentIndex(), 0);
  gif.DrawImageFrame(CDC::FromHandle(canvas.dc), 0, 0, 1);
  EXPECT_EQ(canvas.at(0, 0) & 0xFFFFFF, 0x00FF00u);
  bool thrown = false;
  try {
    // With three frames, 3 is the first number out of range.
    gif.DrawImageFrame(CDC::FromHandle(canvas.dc), 0, 0, 3);
  } catch (CInvalidArgException* pException) {
    // MFC exceptions are thrown as pointers, and whoever catches one has to release it with
    // Delete.
    pException->Delete();
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  gif.DestroyImage();
  EXPECT_TRUE(gif.IsNull());
  EXPECT_EQ(gif.GetWidth(), 0);
}

TEST(GifFrames, LoadsFromTheResourceModuleAndFromFiles) {
  CGIFImage gif;
  // Name and type are both required; a null for either is refused.
  EXPECT_FALSE(gif.LoadFromResource(nullptr, "GIF"));
  EXPECT_FALSE(gif.LoadFromResource("WINK", nullptr));
  EXPECT_FALSE(gif.LoadFromResource("NO_SUCH_GIF", "GIF"));
  ASSERT_TRUE(gif.LoadFromResource("WINK", "GIF"));
  EXPECT_EQ(gif.GetFrameCount(), 2);
  EXPECT_EQ(gif.GetCurrentFrame()->dwDelayTime, 10u);
  EXPECT_EQ(gif.GetCurrentFrame()->dwDisposal, 1u);

  const std::string path = std::string(std::getenv("TQ_TEST_HOME")) + "/three.gif";
  const Bytes bytes = Gif().image(0).image(1).image(2).trailer().bytes();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The object still holds the two frames of the resource; unlike the PNG classes it takes a new
  // load without DestroyImage.
  ASSERT_TRUE(gif.LoadFromFile(path.c_str()));
  EXPECT_EQ(gif.GetFrameCount(), 3);
  // A failed load also drops the frames held before, so the three frames are gone.
  EXPECT_FALSE(gif.LoadFromFile((path + ".missing").c_str()));
  EXPECT_TRUE(gif.IsNull());
  EXPECT_FALSE(gif.LoadFromFile(nullptr));
}

// Calls the parser's steps directly: kind and size of the block at the current position, then a
// move past it. The sizes depend on exact byte counts, so a change to the Gif builder has to be
// followed here.
TEST(GifParser, BlockKindsSizesAndPackedFields) {
  Bytes bytes = Gif().application().comment("ab").control(1, 3).image(0, true).trailer().bytes();
  CGIFImage gif;
  // Reading starts at 25, after the 13 header bytes and the 12 of the global table.
  tagImageDataInfo info{static_cast<LONG>(bytes.size()), 13 + 12, 12, bytes.data()};
  const struct {
    enGIFBlockTypes kind;
    // Sizes cover the whole block with its introducer and final 0: the comment is 3 + 2 + 1 = 6.
    // The image adds up to 29 with its local table.
    long size;
  } blocks[] = {{BLOCK_APPEXT, 19}, {BLOCK_COMMEXT, 6}, {BLOCK_CONTROLEXT, 8},
                {BLOCK_IMAGE, 11 + 12 + 1 + static_cast<long>(pixelData(0).size()) + 1}, {BLOCK_TRAILER, 1}};
  for (const auto& block : blocks) {
    EXPECT_EQ(gif.GetCurrentBlockType(info), block.kind);
    EXPECT_EQ(gif.GetCurrentBlockSize(info), block.size);
    // Moving past the trailer still succeeds, though it leaves the position at the end of the
    // data; the next move is the one that fails.
    EXPECT_TRUE(gif.SwitchNextBlock(info));
  }
  EXPECT_EQ(gif.GetCurrentBlockType(info), BLOCK_UNKNOWN);  // at the end
  EXPECT_EQ(gif.GetCurrentBlockSize(info), -1);
  EXPECT_FALSE(gif.SwitchNextBlock(info));

  // Two sub-blocks with their length bytes, 4 and 2, and the final 0 make 7.
  Bytes sub = {3, 1, 2, 3, 1, 9, 0};
  tagImageDataInfo subInfo{static_cast<LONG>(sub.size()), 0, 0, sub.data()};
  EXPECT_EQ(gif.GetSubBlockSize(subInfo, 0), 7);
  subInfo.lTotalSize = 6;  // the final 0 is missing
  EXPECT_EQ(gif.GetSubBlockSize(subInfo, 0), -1);

  const tagGIFLSDescriptor screen{2, 2, 0xB5, 0, 0};  // 1 011 0 101
  EXPECT_EQ(CGIFImage::GetPackedValue(&screen, LSD_GLOBALCOLORTABLE), 1);
  // The colour resolution is returned as stored plus one, 3 becoming 4, while the table size below
  // is returned as stored.
  EXPECT_EQ(CGIFImage::GetPackedValue(&screen, LSD_COLORRESOLUTION), 4);
  EXPECT_EQ(CGIFImage::GetPackedValue(&screen, LSD_SORT), 0);
  EXPECT_EQ(CGIFImage::GetPackedValue(&screen, LSD_COLORTABLESIZE), 5);
  // The two bits between the sort flag and the table size are reserved and belong to no field.
  const tagGIFImageDescriptor image{',', 0, 0, 2, 2, 0x63};  // 0 1 1 00 011
  EXPECT_EQ(CGIFImage::GetPackedValue(&image, ID_LOCALCOLORTABLE), 0);
  EXPECT_EQ(CGIFImage::GetPackedValue(&image, ID_INTERLACE), 1);
  EXPECT_EQ(CGIFImage::GetPackedValue(&image, ID_SORT), 1);
  EXPECT_EQ(CGIFImage::GetPackedValue(&image, ID_COLORTABLESIZE), 3);
  const tagGIFControlExt control{0x21, 0xF9, 4, 0x0F, 0, 0, 0};  // 000 011 1 1
  EXPECT_EQ(CGIFImage::GetPackedValue(&control, GCX_DISPOSAL), 3);
  EXPECT_EQ(CGIFImage::GetPackedValue(&control, GCX_USERINPUT), 1);
  EXPECT_EQ(CGIFImage::GetPackedValue(&control, GCX_TRANSPARENTCOLOR), 1);
  // A field number other than the three above gives 0 and not a neighbouring bit.
  EXPECT_EQ(CGIFImage::GetPackedValue(&control, static_cast<enControlExtValues>(3)), 0);
}

}  // namespace
