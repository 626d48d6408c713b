/*
 * Reads the model and serial number of a disk through Windows device control calls and hashes the
 * serial number into an ID. GetDiskInfo tries four ways in turn; each hands ReadFirstDevice a
 * function that queries one opened device, and the first success ends the search. Identify data
 * goes through StoreIdentifyTexts and AdjustString, descriptor texts through flipAndCodeBytes, and
 * both end in StoreTexts. The cleaned text feeds the hash, so a change to the cleaning or to the
 * order of the methods can change a machine's ID.
 */
#include "SysInfo.h"

#include "HexDigit.h"
#include "TQEncrypt.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kDriveCount = 16;
constexpr int kScsiDrivesPerPort = 2;
constexpr int kSerialOffset = 20;  // words 10-19 of the identify data
constexpr int kSerialLength = 20;
constexpr int kModelOffset = 54;  // words 27-46
constexpr int kModelLength = 40;
constexpr DWORD kDescriptorBufferSize = 10000;

bool IsPrintable(char ch) { return ch >= 32 && ch <= 126; }
bool IsBlank(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

constexpr char kDriveFormat[] = "\\\\.\\PhysicalDrive%d";
constexpr char kScsiPortFormat[] = "\\\\.\\Scsi%d:";
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = kShareReadWrite | FILE_SHARE_DELETE;

HANDLE OpenDrive(const char* path, DWORD access, DWORD share) {
  return CreateFileA(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Opens the devices of `format` numbered 0 to 15 in turn and asks readOne(handle, number) of
// each that opens; 1 at the first that gives the texts, 0 when none does.
template <class ReadOne>
int ReadFirstDevice(const char* format, DWORD access, DWORD share, ReadOne readOne) {
  for (int number = 0; number < kDriveCount; ++number) {
    char path[32];
    std::snprintf(path, sizeof(path), format, number);
    HANDLE handle = OpenDrive(path, access, share);
    if (handle == INVALID_HANDLE_VALUE) continue;
    // The handle is closed right after this call, so readOne must neither close it nor keep it.
    bool found = readOne(handle, number);
    CloseHandle(handle);
    if (found) return 1;
  }
  return 0;
}

// The first reading of a descriptor text: pairs of hexadecimal digits (a blank counting as a
// zero digit) each give one byte. False when a character is not a digit or a byte is neither 0
// nor printable.
bool DecodeHexText(const char* text, std::vector<char>& out) {
  // "4142" gives "AB", while "1234" fails at its first pair, since 0x12 is not printable, and is
  // left to the second reading. A last digit without a partner is dropped. After a failure out may
  // already hold some bytes.
  int digits = 0;
  int value = 0;
  for (; *text != '\0'; ++text) {
    int nibble = HexDigitValue(IsBlank(*text) ? '0' : *text);
    if (nibble < 0) return false;
    value = (value << 4) | nibble;
    if (++digits == 2) {
      if (value != 0 && !IsPrintable(static_cast<char>(value))) return false;
      out.push_back(static_cast<char>(value));
      digits = 0;
      value = 0;
    }
  }
  return true;
}

// The second reading: the characters as they are, all of them printable.
bool CopyPrintableText(const char* text, std::vector<char>& out) {
  for (; *text != '\0'; ++text) {
    if (!IsPrintable(*text)) return false;
    out.push_back(*text);
  }
  return true;
}

}  // namespace

char CSysInfo::s_szAdjustBuffer[1032];

CSysInfo::CSysInfo() {
  ZeroMemory(m_szModel, sizeof(m_szModel));
  ZeroMemory(m_szSerialNumber, sizeof(m_szSerialNumber));
  ZeroMemory(m_IdOutCmd, sizeof(m_IdOutCmd));
}

CSysInfo::~CSysInfo() {}

void CSysInfo::GetDiskMachineID(char szMachineID[33]) {
  // When no disk could be read, an empty serial number is passed on to the hash.
  GetDiskInfo();
  CTQEncrypt::MD5Encrypt(m_szSerialNumber, szMachineID);
}

int CSysInfo::GetDiskInfo() {
  // Cleared first so that a failed run does not leave the texts of an earlier one.
  m_szModel[0] = '\0';
  m_szSerialNumber[0] = '\0';
  int (CSysInfo::*const methods[])() = {&CSysInfo::ReadPhysicalDriveInNTUsingSmart,
                                        &CSysInfo::ReadPhysicalDriveInNTWithZeroRights,
                                        &CSysInfo::ReadPhysicalDriveInNTWithAdminRights,
                                        &CSysInfo::ReadIdeDriveAsScsiDriveInNT};
  for (auto method : methods) {
    int result = (this->*method)();
    if (result != 0) return result;
  }
  return 0;
}

int CSysInfo::ReadPhysicalDriveInNTUsingSmart() {
  return ReadFirstDevice(kDriveFormat, kReadWrite, kShareAll, [this](HANDLE handle, int drive) {
    bool found = false;
    GETVERSIONINPARAMS version = {};
    DWORD returned = 0;
    if (DeviceIoControl(handle, SMART_GET_VERSION, nullptr, 0, &version, sizeof(version), &returned, nullptr)) {
      SENDCMDINPARAMS command = {};
      command.cBufferSize = IDENTIFY_BUFFER_SIZE;
      command.irDriveRegs.bCommandReg = ID_CMD;
      command.bDriveNumber = static_cast<BYTE>(drive);
      BYTE answer[sizeof(SENDCMDINPARAMS) + IDENTIFY_BUFFER_SIZE] = {};
      if (DeviceIoControl(handle, SMART_RCV_DRIVE_DATA, &command, sizeof(command), answer, sizeof(answer), &returned,
                          nullptr)) {
        const BYTE* data = answer + offsetof(SENDCMDOUTPARAMS, bBuffer);
        // A zero first model byte is taken as no identify data, and the next drive number is
        // tried.
        if (data[kModelOffset] != 0) {
          StoreIdentifyTexts(data);
          found = true;
        }
      }
    }
    return found;
  });
}

int CSysInfo::ReadPhysicalDriveInNTWithZeroRights() {
  // Access 0 is enough for a property query, so this way needs no administrator rights.
  return ReadFirstDevice(kDriveFormat, 0, kShareReadWrite, [this](HANDLE handle, int) {
    bool found = false;
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    // The last byte stays zero, so every text of the answer ends inside the buffer.
    std::vector<char> buffer(kDescriptorBufferSize, '\0');
    DWORD returned = 0;
    if (DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), buffer.data(),
                        kDescriptorBufferSize - 1, &returned, nullptr) &&
        returned >= sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
      STORAGE_DEVICE_DESCRIPTOR descriptor;
      std::memcpy(&descriptor, buffer.data(), sizeof(descriptor));
      // Offset 0 tells flipAndCodeBytes that there is no text. An offset beyond the returned bytes
      // is turned into 0 too, so nothing outside the answer is taken for a text.
      auto inside = [returned](DWORD offset) { return offset < returned ? static_cast<int>(offset) : 0; };
      // A cleaned text is never longer than its source, so outputs as large as the descriptor
      // buffer hold any result.
      std::vector<char> model(kDescriptorBufferSize, '\0');
      std::vector<char> serial(kDescriptorBufferSize, '\0');
      flipAndCodeBytes(buffer.data(), inside(descriptor.ProductIdOffset), 0, model.data());
      flipAndCodeBytes(buffer.data(), inside(descriptor.SerialNumberOffset), 1, serial.data());
      // The model alone decides whether the drive counts; an empty serial number does not reject
      // it.
      if (IsPrintable(model[0])) {
        StoreTexts(model.data(), serial.data());
        found = true;
      }
    }
    return found;
  });
}

int CSysInfo::ReadPhysicalDriveInNTWithAdminRights() {
  return ReadFirstDevice(kDriveFormat, kReadWrite, kShareReadWrite, [this](HANDLE handle, int drive) {
    bool found = false;
    GETVERSIONOUTPARAMS version = {};
    DWORD returned = 0;
    if (DeviceIoControl(handle, DFP_GET_VERSION, nullptr, 0, &version, sizeof(version), &returned, nullptr) &&
        (version.bVersion != 0 || version.bRevision != 0)) {
      SENDCMDINPARAMS command = {};
      command.cBufferSize = IDENTIFY_BUFFER_SIZE;
      command.irDriveRegs.bSectorCountReg = 1;
      command.irDriveRegs.bSectorNumberReg = 1;
      command.irDriveRegs.bDriveHeadReg = (drive & 1) ? 0xB0 : 0xA0;
      // Bit drive + 4 of the map selects the ATAPI command. With a map of 0x21, drive 1 gives 0x10
      // and is sent IDE_ATAPI_IDENTIFY, while drive 0 gives 0 and is sent IDE_ATA_IDENTIFY.
      command.irDriveRegs.bCommandReg = ((version.bIDEDeviceMap >> drive) & 0x10) ? IDE_ATAPI_IDENTIFY : IDE_ATA_IDENTIFY;
      command.bDriveNumber = static_cast<BYTE>(drive);
      // The member buffer serves every drive in turn, so it is zeroed to keep out bytes of an
      // earlier one.
      ZeroMemory(m_IdOutCmd, sizeof(m_IdOutCmd));
      if (DeviceIoControl(handle, DFP_RECEIVE_DRIVE_DATA, &command, sizeof(command) - 1, m_IdOutCmd,
                          sizeof(m_IdOutCmd), &returned, nullptr)) {
        StoreIdentifyTexts(m_IdOutCmd + offsetof(SENDCMDOUTPARAMS, bBuffer));
        found = true;
      }
    }
    return found;
  });
}

int CSysInfo::ReadIdeDriveAsScsiDriveInNT() {
  // SENDCMDINPARAMS ends in a one-byte placeholder for data; the minus one leaves it out of the
  // request.
  constexpr DWORD kInSize = sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDINPARAMS) - 1;
  constexpr DWORD kOutSize = sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDOUTPARAMS) + IDENTIFY_BUFFER_SIZE;
  return ReadFirstDevice(kScsiPortFormat, kReadWrite, kShareReadWrite, [this](HANDLE handle, int) {
    bool found = false;
    // One port can carry two drives, so both are asked before the port is given up.
    for (int drive = 0; drive < kScsiDrivesPerPort && !found; ++drive) {
      BYTE buffer[kOutSize] = {};
      SRB_IO_CONTROL control = {};
      control.HeaderLength = sizeof(SRB_IO_CONTROL);
      std::memcpy(control.Signature, "SCSIDISK", 8);
      control.Timeout = 10000;
      control.ControlCode = IOCTL_SCSI_MINIPORT_IDENTIFY;
      // Length counts only what follows the header. The same buffer carries the request in and the
      // answer out, so it is sized for the larger answer.
      control.Length = sizeof(SENDCMDOUTPARAMS) + IDENTIFY_BUFFER_SIZE;
      SENDCMDINPARAMS command = {};
      command.irDriveRegs.bCommandReg = IDE_ATA_IDENTIFY;
      command.bDriveNumber = static_cast<BYTE>(drive);
      std::memcpy(buffer, &control, sizeof(control));
      std::memcpy(buffer + sizeof(control), &command, sizeof(command) - 1);
      DWORD returned = 0;
      if (DeviceIoControl(handle, IOCTL_SCSI_MINIPORT, buffer, kInSize, buffer, kOutSize, &returned, nullptr)) {
        const BYTE* data = buffer + sizeof(SRB_IO_CONTROL) + offsetof(SENDCMDOUTPARAMS, bBuffer);
        if (data[kModelOffset] != 0) {
          StoreIdentifyTexts(data);
          found = true;
        }
      }
    }
    return found;
  });
}

void CSysInfo::StoreTexts(const char* pszModel, const char* pszSerial) {
  // The count given to lstrcpynA includes the terminator, so at most 63 characters of each text
  // are kept.
  lstrcpynA(m_szModel, pszModel, sizeof(m_szModel));
  lstrcpynA(m_szSerialNumber, pszSerial, sizeof(m_szSerialNumber));
}

void CSysInfo::StoreIdentifyTexts(const BYTE* pIdentifyData) {
  const char* data = reinterpret_cast<const char*>(pIdentifyData);
  char model[kModelLength + 1];
  // The model is copied out before the serial number is cleaned, because both calls of
  // AdjustString return the same static buffer and the second overwrites the first.
  lstrcpynA(model, AdjustString(data + kModelOffset, kModelLength), sizeof(model));
  StoreTexts(model, AdjustString(data + kSerialOffset, kSerialLength));
}

char* CSysInfo::AdjustString(const char* pszBytes, int nLength) {
  // A negative length gives an empty text, and a long one is cut to 1031 so that the terminator
  // fits. The source must have that many readable bytes, as no terminator is looked for.
  int length = nLength < 0 ? 0 : nLength;
  if (length > static_cast<int>(sizeof(s_szAdjustBuffer)) - 1) length = sizeof(s_szAdjustBuffer) - 1;
  char* buffer = s_szAdjustBuffer;
  for (int k = 0; k < length; k += 2) {
    if (k + 1 < length) {
      buffer[k] = pszBytes[k + 1];
      buffer[k + 1] = pszBytes[k];
    } else {
      buffer[k] = pszBytes[k];
    }
  }
  // The bytes "  BADC" are now "  ABCD"; moving four characters over the two blanks gives
  // "ABCDCD". An all-blank text moves nothing and is emptied by the trailing loop.
  int blanks = 0;
  while (blanks < length && buffer[blanks] == ' ') ++blanks;
  // The vacated tail keeps the characters it held: servers store digests of texts made so.
  std::memmove(buffer, buffer + blanks, length - blanks);
  // Starts from the full length, so blanks at the end of the kept tail are zeroed too.
  for (int i = length - 1; i >= 0 && buffer[i] == ' '; --i) buffer[i] = '\0';
  buffer[length] = '\0';
  return buffer;
}

char* CSysInfo::flipAndCodeBytes(const char* pszDescriptor, int nOffset, int nFlip, char* pszOutput) {
  pszOutput[0] = '\0';
  if (nOffset <= 0) return pszOutput;
  const char* text = pszDescriptor + nOffset;
  std::vector<char> bytes;
  if (!DecodeHexText(text, bytes)) {
    // A failed decoding may leave bytes behind, which would otherwise stand before the plain text.
    // If both readings fail, the text is empty.
    bytes.clear();
    if (!CopyPrintableText(text, bytes)) bytes.clear();
  }
  if (nFlip) {
    // The hexadecimal text "32314443" decodes to "21DC" and becomes "12CD" here. Swapping comes
    // before the cut at a zero byte, because a zero may be stored ahead of the character it should
    // follow.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) std::swap(bytes[k], bytes[k + 1]);
  }
  // A decoded zero byte ends the text.
  size_t length = 0;
  while (length < bytes.size() && bytes[length] != '\0') ++length;
  size_t start = 0;
  while (start < length && IsBlank(bytes[start])) ++start;
  while (length > start && IsBlank(bytes[length - 1])) --length;
  if (length > start) std::memcpy(pszOutput, bytes.data() + start, length - start);
  pszOutput[length - start] = '\0';
  return pszOutput;
}
