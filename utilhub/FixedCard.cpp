/*
 * Turns a text file of numbers into a list of byte card values and copies it out to callers.
 * LoadFixedCard gets the file's path from GetInfoPath and then refills the list; counting and
 * copying work on that list, so they yield nothing before a load has read cards. The settings file
 * is consulted for the switch at construction and for the file name at the first load.
 */
#include "FixedCard.h"

#include "LoggerImpl.h"

#include <GlobalHelper.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kSourceFile[] = ".\\FixedCard";
constexpr int kLineNoKeyName = 67;
constexpr int kLineNoInfoPath = 69;
constexpr char kSettingsFile[] = "fixedCard.ini";
constexpr char kCardSection[] = "CARD";
constexpr int kLineLimit = 512;  // 511 characters and the terminator
constexpr int kFileNameLimit = 64;

void SettingsPath(char (&path)[MAX_PATH]) {
  if (!BuildModuleFilePath(path, sizeof(path), kSettingsFile)) path[0] = '\0';
}

// Appends the line's cards: comma-separated decimal numbers kept as their low 8 bits, zeros dropped.
void ReadCardLine(const char* line, CByteArray& cards) {
  // "1,,300,0" adds 1 and 44: the empty piece is skipped, 300 keeps its low 8 bits, and 0 is
  // dropped. A line end after a last comma also reads as 0.
  for (const char* piece = line; *piece;) {
    const char* comma = std::strchr(piece, ',');
    if (comma != piece) {
      BYTE card = static_cast<BYTE>(std::strtol(piece, nullptr, 10));
      if (card != 0) cards.Add(card);
    }
    if (!comma) break;
    piece = comma + 1;
  }
}

}  // namespace

CFixedCard* CFixedCard::m_pFixedCard = nullptr;

CFixedCard::CFixedCard() : m_bIsFixed(false) {
  if (!m_pFixedCard) m_pFixedCard = this;
  m_szCardFilePath[0] = '\0';
  char settings[MAX_PATH];
  SettingsPath(settings);
  m_bIsFixed = GetPrivateProfileIntA(kCardSection, "IsFixed", 0, settings) != 0;
}

CFixedCard::~CFixedCard() {
  // Later objects never registered, so destroying one leaves the shared pointer alone.
  if (m_pFixedCard == this) m_pFixedCard = nullptr;
}

CFixedCard* CFixedCard::GetInstancePtr() { return m_pFixedCard; }

bool CFixedCard::GetInfoPath(const char* szKeyName) {
  if (m_szCardFilePath[0]) return true;
  char settings[MAX_PATH];
  SettingsPath(settings);
  char fileName[kFileNameLimit];
  GetPrivateProfileStringA(kCardSection, szKeyName, "", fileName, sizeof(fileName), settings);
  // The card list lies inside the executable's folder: the value may name a subfolder, never
  // a place outside it.
  if (!IsRelativePathInside(fileName)) return false;
  if (BuildModuleFilePath(m_szCardFilePath, sizeof(m_szCardFilePath), fileName)) return true;
  // A partly built path would pass the check at the top on the next call.
  m_szCardFilePath[0] = '\0';
  return false;
}

bool CFixedCard::LoadFixedCard(const char* szKeyName) {
  if (szKeyName == nullptr) {
    LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKFALSE, "NULL != szKeyName", kSourceFile,
                                "CFixedCard::LoadFixedCard", kLineNoKeyName);
    return false;
  }
  if (!GetInfoPath(szKeyName)) {
    LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKFALSE, "GetInfoPath(szKeyName)", kSourceFile,
                                "CFixedCard::LoadFixedCard", kLineNoInfoPath);
    return false;
  }
  FILE* file = fopen(m_szCardFilePath, "r");
  if (!file) return false;
  // Cleared only once the file is open, so a failed open keeps the cards loaded earlier.
  m_CardData.RemoveAll();
  char line[kLineLimit];
  while (fgets(line, sizeof(line), file)) {
    // A '#' anywhere drops the whole line: "1,2 # note" gives no cards.
    if (std::strchr(line, '#')) continue;
    ReadCardLine(line, m_CardData);
  }
  fclose(file);
  return m_CardData.GetSize() > 0;
}

UINT CFixedCard::GetAllCardCount() const { return static_cast<UINT>(m_CardData.GetSize()); }

void CFixedCard::GetAllCard(BYTE* cbCardData, BYTE cbMaxCount) const {
  if (!cbCardData) return;
  INT_PTR count = m_CardData.GetSize() < cbMaxCount ? m_CardData.GetSize() : cbMaxCount;
  for (INT_PTR i = 0; i < count; ++i) cbCardData[i] = m_CardData[i];
}
