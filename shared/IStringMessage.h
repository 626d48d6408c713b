// The writing interface of a chat log: the rooms, the game frame, the props and the video chat
// reach its operations through this slot order, whichever window holds the log.
#pragma once

#include "UnknownEx.h"

// Gives writers one call for each kind of chat-log entry, such as a user entering, a system
// notice, an expression image or a whisper, with names, texts and colours passed as plain
// arguments. The bool result is the only answer a caller gets, and nothing here reads the log
// back.
inline constexpr GUID IID_IStringMessage = {0xDD77EDED, 0x6B1E, 0x4839, {0xA6, 0x05, 0x92, 0x9E, 0xC6, 0xEC, 0xD0, 0x52}};
constexpr DWORD VER_IStringMessage = INTERFACE_VERSION_CURRENT;

struct IStringMessage : public IUnknownEx {
  virtual bool InsertUserEnter(LPCTSTR pszUserName) = 0;
  virtual bool InsertUserLeave(LPCTSTR pszUserName) = 0;
  virtual bool InsertUserOffLine(LPCTSTR pszUserName) = 0;
  virtual bool InsertNormalString(LPCTSTR pszString) = 0;
  virtual bool InsertSystemString(LPCTSTR pszString) = 0;
  virtual bool InsertPromptString(LPCTSTR pszString) = 0;
  virtual bool InsertAfficheString(LPCTSTR pszString) = 0;
  // Both colours are COLORREF, so swapping them still compiles. The byte order is 0x00BBGGRR:
  // RGB(255, 0, 0) is 0x000000FF.
  virtual bool InsertCustomString(LPCTSTR pszString, COLORREF crColor, COLORREF crBackColor) = 0;
  virtual bool InsertCustomString(LPCTSTR pszString, COLORREF crColor) = 0;
  virtual bool InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszRecvUser, LPCTSTR pszImagePath) = 0;
  virtual bool InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszImagePath, bool bMyselfString) = 0;
  // The second argument is the image path here but the receiver in the three-string form, so
  // leaving out that form's last string compiles and passes the receiver as the image.
  virtual bool InsertExpression(LPCTSTR pszSendUser, LPCTSTR pszImagePath) = 0;
  virtual bool InsertUserChat(LPCTSTR pszSendUser, LPCTSTR pszRecvUser, LPCTSTR pszString, COLORREF crColor) = 0;
  virtual bool InsertUserChat(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) = 0;
  virtual bool InsertWhisperChat(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor, bool bMyselfString) = 0;
  virtual bool InsertUserTrumpet(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) = 0;
  virtual bool InsertUserTyphon(LPCTSTR pszSendUser, LPCTSTR pszString, COLORREF crColor) = 0;

 protected:
  ~IStringMessage() = default;
};
