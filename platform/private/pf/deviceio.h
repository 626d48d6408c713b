// Drive handles of the layer: CreateFileA hands drive paths here, DeviceIoControl answers them.
#pragma once

#include "win/types.h"

#include <string>

namespace pf {

// Whether a name is a drive path ("\\.\PhysicalDrive%d" or "\\.\Scsi%d:").
bool isDrivePath(const char* name);
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when the drive or port does not exist.
HANDLE openDrivePath(const char* name, DWORD desiredAccess);

// The folder of the kernel's block devices ("/sys/block") and of their device nodes ("/dev");
// tests point them at fixtures.
void setDriveRoots(const std::string& blockFolder, const std::string& deviceFolder);

// The 512-byte identify data an ATA disk returns for these texts: each text blank-padded to its
// field (serial number 20 bytes at word 10, firmware 8 at word 23, model 40 at word 27) with the
// two bytes of every word swapped, and the integrity word closing the block.
void buildIdentifyData(const std::string& serial, const std::string& firmware, const std::string& model,
                       BYTE data[512]);

}  // namespace pf
