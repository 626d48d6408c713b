/*
 * Loads NetApi32.dll at run time and checks its Netbios function against the network interfaces of
 * the machine the test runs on. RealAdapters() reads the interface folder by itself, and the first
 * test expects the library to list the same adapters in the same order with the same addresses.
 * The fixture loads the library anew for each test, and its Run() fills one control block per
 * call. The second test covers the refusals and also works on a machine with no adapter.
 */
#include <windows.h>
#include <nb30.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

typedef UCHAR(APIENTRY* NetbiosFunction)(PNCB);

// The real interfaces of this machine in interface order, each address as 12 digits.
std::vector<std::string> RealAdapters() {
  std::vector<std::pair<int, std::string>> found;
  for (const auto& entry : fs::directory_iterator("/sys/class/net")) {
    // The same three conditions as in the library: a device behind the interface, Ethernet type 1,
    // and an address that is not all zero.
    if (!fs::exists(entry.path() / "device")) continue;
    std::string type, address;
    int index = 0;
    std::ifstream(entry.path() / "type") >> type;
    std::ifstream(entry.path() / "address") >> address;
    std::ifstream(entry.path() / "ifindex") >> index;
    if (type != "1" || address.empty() || address == "00:00:00:00:00:00") continue;
    // Turned into the form the test prints, so "0a:1b:2c:3d:4e:5f" becomes "0A1B2C3D4E5F".
    address.erase(std::remove(address.begin(), address.end(), ':'), address.end());
    std::transform(address.begin(), address.end(), address.begin(), ::toupper);
    found.emplace_back(index, address);
  }
  // Pairs sort by their first part, so the interface index sets the order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> addresses;
  for (const auto& [index, address] : found) addresses.push_back(address);
  return addresses;
}

class NetbiosLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA("NetApi32.dll");
    ASSERT_NE(library_, nullptr);
    netbios_ = reinterpret_cast<NetbiosFunction>(reinterpret_cast<void (*)()>(GetProcAddress(library_, "Netbios")));
    ASSERT_NE(netbios_, nullptr);
  }
  void TearDown() override {
    if (library_) FreeLibrary(library_);
  }
  // The name field is filled with blanks after a leading '*', which asks for the local adapter.
  // Each call also checks that the block's return code equals the function's result.
  UCHAR Run(UCHAR command, UCHAR lana, void* buffer, WORD length, NCB* out = nullptr) {
    NCB ncb = {};
    ncb.ncb_command = command;
    ncb.ncb_lana_num = lana;
    ncb.ncb_buffer = static_cast<PUCHAR>(buffer);
    ncb.ncb_length = length;
    std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
    ncb.ncb_callname[0] = '*';
    UCHAR result = netbios_(&ncb);
    EXPECT_EQ(ncb.ncb_retcode, result);
    if (out) *out = ncb;
    return result;
  }

  HMODULE library_ = nullptr;
  NetbiosFunction netbios_ = nullptr;
};

TEST_F(NetbiosLibrary, ListsTheRealInterfacesAndGivesTheirAddresses) {
  std::vector<std::string> adapters = RealAdapters();
  LANA_ENUM lanas = {};
  ASSERT_EQ(Run(NCBENUM, 0, &lanas, sizeof(lanas)), NRC_GOODRET);
  ASSERT_EQ(lanas.length, adapters.size());
  for (size_t i = 0; i < adapters.size(); ++i) {
    UCHAR lana = lanas.lana[i];
    EXPECT_EQ(Run(NCBRESET, lana, nullptr, 0), NRC_GOODRET);
    // Room for name entries is offered as a usual caller does, yet the length that comes back
    // covers the status alone.
    struct {
      ADAPTER_STATUS status;
      NAME_BUFFER names[16];
    } answer = {};
    NCB ncb;
    ASSERT_EQ(Run(NCBASTAT, lana, &answer, sizeof(answer), &ncb), NRC_GOODRET);
    EXPECT_EQ(ncb.ncb_length, sizeof(ADAPTER_STATUS));
    // Twelve digits and the terminator.
    char digits[13];
    const UCHAR* a = answer.status.adapter_address;
    std::snprintf(digits, sizeof(digits), "%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    EXPECT_EQ(digits, adapters[i]);
  }
}

TEST_F(NetbiosLibrary, RefusesUnknownAdaptersShortBuffersAndOtherCommands) {
  UCHAR byte = 0;
  LANA_ENUM lanas = {};
  ASSERT_EQ(Run(NCBENUM, 0, &lanas, sizeof(lanas)), NRC_GOODRET);
  // Even an empty list needs its count byte, so length 0 is too short on any machine.
  EXPECT_EQ(Run(NCBENUM, 0, &byte, 0), NRC_BUFLEN);
  EXPECT_EQ(Run(NCBRESET, 200, nullptr, 0), NRC_BRIDGE);
  ADAPTER_STATUS status = {};
  EXPECT_EQ(Run(NCBASTAT, 200, &status, sizeof(status)), NRC_BRIDGE);
  // The short buffer is noticed only for an existing adapter, since the number is checked first.
  // One byte less than the status is enough to be refused.
  if (lanas.length > 0) {
    EXPECT_EQ(Run(NCBASTAT, lanas.lana[0], &status, sizeof(status) - 1), NRC_BUFLEN);
  }
  EXPECT_EQ(Run(0x7F, 0, nullptr, 0), NRC_ILLCMD);
}

}  // namespace
