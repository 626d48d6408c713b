/*
 * Adds text, links and pictures at the end of the control without losing what the user has
 * selected: the insertion paths save the selection, move the caret to the end, insert and call
 * RestoreSelection. The public text methods differ in the CHARFORMAT2 they build and meet in the
 * protected InsertString, which cuts the text into plain pieces and addresses for AppendPiece.
 * Pictures need the OLE interface that PrepareRichEdit takes and OnDestroy gives up; without it
 * they fail. RTF is streamed through two static callbacks whose cookie is an open CFile.
 */
#include "SkinRichEdit.h"

#include "GifAnimator.h"
#include "SkinMenu.h"
#include "UrlCoding.h"

#include <cstring>
#include <string>

namespace {

constexpr char kUrlPrefix[] = "http://";
constexpr size_t kUrlPrefixLength = sizeof(kUrlPrefix) - 1;

bool IsEmptySelection(const CHARRANGE& Selection) { return Selection.cpMin == Selection.cpMax; }

// The OLE pointers an animated-image insertion gathers, released whatever happens.
struct AnimatedImageParts {
  IUnknown* pIUnknown = nullptr;
  IGifAnimator* pIGifAnimator = nullptr;
  IOleObject* pIOleObject = nullptr;
  IOleClientSite* pIOleClientSite = nullptr;
  // Releases in reverse order of acquisition. The pointers start null, so an early return in
  // InsertImage gives back just what had been obtained by then.
  ~AnimatedImageParts() {
    if (pIOleClientSite) pIOleClientSite->Release();
    if (pIOleObject) pIOleObject->Release();
    if (pIGifAnimator) pIGifAnimator->Release();
    if (pIUnknown) pIUnknown->Release();
  }
};

}  // namespace

BEGIN_MESSAGE_MAP(CSkinRichEdit, CRichEditCtrl)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SETCURSOR()
  ON_WM_RBUTTONDOWN()
  ON_COMMAND(IDM_COPY_STRING, OnCopyString)
  ON_COMMAND(IDM_SELECT_ALL, OnSelectAll)
  ON_COMMAND(IDM_DELETE_STRING, OnDeleteString)
  ON_COMMAND(IDM_CLEAR_ALL, OnClearAll)
  ON_COMMAND(IDM_SAVE_STRING, OnSaveString)
END_MESSAGE_MAP()

CSkinRichEdit::CSkinRichEdit() : m_pIRichEditOle(nullptr) {}

CSkinRichEdit::~CSkinRichEdit() {
  if (m_pIRichEditOle) m_pIRichEditOle->Release();
}

void CSkinRichEdit::PrepareRichEdit() {
  SetEventMask(ENM_LINK);
  SetOptions(ECOOP_OR, ECO_NOHIDESEL);
  // A window made through Create comes here twice: before and after it exists.
  if (m_pIRichEditOle) m_pIRichEditOle->Release();
  m_pIRichEditOle = GetIRichEditOle();
}

void CSkinRichEdit::PreSubclassWindow() {
  CRichEditCtrl::PreSubclassWindow();
  // A control from a dialog template that is subclassed later gets its setup here alone, as its
  // WM_CREATE has already passed.
  PrepareRichEdit();
}

int CSkinRichEdit::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CRichEditCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  PrepareRichEdit();
  return 0;
}

void CSkinRichEdit::OnDestroy() {
  CRichEditCtrl::OnDestroy();
  if (m_pIRichEditOle) m_pIRichEditOle->Release();
  // Cleared so that the destructor does not release the interface a second time.
  m_pIRichEditOle = nullptr;
}

BOOL CSkinRichEdit::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest == HTCAPTION) {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
  }
  return CRichEditCtrl::OnSetCursor(pWnd, nHitTest, message);
}

bool CSkinRichEdit::CleanScreen() {
  SetSel(0, -1);
  ReplaceSel("");
  return true;
}

bool CSkinRichEdit::InsertString(LPCTSTR pszString, COLORREF crTextColor) {
  CHARFORMAT2 CharFormat{};
  CharFormat.cbSize = sizeof(CharFormat);
  // Attributes outside dwMask stay as they are at the insertion point; CFM_OFFSET with yOffset 0
  // puts the text on the baseline.
  CharFormat.dwMask = CFM_COLOR | CFM_OFFSET;
  CharFormat.crTextColor = crTextColor;
  CharFormat.yOffset = 0;
  return InsertString(pszString, CharFormat);
}

bool CSkinRichEdit::InsertString(LPCTSTR pszString, COLORREF crTextColor, COLORREF crBackColor) {
  CHARFORMAT2 CharFormat{};
  CharFormat.cbSize = sizeof(CharFormat);
  CharFormat.dwMask = CFM_COLOR | CFM_OFFSET | CFM_BACKCOLOR;
  CharFormat.crTextColor = crTextColor;
  CharFormat.crBackColor = crBackColor;
  return InsertString(pszString, CharFormat);
}

// The format itself carries CFE_LINK, so the whole string becomes a link, not just the addresses
// InsertString finds in it.
bool CSkinRichEdit::InsertHyperLink(LPCTSTR pszString) {
  CHARFORMAT2 CharFormat{};
  CharFormat.cbSize = sizeof(CharFormat);
  CharFormat.dwMask = CFM_OFFSET | CFM_LINK;
  CharFormat.dwEffects = CFE_LINK;
  return InsertString(pszString, CharFormat);
}

bool CSkinRichEdit::InsertHyperLink(LPCTSTR pszString, COLORREF crBackColor) {
  CHARFORMAT2 CharFormat{};
  CharFormat.cbSize = sizeof(CharFormat);
  CharFormat.dwMask = CFM_BACKCOLOR | CFM_LINK;
  CharFormat.dwEffects = CFE_LINK;
  CharFormat.crBackColor = crBackColor;
  return InsertString(pszString, CharFormat);
}

void CSkinRichEdit::AppendPiece(LPCTSTR pszPiece, size_t nLength, CHARFORMAT2& CharFormat) {
  if (nLength == 0) return;
  SetSel(-1, -1);
  // Text without a background colour of its own has none: the end of the text would otherwise
  // give it the background of the piece before, and every later line would carry it.
  CHARFORMAT2 PieceFormat = CharFormat;
  if (!(PieceFormat.dwMask & CFM_BACKCOLOR)) {
    PieceFormat.dwMask |= CFM_BACKCOLOR;
    PieceFormat.dwEffects |= CFE_AUTOBACKCOLOR;
  }
  // The format is set on the empty selection at the end before the text goes in, so the piece
  // takes it up on insertion.
  SetWordCharFormat(PieceFormat);
  // The piece is a slice of a longer string, so it is copied to give ReplaceSel a terminated one.
  ReplaceSel(std::string(pszPiece, nLength).c_str());
}

// Text appended at the end leaves earlier positions valid, so the saved range still covers the
// same text. With an empty selection the view goes to the bottom, at once when sent, or later from
// the message queue when posted.
void CSkinRichEdit::RestoreSelection(const CHARRANGE& Selection, bool bSendScroll) {
  if (!IsEmptySelection(Selection)) {
    CHARRANGE Restored = Selection;
    SetSel(Restored);
  } else if (bSendScroll) {
    SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  } else {
    PostMessage(WM_VSCROLL, SB_BOTTOM, 0);
  }
}

bool CSkinRichEdit::InsertString(LPCTSTR pszString, CHARFORMAT2& CharFormat) {
  CHARRANGE Selection{};
  GetSel(Selection);
  const size_t nLength = pszString ? std::strlen(pszString) : 0;
  CHARFORMAT2 LinkFormat = CharFormat;
  LinkFormat.dwMask |= CFM_LINK;
  LinkFormat.dwEffects |= CFE_LINK;

  size_t nPlainStart = 0;
  size_t c = 0;
  while (c < nLength) {
    // Whole characters: a trail byte of a double-byte character never starts an address.
    if (IsDBCSLeadByte(static_cast<BYTE>(pszString[c])) && c + 1 < nLength) {
      c += 2;
      continue;
    }
    if (c + kUrlPrefixLength < nLength && std::strncmp(pszString + c, kUrlPrefix, kUrlPrefixLength) == 0) {
      size_t nUrlEnd = c + kUrlPrefixLength;
      while (nUrlEnd < nLength && EfficacyUrlChar(pszString[nUrlEnd])) ++nUrlEnd;
      const std::string Url(pszString + c, nUrlEnd - c);
      AppendPiece(pszString + nPlainStart, c - nPlainStart, CharFormat);
      AppendPiece(Url.c_str(), Url.size(), EfficacyUrlString(Url.c_str()) ? LinkFormat : CharFormat);
      nPlainStart = nUrlEnd;
      c = nUrlEnd;
      continue;
    }
    ++c;
  }
  AppendPiece(pszString + nPlainStart, nLength - nPlainStart, CharFormat);
  RestoreSelection(Selection, false);
  return true;
}

bool CSkinRichEdit::EfficacyUrlChar(char chChar) {
  // strchr also finds the terminating zero of its list, so a zero character is excluded first.
  if (chChar != '\0' && std::strchr("#%&+./:=?", chChar)) return true;
  return (chChar >= '0' && chChar <= '9') || (chChar >= 'A' && chChar <= 'Z') || (chChar >= 'a' && chChar <= 'z');
}

bool CSkinRichEdit::EfficacyUrlString(LPCTSTR) { return true; }

bool CSkinRichEdit::InsertImage(CBitmap* pBitmap) {
  if (!pBitmap) return false;
  CDataObject DataObject;
  if (!DataObject.SetImage(static_cast<HBITMAP>(pBitmap->GetSafeHandle()))) return false;
  return InsertDataObject(&DataObject);
}

// The client site is a counted reference, released here on success and failure alike. If
// IntercalateReObject cannot fill the object nothing is inserted, but RestoreSelection still runs.
bool CSkinRichEdit::InsertDataObject(CDataObject* pDataObject) {
  if (!m_pIRichEditOle || !pDataObject) return false;
  CHARRANGE Selection{};
  GetSel(Selection);
  IOleClientSite* pIOleClientSite = nullptr;
  m_pIRichEditOle->GetClientSite(&pIOleClientSite);
  bool bInserted = false;
  REOBJECT ReObject{};
  if (pDataObject->IntercalateReObject(ReObject, pIOleClientSite)) {
    SetSel(-1, -1);
    bInserted = SUCCEEDED(m_pIRichEditOle->InsertObject(&ReObject));
  }
  RestoreSelection(Selection, true);
  if (pIOleClientSite) pIOleClientSite->Release();
  return bInserted;
}

// Needs COM initialised on this thread. Failures before SetSel return with the selection
// untouched; from there on both outcomes restore it.
bool CSkinRichEdit::InsertImage(LPCTSTR pszImagePath) {
  if (!m_pIRichEditOle || !pszImagePath) return false;
  CHARRANGE Selection{};
  GetSel(Selection);
  std::wstring strImagePath;
  UrlCoding::StringToWstring(strImagePath, pszImagePath);

  AnimatedImageParts Parts;
  if (FAILED(CoCreateInstance(CLSID_GifAnimator, nullptr, CLSCTX_ALL, IID_IUnknown,
                              reinterpret_cast<void**>(&Parts.pIUnknown))))
    return false;
  if (FAILED(OleRun(Parts.pIUnknown))) return false;
  if (FAILED(Parts.pIUnknown->QueryInterface(IID_IGifAnimator, reinterpret_cast<void**>(&Parts.pIGifAnimator))))
    return false;
  BSTR bstrPath = SysAllocString(strImagePath.c_str());
  if (!bstrPath) return false;
  const HRESULT hrLoad = Parts.pIGifAnimator->LoadFromFile(bstrPath);
  // Freed before the result is looked at, so a failed load does not leak the string.
  SysFreeString(bstrPath);
  if (FAILED(hrLoad)) return false;
  if (FAILED(Parts.pIUnknown->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&Parts.pIOleObject))))
    return false;
  if (FAILED(m_pIRichEditOle->GetClientSite(&Parts.pIOleClientSite))) return false;

  REOBJECT ReObject{};
  ReObject.cbStruct = sizeof(REOBJECT);
  // The object goes in where the selection is, so the caret has to be at the end before
  // InsertObject.
  ReObject.cp = static_cast<LONG>(REO_CP_SELECTION);
  ReObject.poleobj = Parts.pIOleObject;
  ReObject.polesite = Parts.pIOleClientSite;
  ReObject.dvaspect = DVASPECT_CONTENT;
  ReObject.dwFlags = REO_BELOWBASELINE;
  SetSel(-1, -1);
  if (FAILED(m_pIRichEditOle->InsertObject(&ReObject))) {
    RestoreSelection(Selection, true);
    return false;
  }
  RestoreSelection(Selection, true);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return true;
}

// A read of 0 bytes at the end of the file ends the stream. A CFileException is caught here
// because it must not travel through the control's own code; returning 1 instead stops the stream
// and shows up in dwError.
DWORD CALLBACK CSkinRichEdit::LoadCallBack(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb) {
  CFile* pFile = reinterpret_cast<CFile*>(dwCookie);
  try {
    *pcb = static_cast<LONG>(pFile->Read(pbBuff, static_cast<UINT>(cb)));
  } catch (CFileException* pException) {
    pException->Delete();
    *pcb = 0;
    return 1;
  }
  return 0;
}

DWORD CALLBACK CSkinRichEdit::SaveCallBack(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb) {
  CFile* pFile = reinterpret_cast<CFile*>(dwCookie);
  try {
    pFile->Write(pbBuff, static_cast<UINT>(cb));
  } catch (CFileException* pException) {
    pException->Delete();
    *pcb = 0;
    return 1;
  }
  *pcb = cb;
  return 0;
}

bool CSkinRichEdit::LoadMessage(LPCTSTR pszFileName) {
  if (!pszFileName) return false;
  CFile File;
  if (!File.Open(pszFileName, CFile::modeRead | CFile::shareDenyWrite)) return false;
  // The cookie is the address of a local; that works because StreamIn finishes reading before it
  // returns.
  EDITSTREAM EditStream{reinterpret_cast<DWORD_PTR>(&File), 0, LoadCallBack};
  // Without SFF_SELECTION the loaded text replaces the whole content.
  StreamIn(SF_RTF, EditStream);
  return EditStream.dwError == 0;
}

bool CSkinRichEdit::SaveMessage(LPCTSTR pszFileName) {
  CString strFileName = pszFileName ? pszFileName : "";
  if (strFileName.IsEmpty()) {
    CFileDialog FileDialog(FALSE, "RTF", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "信息文件(*.RTF)|*.RTF||", this);
    if (FileDialog.DoModal() != IDOK) return true;
    strFileName = FileDialog.GetPathName();
  }
  CFile File;
  // modeCreate empties an existing file. The overwrite question belongs to the dialog, so a path
  // passed in is overwritten without asking.
  if (!File.Open(strFileName, CFile::modeWrite | CFile::modeCreate)) return false;
  EDITSTREAM EditStream{reinterpret_cast<DWORD_PTR>(&File), 0, SaveCallBack};
  StreamOut(SF_RTF, EditStream);
  return EditStream.dwError == 0;
}

// The base handler is not called. Copy and delete are greyed by the selection at the time the menu
// is built, and TrackPopupMenu gets screen coordinates and this window, whose message map handles
// the five commands.
void CSkinRichEdit::OnRButtonDown(UINT, CPoint point) {
  SetFocus();
  const UINT uSelectFlags = GetSelectionType() == SEL_EMPTY ? MF_GRAYED : 0;
  CSkinMenu Menu;
  Menu.CreateMenu();
  Menu.AppendMenu(IDM_COPY_STRING, "复制(&C)     Ctrl+C", uSelectFlags);
  Menu.AppendMenu(IDM_SELECT_ALL, "全选(&A)     Ctrl+A");
  Menu.AppendMenu(IDM_DELETE_STRING, "删除(&D)", uSelectFlags);
  Menu.AppendMenu(IDM_CLEAR_ALL, "清除屏幕");
  Menu.AppendSeparator();
  Menu.AppendMenu(IDM_SAVE_STRING, "保存信息...");
  ClientToScreen(&point);
  Menu.TrackPopupMenu(point.x, point.y, this);
}

void CSkinRichEdit::OnCopyString() { Copy(); }

void CSkinRichEdit::OnSelectAll() { SetSel(0, -1); }

void CSkinRichEdit::OnDeleteString() { ReplaceSel(""); }

void CSkinRichEdit::OnClearAll() { CleanScreen(); }

void CSkinRichEdit::OnSaveString() { SaveMessage(nullptr); }
