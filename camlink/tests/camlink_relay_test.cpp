// Two game processes at one table see each other through the simulator's video relay: this
// process with the manager and its seat windows as the own user, a second process of the
// SDK's as the left-hand neighbour. Each camera is the SDK's test pattern.
#include "CamlinkFixture.h"

#include "CaptureDriverScript.h"
#include "PeerProcess.h"
#include "SimulatorProcess.h"
#include "pump_until.h"

#include <cstdlib>

using namespace camlink_test;
namespace script = anychat::script;

namespace {

class CamlinkRelayTest : public CamlinkFixture {
 protected:
  static void SetUpTestSuite() { CaptureDriverScriptNoDevice(); }

  void SetUp() override {
    CamlinkFixture::SetUp();
    script::End();  // the SDK talks to the relay
    ASSERT_EQ(simulator.start(TQSIM_PROGRAM, std::getenv("TQ_TEST_HOME"), ""), "");
  }
  void TearDown() override {
    manager->LogoutVideoSystem();
    neighbour.finish();
    simulator.stop();
    CamlinkFixture::TearDown();
  }
  // The colour of the neighbour's test pattern in its colour bars, at a point of the video area.
  static COLORREF PatternColour(DWORD dwUserID, int x, int y) {
    const std::vector<BYTE> Bits = script::TestPatternFrame(dwUserID, 0, 160, 120);
    const BYTE* pPixel = &Bits[static_cast<size_t>(119 - y) * 480 + static_cast<size_t>(x) * 3];
    return RGB(pPixel[2], pPixel[1], pPixel[0]);
  }
  COLORREF SeatPixel(int nSeat, int x, int y) {
    CRect rcSeat;
    seats[nSeat].GetWindowRect(&rcSeat);
    host.ScreenToClient(&rcSeat);
    return shownPixel(host.GetSafeHwnd(), rcSeat.left + 5 + x, rcSeat.top + 5 + y);
  }

  tqsim::SimulatorProcess simulator;
  anychat::testing::PeerProcess neighbour;
};

TEST_F(CamlinkRelayTest, TheNeighboursCameraAndVoiceReachItsSeatAndOursReachTheNeighbour) {
  SeatTable();
  manager->SetCamlinkInfo(kMeID, 0x0100007F, simulator.videoPort());
  ASSERT_TRUE(neighbour.start({std::to_string(simulator.videoPort()), std::to_string(kLeftID), std::to_string(kMeID),
                               std::to_string(kRoomID)}));
  manager->LoginVideoSystem();
  // The neighbour's colour bars at the left-hand seat (bars of 20 pixels, 160 wide stretched
  // to 161), its voice on the meter.
  auto NeighbourShown = [&] {
    for (int nBar = 0; nBar < 8; ++nBar)
      if (SeatPixel(1, 20 * nBar + 10, 20) != PatternColour(kLeftID, 20 * nBar + 10, 20)) return false;
    return seats[1].GetVolumeLevel() > 0.0f;
  };
  ASSERT_TRUE(tq::PumpUntil([&] { return seats[1].GetVideoUserID() == kLeftID && NeighbourShown(); }, 20000));
  EXPECT_EQ(seats[2].GetVideoUserID(), kMeID);
  EXPECT_NE(PatternColour(kLeftID, 10, 20), PatternColour(kMeID, 10, 20));
  // The own camera reaches the own seat as well.
  ASSERT_TRUE(tq::PumpUntil([&] { return SeatPixel(2, 10, 20) == PatternColour(kMeID, 10, 20); }, 20000));

  // The neighbour has seen three whole frames of our camera and our voice, and nothing bad.
  EXPECT_TRUE(neighbour.says("seen", 20000));
  EXPECT_EQ(neighbour.finish(), 0);
}

}  // namespace
