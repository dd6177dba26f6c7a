#!/usr/bin/env python3
"""Compiles two probes exactly as the build compiles program code (their commands come from
compile_commands.json): one that uses only the layer must compile, one that includes a Qt
header must not, for want of that header."""
import json
import pathlib
import shlex
import subprocess
import sys

build = pathlib.Path(sys.argv[1])
commands = json.loads((build / "compile_commands.json").read_text())


def compile_probe(name):
    entry = next(e for e in commands if e["file"].endswith("/tests/build/" + name))
    args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        out.append(a)
    out.append("-fsyntax-only")
    return subprocess.run(out, cwd=entry["directory"], capture_output=True, text=True)


good = compile_probe("ProgramUsesLayer.cpp")
if good.returncode != 0:
    print("program code using only the layer does not compile:\n" + good.stderr)
    sys.exit(1)
bad = compile_probe("ProgramIncludesQt.cpp")
if bad.returncode == 0:
    print("program code that includes <QWidget> compiles: Qt's headers reach the program")
    sys.exit(1)
if "QWidget" not in bad.stderr or "No such file" not in bad.stderr:
    print("the Qt probe failed, but not for want of <QWidget>:\n" + bad.stderr)
    sys.exit(1)
print("program code reaches the layer's headers and no Qt header")
