/*
 * Checks the answers DeviceIoControl gives about disks, which are built from the texts the kernel
 * publishes under /sys/block. The Drives fixture writes a small copy of such a tree, points the
 * drive code at it with setDriveRoots and restores the real paths afterwards. Its tests open drive
 * or port names, send SMART, storage property or SCSI miniport requests and compare the raw bytes
 * of the answer, mostly through AtaText. The last test runs outside the fixture on the machine's
 * own disks, so it relies on the real paths being in place.
 */
#include <windows.h>

#include "pf/deviceio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

namespace {

namespace fs = std::filesystem;

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
// The struct ends in a one-byte placeholder for the data, which is taken off before the 512 bytes
// are added: 16 + 512 = 528.
constexpr DWORD kIdentifyAnswer = sizeof(SENDCMDOUTPARAMS) - 1 + IDENTIFY_BUFFER_SIZE;

// Undoes the byte order of ATA texts, where each 16-bit word holds its first character in the high
// byte: the bytes "4S" become "S4". Padding is kept, and an odd last byte would be dropped.
std::string AtaText(const BYTE* field, size_t length) {
  std::string text;
  for (size_t k = 0; k + 1 < length; k += 2) {
    text += static_cast<char>(field[k + 1]);
    text += static_cast<char>(field[k]);
  }
  return text;
}

TEST(BuildIdentifyData, SwapsTheBytesOfEachWordAndPadsWithBlanks) {
  // Left unset on purpose of the checks below: the zeros and the checksum hold only if the call
  // writes all 512 bytes.
  BYTE data[512];
  pf::buildIdentifyData("S4EW123", "2B2Q", "Samsung SSD 970", data);
  // Offsets are word numbers times two: the serial number is at word 10, the firmware revision at
  // word 23 and the model at word 27.
  EXPECT_EQ(AtaText(data + 20, 20), "S4EW123             ");
  EXPECT_EQ(data[20], '4');  // the first character sits in the high byte of word 10
  EXPECT_EQ(AtaText(data + 46, 8), "2B2Q    ");
  EXPECT_EQ(AtaText(data + 54, 40), "Samsung SSD 970" + std::string(25, ' '));
  BYTE sum = 0;
  for (BYTE byte : data) sum = static_cast<BYTE>(sum + byte);
  // Byte 510 holds the mark that a checksum follows; byte 511 is then chosen so that all 512 bytes
  // add up to 0 modulo 256.
  EXPECT_EQ(data[510], 0xA5);
  EXPECT_EQ(sum, 0);
  pf::buildIdentifyData(std::string(30, 'x'), "", "", data);
  EXPECT_EQ(AtaText(data + 20, 20), std::string(20, 'x'));  // cut to its field
  EXPECT_EQ(AtaText(data + 40, 6), std::string(6, '\0'));  // the words between the fields stay zero
}

// Supplies a made-up set of disks that name themselves in different ways. In name order the drives
// are nvme0n1 as 0, sda as 1, vda as 2 and zz as 3; the tests rely on these numbers.
class Drives : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the name of the running test, so the tests don't see each other's trees.
    root_ = fs::path(std::getenv("TQ_TEST_HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Write("block/sda/device/model", "WDC WD10EZEX-08WN4A0\n");
    Write("block/sda/device/vendor", "ATA     \n");
    Write("block/sda/device/rev", "1A01\n");
    // The page starts with four bytes, the last of which is the length 0x14 = 20: five blanks and
    // 15 characters. The explicit 4 is needed because the header contains zero bytes. sda has no
    // serial file, so its number can only come from here.
    Write("block/sda/device/vpd_pg80", std::string("\0\x80\0\x14", 4) + "     WD-WCC6Y1234567");
    Write("block/vda/serial", "overlayblk\n");
    Write("block/vda/device/vendor", "0x1af4\n");
    fs::create_directories(root_ / "drivers/virtio_blk");
    // vda has no model file; the name of the driver this link leads to is what identifies it.
    fs::create_symlink(root_ / "drivers/virtio_blk", root_ / "block/vda/device/driver");
    Write("block/nvme0n1/device/model", "Samsung SSD 970 EVO 500GB\n");
    Write("block/nvme0n1/device/serial", "S4EWNX0N123456\n");
    Write("block/nvme0n1/device/firmware_rev", "2B2QEXM7\n");
    fs::create_directories(root_ / "block/zz/device");       // the kernel names nothing
    fs::create_directories(root_ / "block/loop0");           // no device: not a drive
    Write("block/sr0/device/model", "DVD-ROM\n");            // optical: not a drive
    fs::create_directories(root_ / "dev");
    pf::setDriveRoots((root_ / "block").string(), (root_ / "dev").string());
  }
  // The roots outlive the fixture object, so without this later tests would look into the made-up
  // tree.
  void TearDown() override { pf::setDriveRoots("/sys/block", "/dev"); }

  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << text;
  }

  // Passing 0 as access gives a handle that may only query, which some tests need.
  static HANDLE Open(const char* path, DWORD access = kReadWrite) {
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  // The identify data of a drive through SMART, or an empty text with the error.
  static std::string Identify(HANDLE drive, DWORD& error) {
    SENDCMDINPARAMS command = {};
    command.cBufferSize = IDENTIFY_BUFFER_SIZE;
    command.irDriveRegs.bCommandReg = IDE_ATA_IDENTIFY;
    // Sized with the input struct, which is larger than the header of the answer, so there is room
    // to spare.
    BYTE answer[sizeof(SENDCMDINPARAMS) + IDENTIFY_BUFFER_SIZE] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &command, sizeof(command), answer, sizeof(answer), &returned,
                         nullptr)) {
      error = GetLastError();
      return {};
    }
    error = 0;
    EXPECT_EQ(returned, kIdentifyAnswer);
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<char*>(answer + 16), 512);
  }

  fs::path root_;
};

TEST_F(Drives, NumbersTheKernelsDisksInNameOrder) {
  // Four drives exist, so number 4 is the first to fail. Each port carries two of them: Scsi0 has
  // drives 0 and 1, Scsi1 has 2 and 3, and Scsi2 would start at 4. Case doesn't matter in the
  // name.
  const std::pair<const char*, bool> paths[] = {
      {"\\\\.\\PhysicalDrive0", true}, {"\\\\.\\PhysicalDrive3", true}, {"\\\\.\\PhysicalDrive4", false},
      {"\\\\.\\physicaldrive1", true}, {"\\\\.\\Scsi0:", true},         {"\\\\.\\Scsi1:", true},
      {"\\\\.\\Scsi2:", false},
  };
  for (const auto& [path, exists] : paths) {
    HANDLE handle = Open(path);
    EXPECT_EQ(handle != INVALID_HANDLE_VALUE, exists) << path;
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
  }
}

TEST_F(Drives, SmartAnswersWithIdentifyDataBuiltFromTheKernelsTexts) {
  HANDLE nvme = Open("\\\\.\\PhysicalDrive0");
  GETVERSIONINPARAMS version = {};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(nvme, SMART_GET_VERSION, nullptr, 0, &version, sizeof(version), &returned, nullptr));
  EXPECT_EQ(returned, sizeof(version));
  EXPECT_NE(version.bVersion, 0);
  DWORD error = 0;
  std::string data = Identify(nvme, error);
  ASSERT_EQ(data.size(), 512u);
  EXPECT_EQ(AtaText(reinterpret_cast<const BYTE*>(data.data()) + 20, 20), "S4EWNX0N123456      ");
  EXPECT_EQ(AtaText(reinterpret_cast<const BYTE*>(data.data()) + 54, 40),
            "Samsung SSD 970 EVO 500GB" + std::string(15, ' '));
  CloseHandle(nvme);

  HANDLE sata = Open("\\\\.\\PhysicalDrive1");
  data = Identify(sata, error);
  // The five blanks in front of the number on the page are gone, and the text is padded at its end
  // instead.
  EXPECT_EQ(AtaText(reinterpret_cast<const BYTE*>(data.data()) + 20, 20), "WD-WCC6Y1234567     ");
  CloseHandle(sata);

  HANDLE virtio = Open("\\\\.\\PhysicalDrive2");
  data = Identify(virtio, error);
  EXPECT_EQ(AtaText(reinterpret_cast<const BYTE*>(data.data()) + 54, 10), "virtio_blk");  // the driver names it
  CloseHandle(virtio);
}

TEST_F(Drives, SmartFailsForADiskWithoutDataOrAHandleWithoutRights) {
  // Drive 3 is zz, whose device folder is empty. It can be opened, but with no text to report both
  // SMART requests fail.
  HANDLE bare = Open("\\\\.\\PhysicalDrive3");
  GETVERSIONINPARAMS version = {};
  DWORD returned = 0;
  EXPECT_FALSE(DeviceIoControl(bare, SMART_GET_VERSION, nullptr, 0, &version, sizeof(version), &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  DWORD error = 0;
  EXPECT_TRUE(Identify(bare, error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  CloseHandle(bare);

  // Opening without access rights succeeds; it is the SMART request that is refused.
  HANDLE noRights = Open("\\\\.\\PhysicalDrive1", 0);
  EXPECT_TRUE(Identify(noRights, error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(noRights);
}

TEST_F(Drives, RefusesShortBuffersUnknownRequestsAndOtherHandles) {
  HANDLE drive = Open("\\\\.\\PhysicalDrive1");
  SENDCMDINPARAMS command = {};
  command.irDriveRegs.bCommandReg = IDE_ATA_IDENTIFY;
  BYTE answer[600] = {};
  // Starts at 7 so that the check for 0 proves the failed call cleared it.
  DWORD returned = 7;
  // One byte less than the full answer is refused as a whole; SMART data isn't cut to fit.
  EXPECT_FALSE(DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &command, sizeof(command), answer, kIdentifyAnswer - 1,
                               &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(returned, 0u);
  // Here the input is too short to hold a command, which is a different error from a short output
  // buffer.
  EXPECT_FALSE(DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &command, 8, answer, sizeof(answer), &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  command.irDriveRegs.bCommandReg = IDE_ATAPI_IDENTIFY;  // the disk is no packet device
  EXPECT_FALSE(DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &command, sizeof(command), answer, sizeof(answer),
                               &returned, nullptr));
  EXPECT_FALSE(DeviceIoControl(drive, 0x12345678, nullptr, 0, answer, sizeof(answer), &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  CloseHandle(drive);

  // A value that names no handle gives ERROR_INVALID_HANDLE, while the ordinary file below is a
  // good handle of the wrong kind and gives ERROR_INVALID_FUNCTION.
  EXPECT_FALSE(DeviceIoControl(reinterpret_cast<HANDLE>(0x7777), SMART_GET_VERSION, nullptr, 0, answer,
                               sizeof(answer), &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  fs::path plain = root_ / "plain.txt";
  std::ofstream(plain) << "x";
  HANDLE file = CreateFileA(plain.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeviceIoControl(file, SMART_GET_VERSION, nullptr, 0, answer, sizeof(answer), &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  CloseHandle(file);
}

TEST_F(Drives, TheStorageDescriptorCarriesVendorProductRevisionAndSerial) {
  // The descriptor is available without access rights, unlike the SMART data.
  HANDLE drive = Open("\\\\.\\PhysicalDrive1", 0);
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  BYTE buffer[1024] = {};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), buffer, sizeof(buffer),
                              &returned, nullptr));
  STORAGE_DEVICE_DESCRIPTOR descriptor;
  // Copied out because a byte array isn't guaranteed to have the alignment of the struct.
  std::memcpy(&descriptor, buffer, sizeof(descriptor));
  EXPECT_EQ(descriptor.Size, returned);
  EXPECT_EQ(descriptor.BusType, BusTypeSata);
  // Offsets count from the start of the buffer, and 0 means that the drive has no such text.
  auto text = [&](DWORD offset) { return offset ? std::string(reinterpret_cast<char*>(buffer + offset)) : "<none>"; };
  EXPECT_EQ(text(descriptor.VendorIdOffset), "ATA");
  EXPECT_EQ(text(descriptor.ProductIdOffset), "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(text(descriptor.ProductRevisionOffset), "1A01");
  // The pairs stay swapped: "WD" is "DW", "-W" is "W-", and the odd last "7" comes after its
  // blank.
  EXPECT_EQ(text(descriptor.SerialNumberOffset), "DWW-CCY6214365 7    ");  // as the identify data holds it

  // A short buffer is no error for this request: it gets the first bytes. Eight are enough to read
  // Size at offset 4, from which a caller can allocate the buffer for a second call.
  BYTE head[8] = {};
  ASSERT_TRUE(DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), head, sizeof(head),
                              &returned, nullptr));
  EXPECT_EQ(returned, 8u);
  DWORD size;
  std::memcpy(&size, head + 4, 4);
  EXPECT_EQ(size, descriptor.Size);
  query.PropertyId = StorageAdapterProperty;
  EXPECT_FALSE(DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), buffer, sizeof(buffer),
                               &returned, nullptr));
  CloseHandle(drive);

  HANDLE bare = Open("\\\\.\\PhysicalDrive3", 0);
  // For a drive without texts this request still succeeds, with offsets of 0, where SMART fails.
  query.PropertyId = StorageDeviceProperty;
  ASSERT_TRUE(DeviceIoControl(bare, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), buffer, sizeof(buffer),
                              &returned, nullptr));
  std::memcpy(&descriptor, buffer, sizeof(descriptor));
  EXPECT_EQ(descriptor.ProductIdOffset, 0u);
  EXPECT_EQ(descriptor.SerialNumberOffset, 0u);
  CloseHandle(bare);
}

TEST_F(Drives, TheScsiMiniportIdentifiesTheTwoDrivesOfAPort) {
  HANDLE port = Open("\\\\.\\Scsi0:");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // Sends one identify request to the port and fills serial only on success. Request and answer
  // share the buffer: the control header comes first, followed by the command on the way in and
  // the drive's data on the way out.
  auto identify = [&](BYTE drive, const char* signature, std::string& serial) {
    BYTE buffer[sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDOUTPARAMS) + IDENTIFY_BUFFER_SIZE] = {};
    SRB_IO_CONTROL control = {};
    control.HeaderLength = sizeof(control);
    // Exactly eight characters without a terminator, the full size of the field.
    std::memcpy(control.Signature, signature, 8);
    control.ControlCode = IOCTL_SCSI_MINIPORT_IDENTIFY;
    control.Length = sizeof(SENDCMDOUTPARAMS) + IDENTIFY_BUFFER_SIZE;
    SENDCMDINPARAMS command = {};
    command.irDriveRegs.bCommandReg = IDE_ATA_IDENTIFY;
    command.bDriveNumber = drive;
    std::memcpy(buffer, &control, sizeof(control));
    // Leaves out the placeholder byte at the end of the command, and the input length below is
    // reduced to match.
    std::memcpy(buffer + sizeof(control), &command, sizeof(command) - 1);
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(port, IOCTL_SCSI_MINIPORT, buffer, sizeof(control) + sizeof(command) - 1, buffer,
                              sizeof(buffer), &returned, nullptr);
    // Past the control header come 16 bytes of output header, then the identify data with the
    // serial number at 20.
    if (ok) serial = AtaText(buffer + sizeof(control) + 16 + 20, 20);
    return ok;
  };
  std::string serial;
  // Asks for drive 1 first; the two serial numbers differ, so an answer that ignored the drive
  // number would show.
  ASSERT_TRUE(identify(1, "SCSIDISK", serial));
  EXPECT_EQ(serial, "WD-WCC6Y1234567     ");
  ASSERT_TRUE(identify(0, "SCSIDISK", serial));
  EXPECT_EQ(serial, "S4EWNX0N123456      ");
  // A port has only the drives 0 and 1, even though drive 2 exists on the next one.
  EXPECT_FALSE(identify(2, "SCSIDISK", serial));
  EXPECT_FALSE(identify(0, "SCSIXXXX", serial));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  GETVERSIONINPARAMS version = {};
  DWORD returned = 0;
  // The port handle doesn't take the requests meant for a drive handle.
  EXPECT_FALSE(DeviceIoControl(port, SMART_GET_VERSION, nullptr, 0, &version, sizeof(version), &returned, nullptr));
  CloseHandle(port);
}

// Removes blanks at both ends and newlines at the end; a text of blanks alone becomes empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

TEST(DrivesOfThisMachine, SmartGivesTheSerialNumberTheKernelKnows) {
  std::vector<fs::path> disks;
  for (const auto& entry : fs::directory_iterator("/sys/block")) {
    std::string name = entry.path().filename().string();
    // The same choice as in the made-up tree: an entry needs a device and must not be an optical
    // drive.
    if (fs::exists(entry.path() / "device") && name.rfind("sr", 0) != 0) disks.push_back(entry.path());
  }
  // directory_iterator has no fixed order, while drive 0 is the first by name.
  std::sort(disks.begin(), disks.end());
  HANDLE drive = CreateFileA("\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  // Opening must succeed exactly when the machine has a disk; without one there is nothing more to
  // check.
  ASSERT_EQ(drive != INVALID_HANDLE_VALUE, !disks.empty());
  if (disks.empty()) return;
  std::string serial;
  std::ifstream(disks.front() / "serial") >> serial;
  // The file's place depends on the kind of disk, as with vda and nvme0n1 in the fixture.
  if (serial.empty()) std::ifstream(disks.front() / "device" / "serial") >> serial;
  SENDCMDINPARAMS command = {};
  command.irDriveRegs.bCommandReg = IDE_ATA_IDENTIFY;
  BYTE answer[sizeof(SENDCMDINPARAMS) + IDENTIFY_BUFFER_SIZE] = {};
  DWORD returned = 0;
  BOOL answered = DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &command, sizeof(command), answer, sizeof(answer),
                                  &returned, nullptr);
  // Without a serial file there is nothing to compare with, and the request may rightly fail.
  if (!serial.empty()) {
    ASSERT_TRUE(answered);
    EXPECT_EQ(Trimmed(AtaText(answer + 16 + 20, 20)), serial);
  }
  CloseHandle(drive);
}

}  // namespace
