// Shared between the parts of the dialog manager: the state a dialog keeps, dialog units,
// and moving the focus between controls.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

namespace pf::controls {

// How a modal dialog ended: EndDialog's result, read by the loop after the window is gone.
struct ModalOutcome {
  bool ended = false;
  INT_PTR result = 0;
};

struct DialogState {
  HFONT font = nullptr;  // WM_SETFONT's, the system font without one
  bool ownsFont = false;
  SIZE baseUnits{};
  WORD defaultId = 0;  // DM_SETDEFID's; 0 until set
  HWND savedFocus = nullptr;
  std::shared_ptr<ModalOutcome> outcome = std::make_shared<ModalOutcome>();
};

// The state of a dialog made by the dialog manager, null for any other window. It lives
// from creation until DefDlgProc sees WM_NCDESTROY.
DialogState* dialogState(HWND hwnd);
DialogState& addDialogState(HWND hwnd);
void removeDialogState(HWND hwnd);

// The base units of a font: its average character width and its height.
SIZE baseUnitsOf(HFONT font);

// The dialog's controls in navigation order: its children in Z order, with the controls of a
// child that has WS_EX_CONTROLPARENT (a page made with DS_CONTROL) in its place.
std::vector<HWND> dialogControls(HWND dialog);
// The member of `controls` that is `hwnd` or holds it (the edit inside a combo box), or null.
HWND controlHolding(const std::vector<HWND>& controls, HWND hwnd);
UINT dialogCode(HWND control, const MSG* msg = nullptr);
bool usableControl(HWND control);

// Gives a control the focus as the dialog manager does: a push button taking the focus shows
// as the default one meanwhile, and an edit gets all its text selected.
void focusDialogControl(HWND dialog, HWND control);
// The default button: DM_SETDEFID's, else the push button that shows as the default.
WORD defaultButtonId(HWND dialog);
void setDefaultButton(HWND dialog, WORD id);

}  // namespace pf::controls
