// Level tables: a kind's level file as the rooms read it, and the level records the logon
// server sends at logon, then every question the lobby asks of them.
#include "GameLevelParser.h"
#include "fuzz_support.h"

namespace {

void AskParser(CGameLevelParser& Parser, fuzz::Input& in) {
  for (int i = 0; i < 4; ++i) {
    LONGLONG lScore = static_cast<int32_t>(in.Word() << 16 | in.Word());
    Parser.GetLevelDescribe(lScore);
    Parser.GetGameLevel(lScore);
  }
  std::vector<tagLevelItem> Items(256);
  WORD wCount = Parser.GetGameLevelItem(Items.data(), static_cast<WORD>(Items.size()));
  for (WORD i = 0; i < wCount; ++i) (void)strlen(Items[i].szLevelName);
}

void AskNames(CGameLevelName& Names, fuzz::Input& in) {
  for (int i = 0; i < 4; ++i) {
    DWORD dwExperience = static_cast<DWORD>(in.Word()) << 16 | in.Word();
    (void)strlen(Names.GetLevelName(dwExperience));
    Names.GetLevelUpRatio(dwExperience);
    Names.GetLevelIndex(static_cast<int8_t>(in.Byte()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  if (in.Byte() % 2 == 0) {
    std::string path = fuzz::WriteScratchFile("GameLevel.ini", in.Rest());
    CGameLevelParser Parser;
    Parser.LoadGameLevelItem(path.c_str());
    fuzz::Input questions(data, size);
    AskParser(Parser, questions);
    return 0;
  }
  // The records as they come off the wire, with the questions first.
  std::string_view Questions = in.Take(32);
  std::string_view Records = in.Rest();
  CGameLevelName Names;
  for (size_t at = 0; at + sizeof(tagUserLevel) <= Records.size(); at += sizeof(tagUserLevel)) {
    tagUserLevel Level;
    std::memcpy(&Level, Records.data() + at, sizeof(Level));
    Names.InsertGameLevel(Level);
  }
  fuzz::Input asks(reinterpret_cast<const uint8_t*>(Questions.data()), Questions.size());
  AskNames(Names, asks);
  return 0;
}
