// The bank's packets: saving and taking 桔川豆 and querying the figures, to a logon server
// (main 4) or to a game server (main 1201, replies main 602). Little-endian and packed; the
// reserved bytes are sent as zero. Password digests are 32 upper-case hex characters and a NUL.
#pragma once

#include <windows.h>

#include <cstddef>

constexpr WORD MDM_LS_INSURE = 4;
constexpr WORD SUB_LS_INSURE_SAVE = 400;
constexpr WORD SUB_LS_INSURE_TAKE = 401;
constexpr WORD SUB_LS_INSURE_INFO = 403;
constexpr WORD SUB_LS_QUERY_INSURE = 404;
constexpr WORD SUB_LS_INSURE_SUCCESS = 405;
constexpr WORD SUB_LS_INSURE_FAILURE = 406;

constexpr WORD MDM_GR_INSURE_REQUEST = 1201;
constexpr WORD SUB_GR_QUERY_INSURE = 1;
constexpr WORD SUB_GR_INSURE_SAVE = 450;
constexpr WORD SUB_GR_INSURE_TAKE = 451;
constexpr WORD MDM_GR_INSURE_REPLY = 602;
constexpr WORD SUB_GR_INSURE_INFO = 100;
constexpr WORD SUB_GR_INSURE_SUCCESS = 101;
constexpr WORD SUB_GR_INSURE_FAILURE = 102;

constexpr size_t INSURE_DIGEST_LEN = 33;  // 32 hex characters and the NUL
constexpr size_t INSURE_MACHINE_ID_LEN = 33;

#pragma pack(push, 1)

struct CMD_LS_InsureSave {
  DWORD dwUserID;
  BYTE cbReserved1[4];
  __int64 lSaveScore;
  char szMachineID[INSURE_MACHINE_ID_LEN];
  BYTE cbReserved2[7];
};

struct CMD_LS_InsureTake {
  DWORD dwUserID;
  BYTE cbReserved1[4];
  __int64 lTakeScore;
  char szInsurePass[INSURE_DIGEST_LEN];
  char szMachineID[INSURE_MACHINE_ID_LEN];
  BYTE cbReserved2[6];
};

struct CMD_LS_QueryInsure {
  DWORD dwUserID;
};

// The fixed part of the figures the dialogs keep; the WORDs and reserved bytes are not shown.
struct CMD_LS_InsureInfo {
  WORD wValue[3];
  BYTE cbReserved1[2];
  __int64 lUserScore;
  __int64 lInsureScore;
  BYTE cbReserved2[8];
};

// The fixed part; a NUL-terminated message text follows.
struct CMD_LS_InsureSuccess {
  BYTE cbReserved[8];
  __int64 lUserScore;
  __int64 lInsureScore;
};

// The fixed part; a NUL-terminated message text follows.
struct CMD_LS_InsureFailure {
  LONG lErrorCode;
};

struct CMD_GR_QueryInsure {
  BYTE cbReserved;
};

struct CMD_GR_InsureSave {
  __int64 lSaveScore;
  BYTE cbReserved[8];
};

struct CMD_GR_InsureTake {
  __int64 lTakeScore;
  char szInsurePass[INSURE_DIGEST_LEN];
  BYTE cbReserved[7];
};

struct CMD_GR_InsureInfo {
  BYTE cbReserved1[2];
  WORD wValue[3];
  __int64 lUserScore;
  __int64 lInsureScore;
  DWORD dwValue[2];
};

// The fixed part; a message text follows.
struct CMD_GR_InsureSuccess {
  __int64 lUserScore;
  __int64 lInsureScore;
};

// The fixed part; a message text follows.
struct CMD_GR_InsureFailure {
  BYTE cbReserved[4];
};

#pragma pack(pop)

static_assert(sizeof(CMD_LS_InsureSave) == 56);
static_assert(offsetof(CMD_LS_InsureSave, dwUserID) == 0 && offsetof(CMD_LS_InsureSave, lSaveScore) == 8);
static_assert(offsetof(CMD_LS_InsureSave, szMachineID) == 16 && offsetof(CMD_LS_InsureSave, cbReserved2) == 49);
static_assert(sizeof(CMD_LS_InsureTake) == 88);
static_assert(offsetof(CMD_LS_InsureTake, dwUserID) == 0 && offsetof(CMD_LS_InsureTake, lTakeScore) == 8);
static_assert(offsetof(CMD_LS_InsureTake, szInsurePass) == 16 && offsetof(CMD_LS_InsureTake, szMachineID) == 49);
static_assert(offsetof(CMD_LS_InsureTake, cbReserved2) == 82);
static_assert(sizeof(CMD_LS_QueryInsure) == 4);
static_assert(sizeof(CMD_LS_InsureInfo) == 32);
static_assert(offsetof(CMD_LS_InsureInfo, wValue) == 0 && offsetof(CMD_LS_InsureInfo, lUserScore) == 8);
static_assert(offsetof(CMD_LS_InsureInfo, lInsureScore) == 16 && offsetof(CMD_LS_InsureInfo, cbReserved2) == 24);
static_assert(sizeof(CMD_LS_InsureSuccess) == 24);
static_assert(offsetof(CMD_LS_InsureSuccess, lUserScore) == 8 && offsetof(CMD_LS_InsureSuccess, lInsureScore) == 16);
static_assert(sizeof(CMD_LS_InsureFailure) == 4);
static_assert(sizeof(CMD_GR_QueryInsure) == 1);
static_assert(sizeof(CMD_GR_InsureSave) == 16 && offsetof(CMD_GR_InsureSave, cbReserved) == 8);
static_assert(sizeof(CMD_GR_InsureTake) == 48);
static_assert(offsetof(CMD_GR_InsureTake, szInsurePass) == 8 && offsetof(CMD_GR_InsureTake, cbReserved) == 41);
static_assert(sizeof(CMD_GR_InsureInfo) == 32);
static_assert(offsetof(CMD_GR_InsureInfo, wValue) == 2 && offsetof(CMD_GR_InsureInfo, lUserScore) == 8);
static_assert(offsetof(CMD_GR_InsureInfo, lInsureScore) == 16 && offsetof(CMD_GR_InsureInfo, dwValue) == 24);
static_assert(sizeof(CMD_GR_InsureSuccess) == 16 && offsetof(CMD_GR_InsureSuccess, lInsureScore) == 8);
static_assert(sizeof(CMD_GR_InsureFailure) == 4);
