// The disk machine ID: the MD5 of the serial number of the first readable hard disk.
#pragma once

#include <windows.h>

class CSysInfo {
 public:
  CSysInfo();
  ~CSysInfo();

  // 32 upper-case hexadecimal digits and a terminator.
  void GetDiskMachineID(char szMachineID[33]);
  // The result of the first method that reads a disk, or 0.
  int GetDiskInfo();

  // Each walks physical drives 0-15 and returns 1 at the first that yields a serial number.
  int ReadPhysicalDriveInNTUsingSmart();
  int ReadPhysicalDriveInNTWithZeroRights();
  int ReadPhysicalDriveInNTWithAdminRights();
  int ReadIdeDriveAsScsiDriveInNT();

  const char* GetModel() const { return m_szModel; }
  const char* GetSerialNumber() const { return m_szSerialNumber; }

 private:
  friend class SysInfoCleaners;  // the unit tests of the two text cleaners

  // Swaps the bytes of each pair, drops leading blanks and zeroes trailing ones; the text lands
  // in the buffer shared by every instance.
  static char* AdjustString(const char* pszBytes, int nLength);
  // Reads a text of a storage device descriptor, hexadecimal-coded or plain.
  static char* flipAndCodeBytes(const char* pszDescriptor, int nOffset, int nFlip, char* pszOutput);

  void StoreTexts(const char* pszModel, const char* pszSerial);
  // Model and serial number from 512 bytes of identify data.
  void StoreIdentifyTexts(const BYTE* pIdentifyData);

  char m_szModel[64];
  char m_szSerialNumber[64];
  BYTE m_IdOutCmd[sizeof(SENDCMDOUTPARAMS) - 1 + IDENTIFY_BUFFER_SIZE];

  static char s_szAdjustBuffer[1032];
};
