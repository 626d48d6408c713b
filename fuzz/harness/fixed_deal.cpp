// The fixed-deal file: the card list that fixedCard.ini beside the program names, as a game
// loads it.
#include "FixedCard.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  fuzz::RunFromOwnFolder(*argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzz::ProgramFolder();
  {
    std::ofstream settings(folder + "/fixedCard.ini", std::ios::binary | std::ios::trunc);
    settings << "[CARD]\r\nIsFixed=1\r\nDeal=deal.txt\r\n";
  }
  std::ofstream(folder + "/deal.txt", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CFixedCard Cards;
  if (Cards.LoadFixedCard("Deal")) {
    BYTE cbCards[64];
    Cards.GetAllCard(cbCards, sizeof(cbCards));
  }
  return 0;
}
