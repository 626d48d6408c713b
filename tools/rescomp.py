#!/usr/bin/env python3
"""Builds a library's resource table: reads resources.txt (one resource a line:
TYPE NAME FILE, CURSOR NAME FILE [X Y], or STRING ID "text") and writes a C++ file that
registers every resource with the module at load time. BITMAP files are .bmp files whose file
header is dropped, as bitmap resources hold the DIB alone; a CURSOR is its hot spot (X and Y,
0 0 when not given, as two little-endian WORDs) followed by its picture; strings are stored
as GBK."""
import re
import sys
from pathlib import Path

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


def entries(manifest):
    folder = manifest.parent
    for number, line in enumerate(manifest.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        where = f"{manifest}:{number}"
        kind, rest = line.split(None, 1)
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
