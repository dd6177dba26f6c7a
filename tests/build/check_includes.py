#!/usr/bin/env python3
"""Checks every #include of the program and the layer against the folders' rules: which
folder may include which, and that only the backends reach Qt, POSIX or Windows headers.
Prints each breach as file:line and exits 1 when there is one."""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
STD = re.compile(r"^[a-z_]+$")  # <string>, <cstdint>: the C++ library's own headers

# folder: (quoted includes allowed, by prefix; angle includes allowed)
LAYER = ("platform/",)
RULES = {
    "platform": (("platform/", "NativeTypes.h"), "std"),
    "platform/posix": (("platform/", "platform/posix/"), "system"),
    "platform/qt": (("platform/", "platform/qt/"), "qt"),
    "platform/qt/api": ((), "none"),
    "platform/win32": (("platform/", "platform/win32/"), "windows"),
    "platform/win32/api": ((), "windows"),
    "engine": (("platform/", "engine/", "ui/frmMain.h"), "std"),
    "jobs": (("platform/", "engine/", "jobs/", "ui/frmMain.h"), "std"),
    "ui": (("platform/", "jobs/", "ui/"), "std"),
    "app": (("platform/", "ui/", "app/"), "std"),
}
BACKEND_DIRS = ("platform/qt/", "platform/posix/", "platform/win32/")
LAYER_ONLY = ("platform/Backend.h",)
WINDOWS = re.compile(r"^(windows|winbase|windef|winuser|shellapi|commctrl|commdlg|shlobj|objbase)\.h$", re.I)


def angle_ok(kind, header):
    if STD.match(header):
        return True
    if kind == "std":
        return False
    qt = header.startswith("Q") or header.startswith("qt")
    if kind == "system":
        return not qt and not WINDOWS.match(header)
    if kind == "qt":
        return not WINDOWS.match(header)
    if kind == "windows":
        return not qt
    return False


def main():
    breaches = []
    for folder, (quoted, angle) in RULES.items():
        d = ROOT / folder
        if not d.is_dir():
            continue
        for f in sorted(d.iterdir()):
            if f.suffix not in (".h", ".cpp"):
                continue
            rel = f.relative_to(ROOT).as_posix()
            in_layer = rel.startswith(LAYER)
            for n, line in enumerate(f.read_text(encoding="utf-8").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                delim, header = m.groups()
                if delim == "<":
                    ok = angle_ok(angle, header)
                else:
                    ok = header.startswith(quoted) if quoted else False
                    # The neutral core and the program never reach into a backend's folder.
                    if folder in ("platform", "engine", "jobs", "ui", "app"):
                        ok = ok and not header.startswith(BACKEND_DIRS)
                    if header in LAYER_ONLY and not in_layer:
                        ok = False
                if not ok:
                    close = ">" if delim == "<" else '"'
                    breaches.append(f"{rel}:{n}: {folder}/ may not include {delim}{header}{close}")
    for b in breaches:
        print(b)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
