// The lobby-game link component: created by name ("CreateCrosslink" in "Crosslink.dll").
#pragma once

#include "PacketDefs.h"
#include "UnknownEx.h"

inline constexpr char CROSSLINK_MODULE_NAME[] = "Crosslink.dll";
inline constexpr char CROSSLINK_CREATE_PROC[] = "CreateCrosslink";

// The command-line switch that hands a game program the lobby's link window, in decimal.
inline constexpr char CROSSLINK_TRANSMITTAL_SWITCH[] = "/Transmittal:";

inline constexpr GUID IID_ICrosslinkSink = {0xC770827B, 0xDEB5, 0x471C, {0x8E, 0xF5, 0x42, 0x34, 0x63, 0xE8, 0x72, 0x2E}};
constexpr DWORD VER_ICrosslinkSink = INTERFACE_VERSION_CURRENT;

struct ICrosslinkSink : public IUnknownEx {
  // A packet from the peer: commands inside the peer's send, data later from a posted message.
  virtual bool OnEventProcessData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) = 0;

 protected:
  ~ICrosslinkSink() = default;
};

inline constexpr GUID IID_ICrosslink = {0x71733503, 0x9D41, 0x429E, {0x8A, 0xF0, 0x78, 0x40, 0x61, 0x86, 0x01, 0xBE}};
constexpr DWORD VER_ICrosslink = INTERFACE_VERSION_CURRENT;

struct ICrosslink : public IUnknownEx {
  virtual HWND GetCrosslinkWnd() = 0;
  virtual bool SetCrosslinkSink(IUnknownEx* pIUnknownEx) = 0;
  virtual bool InitializeLink() = 0;
  virtual bool UnInitializeLink() = 0;
  virtual bool SendData(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) = 0;
  virtual bool SendData(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID) = 0;
  virtual bool SendCommand(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) = 0;

 protected:
  ~ICrosslink() = default;
};

// The sink of the window-less receiver CProcessRecvData.
inline constexpr GUID IID_IProcessTradeSink = {0xE1B2BBD0, 0xF92E, 0x4898, {0x89, 0xDB, 0x72, 0xDD, 0xC2, 0x8C, 0x70, 0x70}};
constexpr DWORD VER_IProcessTradeSink = INTERFACE_VERSION_CURRENT;

struct IProcessTradeSink : public IUnknownEx {
  virtual bool OnProcessCommand(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) = 0;
  virtual bool OnProcessData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) = 0;

 protected:
  ~IProcessTradeSink() = default;
};
