/*
 * Checks how CSysInfo reads a disk's model and serial number and derives the machine ID, the MD5
 * digest of the serial. Two cleaning functions are tested on prepared bytes, since a change in how
 * they trim or swap can change an ID. The fixture tests then lay out disks as files, run the
 * separate read methods on them and follow the result up to the ID.
 */
#include "SysInfo.h"
#include "TQEncrypt.h"

#include "disk_fixture.h"
#include "pf/deviceio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class SysInfoCleaners {
 public:
  static std::string Adjust(const std::string& bytes) {
    return CSysInfo::AdjustString(bytes.data(), static_cast<int>(bytes.size()));
  }
  static std::string Flip(const std::string& descriptor, int offset, bool flip) {
    // One byte more than the descriptor leaves room for a terminator. The 0x7F filling makes bytes
    // that were never written show up in the result.
    std::string output(descriptor.size() + 1, '\x7F');
    return CSysInfo::flipAndCodeBytes(descriptor.c_str(), offset, flip ? 1 : 0, output.data());
  }
};

namespace {

namespace fs = std::filesystem;

// Swapping twice restores the text, so this turns a readable text into the byte order that the
// cleaning functions expect. An odd last character stays in place.
std::string SwapPairs(std::string text) {
  for (size_t k = 0; k + 1 < text.size(); k += 2) std::swap(text[k], text[k + 1]);
  return text;
}

std::string Hex(const std::string& text) {
  std::string hex;
  char digits[3];
  // The unsigned type matters: a negative char would be widened and print more than two digits.
  for (unsigned char ch : text) {
    std::snprintf(digits, sizeof(digits), "%02x", ch);
    hex += digits;
  }
  return hex;
}

std::string Md5(const std::string& text) {
  char digest[33];
  CTQEncrypt::MD5Encrypt(text.c_str(), digest);
  return digest;
}

// The identify data of a hard disk whose firmware right-justifies its serial number.
std::string IdentifyBlock(const std::string& serialField, const std::string& modelField) {
  // ATA identify data holds the serial in bytes 20 to 39 and the model in bytes 54 to 93. The
  // fields must be passed with their full 20 and 40 characters, or replace would shift what
  // follows.
  std::string block(512, '\0');
  block.replace(20, 20, SwapPairs(serialField));
  block.replace(54, 40, SwapPairs(modelField));
  return block;
}

TEST(AdjustString, SwapsPairsAndZeroesTrailingBlanks) {
  std::string block = IdentifyBlock("     WD-WCC6Y1234567", "WDC WD10EZEX-08WN4A0                    ");
  EXPECT_EQ(SysInfoCleaners::Adjust(block.substr(54, 40)), "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(SysInfoCleaners::Adjust(SwapPairs("ABCD    ")), "ABCD");
  EXPECT_EQ(SysInfoCleaners::Adjust(std::string(20, ' ')), "");
}

TEST(AdjustString, KeepsTheTailAfterRemovingLeadingBlanks) {
  // The moved text leaves its old last characters behind: servers hold digests of these texts.
  std::string block = IdentifyBlock("     WD-WCC6Y1234567", std::string(40, ' '));
  // Five blanks go, so 15 characters move to the front and the last five places keep their old
  // "34567".
  EXPECT_EQ(SysInfoCleaners::Adjust(block.substr(20, 20)), "WD-WCC6Y123456734567");
  std::string twoBlanks = SwapPairs("  WD-WCC6Y1234567890");
  std::string adjusted = SysInfoCleaners::Adjust(twoBlanks);
  // With two blanks removed, the last two characters "90" appear twice.
  EXPECT_EQ(adjusted, "WD-WCC6Y123456789090");
  EXPECT_EQ(adjusted.size(), 20u);
}

// With the three blanks removed, "AB12" moves to the front and the last three places keep "B12".
TEST(AdjustString, CopiesTheLastByteOfAnOddLength) {
  // Swapped, these seven bytes read three blanks and A, B, 1, 2.
  EXPECT_EQ(SysInfoCleaners::Adjust("  A 1B2"), "AB12B12");
  EXPECT_EQ(SysInfoCleaners::Adjust("BAC"), "ABC");
}

TEST(FlipAndCodeBytes, DecodesHexadecimalTextThenFlipsPairs) {
  // The blank at the end makes the length even, so the final 7 has a partner to swap with. It is
  // trimmed afterwards.
  std::string serial = "WD-WCC6Y1234567 ";
  std::string descriptor = std::string(8, '\x01') + Hex(SwapPairs(serial));
  EXPECT_EQ(SysInfoCleaners::Flip(descriptor, 8, true), "WD-WCC6Y1234567");
  EXPECT_EQ(SysInfoCleaners::Flip("xx" + Hex("SD 9"), 2, false), "SD 9");
}

TEST(FlipAndCodeBytes, CopiesPlainPrintableTextAndTrimsIt) {
  EXPECT_EQ(SysInfoCleaners::Flip("x  Samsung SSD 970  ", 1, false), "Samsung SSD 970");
  EXPECT_EQ(SysInfoCleaners::Flip("x41 42", 1, false), "41 42");  // 0x04 is not printable: read as is
  EXPECT_EQ(SysInfoCleaners::Flip("xDWW-", 1, true), "WD-W");
  EXPECT_EQ(SysInfoCleaners::Flip("xDWX", 1, true), "WDX");  // an odd last character stays
}

TEST(FlipAndCodeBytes, GivesAnEmptyTextForOffsetZeroAndUnprintableText) {
  EXPECT_EQ(SysInfoCleaners::Flip("Samsung", 0, false), "");
  // One unprintable byte rejects the whole text; it is not cut at that point.
  EXPECT_EQ(SysInfoCleaners::Flip("xAB\x01", 1, false), "");
  EXPECT_EQ(SysInfoCleaners::Flip("x\xB2\xE2", 1, false), "");
}

TEST_F(DiskFixture, TheMachineIdIsTheDigestOfTheFirstReadableSerialNumber) {
  // The bare disk has no serial and must be passed over, and the third must not replace the
  // second.
  AddBareDisk("sda");
  AddSataDisk("sdb", "WDC WD10EZEX-08WN4A0", "     WD-WCC6Y1234567");
  AddSataDisk("sdc", "Other", "OTHER");
  CSysInfo info;
  char id[33];
  info.GetDiskMachineID(id);
  // The stored serial has five leading blanks, yet the ID is the digest of the trimmed text,
  // without the repeated tail that AdjustString would leave.
  EXPECT_EQ(std::string(id), Md5("WD-WCC6Y1234567"));
  EXPECT_STREQ(info.GetModel(), "WDC WD10EZEX-08WN4A0");
  EXPECT_STREQ(info.GetSerialNumber(), "WD-WCC6Y1234567");
  char again[33];
  CSysInfo().GetDiskMachineID(again);
  EXPECT_STREQ(again, id);
}

TEST_F(DiskFixture, EachMethodReadsTheSameDisk) {
  // The serial has no leading blanks, so no repeated tail can arise and the methods can agree.
  // Each runs on a fresh object, so a serial left by another method cannot hide a failure.
  AddSataDisk("sda", "WDC WD10EZEX-08WN4A0", "WD-WCC6Y1234567");
  CSysInfo info;
  ASSERT_EQ(info.ReadPhysicalDriveInNTUsingSmart(), 1);
  EXPECT_STREQ(info.GetSerialNumber(), "WD-WCC6Y1234567");
  CSysInfo admin;
  ASSERT_EQ(admin.ReadPhysicalDriveInNTWithAdminRights(), 1);
  EXPECT_STREQ(admin.GetSerialNumber(), "WD-WCC6Y1234567");
  EXPECT_STREQ(admin.GetModel(), "WDC WD10EZEX-08WN4A0");
  CSysInfo scsi;
  ASSERT_EQ(scsi.ReadIdeDriveAsScsiDriveInNT(), 1);
  EXPECT_STREQ(scsi.GetSerialNumber(), "WD-WCC6Y1234567");
  CSysInfo descriptor;
  ASSERT_EQ(descriptor.ReadPhysicalDriveInNTWithZeroRights(), 1);
  EXPECT_STREQ(descriptor.GetSerialNumber(), "WD-WCC6Y1234567");
  EXPECT_STREQ(descriptor.GetModel(), "WDC WD10EZEX-08WN4A0");
}

TEST_F(DiskFixture, ADescriptorWithAModelAndNoSerialSucceedsWithAnEmptySerial) {
  Write(root_ / "block" / "nvme0n1" / "device" / "model", "Samsung SSD 970\n");
  CSysInfo info;
  // A model alone is enough for success, so callers must not take 1 as proof of a serial.
  EXPECT_EQ(info.ReadPhysicalDriveInNTWithZeroRights(), 1);
  EXPECT_STREQ(info.GetModel(), "Samsung SSD 970");
  EXPECT_STREQ(info.GetSerialNumber(), "");
}

TEST_F(DiskFixture, WithoutAReadableDiskTheIdIsTheDigestOfTheEmptyText) {
  AddBareDisk("sda");
  CSysInfo info;
  EXPECT_EQ(info.GetDiskInfo(), 0);
  char id[33];
  info.GetDiskMachineID(id);
  // Machines without a readable disk therefore all share this one ID.
  EXPECT_STREQ(id, "D41D8CD98F00B204E9800998ECF8427E");
}

// Runs without the fixture, on the disks of the machine itself. Their serials are unknown, so just
// the length and the repeatability can be checked.
TEST(GetDiskMachineID, IsTheSameOnEveryCall) {
  char first[33];
  char second[33];
  CSysInfo().GetDiskMachineID(first);
  CSysInfo().GetDiskMachineID(second);
  EXPECT_EQ(std::strlen(first), 32u);
  EXPECT_STREQ(first, second);
}

}  // namespace
