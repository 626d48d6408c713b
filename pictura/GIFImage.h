// An animated GIF (GIF87a or GIF89a) as a list of frames: the file is split into its blocks
// here and every frame, rebuilt as a one-frame GIF in memory, becomes an OLE picture.
#pragma once

#include "TQArray.h"

#include <afxwin.h>
#include <olectl.h>

// One frame. The picture pointer takes a pointer's size (the record is 20 bytes with 32-bit
// pointers).
struct tagGIFFrameInfo {
  DWORD dwDelayTime;  // hundredths of a second; 0xFFFF without a control extension
  DWORD dwDisposal;   // 0 to 7; 0 without a control extension
  WORD wLeft;
  WORD wTop;
  WORD wWidth;
  WORD wHeight;
  IPicture* pPicture;
};
static_assert(sizeof(void*) != 8 || sizeof(tagGIFFrameInfo) == 24);

// The parse cursor.
struct tagImageDataInfo {
  LONG lTotalSize;
  LONG lCurrentPos;
  LONG lGlobalColorSize;
  BYTE* pData;
};

// The file's structures as GIF89a lays them out.
#pragma pack(push, 1)
struct tagGIFLSDescriptor {
  WORD wWidth;
  WORD wHeight;
  BYTE cbPacked;
  BYTE cbBackgroundIndex;
  BYTE cbPixelAspect;
};
struct tagGIFImageDescriptor {
  BYTE cbSeparator;
  WORD wLeft;
  WORD wTop;
  WORD wWidth;
  WORD wHeight;
  BYTE cbPacked;
};
struct tagGIFControlExt {
  BYTE cbIntroducer;
  BYTE cbLabel;
  BYTE cbBlockSize;
  BYTE cbPacked;
  WORD wDelayTime;
  BYTE cbTransparentIndex;
  BYTE cbTerminator;
};
#pragma pack(pop)
static_assert(sizeof(tagGIFLSDescriptor) == 7 && offsetof(tagGIFLSDescriptor, cbPacked) == 4);
static_assert(sizeof(tagGIFImageDescriptor) == 10 && offsetof(tagGIFImageDescriptor, cbPacked) == 9);
static_assert(sizeof(tagGIFControlExt) == 8 && offsetof(tagGIFControlExt, cbPacked) == 3);

enum enLSDPackedValues { LSD_GLOBALCOLORTABLE, LSD_COLORRESOLUTION, LSD_SORT, LSD_COLORTABLESIZE };
enum enIDPackedValues { ID_LOCALCOLORTABLE, ID_INTERLACE, ID_SORT, ID_COLORTABLESIZE };
enum enControlExtValues { GCX_DISPOSAL, GCX_USERINPUT, GCX_TRANSPARENTCOLOR };
enum enGIFBlockTypes {
  BLOCK_UNKNOWN,
  BLOCK_APPEXT,
  BLOCK_COMMEXT,
  BLOCK_CONTROLEXT,
  BLOCK_PLAINTEXT,
  BLOCK_IMAGE,
  BLOCK_TRAILER
};

class CGIFImage {
 public:
  CGIFImage();
  virtual ~CGIFImage();
  CGIFImage(const CGIFImage&) = delete;
  CGIFImage& operator=(const CGIFImage&) = delete;

  bool LoadFromFile(LPCTSTR pszFileName);
  // From the current resource module of the class library.
  bool LoadFromResource(LPCTSTR pszResourceName, LPCTSTR pszResourceType);
  // False for a bad signature or a control extension followed by a block that is not one
  // (the image stays empty); true with the frames made so far when the data ends, is cut
  // short or stops making sense.
  bool LoadFromMemroy(BYTE* pData, long lSize);
  void DestroyImage();

  bool IsNull() const { return m_FrameArray.GetCount() == 0; }
  WORD GetWidth() const { return m_wWidth; }
  WORD GetHeight() const { return m_wHeight; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  int GetFrameCount() const { return static_cast<int>(m_FrameArray.GetCount()); }
  int GetCurrentIndex() const { return m_nCurrentIndex; }
  tagGIFFrameInfo* GetCurrentFrame();

  // An index outside the frames raises the array's invalid-argument exception.
  void DrawImageFrame(CDC* pDC, int x, int y, int nIndex);
  // The current frame, then the next one becomes current (after the last, the first).
  void DrawImageFrame(CDC* pDC, int x, int y);

  static int GetPackedValue(const tagGIFLSDescriptor* pDescriptor, enLSDPackedValues eValue);
  static int GetPackedValue(const tagGIFImageDescriptor* pDescriptor, enIDPackedValues eValue);
  static int GetPackedValue(const tagGIFControlExt* pControlExt, enControlExtValues eValue);

  // Parser helpers; a block or sub-block chain that runs past the data's end is unrecognised
  // (size -1).
  enGIFBlockTypes GetCurrentBlockType(tagImageDataInfo& info);
  long GetCurrentBlockSize(tagImageDataInfo& info);
  long GetSubBlockSize(tagImageDataInfo& info, long lPos);
  bool SwitchNextBlock(tagImageDataInfo& info);

 protected:
  WORD m_wWidth = 0;
  WORD m_wHeight = 0;
  COLORREF m_crBackground = RGB(255, 255, 255);
  int m_nCurrentIndex = 0;
  CTQArray<tagGIFFrameInfo> m_FrameArray;

 private:
  // Makes the frame of the image descriptor at the cursor; false when no picture was made.
  bool MakeFrame(tagImageDataInfo& info, long lFrameStart, long lFrameLength, DWORD dwDelay, DWORD dwDisposal);
};
