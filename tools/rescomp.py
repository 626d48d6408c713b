#!/usr/bin/env python3
"""Builds a library's resource table: reads resources.txt (one resource a line:
TYPE NAME FILE, CURSOR NAME FILE [X Y], STRING ID "text", or a dialog block) and writes a C++ file that
registers every resource with the module at load time. BITMAP files are .bmp files whose file
header is dropped, as bitmap resources hold the DIB alone; a CURSOR is its hot spot (X and Y,
0 0 when not given, as two little-endian WORDs) followed by its picture; strings are stored
as GBK.

A dialog block is laid out as Windows lays out its templates in memory (DIALOG the plain
form, DIALOGEX the extended one):

  DIALOG NAME X Y CX CY            (or DIALOGEX NAME X Y CX CY [HELPID])
  STYLE DS_SETFONT|DS_MODALFRAME|WS_POPUP|WS_CAPTION
  EXSTYLE WS_EX_TOOLWINDOW         (optional)
  CAPTION "text"                   (optional)
  CLASS "name"                     (optional)
  FONT 9 "宋体"                    (DIALOGEX: FONT 9 "宋体" WEIGHT ITALIC CHARSET)
  CONTROL "text" ID CLASS STYLE X Y CX CY [EXSTYLE [HELPID]]
  END

Coordinates are dialog units. A style is names and numbers joined by '|' without blanks; the
names are the #defines of the platform's headers. Controls are visible children (WS_CHILD and
WS_VISIBLE) unless their style holds ~WS_VISIBLE. CLASS of a control is Button, Edit, Static,
ListBox, ScrollBar or ComboBox (stored as their atoms) or any other class name; its text is
a quoted string, or #NUMBER for a resource number (as SS_ICON and SS_BITMAP statics take)."""
import re
import shlex
import struct
import sys
from pathlib import Path

HEADERS = Path(__file__).resolve().parent.parent / "platform" / "include" / "win"
STANDARD_CLASSES = {"button": 0x80, "edit": 0x81, "static": 0x82, "listbox": 0x83, "scrollbar": 0x84,
                    "combobox": 0x85}

NUMBERED_TYPES = {"CURSOR": 1, "BITMAP": 2, "ICON": 3, "DIALOG": 5, "STRING": 6, "RCDATA": 10}
NAMED_TYPES = {"PNG", "WAVE", "GIF"}


def key(value):
    if re.fullmatch(r"\d+", value):
        number = int(value)
        if not 0 < number <= 0xFFFF:
            raise ValueError(f"resource number out of range: {value}")
        return f"{{{number}, nullptr}}"
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", value):
        raise ValueError(f"resource name must be a plain identifier: {value}")
    return f'{{0, "{value}"}}'


def header_constants():
    """The numeric #defines of the platform's headers, with (A | B) forms of earlier ones."""
    constants = {}
    pattern = re.compile(r"#define\s+(\w+)\s+(.+?)\s*(?://.*)?$")
    for header in sorted(HEADERS.glob("*.h")):
        for line in header.read_text(encoding="utf-8").splitlines():
            match = pattern.match(line)
            if not match:
                continue
            value = evaluate(match.group(2).strip().strip("()"), constants)
            if value is not None:
                constants[match.group(1)] = value
    return constants


def evaluate(expression, constants):
    total = 0
    for term in expression.split("|"):
        term = term.strip().strip("()").strip()
        number = re.fullmatch(r"(0[xX][0-9A-Fa-f]+|\d+)[lLuU]*", term)
        if number:
            total |= int(number.group(1), 0)
        elif term in constants:
            total |= constants[term]
        else:
            return None
    return total


def style(expression, constants, where):
    value = evaluate(expression, constants)
    if value is None:
        raise ValueError(f"{where}: unknown style in {expression}")
    return value & 0xFFFFFFFF


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


def name_field(value, standard=None):
    """0xFFFF and a number, or a terminated UTF-16 string."""
    if standard and value.lower() in standard:
        return struct.pack("<HH", 0xFFFF, standard[value.lower()])
    if re.fullmatch(r"\d+", value):
        return struct.pack("<HH", 0xFFFF, int(value))
    return utf16(value)


def dialog_template(kind, header, lines, where, constants):
    extended = kind == "DIALOGEX"
    numbers = [int(v, 0) for v in header[1:]]
    if len(numbers) not in ((4, 5) if extended else (4,)):
        raise ValueError(f"{where}: {kind} NAME X Y CX CY expected")
    x, y, cx, cy = numbers[:4]
    help_id = numbers[4] if len(numbers) > 4 else 0
    dialog_style, ex_style, caption, cls, font, controls = 0, 0, "", None, None, []
    for line_where, words in lines:
        key = words[0]
        if key == "STYLE":
            dialog_style = style(words[1], constants, line_where)
        elif key == "EXSTYLE":
            ex_style = style(words[1], constants, line_where)
        elif key == "CAPTION":
            caption = words[1]
        elif key == "CLASS":
            cls = words[1]
        elif key == "FONT":
            font = words[1:]
        elif key == "CONTROL":
            if len(words) < 9:
                raise ValueError(f"{line_where}: CONTROL \"text\" ID CLASS STYLE X Y CX CY expected")
            controls.append((line_where, words[1:]))
        else:
            raise ValueError(f"{line_where}: unknown dialog line {key}")
    if font:
        dialog_style |= constants["DS_SETFONT"]
    out = bytearray()
    if extended:
        out += struct.pack("<HHIIIHhhhh", 1, 0xFFFF, help_id, ex_style, dialog_style, len(controls), x, y, cx, cy)
    else:
        out += struct.pack("<IIHhhhh", dialog_style, ex_style, len(controls), x, y, cx, cy)
    out += b"\0\0"  # no menu
    out += name_field(cls) if cls else b"\0\0"
    out += utf16(caption)
    if font:
        out += struct.pack("<H", int(font[0]))
        if extended:
            weight, italic, charset = (int(v, 0) for v in (font[2:5] + ["400", "0", "1"][len(font) - 2:])[:3])
            out += struct.pack("<HBB", weight, italic, charset)
        out += utf16(font[1])
    for line_where, words in controls:
        text, control_id, control_class, control_style = words[0], int(words[1], 0), words[2], words[3]
        cx_, cy_, cw, ch = (int(v, 0) for v in words[4:8])
        extra = words[8:]
        item_ex = style(extra[0], constants, line_where) if extra else 0
        item_help = int(extra[1], 0) if len(extra) > 1 else 0
        # As the resource compiler does: controls are visible children unless ~WS_VISIBLE says not.
        hidden = "~WS_VISIBLE" in control_style.split("|")
        control_style = "|".join(t for t in control_style.split("|") if t != "~WS_VISIBLE") or "0"
        item_style = style(control_style, constants, line_where) | constants["WS_CHILD"]
        if not hidden:
            item_style |= constants["WS_VISIBLE"]
        out += b"\0" * (-len(out) % 4)
        if extended:
            out += struct.pack("<IIIhhhhI", item_help, item_ex, item_style, cx_, cy_, cw, ch, control_id)
        else:
            if control_id > 0xFFFF:
                raise ValueError(f"{line_where}: a plain template's control ID is a WORD")
            out += struct.pack("<IIhhhhH", item_style, item_ex, cx_, cy_, cw, ch, control_id)
        out += name_field(control_class, STANDARD_CLASSES)
        ordinal = re.fullmatch(r"#(\d+)", text)
        out += struct.pack("<HH", 0xFFFF, int(ordinal.group(1))) if ordinal else utf16(text)
        out += b"\0\0"  # no creation data
    return bytes(out)


def entries(manifest):
    folder = manifest.parent
    constants = None
    lines = iter(enumerate(manifest.read_text(encoding="utf-8").splitlines(), 1))
    for number, line in lines:
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        where = f"{manifest}:{number}"
        kind, rest = line.split(None, 1)
        if kind in ("DIALOG", "DIALOGEX"):
            constants = constants or header_constants()
            header = rest.split()
            block = []
            for inner_number, inner in lines:
                inner = inner.strip()
                if inner == "END":
                    break
                if inner and not inner.startswith("#"):
                    block.append((f"{manifest}:{inner_number}", shlex.split(inner)))
            else:
                raise ValueError(f"{where}: {kind} without END")
            yield "{5, nullptr}", key(header[0]), dialog_template(kind, header, block, where, constants)
            continue
        if kind == "STRING":
            match = re.fullmatch(r'(\d+)\s+"(.*)"', rest)
            if not match:
                raise ValueError(f"{where}: STRING ID \"text\" expected")
            yield "{6, nullptr}", key(match.group(1)), match.group(2).encode("gb18030")
            continue
        name, file = rest.split(None, 1)
        hot_spot = b""
        if kind == "CURSOR":
            match = re.fullmatch(r"(\S+)(?:\s+(\d+)\s+(\d+))?", file)
            if not match or any(v and int(v) > 0xFFFF for v in match.groups()[1:]):
                raise ValueError(f"{where}: CURSOR NAME FILE [X Y] expected")
            file = match.group(1)
            hot_spot = b"".join(int(v or 0).to_bytes(2, "little") for v in match.groups()[1:])
        data = hot_spot + (folder / file).read_bytes()
        if kind == "BITMAP":
            if data[:2] != b"BM" or len(data) < 54:
                raise ValueError(f"{where}: {file} is no BMP file")
            data = data[14:]
        if kind in NUMBERED_TYPES:
            type_key = f"{{{NUMBERED_TYPES[kind]}, nullptr}}"
        elif kind in NAMED_TYPES:
            type_key = f'{{0, "{kind}"}}'
        else:
            raise ValueError(f"{where}: unknown resource type {kind}")
        yield type_key, key(name), data


def main():
    manifest, output = Path(sys.argv[1]), Path(sys.argv[2])
    lines = ['// Written by tools/rescomp.py from ' + manifest.name + '; do not edit.',
             '#include "pf/resource.h"', '', 'namespace {', '']
    table = []
    for index, (type_key, name_key, data) in enumerate(entries(manifest)):
        body = ", ".join(str(b) for b in data) if data else "0"
        lines.append(f"const unsigned char data{index}[] = {{{body}}};")
        table.append(f"    {{{type_key}, {name_key}, data{index}, {len(data)}}},")
    if not table:
        raise ValueError(f"{manifest}: no resources")
    lines += ["", "const pf::ResourceEntry entries[] = {"] + table + ["};", "",
              "const bool registered = (pf::registerModuleResources(&registered, entries,",
              "                                                     sizeof entries / sizeof entries[0]),",
              "                         true);", "", "}  // namespace", ""]
    output.write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    try:
        main()
    except (OSError, ValueError) as error:
        sys.exit(f"rescomp: {error}")
