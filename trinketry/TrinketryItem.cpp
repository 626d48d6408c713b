#include "TrinketryItem.h"

#include "GbkText.h"
#include "TrinketryModule.h"

#include <cstdarg>
#include <cstring>
#include <string>

CTrinketryItem::CTrinketryItem() : m_PropertyInfo{}, m_PropertyAttrib{}, m_nFreeCount(0) {}

CTrinketryItem::~CTrinketryItem() = default;

LPCTSTR CTrinketryItem::GetNotifyMessage(LPCTSTR, LPCTSTR, WORD, LPTSTR pszNotifyMessage) { return pszNotifyMessage; }

void CTrinketryItem::SetPropertyInfo(const tagPropertyInfo& PropertyInfo) { m_PropertyInfo = PropertyInfo; }

void CTrinketryItem::SetPropertyAttrib(WORD wPropertyID, WORD wPropertyType, WORD wIssueArea, LPCTSTR pszUnit,
                                       LPCTSTR pszName, LPCTSTR pszDescription) {
  m_PropertyAttrib = {};
  m_PropertyAttrib.wPropertyID = wPropertyID;
  m_PropertyAttrib.wPropertyType = wPropertyType;
  m_PropertyAttrib.wIssueArea = wIssueArea;
  lstrcpyn(m_PropertyAttrib.szMeasuringunit, pszUnit, sizeof(m_PropertyAttrib.szMeasuringunit));
  lstrcpyn(m_PropertyAttrib.szPropertyName, pszName, sizeof(m_PropertyAttrib.szPropertyName));
  lstrcpyn(m_PropertyAttrib.szRegulationsInfo, pszDescription, sizeof(m_PropertyAttrib.szRegulationsInfo));
}

void CTrinketryItem::FillImageInfo(tagPropertyImage& PropertyImage, LPCTSTR pszFlashName, LPCTSTR pszImageID,
                                   LPCTSTR pszSymbolID) {
  PropertyImage.pszFlashName = pszFlashName;
  PropertyImage.pszImageID = pszImageID;
  PropertyImage.pszSymbolID = pszSymbolID;
  PropertyImage.hResInstance = TrinketryInstance();
}

LPCTSTR CTrinketryItem::FormatNotifyMessage(LPTSTR pszNotifyMessage, LPCTSTR pszFormat, ...) {
  if (pszNotifyMessage == nullptr) return nullptr;
  va_list args;
  va_start(args, pszFormat);
  va_list measure;
  va_copy(measure, args);
  const int nLength = _vscprintf(pszFormat, measure);
  va_end(measure);
  std::string strText(nLength > 0 ? static_cast<size_t>(nLength) : 0, '\0');
  if (nLength > 0) pf_vsnprintf(strText.data(), strText.size() + 1, pszFormat, args);
  va_end(args);

  char szMessage[PROPERTY_NOTIFY_LENGTH] = {};
  const size_t cbKept = GbkBoundaryLength(strText.data(), strText.size(), PROPERTY_NOTIFY_LENGTH - 1);
  memcpy(szMessage, strText.data(), cbKept);
  memcpy(pszNotifyMessage, szMessage, sizeof(szMessage));
  return pszNotifyMessage;
}
