// Picture decoders and encoders over DIB sections.
#include "codecs.h"

#include "internal.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <png.h>
// jpeglib's own INT32 would clash with the Win32 one.
#define XMD_H
#include <jpeglib.h>

namespace pf::gdi {
namespace {

// Turns PNG, JPEG, BMP and GIF bytes into DIB sections and writes bitmaps back as PNG or BMP.
// decodePicture picks a decoder from the leading bytes; that decoder checks the stated size before
// it makes a pixel buffer, and reports failure as a null bitmap plus a text. A bitmap returned
// belongs to the caller. PNG, JPEG and GIF rows are copied one by one into a bitmap from newDib,
// while a BMP lets its own header shape the section. straightPixels needs the DecodedInfo filled
// by the same decode, since it takes the transparent index and the meaning of the fourth byte from
// there.
constexpr size_t kMaxFileBytes = size_t(256) << 20;
constexpr LONG kMaxSide = 16384;

// Every picture's size is checked against the limit before a buffer is made for it.
bool fitsPictureLimit(LONG width, LONG height) {
  // The signs are tested before the product, because as size_t a size of -1 by -1 would wrap
  // around to 1. With both sides at most 16384 the product is at most 268435456 and cannot
  // overflow.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         static_cast<size_t>(width) * static_cast<size_t>(height) <= kMaxPicturePixels;
}

// Returns false so that a bool caller can leave in one statement; callers that return a bitmap
// give back null themselves. A null `error` means no text is wanted.
bool fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

// A bottom-up DIB section; colours given for indexed depths.
HBITMAP newDib(LONG width, LONG height, WORD bpp, const std::vector<RGBQUAD>& colors) {
  // Room for 256 colours whatever the depth. At most 2 to the power of bpp entries are copied in,
  // so a 4-bit bitmap takes 16 even when 20 are passed.
  std::vector<BYTE> buffer(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = bpp;
  info->bmiHeader.biCompression = BI_RGB;
  if (bpp <= 8) {
    info->bmiHeader.biClrUsed = static_cast<DWORD>(std::min<size_t>(colors.size(), size_t(1) << bpp));
    std::memcpy(info->bmiColors, colors.data(), info->bmiHeader.biClrUsed * sizeof(RGBQUAD));
    // GDI reads a zero here as a full table, so an empty colour list goes in as a single black
    // entry.
    if (info->bmiHeader.biClrUsed == 0) info->bmiHeader.biClrUsed = 1;
  }
  void* bits = nullptr;
  return CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Writes top-down row `y` of raw bytes into the bitmap.
void putRow(HBITMAP h, LONG y, const BYTE* bytes) {
  auto b = bitmapOf(h);
  // Copies a whole stride, so `bytes` must hold the padding as well as the pixels. A 24-bit row of
  // 5 pixels has 15 bytes of colour but a stride of 16.
  std::memcpy(b->row(y), bytes, static_cast<size_t>(b->stride));
}

// ---------------------------------------------------------------------------------- PNG

HBITMAP decodePng(const BYTE* data, size_t size, DecodedInfo& info, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    fail(error, std::string("PNG header: ") + image.message);
    return nullptr;
  }
  if (image.width > static_cast<png_uint_32>(kMaxSide) || image.height > static_cast<png_uint_32>(kMaxSide) ||
      !fitsPictureLimit(static_cast<LONG>(image.width), static_cast<LONG>(image.height))) {
    // The begin call left libpng holding memory that only a finished read or this call releases,
    // so leaving early has to free it.
    png_image_free(&image);
    fail(error, "PNG size out of range");
    return nullptr;
  }
  const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
  // A colour-mapped file with transparency does not stay indexed: it is read as 32-bit BGRA,
  // because the table given to newDib carries no alpha.
  const bool indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) && !alpha;
  const LONG w = static_cast<LONG>(image.width), h = static_cast<LONG>(image.height);
  std::vector<BYTE> colormap;
  std::vector<RGBQUAD> colors;
  WORD bpp = 24;
  if (indexed) {
    image.format = PNG_FORMAT_BGR_COLORMAP;
    colormap.resize(PNG_IMAGE_COLORMAP_SIZE(image));
    bpp = 8;
  } else {
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    bpp = alpha ? 32 : 24;
  }
  // The size macros work from image.format, so they may run only after the output format is chosen
  // above. These rows are packed, without the padding a DIB row has.
  const size_t rowBytes = PNG_IMAGE_ROW_STRIDE(image);
  std::vector<BYTE> pixels(PNG_IMAGE_BUFFER_SIZE(image, PNG_IMAGE_ROW_STRIDE(image)));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, indexed ? colormap.data() : nullptr)) {
    fail(error, std::string("PNG data: ") + image.message);
    png_image_free(&image);
    return nullptr;
  }
  if (indexed) {
    for (size_t i = 0; i + 2 < colormap.size() && colors.size() < image.colormap_entries; i += 3)
      colors.push_back(RGBQUAD{colormap[i], colormap[i + 1], colormap[i + 2], 0});
  }
  HBITMAP bitmap = newDib(w, h, bpp, colors);
  if (!bitmap) {
    fail(error, "no memory for the picture");
    return nullptr;
  }
  std::vector<BYTE> row(static_cast<size_t>(bitmapOf(bitmap)->stride), 0);
  for (LONG y = 0; y < h; ++y) {
    std::memcpy(row.data(), pixels.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
    putRow(bitmap, y, row.data());
  }
  info.hasAlpha = alpha;
  return bitmap;
}

// ---------------------------------------------------------------------------------- JPEG

struct JpegError {
  // Has to stay the first member: jpegFailed casts the jpeg_error_mgr pointer it gets from libjpeg
  // to a JpegError.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return. The text is formatted first, while cinfo is still
// whole, and then control resumes at the setjmp in decodeJpegRows.
void jpegFailed(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Kept apart from objects with destructors: a failing decoder jumps back here.
bool decodeJpegRows(const BYTE* data, size_t size, std::vector<BYTE>& pixels, LONG& w, LONG& h, std::string& why) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpegFailed;
  err.base.emit_message = jpegQuiet;
  // Gives 0 on the first pass and 1 when jpegFailed jumps. It must come before the first libjpeg
  // call that can fail, or the jump would have no target.
  if (setjmp(err.jump)) {
    why = err.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width > static_cast<JDIMENSION>(kMaxSide) || cinfo.image_height > static_cast<JDIMENSION>(kMaxSide) ||
      !fitsPictureLimit(static_cast<LONG>(cinfo.image_width), static_cast<LONG>(cinfo.image_height))) {
    why = "JPEG size out of range";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Belongs between reading the header, which sets a default, and starting the decompressor, which
  // acts on it. BGR is the byte order of a 24-bit DIB; a file libjpeg cannot convert to it ends in
  // jpegFailed.
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  w = static_cast<LONG>(cinfo.output_width);
  h = static_cast<LONG>(cinfo.output_height);
  pixels.resize(static_cast<size_t>(w) * 3 * static_cast<size_t>(h));
  while (cinfo.output_scanline < cinfo.output_height) {
    // output_scanline is the next row to come and grows as rows are read, so it gives both the
    // target and the end of the loop. At a width of 10, row 3 starts at byte 90.
    JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * w * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

HBITMAP decodeJpeg(const BYTE* data, size_t size, std::string* error) {
  std::vector<BYTE> pixels;
  LONG w = 0, h = 0;
  std::string why;
  if (!decodeJpegRows(data, size, pixels, w, h, why)) {
    fail(error, "JPEG: " + why);
    return nullptr;
  }
  HBITMAP bitmap = newDib(w, h, 24, {});
  if (!bitmap) {
    fail(error, "no memory for the picture");
    return nullptr;
  }
  std::vector<BYTE> row(static_cast<size_t>(bitmapOf(bitmap)->stride), 0);
  for (LONG y = 0; y < h; ++y) {
    std::memcpy(row.data(), pixels.data() + static_cast<size_t>(y) * w * 3, static_cast<size_t>(w) * 3);
    putRow(bitmap, y, row.data());
  }
  return bitmap;
}

// ---------------------------------------------------------------------------------- BMP

HBITMAP decodeBmp(const BYTE* data, size_t size, std::string* error) {
  if (size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) {
    fail(error, "BMP shorter than its headers");
    return nullptr;
  }
  BITMAPFILEHEADER file{};
  std::memcpy(&file, data, sizeof(file));
  BITMAPINFOHEADER head{};
  std::memcpy(&head, data + sizeof(file), sizeof(head));
  // The info header may be longer than the struct, so its own biSize tells where it ends. The
  // pixels must start at or after that end and inside the file; the subtraction for tableBytes
  // below relies on it.
  const size_t headerEnd = sizeof(file) + head.biSize;
  if (head.biSize < sizeof(BITMAPINFOHEADER) || headerEnd > size || file.bfOffBits > size ||
      file.bfOffBits < headerEnd) {
    fail(error, "BMP header out of bounds");
    return nullptr;
  }
  // INT32_MIN is ruled out first because std::abs has no positive value to return for it. Any
  // other negative height marks a top-down picture and is judged by its absolute value.
  if (head.biHeight == INT32_MIN || !fitsPictureLimit(head.biWidth, std::abs(head.biHeight))) {
    fail(error, "BMP size out of range");
    return nullptr;
  }
  // The header, its masks and its colour table, as CreateDIBSection reads them.
  std::vector<BYTE> infoBytes(data + sizeof(file), data + file.bfOffBits);
  // A short colour table is padded with zeros, so that CreateDIBSection finds memory behind the
  // header for as many as 256 colours.
  infoBytes.resize(std::max<size_t>(infoBytes.size(), sizeof(BITMAPINFO) + 256 * sizeof(RGBQUAD)), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(infoBytes.data());
  if (head.biBitCount <= 8) {
    const size_t tableBytes = file.bfOffBits - headerEnd;
    const size_t full = size_t(1) << head.biBitCount;
    if (head.biClrUsed == 0 || head.biClrUsed > full) info->bmiHeader.biClrUsed = static_cast<DWORD>(full);
    // Cuts the count to the four-byte entries there is room for before the pixels. An 8-bit file
    // with biClrUsed 0 and 64 table bytes first counts as 256 colours and ends with 16.
    info->bmiHeader.biClrUsed = static_cast<DWORD>(std::min<size_t>(info->bmiHeader.biClrUsed, tableBytes / 4));
    if (info->bmiHeader.biClrUsed == 0) {
      fail(error, "BMP without its colour table");
      return nullptr;
    }
  }
  info->bmiHeader.biSizeImage = 0;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    fail(error, "BMP format not supported (compression or depth)");
    return nullptr;
  }
  auto b = bitmapOf(bitmap);
  // This check has to wait for the section, because its stride and height give the number of bytes
  // needed. By then there is a bitmap to delete on failure.
  if (file.bfOffBits + b->byteSize() > size) {
    DeleteObject(bitmap);
    fail(error, "BMP pixels cut short");
    return nullptr;
  }
  // The section was made from the file's own header, so row order and padding agree and the pixels
  // can go over in one copy.
  std::memcpy(bits, data + file.bfOffBits, b->byteSize());
  return bitmap;
}

// ---------------------------------------------------------------------------------- GIF

struct GifSource {
  const BYTE* data;
  size_t size;
  size_t offset;
};

// Input callback for giflib; UserData is the GifSource given to DGifOpen. With 10 bytes left, a
// request for 255 copies 10 and returns 10, which giflib takes as a failed read. The offset never
// passes the size, so the subtraction cannot wrap.
int gifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), src->size - src->offset);
  std::memcpy(out, src->data + src->offset, n);
  src->offset += n;
  return static_cast<int>(n);
}

std::vector<RGBQUAD> colorsOf(const ColorMapObject* map) {
  std::vector<RGBQUAD> colors;
  if (!map) return colors;
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    colors.push_back(RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0});
  return colors;
}

// giflib names its errors; an unknown code has no text.
std::string gifError(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF: ") + (text ? text : "damaged file");
}

// The rows of an interlaced frame come in four passes.
std::vector<LONG> gifRowOrder(LONG height, bool interlaced) {
  std::vector<LONG> order;
  order.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (LONG y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  // The n-th row in the stream belongs at the n-th entry of the list. For a height of 10 the
  // passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so each row comes once. A pass that
  // starts beyond the height adds nothing.
  const LONG starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (LONG y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
  return order;
}

// Reads the frame whose descriptor was just read into an 8-bit bitmap of its own size; its
// size is checked before anything is made.
HBITMAP readGifFrame(GifFileType* gif, std::string& why) {
  const GifImageDesc& desc = gif->Image;
  const LONG w = desc.Width, h = desc.Height;
  if (!fitsPictureLimit(w, h)) {
    why = "GIF frame size out of range";
    return nullptr;
  }
  std::vector<RGBQUAD> colors = colorsOf(desc.ColorMap ? desc.ColorMap : gif->SColorMap);
  if (colors.empty()) colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  HBITMAP bitmap = newDib(w, h, 8, colors);
  if (!bitmap) {
    why = "no memory for the picture";
    return nullptr;
  }
  // DGifGetLine writes w indices and putRow reads a whole stride, so the buffer has to hold the
  // larger of the two.
  std::vector<BYTE> row(static_cast<size_t>(std::max<LONG>(bitmapOf(bitmap)->stride, w)), 0);
  for (LONG y : gifRowOrder(h, desc.Interlace)) {
    // A row that fails drops the whole frame, not just the rest of it; frames decoded earlier stay
    // with decodeGif.
    if (DGifGetLine(gif, row.data(), w) != GIF_OK) {
      DeleteObject(bitmap);
      why = gifError(gif->Error);
      return nullptr;
    }
    putRow(bitmap, y, row.data());
  }
  return bitmap;
}

// An extension block; a graphic control block is kept for the next frame.
bool readGifExtension(GifFileType* gif, GraphicsControlBlock& control, bool& hasControl) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
    hasControl = DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK;
  }
  // The remaining sub-blocks must be read even when nobody needs them, or the next
  // DGifGetRecordType would start in the middle of this extension. A null block marks the end.
  while (block) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

}  // namespace

// The length is tested before the bytes are compared, so short input is not read past its end and
// simply comes out as Unknown.
ImageFormat sniffImageFormat(const BYTE* data, size_t size) {
  if (!data) return ImageFormat::Unknown;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::Bmp;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return ImageFormat::Gif;
  return ImageFormat::Unknown;
}

// Walks the records in file order and appends to out.frames, which should therefore come in empty.
// One good frame is enough for success: damage further on ends the loop without an error text. On
// success the caller owns the frames' bitmaps; on failure they are deleted and the list is empty.
bool decodeGif(const BYTE* data, size_t size, GifPicture& out, std::string* error) {
  GifSource src{data, size, 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&src, gifRead, &code);
  if (!gif) return fail(error, gifError(code));
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  // A screen of no size takes its frames' size.
  const bool screenFits = fitsPictureLimit(std::max(out.width, 1), std::max(out.height, 1));
  std::string why;
  if (!screenFits) why = "GIF screen size out of range";
  GraphicsControlBlock control{};
  bool hasControl = false;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  while (why.empty() && record != TERMINATE_RECORD_TYPE) {
    if (DGifGetRecordType(gif, &record) != GIF_OK) break;  // a cut file keeps the frames it has
    if (record == EXTENSION_RECORD_TYPE) {
      if (!readGifExtension(gif, control, hasControl)) break;
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) break;
      GifFrame frame;
      frame.bitmap = readGifFrame(gif, why);
      if (!frame.bitmap) break;
      frame.left = gif->Image.Left;
      frame.top = gif->Image.Top;
      if (hasControl) {
        frame.delay = control.DelayTime;
        frame.disposal = control.DisposalMode;
        frame.transparentIndex = control.TransparentColor;
      }
      // A control block applies to one frame, so the next one starts with the GifFrame defaults
      // unless it brings its own.
      hasControl = false;
      out.frames.push_back(frame);
    }
  }
  // The error has to be read before DGifCloseFile, which frees `gif`.
  if (why.empty() && out.frames.empty()) why = gif->Error ? gifError(gif->Error) : "GIF without frames";
  DGifCloseFile(gif, &code);
  if (out.frames.empty() || !screenFits) {
    for (GifFrame& f : out.frames) DeleteObject(f.bitmap);
    out.frames.clear();
    return fail(error, why);
  }
  return true;
}

HBITMAP decodePicture(const BYTE* data, size_t size, DecodedInfo* info, std::string* error) {
  DecodedInfo local;
  DecodedInfo& i = info ? *info : local;
  // Clears what an earlier call may have left in the caller's info, since most decoders set only
  // some of the fields.
  i = DecodedInfo{};
  i.format = sniffImageFormat(data, size);
  switch (i.format) {
    case ImageFormat::Png: return decodePng(data, size, i, error);
    case ImageFormat::Jpeg: return decodeJpeg(data, size, error);
    case ImageFormat::Bmp: return decodeBmp(data, size, error);
    case ImageFormat::Gif: {
      GifPicture gif;
      if (!decodeGif(data, size, gif, error)) return nullptr;
      // The first frame on the logical screen: what lies outside it is the transparent index
      // when the frame has one, the first colour otherwise.
      GifFrame& first = gif.frames[0];
      auto frame = bitmapOf(first.bitmap);
      // The screen grows to hold the frame: 100 wide with a 20-pixel frame at left 90 gives 110.
      // The result is checked against the limit again, because decodeGif tested the screen and the
      // frame separately.
      const LONG w = std::max<LONG>(gif.width, first.left + frame->width);
      const LONG h = std::max<LONG>(gif.height, first.top + frame->height);
      const bool fits = fitsPictureLimit(w, h);
      HBITMAP screen = fits ? newDib(w, h, 8, frame->colors) : nullptr;
      if (screen) {
        auto s = bitmapOf(screen);
        const uint32_t fill = first.transparentIndex >= 0 ? static_cast<uint32_t>(first.transparentIndex) : 0;
        for (LONG y = 0; y < h; ++y)
          for (LONG x = 0; x < w; ++x) s->setRaw(x, y, fill);
        for (LONG y = 0; y < frame->height; ++y)
          for (LONG x = 0; x < frame->width; ++x) s->setRaw(first.left + x, first.top + y, frame->rawAt(x, y));
      } else {
        fail(error, fits ? "no memory for the picture" : "GIF frame outside the size limit");
      }
      i.transparentIndex = first.transparentIndex;
      for (GifFrame& f : gif.frames) DeleteObject(f.bitmap);
      return screen;
    }
    case ImageFormat::Unknown: break;
  }
  fail(error, "not a PNG, JPEG, BMP or GIF picture");
  return nullptr;
}

bool straightPixels(HBITMAP bitmap, const DecodedInfo& info, std::vector<uint32_t>& out, int& width, int& height) {
  auto b = bitmapOf(bitmap);
  if (!b) return false;
  width = b->width;
  height = b->height;
  out.resize(static_cast<size_t>(width) * height);
  for (LONG y = 0; y < height; ++y) {
    uint32_t* row = out.data() + static_cast<size_t>(y) * width;
    if (b->bpp <= 8) {
      for (LONG x = 0; x < width; ++x) {
        const uint32_t index = b->rawAt(x, y);
        // With transparentIndex 5, pixels of index 5 keep their colour and get no alpha, while the
        // others become opaque. A negative transparentIndex matches no pixel.
        row[x] = b->colorOfRaw(index) | (static_cast<int>(index) == info.transparentIndex ? 0 : 0xFF000000u);
      }
    } else {
      b->readColors(0, y, width, row);
      if (!info.hasAlpha)
        for (LONG x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
  }
  return true;
}

bool encodePng(HBITMAP bitmap, std::vector<BYTE>& out) {
  auto b = bitmapOf(bitmap);
  if (!b) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(b->width);
  image.height = static_cast<png_uint_32>(b->height);
  std::vector<BYTE> pixels;
  std::vector<BYTE> colormap;
  const bool indexed = b->bpp <= 8 && !b->colors.empty();
  if (indexed) {
    image.format = PNG_FORMAT_BGR_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(b->colors.size());
    for (const RGBQUAD& q : b->colors) colormap.insert(colormap.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed});
    pixels.resize(static_cast<size_t>(b->width) * b->height);
    for (LONG y = 0; y < b->height; ++y)
      for (LONG x = 0; x < b->width; ++x) pixels[static_cast<size_t>(y) * b->width + x] = static_cast<BYTE>(b->rawAt(x, y));
  } else {
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(static_cast<size_t>(b->width) * 4 * b->height);
    for (LONG y = 0; y < b->height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels.data() + static_cast<size_t>(y) * b->width * 4);
      b->readColors(0, y, b->width, row);
      // Depths below 32 bits have no alpha of their own and are written opaque; a 32-bit bitmap
      // keeps the fourth byte it holds.
      if (b->bpp != 32)
        for (LONG x = 0; x < b->width; ++x) row[x] |= 0xFF000000u;
    }
  }
  // The first call has no buffer and only finds the size. The second writes the file and sets
  // `size` again, and `out` is cut to that.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, indexed ? colormap.data() : nullptr))
    return false;
  out.resize(size);
  const bool ok = png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0,
                                            indexed ? colormap.data() : nullptr);
  out.resize(size);
  return ok;
}

bool encodeBmp(HBITMAP bitmap, std::vector<BYTE>& out) {
  auto b = bitmapOf(bitmap);
  if (!b) return false;
  // A 16-bit BI_RGB file means 5-5-5 colours, so a 5-6-5 bitmap is widened to 24 bits rather than
  // written with its rows unchanged.
  const WORD bpp = b->bpp == 16 && b->rgb565 ? 24 : b->bpp;
  const LONG stride = ((b->width * bpp + 31) / 32) * 4;
  const size_t colors = bpp <= 8 ? b->colors.size() : 0;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER head{};
  head.biSize = sizeof(head);
  head.biWidth = b->width;
  head.biHeight = b->height;
  head.biPlanes = 1;
  head.biBitCount = bpp;
  head.biCompression = BI_RGB;
  head.biSizeImage = static_cast<DWORD>(stride * b->height);
  head.biClrUsed = static_cast<DWORD>(colors);
  file.bfType = 0x4D42;
  file.bfOffBits = static_cast<DWORD>(sizeof(file) + sizeof(head) + colors * sizeof(RGBQUAD));
  file.bfSize = file.bfOffBits + head.biSizeImage;
  out.resize(file.bfSize, 0);
  std::memcpy(out.data(), &file, sizeof(file));
  std::memcpy(out.data() + sizeof(file), &head, sizeof(head));
  if (colors) std::memcpy(out.data() + sizeof(file) + sizeof(head), b->colors.data(), colors * sizeof(RGBQUAD));
  std::vector<uint32_t> line(static_cast<size_t>(b->width));
  for (LONG y = 0; y < b->height; ++y) {
    // A positive biHeight means the last row comes first: in a picture 10 rows high, row 0 goes to
    // slot 9.
    BYTE* dst = out.data() + file.bfOffBits + static_cast<size_t>(b->height - 1 - y) * stride;
    if (bpp == b->bpp) {
      std::memcpy(dst, b->row(y), static_cast<size_t>(std::min(stride, b->stride)));
      continue;
    }
    b->readColors(0, y, b->width, line.data());
    for (LONG x = 0; x < b->width; ++x) std::memcpy(dst + x * 3, &line[static_cast<size_t>(x)], 3);
  }
  return true;
}

bool readWholeFile(const char* path, std::vector<BYTE>& out) {
  if (!path) return failWith(ERROR_INVALID_PARAMETER, false);
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  bool ok = high == 0 && low != INVALID_FILE_SIZE && low <= kMaxFileBytes;
  if (ok) {
    out.resize(low);
    DWORD read = 0;
    // An empty file succeeds without a read and leaves `out` empty. Fewer bytes than the size
    // promised count as failure, so use `out` only when the result is true.
    ok = low == 0 || (ReadFile(file, out.data(), low, &read, nullptr) && read == low);
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  CloseHandle(file);
  return ok;
}

}  // namespace pf::gdi
