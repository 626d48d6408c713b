/*
 * Splits GIF data into blocks with a cursor and turns each image block into an OLE picture. The
 * file and resource loaders copy their bytes into memory and hand them to LoadFromMemroy, which
 * walks the blocks and calls MakeFrame. The size helpers measure a block without moving the
 * cursor; SwitchNextBlock moves it. Frames own their pictures until DestroyImage, and drawing
 * reads only the finished frames, so the source bytes can be freed after a load.
 */
#include "GIFImage.h"

#include <cstring>

namespace {

constexpr long kScreenHeaderSize = 13;      // signature, version and logical screen descriptor
constexpr long kMaxFileSize = 32L << 20;    // emoticons are a few KiB
constexpr BYTE kTrailer = 0x3B;

// Compares the count with what is left instead of adding it to the position, so a large count
// cannot overflow. A count of 0 exactly at the end still fits.
bool fits(const tagImageDataInfo& info, long pos, long count) {
  return pos >= 0 && count >= 0 && pos <= info.lTotalSize && count <= info.lTotalSize - pos;
}

// Bytes in a colour table, 3 for each of 2^(n+1) entries, or 0 when the top bit says there is
// none. A packed byte of 0xF7 gives 3 << 8 = 768; 0x80 gives 6.
long colourTableSize(BYTE packed) { return (packed & 0x80) ? 3L << ((packed & 7) + 1) : 0; }

WORD wordAt(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

CGIFImage::CGIFImage() = default;

CGIFImage::~CGIFImage() { DestroyImage(); }

void CGIFImage::DestroyImage() {
  m_wWidth = 0;
  m_wHeight = 0;
  m_nCurrentIndex = 0;
  m_crBackground = RGB(255, 255, 255);
  // The array holds plain interface pointers, so each reference must be released before the
  // records are removed.
  for (INT_PTR i = 0; i < m_FrameArray.GetCount(); ++i) {
    if (m_FrameArray[i].pPicture) m_FrameArray[i].pPicture->Release();
  }
  m_FrameArray.RemoveAll();
}

bool CGIFImage::LoadFromFile(LPCTSTR pszFileName) {
  if (!pszFileName) return false;
  // The old image is dropped before the file is opened, so a failed open leaves the object empty;
  // a null name leaves it as it was.
  DestroyImage();
  HANDLE file = CreateFile(pszFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bool loaded = false;
  if (size != INVALID_FILE_SIZE && size <= static_cast<DWORD>(kMaxFileSize)) {
    // An empty file still gets one byte of memory; LoadFromMemroy then turns it down for its size.
    // With GMEM_FIXED the handle is itself the address, so no lock is needed.
    if (HGLOBAL memory = GlobalAlloc(GMEM_FIXED, size ? size : 1)) {
      DWORD read = 0;
      auto* bytes = static_cast<BYTE*>(memory);
      if (ReadFile(file, bytes, size, &read, nullptr) && read == size) loaded = LoadFromMemroy(bytes, size);
      GlobalFree(memory);
    }
  }
  CloseHandle(file);
  return loaded;
}

bool CGIFImage::LoadFromResource(LPCTSTR pszResourceName, LPCTSTR pszResourceType) {
  if (!pszResourceName || !pszResourceType) return false;
  DestroyImage();
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC resource = FindResource(module, pszResourceName, pszResourceType);
  if (!resource) return false;
  const DWORD size = SizeofResource(module, resource);
  const void* bytes = LockResource(LoadResource(module, resource));
  if (!bytes || size == 0 || size > static_cast<DWORD>(kMaxFileSize)) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_FIXED, size);
  if (!memory) return false;
  std::memcpy(memory, bytes, size);
  const bool loaded = LoadFromMemroy(static_cast<BYTE*>(memory), static_cast<long>(size));
  GlobalFree(memory);
  return loaded;
}

bool CGIFImage::LoadFromMemroy(BYTE* pData, long lSize) {
  // Tested before DestroyImage, so null data or fewer than 6 bytes leaves the current image in
  // place.
  if (!pData || lSize < 6) return false;
  DestroyImage();
  if (std::memcmp(pData, "GIF", 3) != 0 || (std::memcmp(pData + 3, "87a", 3) != 0 && std::memcmp(pData + 3, "89a", 3) != 0)) {
    return false;
  }
  tagImageDataInfo info{static_cast<LONG>(lSize), 0, 0, pData};
  // A good signature on data too short for the screen descriptor or the global table counts as
  // loaded, with no frames and a size of 0 by 0.
  if (!fits(info, 0, kScreenHeaderSize)) return true;
  const auto* screen = reinterpret_cast<const tagGIFLSDescriptor*>(pData + 6);
  info.lGlobalColorSize = static_cast<LONG>(colourTableSize(screen->cbPacked));
  if (!fits(info, 0, kScreenHeaderSize + info.lGlobalColorSize)) return true;
  // The index counts entries of 3 bytes: index 5 starts at byte 15 and needs a table of at least
  // 18. An index beyond the table leaves the background white.
  const long background = screen->cbBackgroundIndex * 3L;
  if (info.lGlobalColorSize > 0 && background + 3 <= info.lGlobalColorSize) {
    const BYTE* entry = pData + kScreenHeaderSize + background;
    m_crBackground = RGB(entry[0], entry[1], entry[2]);
  }
  m_FrameArray.RemoveAll();
  m_wWidth = screen->wWidth;
  m_wHeight = screen->wHeight;
  info.lCurrentPos = static_cast<LONG>(kScreenHeaderSize + info.lGlobalColorSize);

  for (;;) {
    const enGIFBlockTypes kind = GetCurrentBlockType(info);
    if (kind == BLOCK_UNKNOWN || kind == BLOCK_TRAILER) return true;
    // A control extension opens a run of blocks that becomes one frame. The run starts at the
    // extension and grows until an image or plain text block is included: 8 bytes of control, a 12
    // byte comment and a 500 byte image make a length of 520. The cursor then stands on the image,
    // where MakeFrame reads the descriptor. A further control extension inside the run is only
    // added to the length; delay and disposal stay those of the first.
    if (kind == BLOCK_CONTROLEXT) {
      if (!fits(info, info.lCurrentPos, sizeof(tagGIFControlExt))) return true;
      const auto* control = reinterpret_cast<const tagGIFControlExt*>(pData + info.lCurrentPos);
      const DWORD delay = control->wDelayTime;
      const DWORD disposal = static_cast<DWORD>(GetPackedValue(control, GCX_DISPOSAL));
      const long frameStart = info.lCurrentPos;
      long frameLength = sizeof(tagGIFControlExt);
      enGIFBlockTypes next = kind;
      do {
        // Data that ends inside the chain stops the parse with the frames made so far.
        if (!SwitchNextBlock(info)) return true;
        next = GetCurrentBlockType(info);
        // Fewer than two bytes left means the data was cut short, so the frames are kept. An
        // unrecognised block with more bytes behind it, or a trailer, discards the whole image.
        if (next == BLOCK_UNKNOWN && !fits(info, info.lCurrentPos, 2)) return true;
        if (next == BLOCK_UNKNOWN || next == BLOCK_TRAILER) {
          DestroyImage();
          return false;
        }
        const long size = GetCurrentBlockSize(info);
        if (size < 1) return true;
        frameLength += size;
      } while (next != BLOCK_IMAGE && next != BLOCK_PLAINTEXT);
      // Plain text ends the run without making a frame.
      if (next == BLOCK_IMAGE && !MakeFrame(info, frameStart, frameLength, delay, disposal)) return true;
    } else if (kind == BLOCK_IMAGE) {
      const long size = GetCurrentBlockSize(info);
      if (size < 1 || !MakeFrame(info, info.lCurrentPos, size, 0xFFFF, 0)) return true;
    }
    // Steps over the block just handled; application, comment and plain text blocks outside a run
    // are skipped here alone.
    if (!SwitchNextBlock(info) || GetCurrentBlockType(info) == BLOCK_UNKNOWN) return true;
  }
}

// Builds a complete small GIF from the screen header with its global table, the frame's blocks and
// a trailer byte. With a 768 byte table and a 520 byte run that is 781 + 520 + 1 = 1302 bytes.
bool CGIFImage::MakeFrame(tagImageDataInfo& info, long lFrameStart, long lFrameLength, DWORD dwDelay,
                          DWORD dwDisposal) {
  if (!fits(info, lFrameStart, lFrameLength) || !fits(info, info.lCurrentPos, sizeof(tagGIFImageDescriptor))) {
    return false;
  }
  const long header = kScreenHeaderSize + info.lGlobalColorSize;
  const SIZE_T size = static_cast<SIZE_T>(header + lFrameLength + 1);
  HGLOBAL memory = GlobalAlloc(GMEM_FIXED, size);
  if (!memory) return false;
  auto* bytes = static_cast<BYTE*>(memory);
  std::memcpy(bytes, info.pData, static_cast<size_t>(header));
  std::memcpy(bytes + header, info.pData + lFrameStart, static_cast<size_t>(lFrameLength));
  bytes[size - 1] = kTrailer;

  IStream* stream = nullptr;
  // TRUE makes the stream free the memory with its last release, so only the failure path frees it
  // by hand.
  if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
    GlobalFree(memory);
    return false;
  }
  IPicture* picture = nullptr;
  const HRESULT loaded = OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                                        reinterpret_cast<void**>(&picture));
  stream->Release();
  if (loaded != S_OK || !picture) return false;

  // Position and size come from the descriptor in the source data. The new picture's reference
  // passes to the array.
  const auto* image = reinterpret_cast<const tagGIFImageDescriptor*>(info.pData + info.lCurrentPos);
  tagGIFFrameInfo frame{dwDelay, dwDisposal, image->wLeft, image->wTop, image->wWidth, image->wHeight, picture};
  m_FrameArray.Add(frame);
  return true;
}

// Points into the array, so the result must not be used after DestroyImage or another load.
tagGIFFrameInfo* CGIFImage::GetCurrentFrame() {
  if (IsNull()) return nullptr;
  return &m_FrameArray[m_nCurrentIndex];
}

void CGIFImage::DrawImageFrame(CDC* pDC, int x, int y, int nIndex) {
  const tagGIFFrameInfo& frame = m_FrameArray[nIndex];
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  frame.pPicture->get_Width(&width);
  frame.pPicture->get_Height(&height);
  // OLE pictures measure their source in HIMETRIC with the origin at the bottom left, hence the
  // start at the full height and the negative extent. The frame's offset is added to the caller's
  // position. Delay and disposal are not consulted.
  frame.pPicture->Render(pDC->GetSafeHdc(), x + frame.wLeft, y + frame.wTop, frame.wWidth, frame.wHeight, 0, height,
                         width, -height, nullptr);
}

void CGIFImage::DrawImageFrame(CDC* pDC, int x, int y) {
  DrawImageFrame(pDC, x, y, m_nCurrentIndex);
  // With no frames the call above has already thrown, so the index stays 0.
  if (++m_nCurrentIndex >= GetFrameCount()) m_nCurrentIndex = 0;
}

// A packed byte of 0xF7 yields table 1, resolution 8, sort 0 and size 7. The size is the raw
// exponent: 7 stands for 2^8 = 256 entries.
int CGIFImage::GetPackedValue(const tagGIFLSDescriptor* pDescriptor, enLSDPackedValues eValue) {
  const BYTE packed = pDescriptor->cbPacked;
  switch (eValue) {
    case LSD_GLOBALCOLORTABLE: return (packed & 0x80) >> 7;
    case LSD_COLORRESOLUTION: return ((packed & 0x70) >> 4) + 1;
    case LSD_SORT: return (packed & 0x08) >> 3;
    case LSD_COLORTABLESIZE: return packed & 0x07;
  }
  return 0;
}

int CGIFImage::GetPackedValue(const tagGIFImageDescriptor* pDescriptor, enIDPackedValues eValue) {
  const BYTE packed = pDescriptor->cbPacked;
  switch (eValue) {
    case ID_LOCALCOLORTABLE: return (packed & 0x80) >> 7;
    case ID_INTERLACE: return (packed & 0x40) >> 6;
    case ID_SORT: return (packed & 0x20) >> 5;
    case ID_COLORTABLESIZE: return packed & 0x07;
  }
  return 0;
}

// For example 0x09 yields disposal 2, user input 0 and transparent colour 1.
int CGIFImage::GetPackedValue(const tagGIFControlExt* pControlExt, enControlExtValues eValue) {
  const BYTE packed = pControlExt->cbPacked;
  switch (eValue) {
    case GCX_DISPOSAL: return (packed & 0x1C) >> 2;
    case GCX_USERINPUT: return (packed & 0x02) >> 1;
    case GCX_TRANSPARENTCOLOR: return packed & 0x01;
  }
  return 0;
}

enGIFBlockTypes CGIFImage::GetCurrentBlockType(tagImageDataInfo& info) {
  const long pos = info.lCurrentPos;
  if (!fits(info, pos, 1)) return BLOCK_UNKNOWN;
  switch (info.pData[pos]) {
    case ',': return BLOCK_IMAGE;
    case ';': return BLOCK_TRAILER;
    case '!': break;
    default: return BLOCK_UNKNOWN;
  }
  // An extension needs its label byte too, so a lone '!' at the end is unknown.
  if (!fits(info, pos, 2)) return BLOCK_UNKNOWN;
  switch (info.pData[pos + 1]) {
    case 0xFF: return BLOCK_APPEXT;
    case 0xFE: return BLOCK_COMMEXT;
    case 0xF9: return BLOCK_CONTROLEXT;
    case 0x01: return BLOCK_PLAINTEXT;
    default: return BLOCK_UNKNOWN;
  }
}

// Counts length bytes, data and the closing zero: lengths 3, 2, 0 give 4 + 3 + 1 = 8. A length
// reaching past the end fails the next range test and gives -1.
long CGIFImage::GetSubBlockSize(tagImageDataInfo& info, long lPos) {
  long sum = 0;
  while (fits(info, lPos, 1)) {
    const long length = info.pData[lPos];
    if (length == 0) return sum + 1;
    sum += length + 1;
    lPos += length + 1;
  }
  return -1;
}

long CGIFImage::GetCurrentBlockSize(tagImageDataInfo& info) {
  const long pos = info.lCurrentPos;
  // A fixed part followed by sub-blocks: -1 when the sub-blocks run past the end.
  auto withSubBlocks = [&](long fixed) {
    const long sub = GetSubBlockSize(info, pos + fixed);
    return sub < 0 ? -1 : fixed + sub;
  };
  switch (GetCurrentBlockType(info)) {
    case BLOCK_UNKNOWN: return -1;
    case BLOCK_TRAILER: return 1;
    case BLOCK_CONTROLEXT: return sizeof(tagGIFControlExt);
    // 14 is introducer, label, length byte and 11 bytes of data; plain text has 12 such bytes,
    // hence 15.
    case BLOCK_APPEXT: return withSubBlocks(14);
    case BLOCK_COMMEXT: return withSubBlocks(2);
    case BLOCK_PLAINTEXT: return withSubBlocks(15);
    case BLOCK_IMAGE:
      if (!fits(info, pos, sizeof(tagGIFImageDescriptor))) return -1;
      // The 10 byte descriptor and the code size byte make 11; a local colour table lies between
      // them and the sub-blocks.
      return withSubBlocks(11 + colourTableSize(info.pData[pos + 9]));
  }
  return -1;
}

bool CGIFImage::SwitchNextBlock(tagImageDataInfo& info) {
  const long size = GetCurrentBlockSize(info);
  // The control extension's size is a constant not yet checked against the data, so the range test
  // is needed here. On failure the cursor stays put.
  if (size <= 0 || !fits(info, info.lCurrentPos, size)) return false;
  info.lCurrentPos += static_cast<LONG>(size);
  return true;
}
