// The chat log of the game rooms, whisper windows and the game frame: a skinned rich edit that
// writes every kind of chat line (users entering and leaving, chat and whispers with emoticons,
// system, prompt and notice lines with their icons, loudspeakers) and reports clicks on names.
#pragma once

#include "ExpressionManager.h"
#include "IStringMessage.h"
#include "SkinRichEdit.h"
#include "SkinScrollBar.h"
#include "UnknownEx.h"

#include <afxwin.h>

inline constexpr GUID IID_IRichEditMessageSink = {0x79BFFFE7, 0xAFEF, 0x4BE6, {0x84, 0xAD, 0x07, 0x79, 0x3F, 0x27, 0x5D, 0xEC}};
constexpr DWORD VER_IRichEditMessageSink = INTERFACE_VERSION_CURRENT;

struct IRichEditMessageSink : public IUnknownEx {
  // A left-button press or double-click on a link, with its text.
  virtual bool OnEventStringLink(LPCTSTR pszString, UINT uMessage) = 0;

 protected:
  ~IRichEditMessageSink() = default;
};

class CRichEditMessage : public CSkinRichEdit, public IStringMessage {
 public:
  CRichEditMessage();
  ~CRichEditMessage() override;

  // The log is a window member of its owner: nothing to release.
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  bool InsertUserEnter(LPCTSTR pszUserName) override;
  bool InsertUserLeave(LPCTSTR pszUserName) override;
  bool InsertUserOffLine(LPCTSTR pszUserName) override;
  bool InsertNormalString(LPCTSTR pszString) override;
  bool InsertSystemString(LPCTSTR pszString) override;
  bool InsertPromptString(LPCTSTR pszString) override;
  bool InsertAfficheString(LPCTSTR pszString) override;
  bool InsertCustomString(LPCTSTR pszString, COLORREF crColor, COLORREF crBackColor) override;
  bool InsertCustomString(LPCTSTR pszString, COLORREF crColor) override;
  bool InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszRecvUser, LPCTSTR pszImagePath) override;
  bool InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszImagePath, bool bMyselfString) override;
  bool InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszImagePath) override;
  bool InsertUserChat(LPCTSTR pszSendUser, LPCTSTR pszRecvUser, LPCTSTR pszString, COLORREF crColor) override;
  bool InsertUserChat(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) override;
  bool InsertWhisperChat(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor, bool bMyselfString) override;
  bool InsertUserTrumpet(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) override;
  bool InsertUserTyphon(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) override;

  // The whisper line with the time given.
  virtual bool InsertWhisperChat(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor, bool bMyselfString,
                                 const SYSTEMTIME& SystemTime);

  bool SetExpressionManager(CExpressionManager* pExpressionManager, COLORREF crExpressBack);
  bool SetRichEditMessageSink(IUnknownEx* pIUnknownEx);
  // [name] with the name as a link, no line break.
  bool InsertUserAccounts(LPCTSTR pszUserName);
  bool InsertSystemTime(COLORREF crColor);
  // The text with its emoticon codes as animated images; false without an emoticon manager.
  bool TranslateInsertString(LPCTSTR pszString, COLORREF crColor);
  // A bitmap of the module over the emoticon background colour, magenta transparent.
  bool LoadRichEditImage(HINSTANCE hInstance, UINT uBitmapID, CDataObject& ImageDataObject);

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnEnLink(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 protected:
  CSkinScrollBar m_SkinScrollBar;
  CDataObject m_ImageDataSystem;
  CDataObject m_ImageDataPrompt;
  CDataObject m_ImageDataAffiche;
  CDataObject m_ImageDataTrumpet;
  CDataObject m_ImageDataTyphon;
  COLORREF m_crExpressBack;
  CExpressionManager* m_pExpressionManager;
  IRichEditMessageSink* m_pIRichEditMessageSink;

 private:
  // "\r\n" in grey when the log holds text.
  void InsertLineBreak();
  // The icon, loaded on first use, then the text in red, raised level with it.
  bool InsertIconString(CDataObject& ImageDataObject, UINT uBitmapID, LPCTSTR pszString);
  bool InsertIcon(CDataObject& ImageDataObject, UINT uBitmapID);
  // [name] "发小喇叭 " or "发大喇叭 ", its icon, "说：" and the text.
  bool InsertLoudspeaker(LPCTSTR pszSendUser, LPCTSTR pszKind, CDataObject& ImageDataObject, UINT uBitmapID,
                         LPCTSTR pszString, COLORREF crColor);
  // [name] "对" [target] "说：", or [name] "说：".
  void InsertChatHeader(LPCTSTR pszSendUser, LPCTSTR pszRecvUser, bool bToTarget);
  // Chat text through the emoticons, plain when there is no emoticon manager.
  void InsertChatText(LPCTSTR pszString, COLORREF crColor);
  // "name [ hh:mm:ss ]" on its own line; the body written by the caller is indented.
  void InsertTimeHeader(LPCTSTR pszSendUser, const SYSTEMTIME& SystemTime, bool bMyselfString);
  // The indent of the last paragraph moved, the user's selection kept.
  void OffsetEndIndent(LONG lOffset, const CHARRANGE& Selection);
  void FinishTimeLine(const CHARRANGE& Selection);
};
