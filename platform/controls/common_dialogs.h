// What the layer's own file and colour dialogs share with the functions that run them.
#pragma once

#include "dialog_template.h"
#include "pf/controls.h"

#include <string>

namespace pf::controls {

// A name without an extension takes the default one.
std::string withDefaultExtension(const std::string& path, const std::string& extension);

// A modal frame in 9-point 宋体, centred on its owner, and one control of it (by the atom of a
// standard class) in dialog units.
DialogTemplate commonDialogFrame(const std::string& title, short width, short height);
DialogItemTemplate dialogItem(WORD classAtom, const char* text, DWORD style, short x, short y, short cx, short cy,
                              WORD id);

}  // namespace pf::controls
