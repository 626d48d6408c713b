// NetBIOS as the system asks it for the adapter address: the LAN adapters are the machine's
// real network interfaces (backed by a device, Ethernet, with an address), in interface order.
// A test may name a fixture folder of interfaces instead (TQ_NET_CLASS_FOLDER).
#include <nb30.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Adapter {
  int index = 0;
  BYTE address[6] = {};
};

// A file that cannot be opened gives an empty line. That fails the type and address checks of
// listAdapters(), and as an index it reads as 0.
std::string readLine(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// Succeeds only for six hexadecimal pairs that are not all zero, so "00:00:00:00:00:01" passes and
// an interface without a real address does not.
bool parseAddress(const std::string& text, BYTE (&address)[6]) {
  unsigned int parts[6];
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &parts[0], &parts[1], &parts[2], &parts[3], &parts[4],
                  &parts[5]) != 6) {
    return false;
  }
  bool anySet = false;
  for (int i = 0; i < 6; ++i) {
    address[i] = static_cast<BYTE>(parts[i]);
    anySet = anySet || parts[i] != 0;
  }
  return anySet;
}

// The kernel's folder of network interfaces; tests name a fixture folder of the same shape in
// TQ_NET_CLASS_FOLDER.
std::filesystem::path interfaceFolder() {
  const char* fixture = std::getenv("TQ_NET_CLASS_FOLDER");
  // A variable that is set but empty counts as not set.
  return fixture && *fixture ? fixture : "/sys/class/net";
}

std::vector<Adapter> listAdapters() {
  constexpr const char* kEthernetType = "1";
  std::vector<Adapter> adapters;
  std::error_code error;
  // The error code forms are used so that a missing or unreadable folder ends the loop with the
  // adapters found so far instead of an exception.
  for (std::filesystem::directory_iterator it(interfaceFolder(), error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code unreadable;
    if (!std::filesystem::exists(entry.path() / "device", unreadable)) continue;
    if (readLine(entry.path() / "type") != kEthernetType) continue;
    Adapter adapter;
    if (!parseAddress(readLine(entry.path() / "address"), adapter.address)) continue;
    adapter.index = std::atoi(readLine(entry.path() / "ifindex").c_str());
    adapters.push_back(adapter);
  }
  // A folder is read in no fixed order. Adapter numbers are positions in this list, so sorting by
  // interface index keeps a number from one call meaningful in the next.
  std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
  return adapters;
}

UCHAR enumerate(NCB& ncb) {
  std::vector<Adapter> adapters = listAdapters();
  // The count has to fit one byte, hence the limit of MAX_LANA + 1. Three adapters need a buffer
  // of 4 bytes and give 3, 0, 1, 2; none still needs the count byte.
  size_t count = std::min<size_t>(adapters.size(), MAX_LANA + 1);
  if (!ncb.ncb_buffer || ncb.ncb_length < 1 + count) return NRC_BUFLEN;
  ncb.ncb_buffer[0] = static_cast<UCHAR>(count);
  for (size_t i = 0; i < count; ++i) ncb.ncb_buffer[1 + i] = static_cast<UCHAR>(i);
  ncb.ncb_length = static_cast<WORD>(1 + count);
  return NRC_GOODRET;
}

bool validLana(UCHAR lana) { return lana < listAdapters().size(); }

// The adapter number is checked before the name and the buffer, so an unknown number gives
// NRC_BRIDGE whatever else is in the block. The reply is the status alone, without name entries,
// and ncb_length is cut to that size.
UCHAR adapterStatus(NCB& ncb) {
  std::vector<Adapter> adapters = listAdapters();
  if (ncb.ncb_lana_num >= adapters.size()) return NRC_BRIDGE;
  if (ncb.ncb_callname[0] != '*') return NRC_ILLCMD;  // only the local adapter is asked
  if (!ncb.ncb_buffer || ncb.ncb_length < sizeof(ADAPTER_STATUS)) return NRC_BUFLEN;
  ADAPTER_STATUS status{};
  std::copy(std::begin(adapters[ncb.ncb_lana_num].address), std::end(adapters[ncb.ncb_lana_num].address),
            status.adapter_address);
  status.rev_major = 3;
  status.adapter_type = 0xFE;  // Ethernet
  std::memcpy(ncb.ncb_buffer, &status, sizeof(status));
  ncb.ncb_length = sizeof(status);
  return NRC_GOODRET;
}

UCHAR run(NCB& ncb) {
  switch (ncb.ncb_command) {
    case NCBENUM:
      return enumerate(ncb);
    case NCBRESET:
      // No state is kept between calls, so a reset only confirms that the number exists.
      return validLana(ncb.ncb_lana_num) ? NRC_GOODRET : NRC_BRIDGE;
    case NCBASTAT:
      return adapterStatus(ncb);
    default:
      return NRC_ILLCMD;
  }
}

}  // namespace

// The command is complete on return, so both result fields get the final code. A null block has
// nowhere to store it and only returns it.
extern "C" __attribute__((visibility("default"))) UCHAR APIENTRY Netbios(PNCB pcnb) {
  if (!pcnb) return NRC_ILLCMD;
  UCHAR result = run(*pcnb);
  pcnb->ncb_retcode = result;
  pcnb->ncb_cmd_cplt = result;
  return result;
}
