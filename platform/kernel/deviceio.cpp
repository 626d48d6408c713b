/*
 * Answers Windows drive requests, such as SMART, storage property and SCSI miniport queries, from
 * what Linux tells of its disks in sysfs and through their device nodes. Opening a drive path
 * checks its number against the disks in name order and stores a handle object that holds disk
 * indexes, not an open descriptor. DeviceIoControl finds that object and passes the request to a
 * handler, which lists the disks again and copies the answer into the caller's buffer. Identify
 * data comes from the disk itself when it can be read and is otherwise built from the sysfs texts.
 * The two root folders are shared state guarded by a mutex.
 */
#include "pf/deviceio.h"

#include "pf/kernel.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/deviceio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pf {
namespace {

constexpr int kIdentifySize = IDENTIFY_BUFFER_SIZE;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
// Each SCSI port carries two drives.
constexpr int kDrivesPerPort = 2;

// Where disks are listed and where their nodes are opened; setDriveRoots replaces both.
struct DriveRoots {
  std::string block = "/sys/block";
  std::string device = "/dev";
};

// A function-local static is built on first use, so the lock also works for calls made during
// static initialisation.
std::mutex& rootsMutex() {
  static std::mutex mutex;
  return mutex;
}
DriveRoots& roots() {
  static DriveRoots value;
  return value;
}
// Returns a copy, so callers can walk the folders without holding the lock.
DriveRoots currentRoots() {
  std::lock_guard<std::mutex> lock(rootsMutex());
  return roots();
}

// What the kernel tells of one disk.
struct Disk {
  std::string name;
  std::string vendor;
  // Falls back to the driver's name, and is empty when that is missing too.
  std::string model;
  std::string firmware;
  std::string serial;
  bool removable = false;
  STORAGE_BUS_TYPE bus = BusTypeUnknown;
};

std::string trimmed(std::string text) {
  // Zero bytes count as blanks because fixed-length fields may be padded with them. Blanks inside
  // the text are kept.
  auto blank = [](unsigned char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\0'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

// A missing file and a blank one both give an empty string, which callers take as "not told"
// before trying the next source.
std::string readText(const std::filesystem::path& path, size_t limit = 256) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string text(limit, '\0');
  file.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<size_t>(file.gcount()));
  return trimmed(text);
}

std::string firstText(const std::filesystem::path& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string text = readText(folder / name);
    if (!text.empty()) return text;
  }
  return {};
}

// SCSI disks give their serial number in the unit serial number page: a 4-byte head, then the text.
std::string vpdSerial(const std::filesystem::path& deviceFolder) {
  std::ifstream file(deviceFolder / "vpd_pg80", std::ios::binary);
  if (!file) return {};
  std::vector<char> page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (page.size() < 4) return {};
  // The fourth byte holds the text's length, but the copy is also held to what was read: a length
  // of 20 in a 12-byte file gives 8 characters. The cast keeps lengths above 127 from turning
  // negative.
  size_t length = std::min<size_t>(static_cast<unsigned char>(page[3]), page.size() - 4);
  return trimmed(std::string(page.data() + 4, length));
}

// The last part of the link's target is the name: a link ending in drivers/virtio_blk gives
// "virtio_blk".
std::string driverName(const std::filesystem::path& deviceFolder) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(deviceFolder / "driver", error);
  return error ? std::string() : target.filename().string();
}

STORAGE_BUS_TYPE busOf(const std::string& name, const std::string& vendor) {
  if (name.rfind("nvme", 0) == 0) return BusTypeNvme;
  if (name.rfind("mmcblk", 0) == 0) return BusTypeSd;
  if (name.rfind("vd", 0) == 0 || name.rfind("xvd", 0) == 0) return BusTypeVirtual;
  if (name.rfind("hd", 0) == 0) return BusTypeAta;
  // Linux drives SATA disks through its SCSI layer, where they are named sd and give "ATA" as
  // their vendor.
  if (name.rfind("sd", 0) == 0) return vendor == "ATA" ? BusTypeSata : BusTypeScsi;
  return BusTypeUnknown;
}

// Whole disks backed by a device, in name order; loop, RAM, mapper and optical devices have no
// place among the physical drives.
std::vector<Disk> listDisks() {
  DriveRoots folders = currentRoots();
  std::vector<Disk> disks;
  std::error_code error;
  // Stepped with an error code: a folder that vanishes while it is read ends the list quietly.
  for (std::filesystem::directory_iterator it(folders.block, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    // Kept apart from the loop's own error code, so that one unreadable entry is skipped instead
    // of ending the list.
    std::error_code unreadable;
    std::string name = entry.path().filename().string();
    std::filesystem::path device = entry.path() / "device";
    if (!std::filesystem::exists(device, unreadable) || name.rfind("sr", 0) == 0) continue;
    // SCSI type 5 is a CD or DVD drive, which is left out here whatever its name.
    if (readText(device / "type") == "5") continue;
    Disk disk;
    disk.name = name;
    disk.vendor = readText(device / "vendor");
    if (disk.vendor.rfind("0x", 0) == 0) disk.vendor.clear();  // a PCI vendor number, not a name
    disk.model = firstText(device, {"model", "name"});
    // A virtual disk names no model; its driver's name stands for one.
    if (disk.model.empty()) disk.model = driverName(device);
    disk.firmware = firstText(device, {"firmware_rev", "rev", "fwrev"});
    disk.serial = readText(entry.path() / "serial");
    if (disk.serial.empty()) disk.serial = readText(device / "serial");
    if (disk.serial.empty()) disk.serial = vpdSerial(device);
    disk.removable = readText(entry.path() / "removable") == "1";
    disk.bus = busOf(name, disk.vendor);
    disks.push_back(std::move(disk));
  }
  // Directory order is unspecified, and drive numbers are positions in this list, so it must be
  // sorted. The order is that of text: "sdaa" comes between "sda" and "sdb".
  std::sort(disks.begin(), disks.end(), [](const Disk& a, const Disk& b) { return a.name < b.name; });
  return disks;
}

// The index counts through a fresh list, so it stands for the disk at that place now; one out of
// range gives nothing.
std::optional<Disk> diskAt(int index) {
  std::vector<Disk> disks = listDisks();
  if (index < 0 || index >= static_cast<int>(disks.size())) return std::nullopt;
  return disks[static_cast<size_t>(index)];
}

// Looks at bytes 20 to 93, the span from the serial number through the model. If they are all zero
// or space, the reply is taken as no identify data even though the call succeeded.
bool plausibleIdentify(const BYTE* data) {
  return std::any_of(data + 20, data + 94, [](BYTE b) { return b != 0 && b != ' '; });
}

// IDENTIFY DEVICE through ATA PASS-THROUGH (16), PIO data-in, 512 bytes.
bool identifyThroughSgIo(int fd, BYTE* data) {
  unsigned char cdb[16] = {0x85, 4 << 1, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, IDE_ATA_IDENTIFY, 0};
  unsigned char sense[32] = {};
  sg_io_hdr_t request{};
  request.interface_id = 'S';
  request.dxfer_direction = SG_DXFER_FROM_DEV;
  request.cmd_len = sizeof(cdb);
  request.cmdp = cdb;
  request.dxferp = data;
  request.dxfer_len = kIdentifySize;
  request.sbp = sense;
  request.mx_sb_len = sizeof(sense);
  // In milliseconds, so a disk that does not answer holds the caller for about five seconds.
  request.timeout = 5000;
  // A successful ioctl means just that the request was carried through; the three status fields
  // tell whether the disk, the host adapter and the driver accepted it.
  if (ioctl(fd, SG_IO, &request) != 0) return false;
  return request.status == 0 && request.host_status == 0 && request.driver_status == 0 && plausibleIdentify(data);
}

// The disk's own identify data, when the kernel hands it out.
bool rawIdentify(const Disk& disk, BYTE* data) {
  std::string node = currentRoots().device + "/" + disk.name;
  // Opening fails when the process has no rights to the node, and identifyData then falls back to
  // the sysfs texts.
  int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Cleared first so that leftover bytes in the caller's buffer cannot pass the plausibility test.
  std::memset(data, 0, kIdentifySize);
  // The older ioctl is tried first, and the pass-through command follows if it fails or returns
  // blank data. After a failure of both, data may be partly filled; buildIdentifyData clears it
  // again.
  bool found = (ioctl(fd, HDIO_GET_IDENTITY, data) == 0 && plausibleIdentify(data)) || identifyThroughSgIo(fd, data);
  close(fd);
  return found;
}

// Identify data of the disk: its own, else built from what the kernel tells; none when the
// kernel names neither serial number nor model.
bool identifyData(const Disk& disk, BYTE* data) {
  if (rawIdentify(disk, data)) return true;
  if (disk.serial.empty() && disk.model.empty()) return false;
  buildIdentifyData(disk.serial, disk.firmware, disk.model, data);
  return true;
}

// ATA strings store the two characters of each 16-bit word swapped and are padded with spaces:
// "AB12" in a 6-byte field becomes "BA21" and two spaces. Longer text is cut. The length must be
// even, or the last byte would not be written.
void putAtaString(const std::string& text, BYTE* field, size_t length) {
  std::string padded = text.substr(0, length);
  padded.resize(length, ' ');
  for (size_t k = 0; k + 1 < length; k += 2) {
    field[k] = static_cast<BYTE>(padded[k + 1]);
    field[k + 1] = static_cast<BYTE>(padded[k]);
  }
}

// What an open drive path stands for: a run of disk indexes and the access asked for. The fields
// do not change after construction, so requests can share the object without a lock.
class DriveHandle : public KernelObject {
 public:
  DriveHandle(bool port, int firstDisk, int diskCount, DWORD access)
      : port_(port), firstDisk_(firstDisk), diskCount_(diskCount), access_(access) {}
  bool isPort() const { return port_; }
  int firstDisk() const { return firstDisk_; }
  int diskCount() const { return diskCount_; }
  // Both rights are needed; a handle opened with GENERIC_READ alone is refused the SMART and
  // miniport requests.
  bool canReadWrite() const { return (access_ & kReadWrite) == kReadWrite; }

 private:
  bool port_;
  int firstDisk_;
  int diskCount_;  // 1 for a physical drive, the drives of the port for a SCSI port
  DWORD access_;
};

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A null bytesReturned is accepted. The last error is cleared too, so an earlier failure does not
// linger after a success.
BOOL done(LPDWORD bytesReturned, DWORD count) {
  if (bytesReturned) *bytesReturned = count;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL smartVersion(const DriveHandle& drive, LPVOID out, DWORD outSize, LPDWORD bytesReturned) {
  if (!drive.canReadWrite()) return fail(ERROR_ACCESS_DENIED);
  if (!out || outSize < sizeof(GETVERSIONOUTPARAMS)) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::optional<Disk> disk = diskAt(drive.firstDisk());
  BYTE data[kIdentifySize];
  if (!disk || !identifyData(*disk, data)) return fail(ERROR_NOT_SUPPORTED);
  GETVERSIONOUTPARAMS version{};
  version.bVersion = 1;
  version.bRevision = 1;
  // One bit for each of the first four drives: drive 2 gives 4, and drive 4 or higher gives an
  // empty map.
  version.bIDEDeviceMap = static_cast<BYTE>(drive.firstDisk() < 4 ? 1u << drive.firstDisk() : 0u);
  version.fCapabilities = 0x01 | 0x04;  // the identify command and SMART commands
  std::memcpy(out, &version, sizeof(version));
  return done(bytesReturned, sizeof(version));
}

// The parameter structures end in a one-byte bBuffer that marks where data begins, so one byte is
// taken off to get the size of the head alone.
constexpr DWORD kCommandInSize = sizeof(SENDCMDINPARAMS) - 1;
constexpr DWORD kIdentifyOutSize = sizeof(SENDCMDOUTPARAMS) - 1 + kIdentifySize;

// Fills a SENDCMDOUTPARAMS with the identify data the command asks of the disk.
DWORD answerIdentify(int diskIndex, const SENDCMDINPARAMS& command, BYTE* out) {
  if (command.irDriveRegs.bCommandReg != IDE_ATA_IDENTIFY) return ERROR_INVALID_FUNCTION;  // no packet devices here
  std::optional<Disk> disk = diskAt(diskIndex);
  BYTE data[kIdentifySize];
  if (!disk || !identifyData(*disk, data)) return ERROR_NOT_SUPPORTED;
  // The zeroed head also serves as the driver status, where zero means no error.
  SENDCMDOUTPARAMS head{};
  head.cBufferSize = kIdentifySize;
  std::memcpy(out, &head, sizeof(head) - 1);
  std::memcpy(out + offsetof(SENDCMDOUTPARAMS, bBuffer), data, kIdentifySize);
  return ERROR_SUCCESS;
}

// The disk is the one the handle was opened for; the drive number inside the command is not looked
// at.
BOOL smartReceive(const DriveHandle& drive, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                  LPDWORD bytesReturned) {
  if (!drive.canReadWrite()) return fail(ERROR_ACCESS_DENIED);
  if (!in || inSize < kCommandInSize) return fail(ERROR_INVALID_PARAMETER);
  if (!out || outSize < kIdentifyOutSize) return fail(ERROR_INSUFFICIENT_BUFFER);
  SENDCMDINPARAMS command{};
  // The command is copied out before anything is written, so the caller may pass one buffer for
  // both input and output.
  std::memcpy(&command, in, kCommandInSize);
  DWORD error = answerIdentify(drive.firstDisk(), command, static_cast<BYTE*>(out));
  if (error != ERROR_SUCCESS) return fail(error);
  return done(bytesReturned, kIdentifyOutSize);
}

// Adds the text and a terminator to the end of the block and records where it starts; offset 0
// means that there is no such text. After a vendor of "ATA", which takes four bytes, the next text
// starts four bytes further on.
void appendText(std::vector<BYTE>& block, DWORD& offset, const std::string& text) {
  if (text.empty()) {
    offset = 0;
    return;
  }
  offset = static_cast<DWORD>(block.size());
  block.insert(block.end(), text.begin(), text.end());
  block.push_back(0);
}

BOOL storageQuery(const DriveHandle& drive, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                  LPDWORD bytesReturned) {
  // The fixed part of the query is enough, since the parameters after it are not read.
  if (!in || inSize < offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters)) return fail(ERROR_INVALID_PARAMETER);
  STORAGE_PROPERTY_QUERY query{};
  std::memcpy(&query, in, offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters));
  if (query.PropertyId != StorageDeviceProperty || query.QueryType != PropertyStandardQuery) {
    return fail(ERROR_INVALID_FUNCTION);
  }
  if (drive.isPort()) return fail(ERROR_INVALID_FUNCTION);
  // Two DWORDs are enough for Version and Size, so a caller can first learn the full size from a
  // small buffer and then ask again.
  if (!out || outSize < 2 * sizeof(DWORD)) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::optional<Disk> disk = diskAt(drive.firstDisk());
  if (!disk) return fail(ERROR_FILE_NOT_FOUND);

  // Filled as a local and copied over the start of the block at the end, because the block may
  // move in memory as texts are added.
  STORAGE_DEVICE_DESCRIPTOR descriptor{};
  std::vector<BYTE> block(sizeof(descriptor), 0);
  appendText(block, descriptor.VendorIdOffset, disk->vendor);
  appendText(block, descriptor.ProductIdOffset, disk->model);
  appendText(block, descriptor.ProductRevisionOffset, disk->firmware);
  // The serial number text as an ATA disk's identify data holds it: pairs of bytes swapped.
  BYTE data[kIdentifySize];
  if (identifyData(*disk, data)) {
    appendText(block, descriptor.SerialNumberOffset, std::string(reinterpret_cast<char*>(data + 20), 20));
  }
  descriptor.Version = descriptor.Size = static_cast<DWORD>(block.size());
  descriptor.RemovableMedia = disk->removable;
  descriptor.BusType = disk->bus;
  std::memcpy(block.data(), &descriptor, sizeof(descriptor));
  // A short buffer gets the beginning of the block and still succeeds; Size in the descriptor
  // tells how much there was.
  DWORD count = std::min<DWORD>(outSize, static_cast<DWORD>(block.size()));
  std::memcpy(out, block.data(), count);
  return done(bytesReturned, count);
}

constexpr DWORD kMiniportInSize = sizeof(SRB_IO_CONTROL) + kCommandInSize;
constexpr DWORD kMiniportOutSize = sizeof(SRB_IO_CONTROL) + kIdentifyOutSize;

// Input and output have the same shape: an SRB_IO_CONTROL head followed by the SMART command or
// its answer. Both input parts are copied to locals before the output is written, so one buffer
// may serve for both.
BOOL scsiMiniport(const DriveHandle& port, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                  LPDWORD bytesReturned) {
  if (!port.isPort()) return fail(ERROR_INVALID_FUNCTION);
  if (!port.canReadWrite()) return fail(ERROR_ACCESS_DENIED);
  if (!in || inSize < kMiniportInSize) return fail(ERROR_INVALID_PARAMETER);
  if (!out || outSize < kMiniportOutSize) return fail(ERROR_INSUFFICIENT_BUFFER);
  SRB_IO_CONTROL control{};
  std::memcpy(&control, in, sizeof(control));
  // The signature is a field of exactly eight characters with no terminator, hence memcmp rather
  // than a string compare.
  if (control.HeaderLength != sizeof(SRB_IO_CONTROL) || std::memcmp(control.Signature, "SCSIDISK", 8) != 0 ||
      control.ControlCode != IOCTL_SCSI_MINIPORT_IDENTIFY) {
    return fail(ERROR_INVALID_FUNCTION);
  }
  SENDCMDINPARAMS command{};
  std::memcpy(&command, static_cast<BYTE*>(in) + sizeof(control), kCommandInSize);
  // The drive number counts within the port: drive 1 on port 1 is disk 2 + 1 = 3. A port with a
  // single disk refuses drive 1.
  if (command.bDriveNumber >= port.diskCount()) return fail(ERROR_INVALID_PARAMETER);
  BYTE* answer = static_cast<BYTE*>(out);
  DWORD error = answerIdentify(port.firstDisk() + command.bDriveNumber, command, answer + sizeof(control));
  if (error != ERROR_SUCCESS) return fail(error);
  control.ReturnCode = 0;
  control.Length = kIdentifyOutSize;
  std::memcpy(answer, &control, sizeof(control));
  return done(bytesReturned, kMiniportOutSize);
}

// Wants at least one digit and then exactly the suffix: with ":" as the suffix, "1:" gives 1,
// while "1" and "1:x" are refused. Stopping above 9999 keeps both this sum and the later port
// multiplication from overflowing. The number may be changed even on failure.
bool parseDriveNumber(const char* text, const char* suffix, int& number) {
  if (*text < '0' || *text > '9') return false;
  number = 0;
  while (*text >= '0' && *text <= '9') {
    number = number * 10 + (*text++ - '0');
    if (number > 9999) return false;
  }
  return std::strcmp(text, suffix) == 0;
}

bool startsWithNoCase(const char* text, const char* prefix, size_t length) { return strncasecmp(text, prefix, length) == 0; }

constexpr char kPhysicalDrive[] = "\\\\.\\PhysicalDrive";
constexpr char kScsiPort[] = "\\\\.\\Scsi";

}  // namespace

// Judges just the form of the name, ignoring the case of the prefix; whether such a drive exists
// is settled in openDrivePath.
bool isDrivePath(const char* name) {
  if (!name) return false;
  int number;
  if (startsWithNoCase(name, kPhysicalDrive, sizeof(kPhysicalDrive) - 1)) {
    return parseDriveNumber(name + sizeof(kPhysicalDrive) - 1, "", number);
  }
  if (startsWithNoCase(name, kScsiPort, sizeof(kScsiPort) - 1)) {
    return parseDriveNumber(name + sizeof(kScsiPort) - 1, ":", number);
  }
  return false;
}

HANDLE openDrivePath(const char* name, DWORD desiredAccess) {
  int number = 0;
  int firstDisk = 0;
  int count = 1;
  bool port = false;
  if (!isDrivePath(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int diskCount = static_cast<int>(listDisks().size());
  if (startsWithNoCase(name, kPhysicalDrive, sizeof(kPhysicalDrive) - 1)) {
    // The result needs no check, because isDrivePath has already accepted the same text with the
    // same suffix.
    parseDriveNumber(name + sizeof(kPhysicalDrive) - 1, "", number);
    firstDisk = number;
  } else {
    parseDriveNumber(name + sizeof(kScsiPort) - 1, ":", number);
    port = true;
    firstDisk = number * kDrivesPerPort;
    // The last port may be half filled: with three disks, port 1 starts at disk 2 and has one
    // drive. Port 2 would start at disk 4, which makes the count negative and is refused below.
    count = std::min(kDrivesPerPort, diskCount - firstDisk);
  }
  if (firstDisk >= diskCount || count <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  // The access asked for is not checked here but kept for the requests that need it, so opening
  // can succeed where a later SMART call is denied.
  return insertHandle(std::make_shared<DriveHandle>(port, firstDisk, count, desiredAccess));
}

// Both folders change under one lock, so currentRoots cannot return an old one paired with a new
// one. Handles already open use the new folders from their next request.
void setDriveRoots(const std::string& blockFolder, const std::string& deviceFolder) {
  std::lock_guard<std::mutex> lock(rootsMutex());
  roots().block = blockFolder;
  roots().device = deviceFolder;
}

void buildIdentifyData(const std::string& serial, const std::string& firmware, const std::string& model,
                       BYTE data[512]) {
  std::memset(data, 0, kIdentifySize);
  data[0] = 0x40;  // general configuration: a fixed, non-removable ATA device
  putAtaString(serial, data + 20, 20);
  putAtaString(firmware, data + 46, 8);
  putAtaString(model, data + 54, 40);
  data[510] = 0xA5;  // integrity word: signature, then a checksum that makes all bytes sum to 0
  BYTE sum = 0;
  // Must come after the fields and the signature are in place, since it adds up the first 511
  // bytes. A sum of 0x3C gives a checksum of 0xC4, and together they make 0x100, which is 0 in a
  // byte.
  for (int i = 0; i < kIdentifySize - 1; ++i) sum = static_cast<BYTE>(sum + data[i]);
  data[511] = static_cast<BYTE>(-sum);
}

}  // namespace pf

extern "C" BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                                       DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                                       LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
  // Set before any check, so a request that fails reports zero bytes.
  if (lpBytesReturned) *lpBytesReturned = 0;
  // The shared pointer keeps the drive object alive until the request ends, even if another thread
  // closes the handle meanwhile.
  std::shared_ptr<pf::KernelObject> object = pf::lookupHandle(hDevice);
  if (!object) return pf::fail(ERROR_INVALID_HANDLE);
  auto drive = std::dynamic_pointer_cast<pf::DriveHandle>(object);
  // The handle is valid but belongs to some other kind of object, which has no drive requests to
  // answer.
  if (!drive) return pf::fail(ERROR_INVALID_FUNCTION);
  switch (dwIoControlCode) {
    case SMART_GET_VERSION:
      // Port handles are turned away here for the two SMART codes because their handlers do not
      // test for them; storageQuery and scsiMiniport check the kind of handle themselves.
      if (drive->isPort()) return pf::fail(ERROR_INVALID_FUNCTION);
      return pf::smartVersion(*drive, lpOutBuffer, nOutBufferSize, lpBytesReturned);
    case SMART_RCV_DRIVE_DATA:
      if (drive->isPort()) return pf::fail(ERROR_INVALID_FUNCTION);
      return pf::smartReceive(*drive, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, lpBytesReturned);
    case IOCTL_STORAGE_QUERY_PROPERTY:
      return pf::storageQuery(*drive, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, lpBytesReturned);
    case IOCTL_SCSI_MINIPORT:
      return pf::scsiMiniport(*drive, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, lpBytesReturned);
    default:
      return pf::fail(ERROR_INVALID_FUNCTION);
  }
}
