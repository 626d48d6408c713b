/*
 * Wraps the face grid in a modal dialog and hands the clicked face to the caller. The limits set
 * beforehand are remembered and applied to the grid once OnInitDialog has created its window. A
 * click comes back through OnEventFaceSelect, which ends the dialog with IDOK, and SelectFaceItem
 * then reads the face from the grid.
 */
#include "FaceSelectControl.h"

#include "FaceworkModule.h"
#include "Resource.h"

CFaceSelectControl::CFaceSelectControl()
    : CSkinDialog(IDD_FACE_SELECT), m_bAllowItemFull(true), m_wAllowItemCount(0) {
  m_FaceItemSelectWnd.SetFaceItemSelectEvent(this);
}

CFaceSelectControl::~CFaceSelectControl() = default;

void* CFaceSelectControl::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IFaceSelectControl, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IFaceSelectControl, Guid, dwQueryVer);
  return nullptr;
}

void CFaceSelectControl::SetAllowItemFull() {
  m_bAllowItemFull = true;
  m_FaceItemSelectWnd.SetAllowItemFull();
}

void CFaceSelectControl::SetAllowItemCount(WORD wFaceCount) {
  m_bAllowItemFull = false;
  m_wAllowItemCount = wFaceCount;
  m_FaceItemSelectWnd.SetAllowItemCount(wFaceCount);
}

bool CFaceSelectControl::SelectFaceItem(WORD& wFaceID) {
  INT_PTR nResult;
  {
    CFaceworkResourceScope ResourceScope;
    nResult = DoModal();
  }
  if (nResult != IDOK) return false;
  // The grid object outlives its window, so the current face can still be read here. On any other
  // result the caller's value stays unchanged.
  wFaceID = m_FaceItemSelectWnd.GetSelectFace();
  return true;
}

BOOL CFaceSelectControl::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowText(TEXT(kTitle));
  // The template is loaded by now, so the handle returns to the application's while the dialog
  // runs; the scope in SelectFaceItem later restores the caller's.
  AfxSetResourceHandle(AfxGetInstanceHandle());

  const tagEncircleInfo& Frame = m_SkinAttribute.m_EncircleInfoFrame;
  CRect rcClient;
  GetClientRect(&rcClient);
  const CRect rcGrid(Frame.nLBorder, Frame.nTBorder, rcClient.Width() - Frame.nRBorder,
                     rcClient.Height() - Frame.nBBorder);
  m_FaceItemSelectWnd.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL, rcGrid, this, IDC_FACE_SELECT_WND);
  m_FaceItemSelectWnd.SetFocus();
  // What the caller offered before the picker opened (all faces unless fewer were asked for).
  if (m_bAllowItemFull)
    m_FaceItemSelectWnd.SetAllowItemFull();
  else
    m_FaceItemSelectWnd.SetAllowItemCount(m_wAllowItemCount);
  // FALSE keeps the focus just given to the grid, which needs it for its scrolling keys.
  return FALSE;
}

void CFaceSelectControl::OnEventFaceSelect(WORD wFaceID) { EndDialog(IDOK); }

DECLARE_CREATE_MODULE(FaceSelectControl, CFaceSelectControl)
