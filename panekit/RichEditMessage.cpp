/*
 * Writes the lines of a chat log into a skinned rich edit and reports clicks on the names in it.
 * Ordinary lines begin with InsertLineBreak and are then built from pieces: bracketed name links,
 * grey connecting words, an icon and the text. Lines with a time take another path: they carry
 * their own breaks and indent their body through OffsetEndIndent and FinishTimeLine, which also
 * respect the user's selection. Chat text passes through the emoticon manager when one is set.
 * Icons are composed on first use, kept in the data object members and freed with the log, while
 * the emoticon manager and the sink are only borrowed.
 */
#include "RichEditMessage.h"

#include "PanekitModule.h"
#include "Resource.h"

#include <cstdio>
#include <string>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(125, 125, 125);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kOffLineColor = RGB(255, 128, 0);
constexpr COLORREF kMyselfTimeColor = RGB(0, 128, 64);
constexpr COLORREF kOtherTimeColor = RGB(0, 0, 255);
constexpr COLORREF kTransparentKey = RGB(255, 0, 255);
// A twip is a twentieth of a point, so 90 raises the text by 4.5 points.
constexpr LONG kIconTextOffset = 90;  // twips: text level with the icons
// Also twips: 200 indent the body of a timed line by 10 points.
constexpr LONG kTimeLineIndent = 200;

// Equal ends mean a mere caret. The timed lines take this as leave to scroll to the newest line.
bool IsEmptySelection(const CHARRANGE& Selection) { return Selection.cpMin == Selection.cpMax; }

bool IsEmptyText(LPCTSTR pszText) { return !pszText || !pszText[0]; }

}  // namespace

// The rich edit sends EN_LINK to its parent, and MFC reflects it back here, so the owner window
// needs no handler of its own.
BEGIN_MESSAGE_MAP(CRichEditMessage, CSkinRichEdit)
  ON_NOTIFY_REFLECT(EN_LINK, OnEnLink)
END_MESSAGE_MAP()

CRichEditMessage::CRichEditMessage()
    : m_crExpressBack(kWhite), m_pExpressionManager(nullptr), m_pIRichEditMessageSink(nullptr) {}

// The bitmaps detached in LoadRichEditImage belong to this object. An icon that was never inserted
// has no bitmap and is skipped.
CRichEditMessage::~CRichEditMessage() {
  for (CDataObject* pIcon : {&m_ImageDataSystem, &m_ImageDataPrompt, &m_ImageDataAffiche, &m_ImageDataTrumpet,
                             &m_ImageDataTyphon}) {
    if (pIcon->GetBitmap()) DeleteObject(pIcon->GetBitmap());
  }
}

void* CRichEditMessage::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IStringMessage, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IStringMessage, Guid, dwQueryVer);
  return nullptr;
}

void CRichEditMessage::PreSubclassWindow() {
  CSkinRichEdit::PreSubclassWindow();
  // The scroll bar is attached after the base class has run, when the window handle is already in
  // place.
  m_SkinScrollBar.InitScroolBar(this);
  SetBackgroundColor(FALSE, kWhite);
  // Without this mask the control sends no EN_LINK, and clicks on names would never reach
  // OnEnLink.
  SetEventMask(ENM_LINK);
  // Addresses that users write stay plain text, so the control adds no links of its own beside the
  // names.
  SetAutoURLDetect(FALSE);
  SetOptions(ECOOP_OR, ECO_AUTOWORDSELECTION);
}

// The manager is not owned and has to outlive its use here; null turns emoticon codes back into
// plain text. The colour is painted into each icon when it is first loaded, so set it before the
// first icon line: icons already loaded keep the old one.
bool CRichEditMessage::SetExpressionManager(CExpressionManager* pExpressionManager, COLORREF crExpressBack) {
  m_pExpressionManager = pExpressionManager;
  m_crExpressBack = crExpressBack;
  return true;
}

// Null removes the sink. An object without the sink interface gives false and leaves the earlier
// sink in place. The pointer is borrowed, so the owner has to clear it before the sink goes.
bool CRichEditMessage::SetRichEditMessageSink(IUnknownEx* pIUnknownEx) {
  if (!pIUnknownEx) {
    m_pIRichEditMessageSink = nullptr;
    return true;
  }
  IRichEditMessageSink* pSink =
      QuerySinkInterface<IRichEditMessageSink>(pIUnknownEx, IID_IRichEditMessageSink, VER_IRichEditMessageSink);
  if (!pSink) return false;
  m_pIRichEditMessageSink = pSink;
  return true;
}

// The break comes before a line instead of after it, so the log does not end in an empty line and
// the first line has no gap above it.
void CRichEditMessage::InsertLineBreak() {
  if (GetTextLength() > 0) InsertString("\r\n", kGrey);
}

// The brackets stay outside the link, so a click reports the bare name.
bool CRichEditMessage::InsertUserAccounts(LPCTSTR pszUserName) {
  if (!pszUserName) return false;
  InsertString("［", kBlack);
  InsertHyperLink(pszUserName);
  InsertString("］", kBlack);
  return true;
}

bool CRichEditMessage::InsertSystemTime(COLORREF crColor) {
  SYSTEMTIME SystemTime{};
  GetLocalTime(&SystemTime);
  char szTime[16] = "";
  _snprintf_s(szTime, sizeof(szTime), _TRUNCATE, "%02d:%02d:%02d", SystemTime.wHour, SystemTime.wMinute,
              SystemTime.wSecond);
  InsertString(szTime, crColor);
  return true;
}

// Composes the icon on a 32-bit image: first the background colour, then the bitmap with its
// magenta pixels left out, so the colour shows through there. On success the finished bitmap
// passes to the data object.
bool CRichEditMessage::LoadRichEditImage(HINSTANCE hInstance, UINT uBitmapID, CDataObject& ImageDataObject) {
  CBitmap Bitmap;
  // Attach fails on a null handle, so a missing resource ends here. Once attached, the CBitmap
  // frees the loaded bitmap on every way out.
  if (!Bitmap.Attach(::LoadBitmap(hInstance, MAKEINTRESOURCE(uBitmapID)))) return false;
  BITMAP BitmapInfo{};
  Bitmap.GetBitmap(&BitmapInfo);
  CImage Image;
  if (!Image.Create(BitmapInfo.bmWidth, BitmapInfo.bmHeight, 32)) return false;

  CDC* pImageDC = CDC::FromHandle(Image.GetDC());
  pImageDC->FillSolidRect(0, 0, BitmapInfo.bmWidth, BitmapInfo.bmHeight, m_crExpressBack);
  CDC BitmapDC;
  BitmapDC.CreateCompatibleDC(pImageDC);
  CBitmap* pOldBitmap = BitmapDC.SelectObject(&Bitmap);
  pImageDC->TransparentBlt(0, 0, BitmapInfo.bmWidth, BitmapInfo.bmHeight, &BitmapDC, 0, 0, BitmapInfo.bmWidth,
                           BitmapInfo.bmHeight, kTransparentKey);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back before both objects are destroyed.
  BitmapDC.SelectObject(pOldBitmap);
  // The image's own context has to be released before Detach, as it holds the bitmap selected.
  Image.ReleaseDC();

  // From here the handle has no owner: either the data object accepts it and the destructor frees
  // it later, or it is deleted below.
  HBITMAP hImage = Image.Detach();
  if (ImageDataObject.SetImage(hImage)) return true;
  DeleteObject(hImage);
  return false;
}

// The bitmap is loaded once and reused for each later line of the same kind. If loading fails
// nothing is inserted, and the next call tries again.
bool CRichEditMessage::InsertIcon(CDataObject& ImageDataObject, UINT uBitmapID) {
  if (!ImageDataObject.GetBitmap() && !LoadRichEditImage(PanekitInstance(), uBitmapID, ImageDataObject)) return false;
  return InsertDataObject(&ImageDataObject);
}

// The icon's result is dropped on purpose of the text: a line whose icon cannot be loaded is still
// written, and the return value speaks for the text alone.
bool CRichEditMessage::InsertIconString(CDataObject& ImageDataObject, UINT uBitmapID, LPCTSTR pszString) {
  InsertLineBreak();
  InsertIcon(ImageDataObject, uBitmapID);
  CHARFORMAT2 CharFormat{};
  CharFormat.cbSize = sizeof(CharFormat);
  CharFormat.dwMask = CFM_COLOR | CFM_OFFSET;
  CharFormat.crTextColor = kRed;
  CharFormat.yOffset = kIconTextOffset;
  return CSkinRichEdit::InsertString(pszString, CharFormat);
}

void CRichEditMessage::InsertChatHeader(LPCTSTR pszSendUser, LPCTSTR pszRecvUser, bool bToTarget) {
  InsertUserAccounts(pszSendUser);
  if (bToTarget) {
    InsertString("对", kGrey);
    InsertUserAccounts(pszRecvUser);
  }
  InsertString("说：", kGrey);
}

// TranslateInsertString gives false only before it has written anything, so the plain insert
// cannot repeat part of the text.
void CRichEditMessage::InsertChatText(LPCTSTR pszString, COLORREF crColor) {
  if (!TranslateInsertString(pszString, crColor)) InsertString(pszString, crColor);
}

// Walks the text from code to code. With "ab", a code of three characters and "cd", the first pass
// finds start 2 and length 3, writes "ab" and the image and moves the offset to 5; the second
// finds no code, writes "cd" and stops. Null text counts as done, so InsertChatText does not pass
// it on.
bool CRichEditMessage::TranslateInsertString(LPCTSTR pszString, COLORREF crColor) {
  if (!m_pExpressionManager) return false;
  if (!pszString) return true;
  const std::string strText(pszString);
  size_t nOffset = 0;
  while (nOffset < strText.size()) {
    tagTranslateResult Result{};
    if (!m_pExpressionManager->TranslateString(strText.c_str() + nOffset, Result)) {
      InsertString(strText.c_str() + nOffset, crColor);
      break;
    }
    // The whole text before the code: a loudspeaker line is longer than any fixed piece.
    if (Result.nStartPos > 0) InsertString(strText.substr(nOffset, static_cast<size_t>(Result.nStartPos)).c_str(), crColor);
    char szImagePath[MAX_PATH] = "";
    Result.pExpressionItem->GetExpressionPath(szImagePath, sizeof(szImagePath));
    InsertImage(szImagePath);
    // The start position counts from the piece handed over, not from the whole text, so it is
    // added to the offset together with the code's length.
    nOffset += static_cast<size_t>(Result.nStartPos + Result.nDescribeLen);
  }
  return true;
}

// As in the other lines built from pieces, the result is that of the last insert only.
bool CRichEditMessage::InsertUserEnter(LPCTSTR pszUserName) {
  InsertLineBreak();
  InsertUserAccounts(pszUserName);
  return InsertString("进来了", kGrey);
}

bool CRichEditMessage::InsertUserLeave(LPCTSTR pszUserName) {
  InsertLineBreak();
  InsertUserAccounts(pszUserName);
  return InsertString("离开了", kGrey);
}

bool CRichEditMessage::InsertUserOffLine(LPCTSTR pszUserName) {
  InsertLineBreak();
  InsertUserAccounts(pszUserName);
  return InsertString("断线了，请耐心等候！", kOffLineColor);
}

bool CRichEditMessage::InsertNormalString(LPCTSTR pszString) {
  InsertLineBreak();
  return InsertString(pszString, kBlack);
}

bool CRichEditMessage::InsertSystemString(LPCTSTR pszString) {
  return InsertIconString(m_ImageDataSystem, IDB_SYSTEM, pszString);
}

bool CRichEditMessage::InsertPromptString(LPCTSTR pszString) {
  return InsertIconString(m_ImageDataPrompt, IDB_PROMPT, pszString);
}

bool CRichEditMessage::InsertAfficheString(LPCTSTR pszString) {
  return InsertIconString(m_ImageDataAffiche, IDB_AFFICHE, pszString);
}

bool CRichEditMessage::InsertCustomString(LPCTSTR pszString, COLORREF crColor, COLORREF crBackColor) {
  InsertLineBreak();
  return InsertString(pszString, crColor, crBackColor);
}

bool CRichEditMessage::InsertCustomString(LPCTSTR pszString, COLORREF crColor) {
  InsertLineBreak();
  return InsertString(pszString, crColor);
}

// The path is checked before the first insert, so no header is left standing without its picture.
bool CRichEditMessage::InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszRecvUser, LPCTSTR pszImagePath) {
  if (IsEmptyText(pszImagePath)) return false;
  InsertLineBreak();
  InsertChatHeader(pszSendUser, pszRecvUser, true);
  return InsertImage(pszImagePath);
}

bool CRichEditMessage::InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszImagePath) {
  if (IsEmptyText(pszImagePath)) return false;
  InsertLineBreak();
  InsertChatHeader(pszSendUser, nullptr, false);
  return InsertImage(pszImagePath);
}

// The selection is read before anything is written, because OffsetEndIndent moves it to the end
// and needs the old one to put back.
bool CRichEditMessage::InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszImagePath, bool bMyselfString) {
  SYSTEMTIME SystemTime{};
  GetLocalTime(&SystemTime);
  CHARRANGE Selection{};
  GetSel(Selection);
  InsertTimeHeader(pszSendUser, SystemTime, bMyselfString);
  OffsetEndIndent(kTimeLineIndent, Selection);
  const bool bInserted = InsertImage(pszImagePath);
  // This break opens a new last paragraph. FinishTimeLine then takes the indent off that one and
  // leaves the picture's paragraph indented.
  InsertString("\r\n", kWhite);
  FinishTimeLine(Selection);
  return bInserted;
}

bool CRichEditMessage::InsertUserChat(LPCTSTR pszSendUser, LPCTSTR pszRecvUser, LPCTSTR pszString, COLORREF crColor) {
  InsertLineBreak();
  InsertChatHeader(pszSendUser, pszRecvUser, true);
  InsertChatText(pszString, crColor);
  return true;
}

bool CRichEditMessage::InsertUserChat(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) {
  InsertLineBreak();
  InsertChatHeader(pszSendUser, nullptr, false);
  InsertChatText(pszString, crColor);
  return true;
}

bool CRichEditMessage::InsertWhisperChat(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor, bool bMyselfString) {
  SYSTEMTIME SystemTime{};
  GetLocalTime(&SystemTime);
  return InsertWhisperChat(pszSendUser, pszString, crColor, bMyselfString, SystemTime);
}

// Header, indent, body, break and unindent have to keep this order, since each indent call acts on
// the paragraph that is last at that moment. The results of the inserts are not passed on.
bool CRichEditMessage::InsertWhisperChat(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor, bool bMyselfString,
                                         const SYSTEMTIME& SystemTime) {
  CHARRANGE Selection{};
  GetSel(Selection);
  InsertTimeHeader(pszSendUser, SystemTime, bMyselfString);
  OffsetEndIndent(kTimeLineIndent, Selection);
  InsertChatText(pszString, crColor);
  InsertString("\r\n", crColor);
  FinishTimeLine(Selection);
  return true;
}

bool CRichEditMessage::InsertUserTrumpet(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) {
  return InsertLoudspeaker(pszSendUser, "发小喇叭 ", m_ImageDataTrumpet, IDB_TRUMPET, pszString, crColor);
}

bool CRichEditMessage::InsertUserTyphon(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) {
  return InsertLoudspeaker(pszSendUser, "发大喇叭 ", m_ImageDataTyphon, IDB_TYPHON, pszString, crColor);
}

// The shared path of both loudspeakers; they differ in the words, the icon and the data object
// that keeps it.
bool CRichEditMessage::InsertLoudspeaker(LPCTSTR pszSendUser, LPCTSTR pszKind, CDataObject& ImageDataObject,
                                         UINT uBitmapID, LPCTSTR pszString, COLORREF crColor) {
  InsertLineBreak();
  InsertUserAccounts(pszSendUser);
  InsertString(pszKind, kGrey);
  InsertIcon(ImageDataObject, uBitmapID);
  InsertString("说：", kGrey);
  InsertChatText(pszString, crColor);
  return true;
}

// The closing break puts the body in a paragraph of its own, the one indented next. Besides the
// name the header takes 17 characters, so a name of up to 46 bytes fits the 64 with the
// terminator.
void CRichEditMessage::InsertTimeHeader(LPCTSTR pszSendUser, const SYSTEMTIME& SystemTime, bool bMyselfString) {
  char szHeader[64] = "";
  _snprintf_s(szHeader, sizeof(szHeader), _TRUNCATE, "\r\n%s [ %02d:%02d:%02d ]\r\n", pszSendUser ? pszSendUser : "",
              SystemTime.wHour, SystemTime.wMinute, SystemTime.wSecond);
  InsertString(szHeader, bMyselfString ? kMyselfTimeColor : kOtherTimeColor);
}

void CRichEditMessage::OffsetEndIndent(LONG lOffset, const CHARRANGE& Selection) {
  SetSel(-1, -1);
  PARAFORMAT ParaFormat{};
  ParaFormat.cbSize = sizeof(ParaFormat);
  // PFM_OFFSETINDENT adds to the present indent instead of setting it. A body paragraph goes from
  // 0 to 200, the paragraph after it inherits 200, and the call with -200 brings that one back to
  // 0.
  ParaFormat.dwMask = PFM_OFFSETINDENT;
  ParaFormat.dxStartIndent = lOffset;
  SetParaFormat(ParaFormat);
  // The lines written next append at the end themselves; the user's selection stays meanwhile,
  // so that none of them scrolls the view away from it.
  if (!IsEmptySelection(Selection)) {
    CHARRANGE Restored = Selection;
    SetSel(Restored);
  }
}

// Scrolls down only when nothing was selected at the start; a user who is marking text keeps the
// view.
void CRichEditMessage::FinishTimeLine(const CHARRANGE& Selection) {
  OffsetEndIndent(-kTimeLineIndent, Selection);
  if (IsEmptySelection(Selection)) SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
}

void CRichEditMessage::OnEnLink(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const ENLINK* pEnLink = reinterpret_cast<ENLINK*>(pNMHDR);
  if (!m_pIRichEditMessageSink) return;
  // EN_LINK also arrives for mouse moves and other buttons over a link; only the left press and
  // double-click go on.
  if (pEnLink->msg != WM_LBUTTONDOWN && pEnLink->msg != WM_LBUTTONDBLCLK) return;
  CString strLink;
  GetTextRange(pEnLink->chrg.cpMin, pEnLink->chrg.cpMax, strLink);
  m_pIRichEditMessageSink->OnEventStringLink(strLink, pEnLink->msg);
}
