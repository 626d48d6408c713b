// A block device folder and a device folder of the test's own, with disks as the kernel shows
// them, for the disk information and the machine IDs read from it.
#pragma once

#include "pf/deviceio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class DiskFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::path(std::getenv("TQ_TEST_HOME")) /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(root_ / "block");
    std::filesystem::create_directories(root_ / "dev");
    pf::setDriveRoots((root_ / "block").string(), (root_ / "dev").string());
  }
  void TearDown() override { pf::setDriveRoots("/sys/block", "/dev"); }

  void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void AddSataDisk(const std::string& name, const std::string& model, const std::string& serial) {
    std::filesystem::path device = root_ / "block" / name / "device";
    Write(device / "model", model + "\n");
    Write(device / "vendor", "ATA     \n");
    Write(device / "rev", "1A01\n");
    Write(device / "vpd_pg80", std::string("\0\x80\0", 3) + static_cast<char>(serial.size()) + serial);
  }
  void AddBareDisk(const std::string& name) { std::filesystem::create_directories(root_ / "block" / name / "device"); }

  std::filesystem::path root_;
};
