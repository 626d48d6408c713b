// Device control requests on drive handles ("\\.\PhysicalDrive%d", "\\.\Scsi%d:"): drive
// identification through SMART, the storage device descriptor and the SCSI miniport.
#pragma once

#include "win/types.h"
#include "win/files.h"

// Gives the request codes and memory layouts for asking a drive to identify itself through
// DeviceIoControl. There are three routes: SMART requests with the SENDCMD records, a storage
// property query answered by a descriptor, and a miniport request headed by SRB_IO_CONTROL. The
// code chosen decides which records the input and output buffers must hold. Several records end in
// a one-byte array that marks where variable data starts, so buffers are usually larger than
// sizeof.
#define SMART_GET_VERSION 0x00074080u
#define SMART_RCV_DRIVE_DATA 0x0007C088u
#define DFP_GET_VERSION SMART_GET_VERSION
#define DFP_RECEIVE_DRIVE_DATA SMART_RCV_DRIVE_DATA
#define IOCTL_STORAGE_QUERY_PROPERTY 0x002D1400u
#define IOCTL_SCSI_MINIPORT 0x0004D008u
#define IOCTL_SCSI_MINIPORT_IDENTIFY 0x001B0501u

#define IDE_ATA_IDENTIFY 0xECu
#define IDE_ATAPI_IDENTIFY 0xA1u
#define ID_CMD IDE_ATA_IDENTIFY
#define IDENTIFY_BUFFER_SIZE 512

#pragma pack(push, 1)
struct GETVERSIONINPARAMS {
  BYTE bVersion;
  BYTE bRevision;
  BYTE bReserved;
  // For example, 0x21 has bits 0 and 5 set: drive 0 is an ATA device and drive 1 a packet device.
  BYTE bIDEDeviceMap;  // bits 0-3: ATA devices, bits 4-7: packet devices
  DWORD fCapabilities;
  DWORD dwReserved[4];
};
typedef GETVERSIONINPARAMS* PGETVERSIONINPARAMS;
typedef GETVERSIONINPARAMS* LPGETVERSIONINPARAMS;
// SMART_GET_VERSION returns this record as output despite the IN in its name; the alias lets
// callers say so.
typedef GETVERSIONINPARAMS GETVERSIONOUTPARAMS;
typedef GETVERSIONINPARAMS* PGETVERSIONOUTPARAMS;
typedef GETVERSIONINPARAMS* LPGETVERSIONOUTPARAMS;

struct IDEREGS {
  BYTE bFeaturesReg;
  BYTE bSectorCountReg;
  BYTE bSectorNumberReg;
  BYTE bCylLowReg;
  BYTE bCylHighReg;
  BYTE bDriveHeadReg;
  BYTE bCommandReg;
  BYTE bReserved;
};
typedef IDEREGS* PIDEREGS;
typedef IDEREGS* LPIDEREGS;

// Byte packing keeps this at 33 bytes; natural alignment would round it up to 36.
struct SENDCMDINPARAMS {
  DWORD cBufferSize;
  IDEREGS irDriveRegs;
  BYTE bDriveNumber;
  BYTE bReserved[3];
  DWORD dwReserved[4];
  BYTE bBuffer[1];
};
typedef SENDCMDINPARAMS* PSENDCMDINPARAMS;
typedef SENDCMDINPARAMS* LPSENDCMDINPARAMS;

struct DRIVERSTATUS {
  BYTE bDriverError;
  BYTE bIDEError;
  BYTE bReserved[2];
  DWORD dwReserved[2];
};
typedef DRIVERSTATUS* PDRIVERSTATUS;
typedef DRIVERSTATUS* LPDRIVERSTATUS;

struct SENDCMDOUTPARAMS {
  DWORD cBufferSize;
  DRIVERSTATUS DriverStatus;
  // First byte of the returned data. A full identify block needs 17 - 1 + 512 = 528 bytes of
  // output buffer.
  BYTE bBuffer[1];
};
typedef SENDCMDOUTPARAMS* PSENDCMDOUTPARAMS;
typedef SENDCMDOUTPARAMS* LPSENDCMDOUTPARAMS;
#pragma pack(pop)

static_assert(sizeof(GETVERSIONINPARAMS) == 24);
static_assert(sizeof(IDEREGS) == 8);
static_assert(sizeof(SENDCMDINPARAMS) == 33 && offsetof(SENDCMDINPARAMS, bDriveNumber) == 12);
static_assert(sizeof(DRIVERSTATUS) == 12);
static_assert(sizeof(SENDCMDOUTPARAMS) == 17 && offsetof(SENDCMDOUTPARAMS, bBuffer) == 16);

// Header of a miniport request, with its data directly behind it. IOCTL_SCSI_MINIPORT goes to
// DeviceIoControl, while ControlCode carries the inner request, such as
// IOCTL_SCSI_MINIPORT_IDENTIFY.
struct SRB_IO_CONTROL {
  ULONG HeaderLength;
  UCHAR Signature[8];
  ULONG Timeout;
  ULONG ControlCode;
  ULONG ReturnCode;
  ULONG Length;
};
typedef SRB_IO_CONTROL* PSRB_IO_CONTROL;
static_assert(sizeof(SRB_IO_CONTROL) == 28);

enum STORAGE_PROPERTY_ID { StorageDeviceProperty = 0, StorageAdapterProperty = 1 };
enum STORAGE_QUERY_TYPE { PropertyStandardQuery = 0, PropertyExistsQuery = 1 };
enum STORAGE_BUS_TYPE {
  BusTypeUnknown = 0,
  BusTypeScsi = 1,
  BusTypeAtapi = 2,
  BusTypeAta = 3,
  // The values jump from 3 to 11 and from 14 to 17, so they must stay written out.
  BusTypeSata = 11,
  BusTypeSd = 12,
  BusTypeMmc = 13,
  BusTypeVirtual = 14,
  BusTypeNvme = 17,
};

struct STORAGE_PROPERTY_QUERY {
  STORAGE_PROPERTY_ID PropertyId;
  STORAGE_QUERY_TYPE QueryType;
  UCHAR AdditionalParameters[1];
};
typedef STORAGE_PROPERTY_QUERY* PSTORAGE_PROPERTY_QUERY;
static_assert(sizeof(STORAGE_PROPERTY_QUERY) == 12);

// The texts follow the record; each offset counts from its start, 0 when there is no such text.
struct STORAGE_DEVICE_DESCRIPTOR {
  DWORD Version;
  DWORD Size;
  BYTE DeviceType;
  BYTE DeviceTypeModifier;
  BOOLEAN RemovableMedia;
  BOOLEAN CommandQueueing;
  // Test each offset for 0 before adding it to the record's address, or the header itself would be
  // read as text.
  DWORD VendorIdOffset;
  DWORD ProductIdOffset;
  DWORD ProductRevisionOffset;
  DWORD SerialNumberOffset;
  STORAGE_BUS_TYPE BusType;
  DWORD RawPropertiesLength;
  // Starts at 36, before the record's padded end at 40, so sizeof does not give its position.
  BYTE RawDeviceProperties[1];
};
typedef STORAGE_DEVICE_DESCRIPTOR* PSTORAGE_DEVICE_DESCRIPTOR;
static_assert(sizeof(STORAGE_DEVICE_DESCRIPTOR) == 40 && offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset) == 24);

extern "C" {
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped);
}
