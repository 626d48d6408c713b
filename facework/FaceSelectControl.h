// The face picker: a skinned dialog around the grid of system faces, run modally through
// IFaceSelectControl; a click on a face ends it with that face.
#pragma once

#include "FaceItemSelectWnd.h"
#include "SkinDialog.h"
#include "UnknownEx.h"

inline constexpr GUID IID_IFaceSelectControl = {0xF153D63F, 0x8ED7, 0x454C, {0x8B, 0x0C, 0xCC, 0x4B, 0x12, 0xC9, 0xE1, 0x2E}};
constexpr DWORD VER_IFaceSelectControl = INTERFACE_VERSION_CURRENT;

#define FACE_SELECT_CONTROL_CREATE_PROC "CreateFaceSelectControl"

struct IFaceSelectControl : public IUnknownEx {
  virtual void SetAllowItemFull() = 0;
  virtual void SetAllowItemCount(WORD wFaceCount) = 0;
  // Runs the picker; true and the face when one was clicked.
  virtual bool SelectFaceItem(WORD& wFaceID) = 0;

 protected:
  ~IFaceSelectControl() = default;
};

class CFaceSelectControl : public CSkinDialog, public IFaceSelectControl, public IFaceItemSelectEvent {
 public:
  CFaceSelectControl();
  ~CFaceSelectControl() override;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  void SetAllowItemFull() override;
  void SetAllowItemCount(WORD wFaceCount) override;
  bool SelectFaceItem(WORD& wFaceID) override;

  void OnEventFaceSelect(WORD wFaceID) override;

  BOOL OnInitDialog() override;

  static constexpr const char* kTitle = "头像选择";

 protected:
  CFaceItemSelectWnd m_FaceItemSelectWnd;

 private:
  bool m_bAllowItemFull;  // otherwise the count below
  WORD m_wAllowItemCount;
};

extern "C" __declspec(dllexport) void* CreateFaceSelectControl(const GUID& Guid, DWORD dwInterfaceVer);
