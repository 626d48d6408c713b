/*
 * Stores a prop's two records and gives derived classes the helpers to fill them, to describe
 * their pictures and to format their announcements. The fixed record and the server's record are
 * set independently, so a price refresh leaves names and description alone.
 */
#include "TrinketryItem.h"

#include "GbkText.h"
#include "TrinketryModule.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CTrinketryItem::CTrinketryItem() : m_PropertyInfo{}, m_PropertyAttrib{}, m_nFreeCount(0) {}

CTrinketryItem::~CTrinketryItem() = default;

LPCTSTR CTrinketryItem::GetNotifyMessage(LPCTSTR, LPCTSTR, WORD, LPTSTR pszNotifyMessage) { return pszNotifyMessage; }

void CTrinketryItem::SetPropertyInfo(const tagPropertyInfo& PropertyInfo) { m_PropertyInfo = PropertyInfo; }

void CTrinketryItem::SetPropertyAttrib(WORD wPropertyID, WORD wPropertyType, WORD wIssueArea, LPCTSTR pszUnit,
                                       LPCTSTR pszName, LPCTSTR pszDescription) {
  // lstrcpyn stops writing at the terminating zero, so clearing first keeps remains of an earlier,
  // longer text out of the record.
  m_PropertyAttrib = {};
  m_PropertyAttrib.wPropertyID = wPropertyID;
  m_PropertyAttrib.wPropertyType = wPropertyType;
  m_PropertyAttrib.wIssueArea = wIssueArea;
  // The size includes the terminating zero: of the unit at most 7 bytes are kept.
  lstrcpyn(m_PropertyAttrib.szMeasuringunit, pszUnit, sizeof(m_PropertyAttrib.szMeasuringunit));
  lstrcpyn(m_PropertyAttrib.szPropertyName, pszName, sizeof(m_PropertyAttrib.szPropertyName));
  lstrcpyn(m_PropertyAttrib.szRegulationsInfo, pszDescription, sizeof(m_PropertyAttrib.szRegulationsInfo));
}

void CTrinketryItem::FillImageInfo(tagPropertyImage& PropertyImage, LPCTSTR pszFlashName, LPCTSTR pszImageID,
                                   LPCTSTR pszSymbolID) {
  // Just the pointers are stored, so the texts must outlive the image record.
  PropertyImage.pszFlashName = pszFlashName;
  PropertyImage.pszImageID = pszImageID;
  PropertyImage.pszSymbolID = pszSymbolID;
  PropertyImage.hResInstance = TrinketryInstance();
}

LPCTSTR CTrinketryItem::FormatNotifyMessage(LPTSTR pszNotifyMessage, LPCTSTR pszFormat, ...) {
  if (pszNotifyMessage == nullptr) return nullptr;
  char szMessage[PROPERTY_NOTIFY_LENGTH] = {};
  va_list args;
  va_start(args, pszFormat);
  // Returns the length the whole text needs, so it can exceed the buffer; a negative result ends
  // as an empty text.
  const int nLength = vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
  va_end(args);
  // The formatter cuts at a byte: the text ends after its last whole character.
  const size_t cbKept =
      nLength > 0 ? GbkBoundaryLength(szMessage, static_cast<size_t>(nLength), sizeof(szMessage) - 1) : 0;
  memset(szMessage + cbKept, 0, sizeof(szMessage) - cbKept);
  // Copying after formatting lets an argument point into the target buffer itself.
  memcpy(pszNotifyMessage, szMessage, sizeof(szMessage));
  return pszNotifyMessage;
}
