// What a host window (a game room, the game frame's side panel) implements for the props: the
// buy requests of the prop bar and the buy dialog, and the loudspeaker's send.
#pragma once

#include "IClientUserItem.h"
#include "UnknownEx.h"

#include <windows.h>

inline constexpr GUID IID_ITrinketrySink = {0xB7FB684B, 0x4C23, 0x4D47, {0x9F, 0xDB, 0xED, 0xAD, 0x05, 0x44, 0x7B, 0x9E}};
constexpr DWORD VER_ITrinketrySink = INTERFACE_VERSION_CURRENT;

struct ITrinketrySink : public IUnknownEx {
  // Sends the buy request; true when it was sent.
  virtual bool OnEventBuyProperty(LPCTSTR pszNickName, WORD wItemCount, WORD wPropertyID) = 0;
  // The own user, or null.
  virtual IClientUserItem* OnQueryClientUserItem() = 0;
  // Checks a request before it is sent; on false pszMessage (128 characters) says why.
  virtual bool OnEventBuyPropertyPrep(LPCTSTR pszNickName, WORD wPropertyID, LPTSTR pszMessage) = 0;

 protected:
  ~ITrinketrySink() = default;
};

inline constexpr GUID IID_ITrinketryUseSink = {0x1B0BAD1A, 0x9694, 0x42A4, {0x9E, 0xF0, 0xF7, 0x35, 0x1E, 0x2D, 0x11, 0x34}};
constexpr DWORD VER_ITrinketryUseSink = INTERFACE_VERSION_CURRENT;

struct ITrinketryUseSink : public IUnknownEx {
  // Sends a loudspeaker (PROPERTY_ID_TRUMPET or PROPERTY_ID_TYPHON); the host reads the text and
  // colour from its loudspeaker dialog. The answer is not looked at.
  virtual bool OnEventUseProperty(WORD wPropertyID) = 0;

 protected:
  ~ITrinketryUseSink() = default;
};
