// Dialog templates read from memory into one form, whichever layout they came in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pf::controls {

// A template's name field: a number (ordinal non-zero) or a text, both empty for none.
struct TemplateName {
  WORD ordinal = 0;
  std::string text;  // GBK
  bool empty() const { return ordinal == 0 && text.empty(); }
};

struct DialogItemTemplate {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  TemplateName className;
  TemplateName title;
  std::vector<BYTE> creationData;  // as CreateWindowEx hands it on: a WORD size, then the bytes
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;
  TemplateName className;
  std::string title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = FW_NORMAL;
  BYTE italic = 0;
  BYTE charset = DEFAULT_CHARSET;
  std::string face;
  std::vector<DialogItemTemplate> items;
};

// Reads a template of either layout; `size` bounds the read (SIZE_MAX when only a pointer is
// known). Without a result, `error` says what was wrong.
std::optional<DialogTemplate> readDialogTemplate(const void* data, size_t size, std::string* error);

// Runs a dialog of a template in this form modally, as DialogBoxIndirectParam runs one from
// memory: the layer's own dialogs are made so.
INT_PTR runDialogTemplate(const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param);

// The class name a template gives by the atom of a standard control (0x0080 "Button" to
// 0x0085 "ComboBox"), empty for another number.
const char* standardClassName(WORD atom);

}  // namespace pf::controls
