// One prop: the server's record of it (price, where it is offered), the class's fixed record
// (kind, names, description), its pictures and the texts announced when it is bought or given.
#pragma once

#include "PropertyRecords.h"

#include <windows.h>

#include <cstddef>

constexpr WORD PROPERTY_KIND_TOOL = 1;  // 道具
constexpr WORD PROPERTY_KIND_GIFT = 2;  // 礼物

// The area masks the classes declare (PROPERTY_AREA_ bits).
constexpr WORD PROPERTY_AREA_GIFT = PROPERTY_AREA_ROOM | PROPERTY_AREA_TABLE;
constexpr WORD PROPERTY_AREA_SCORE_CARD = 7;  // the double and fourfold score cards
constexpr WORD PROPERTY_AREA_TOOL = 3;        // the other tool cards

struct tagPropertyAttrib {
  WORD wPropertyID;
  WORD wPropertyType;  // PROPERTY_KIND_
  WORD wIssueArea;     // the area mask the class declares
  char szMeasuringunit[8];
  char szPropertyName[32];
  char szRegulationsInfo[256];  // the description shown in the buy dialog
};
static_assert(sizeof(tagPropertyAttrib) == 302);
static_assert(offsetof(tagPropertyAttrib, wIssueArea) == 4);
static_assert(offsetof(tagPropertyAttrib, szMeasuringunit) == 6);
static_assert(offsetof(tagPropertyAttrib, szPropertyName) == 14);
static_assert(offsetof(tagPropertyAttrib, szRegulationsInfo) == 46);

struct tagPropertyImage {
  LPCTSTR pszFlashName;   // the animation the game frame plays; empty for tool cards
  LPCTSTR pszImageID;     // PNG "IMAGE_...": three states side by side, for the prop bar
  LPCTSTR pszSymbolID;    // PNG "SYMBOL_...": the large picture of the buy dialog
  HINSTANCE hResInstance; // the module holding both PNGs
};
static_assert(sizeof(tagPropertyImage) == 4 * sizeof(void*));

// The announcement buffer of GetNotifyMessage: at most 127 characters and a terminating zero.
constexpr size_t PROPERTY_NOTIFY_LENGTH = 128;

// Commands forwarded to the buy dialog by OnEventPerformCommand.
constexpr WORD PROPERTY_COMMAND_CLOSE = 200;        // close the buy dialog
constexpr WORD PROPERTY_COMMAND_SELECT_USER = 201;  // data: the IClientUserItem* selected

struct ITrinketrySink;

class CTrinketryItem {
 public:
  CTrinketryItem();
  virtual ~CTrinketryItem();
  CTrinketryItem(const CTrinketryItem&) = delete;
  CTrinketryItem& operator=(const CTrinketryItem&) = delete;

  virtual void GetImageInfo(tagPropertyImage& PropertyImage) = 0;
  // Writes the announcement into pszNotifyMessage (PROPERTY_NOTIFY_LENGTH bytes, zero-filled
  // after the text) and returns it; the base leaves the buffer as it is.
  virtual LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                   LPTSTR pszNotifyMessage);

  tagPropertyInfo* GetPropertyInfo() { return &m_PropertyInfo; }
  tagPropertyAttrib* GetPropertyAttrib() { return &m_PropertyAttrib; }
  // The server's record replaces the one held (price and area refresh).
  void SetPropertyInfo(const tagPropertyInfo& PropertyInfo);
  // Today's remaining free uses, copied in by the prop bar before the buy dialog opens.
  void SetPropertyFreeCount(int nFreeCount) { m_nFreeCount = nFreeCount; }
  int GetPropertyFreeCount() const { return m_nFreeCount; }

  // Opens the buy dialog for this prop; the sink is passed on as it is, null included.
  void ShowBuyPropertyWnd(ITrinketrySink* pITrinketrySink);
  // PROPERTY_COMMAND_CLOSE or PROPERTY_COMMAND_SELECT_USER for the buy dialog.
  void OnEventPerformCommand(WORD wCommandID, void* pCmdData);

 protected:
  void SetPropertyAttrib(WORD wPropertyID, WORD wPropertyType, WORD wIssueArea, LPCTSTR pszUnit, LPCTSTR pszName,
                         LPCTSTR pszDescription);
  // Fills an image record with the pictures of this library's module.
  static void FillImageInfo(tagPropertyImage& PropertyImage, LPCTSTR pszFlashName, LPCTSTR pszImageID,
                            LPCTSTR pszSymbolID);
  // Formats into a zeroed PROPERTY_NOTIFY_LENGTH buffer (a longer text is cut after whole
  // characters) and copies the whole buffer to pszNotifyMessage.
  static LPCTSTR FormatNotifyMessage(LPTSTR pszNotifyMessage, LPCTSTR pszFormat, ...);
  // A purchase for oneself: the caller passes the very same text as sender and as receiver, so
  // two different texts with equal names are a gift.
  static bool IsOwnPurchase(LPCTSTR pszSourceName, LPCTSTR pszTargetName) { return pszTargetName == pszSourceName; }
  // A name for a "%s": an empty text for null.
  static LPCTSTR NameText(LPCTSTR pszName) { return pszName ? pszName : TEXT(""); }

 protected:
  tagPropertyInfo m_PropertyInfo;
  tagPropertyAttrib m_PropertyAttrib;
  int m_nFreeCount;
};
