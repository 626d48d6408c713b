// Writes the seeds that need the project's own writers or the picture libraries: small valid
// pictures of each format (the GIFs for the animation parser too), data archives, compound
// files and a friends store. Run once with the corpus folder; the files it writes are kept in
// the repository.
//   fuzz_make_seeds fuzz/corpus
#include <windows.h>

#include "ArchivePassword.h"
#include "IUserInformation.h"
#include "PackReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <png.h>
#define XMD_H
#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

// Pictures are encoded in memory from arithmetic pixel patterns and saved by one function, while
// archives and compound files are written straight to disk by the libraries that build them.
// Whichever way a seed is written, its parent folders are created first. Paths are laid out in
// main, with a subfolder for each group of seeds under the corpus folder.
void Write(const fs::path& path, const std::vector<BYTE>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Calls libpng twice: with no buffer it only reports the size needed, then it encodes, and the
// last resize trims to the bytes written. The row stride of 0 means tightly packed rows, so
// channels must agree with format: 5 by 3 in RGB takes 5 * 3 * 3 = 45 bytes.
std::vector<BYTE> Png(int w, int h, png_uint_32 format, int channels) {
  std::vector<BYTE> pixels(static_cast<size_t>(w * h * channels));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 37);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = format;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<BYTE> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::vector<BYTE> Jpeg(int w, int h, bool progressive) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from null and 0, libjpeg allocates the buffer itself and leaves it to the caller,
  // hence the free further down.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before; quality and progression adjust
  // the defaults, so they come after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 50, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<BYTE> row(static_cast<size_t>(w * 3));
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<BYTE>(i * 11 + cinfo.next_scanline * 29);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The buffer and size are final only after jpeg_finish_compress has flushed the data.
  std::vector<BYTE> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// Frame f is placed at (f, f) and is f pixels smaller each way, so three frames of 6 by 5 become 6
// by 5, 5 by 4 and 4 by 3. The frame count must therefore not exceed w or h.
std::vector<BYTE> Gif(int w, int h, int frames, bool interlaced) {
  std::vector<BYTE> bytes;
  auto write = [](GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    // giflib takes a count other than the one it asked for as a failed write.
    return n;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, write, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb{};
    gcb.DelayTime = 5;
    // Odd frames make colour 3 transparent and even frames have none; the disposal mode runs
    // through 0, 1 and 2.
    gcb.TransparentColor = f % 2 ? 3 : -1;
    gcb.DisposalMode = f % 3;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the image after it, so it goes before the descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    // Frame 1 carries a local colour map; the other frames rely on the global one.
    EGifPutImageDesc(gif, f, f, w - f, h - f, interlaced, f == 1 ? map : nullptr);
    std::vector<GifByteType> line(static_cast<size_t>(w));
    for (int y = 0; y < h - f; ++y) {
      for (int x = 0; x < w - f; ++x) line[static_cast<size_t>(x)] = static_cast<GifByteType>((x + y + f) % 4);
      EGifPutLine(gif, line.data(), w - f);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

std::vector<BYTE> Bmp(int w, int h, WORD bpp) {
  // Rows are padded to 4 bytes: 5 pixels at 8 bits are 40 bits, (40 + 31) / 32 = 2, so 8 bytes.
  const int stride = ((w * bpp + 31) / 32) * 4;
  // Depths up to 8 bits need a palette of 4-byte entries, 256 of them at 8 bits and 2 at 1 bit;
  // deeper pixels hold their colour directly.
  const DWORD colors = bpp <= 8 ? (1u << bpp) : 0;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER head{sizeof(BITMAPINFOHEADER), w, h, 1, bpp, BI_RGB, 0, 0, 0, colors, 0};
  file.bfType = 0x4D42;
  file.bfOffBits = static_cast<DWORD>(sizeof(file) + sizeof(head) + colors * 4);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * h);
  std::vector<BYTE> out(file.bfSize);
  std::memcpy(out.data(), &file, sizeof(file));
  std::memcpy(out.data() + sizeof(file), &head, sizeof(head));
  // The pattern covers the palette as well as the pixels.
  for (size_t i = sizeof(file) + sizeof(head); i < out.size(); ++i) out[i] = static_cast<BYTE>(i * 13);
  return out;
}


// A data archive holding one entry, through the project's own writer.
void Archive(const fs::path& out, const char* entry, const std::string& content, const char* password) {
  // The zip writer takes a path, not bytes, so the content passes through a temporary file.
  fs::path source = fs::temp_directory_path() / "tq-seed-entry";
  std::ofstream(source, std::ios::binary) << content;
  fs::create_directories(out.parent_path());
  PackReader::AddFileToZip(out.c_str(), entry, source.c_str(), password);
  fs::remove(source);
}

bool PutStream(IStorage* storage, const WCHAR* name, const void* data, ULONG size) {
  IStream* stream = nullptr;
  if (FAILED(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream))) return false;
  stream->Write(data, size, nullptr);
  stream->Release();
  return true;
}

// A compound file with one storage per record, each holding a stream of that name.
void Compound(const fs::path& out, const std::vector<std::pair<std::wstring, std::vector<BYTE>>>& storages,
              const WCHAR* streamName) {
  fs::create_directories(out.parent_path());
  const std::string path = out.string();
  std::wstring wide(path.begin(), path.end());
  IStorage* root = nullptr;
  if (FAILED(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root))) return;
  for (const auto& [name, bytes] : storages) {
    IStorage* child = nullptr;
    // A storage that cannot be created is skipped and the rest are still written.
    if (FAILED(root->CreateStorage(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &child))) continue;
    PutStream(child, streamName, bytes.data(), static_cast<ULONG>(bytes.size()));
    child->Commit(0);
    child->Release();
  }
  // A stream directly in the root gives a reader an element that is not a record storage.
  PutStream(root, L"Loose", "top", 3);
  root->Commit(0);
  root->Release();
}

// Returns the struct's raw bytes, so the seed follows the struct layout this program is built
// with. Zeroing it first and copying at most size - 1 characters keeps both texts terminated.
std::vector<BYTE> Companion(DWORD id, BYTE kind, const char* note, const char* nick) {
  tagCompanionInfo info{};
  info.dwUserID = id;
  info.dwGameID = id + 1000;
  info.cbCompanion = kind;
  std::strncpy(info.szUserNote, note, sizeof(info.szUserNote) - 1);
  std::strncpy(info.szNickName, nick, sizeof(info.szNickName) - 1);
  std::vector<BYTE> bytes(sizeof(info));
  std::memcpy(bytes.data(), &info, sizeof(info));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const fs::path corpus = fs::absolute(argv[1]);
  const fs::path pictures = corpus / "picture";
  Write(pictures / "rgb.png", Png(5, 3, PNG_FORMAT_RGB, 3));
  Write(pictures / "alpha.png", Png(4, 4, PNG_FORMAT_RGBA, 4));
  Write(pictures / "grey.png", Png(3, 2, PNG_FORMAT_GRAY, 1));
  Write(pictures / "flat.jpg", Jpeg(9, 7, false));
  Write(pictures / "progressive.jpg", Jpeg(17, 9, true));
  for (const fs::path& folder : {pictures, corpus / "gif_frames"}) {
    Write(folder / "frames.gif", Gif(6, 5, 3, false));
    Write(folder / "interlaced.gif", Gif(4, 9, 1, true));
  }
  Write(pictures / "indexed.bmp", Bmp(5, 3, 8));
  Write(pictures / "mono.bmp", Bmp(9, 2, 1));
  Write(pictures / "colour.bmp", Bmp(3, 3, 24));
  Write(pictures / "alpha.bmp", Bmp(2, 2, 32));

  Archive(corpus / "zip_archive" / "shieldword.dat", "shieldword.ini", "[Shield]\r\nWord1=abc\r\n", kArchivePassword);
  Archive(corpus / "zip_archive" / "dimensioncode.dat", "dimensioncode.ini", "[Code]\r\nUrl=http://127.0.0.1/\r\n",
          kArchivePassword);
  // A valid archive, but locked with a different password from the two above.
  Archive(corpus / "zip_archive" / "wrong-password.dat", "shieldword.ini", "[Shield]\r\n", "another password");

  Compound(corpus / "friends_store" / "two.dat",
           {{L"10001", Companion(10001, 1, "note", "nick")}, {L"10002", Companion(10002, 2, "", "other")}},
           L"CompanionInfo");
  // Thirty filler bytes take the place of a record built from tagCompanionInfo.
  Compound(corpus / "friends_store" / "short-record.dat", {{L"7", std::vector<BYTE>(30, 'x')}}, L"CompanionInfo");
  // Compound files keep streams under 4096 bytes in a shared mini stream, so 100 and 5000 bytes
  // cover both ways of storing them.
  Compound(corpus / "compound_file" / "nested.dat",
           {{L"Storage", std::vector<BYTE>(100, 'a')}, {L"Another", std::vector<BYTE>(5000, 'b')}}, L"Data");
  return 0;
}
