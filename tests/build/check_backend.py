#!/usr/bin/env python3
"""Checks platform/Backend.h, the index of what each backend defines for the layer's neutral
headers, against the backends themselves.

Usage: check_backend.py ROOT [--nm NM | --objdump OBJDUMP] [--objects OBJECT...]

Both backends' sources are read: every function a backend file defines for a declaration of a
neutral header (platform/*.h) must have an entry in Backend.h, in a section that names that
file; every entry must be defined in the file its section names, on both backends. With
--objects (the platform library's object files) the built backend is checked
again from what its objects define, as the linker sees them: read with nm (ELF), or with
MinGW's objdump (COFF, where nm cannot tell an inline function from the backend's own). Prints each breach with what to change and exits 1 when there is one."""
import argparse
import pathlib
import re
import subprocess
import sys

SIDES = {"linux": ("platform/qt/", "platform/posix/"), "windows": ("platform/win32/",)}
ENTRY_POINTS = ("EntryPoint.cpp",)
SECTION = re.compile(r"^// ---- (?P<title>.+?) \((?P<header>[^)]*)\) — (?P<linux>\S+) \| (?P<windows>\S+)$")
BACKEND_NAMESPACES = ("platform::qt::", "platform::posix::", "platform::win32::")


def strip_comments(text):
    # Line numbers kept: a block comment leaves its line breaks.
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"//[^\n]*", "", text)


def strip_templates(s):
    # Template arguments, innermost first: "std::function<void()>" -> "std::function".
    previous = None
    while previous != s:
        previous = s
        s = re.sub(r"<[^<>]*>", "", s)
    return s


def plain_name(qualified):
    """'platform::TForm::Show' -> 'TForm::Show'; ABI tags and template arguments dropped."""
    name = re.sub(r"\[abi:\w+\]", "", qualified)
    name = strip_templates(name).strip()
    if name.startswith("platform::"):
        name = name[len("platform::"):]
    return name


class Neutral:
    """What the neutral headers declare: their classes, and every name they call or declare."""

    def __init__(self, root):
        self.class_header = {}
        self.callable_headers = {}
        for header in sorted((root / "platform").glob("*.h")):
            rel = header.relative_to(root).as_posix()
            text = strip_comments(header.read_text(encoding="utf-8"))
            for m in re.finditer(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^;{]*)?\{", text):
                self.class_header.setdefault(m.group(1), rel)
            for m in re.finditer(r"\b(~?\w+)\s*\(", text):
                headers = self.callable_headers.setdefault(m.group(1), [])
                if rel not in headers:
                    headers.append(rel)

    def declaration_of(self, root, name):
        """The declaration of name as its header writes it, qualified: for a message."""
        header = self.header_of(name)
        scope, _, member = name.rpartition("::")
        if header:
            text = strip_comments((root / header).read_text(encoding="utf-8"))
            m = re.search(r"^[ \t]*((?:[\w:<>,*&~ ]+?[\s*&])?" + re.escape(member) + r"\s*\([^;{]*\)[^;{]*)",
                          text, re.M)
            if m:
                decl = " ".join(m.group(1).split())
                decl = re.sub(r"\b(?:static|virtual|explicit|inline)\s+|\s+(?:override|final)\b", "", decl)
                if scope:
                    decl = re.sub(r"(?<![\w:~])(~?" + re.escape(member) + r")\s*\(", scope + "::" + r"\1(",
                                  decl, count=1)
                return decl
        return name + "(...)"

    def header_of(self, name):
        """The neutral header that declares name, or None when it is the backend's own."""
        parts = name.split("::")
        if len(parts) > 1:
            return self.class_header.get(parts[0])
        headers = self.callable_headers.get(parts[0], [])
        return headers[0] if headers else None

    def declares(self, header, name):
        parts = name.split("::")
        if len(parts) > 1:
            return self.class_header.get(parts[0]) == header
        return header in self.callable_headers.get(parts[0], [])

    def defines_class(self, scope):
        return scope in self.class_header

    def backend_class_member(self, name):
        """Whether name, a member of a class that a backend defines for a neutral header (such
        as TMemo::MemoLines), is one of the class's side of the contract: its constructor, or an
        override of what a neutral header declares. Its other members are its own."""
        scope, _, member = name.rpartition("::")
        return member == scope.rpartition("::")[2] or member in self.callable_headers


def side_of(rel):
    for side, prefixes in SIDES.items():
        if rel.startswith(prefixes):
            return side
    return None


# ---- Backend.h


class Entry:
    def __init__(self, names, section, line):
        self.names = names
        self.section = section
        self.line = line


def declared_names(signature):
    names = []
    for decl in signature.split(";"):
        decl = strip_templates(decl.replace("(declared below)", ""))
        m = re.search(r"(~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*)\s*\(", decl)
        if m:
            names.append(plain_name(m.group(1)))
    return names


def read_index(root, breaches):
    path = root / "platform/Backend.h"
    entries = []
    sections = []
    section = None
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("// ----"):
            m = SECTION.match(line)
            if not m:
                breaches.append(
                    f"platform/Backend.h:{n}: a section line must read "
                    "'// ---- Title (platform/Header.h) — qt/File.cpp | win32/File.cpp'")
                section = None
                continue
            section = dict(m.groupdict(), line=n)
            sections.append(section)
            continue
        if section is None or not line.startswith("// ") or line.startswith("//  "):
            continue
        # An entry: a declaration on a line of its own ("// void TForm::Show()"); its contract
        # follows, indented.
        if not re.search(r"\w\(", line):
            continue
        names = declared_names(line[3:])
        if names:
            entries.append(Entry(names, section, n))
    return entries, sections


# ---- Definitions, from the sources


def source_definitions(root, rel, neutral):
    """{name: line} of the functions the backend file rel defines for neutral declarations."""
    text = strip_comments((root / rel).read_text(encoding="utf-8"))
    text = re.sub(r"'(?:\\.|[^'\\\n])'", "' '", text)  # '{' is no brace
    lines = text.splitlines()
    found = {}
    scopes = []  # the blocks open, outermost first: ("namespace", name) or ("class", name)
    depth = 0  # braces open
    for i, line in enumerate(lines):
        n = i + 1
        at_scope = depth == len(scopes)  # not inside a function's body
        rest = "\n".join(lines[i:i + 8])
        private = any(kind == "namespace" and (name == "" or name.startswith(("qt", "posix", "win32")))
                      for kind, name in scopes)
        klass = scopes[-1][1] if scopes and scopes[-1][0] == "class" else None
        opened = None
        m = re.match(r"^namespace\s*([\w:]*)\s*\{", line)
        if at_scope and m:
            opened = ("namespace", m.group(1))
        elif at_scope and klass is None:
            m = re.match(r"^(?:class|struct)\s+((?:\w+::)+\w+)\b[^;]*\{", line)
            if m:
                opened = ("class", "-" if private else plain_name(m.group(1)))
            elif not private and line and line[0] not in " #}":
                m = re.match(r"^(?:[\w:<>,*&~ ]+?[\s*&])?((?:\w+::)*~?\w+)\s*\(", line)
                # static: a function of this file alone.
                if m and not re.match(r"^(?:return|static|using|typedef|template)\b", line):
                    name = plain_name(m.group(1))
                    scope = name.rpartition("::")[0]
                    # A class of the backend's own (TMemo::MemoLines) has its own helpers too.
                    own = scope and not neutral.defines_class(scope) and not neutral.backend_class_member(name)
                    if opens_body(rest[m.end():]) and neutral.header_of(name) and not own:
                        found.setdefault(name, n)
        elif at_scope and klass not in (None, "-"):
            m = re.match(r"^  (?! )(?:[\w:<>,*& ]+?\s)?(~?\w+)\s*\(", line)
            if m and opens_body(rest[m.end():]):
                name = klass + "::" + m.group(1)
                if neutral.backend_class_member(name):
                    found.setdefault(name, n)
        for ch in line:
            if ch == "{":
                depth += 1
                if opened and depth == len(scopes) + 1:
                    scopes.append(opened)
                    opened = None
            elif ch == "}":
                depth -= 1
                if scopes and depth < len(scopes):
                    scopes.pop()
    return found


def opens_body(rest):
    """Whether the declaration whose parameters start rest is a definition: its body opens
    before any ';', or it is defaulted."""
    body, semi = rest.find("{"), rest.find(";")
    if 0 <= body and (semi < 0 or body < semi):
        return True
    return semi >= 0 and re.search(r"=\s*default\s*$", rest[:semi]) is not None


# ---- Definitions, from the objects


def object_source(obj):
    m = re.search(r"(platform/(?:qt|posix|win32)/[^/]+\.cpp)\.o(?:bj)?$", obj.replace("\\", "/"))
    return m.group(1) if m else None


def object_definitions(obj, tool, coff, neutral):
    """{name: signature} of the functions obj defines for neutral declarations, as the linker
    sees them: strong definitions only (an inline function of a neutral header is not the
    backend's), but a class the backend itself defines, such as TMemo::MemoLines, counts whole."""
    found = {}
    if coff:
        # COFF: every function is 'T'; an inline one sits in a COMDAT section of its own.
        out = subprocess.run([tool, "-t", obj], check=True, capture_output=True, text=True).stdout
        comdat = set()
        symbols = []
        for line in out.splitlines():
            m = re.match(r"^\[\s*\d+\]\(sec\s+(\d+)\)\(fl \w+\)\(ty\s+(\w+)\)\(scl\s+(\d+)\).*\s(\S+)$", line)
            if not m:
                continue
            sec, ty, scl, name = m.groups()
            if sec == "0":  # undefined here
                continue
            if name.startswith(".text$"):
                comdat.add(sec)
            elif ty == "20" and scl == "2":
                symbols.append((sec, name))
        mangled = [name for _, name in symbols]
        demangled = subprocess.run(["c++filt"], input="\n".join(mangled), check=True,
                                   capture_output=True, text=True).stdout.splitlines()
        defined = [("W" if sec in comdat else "T", d) for (sec, _), d in zip(symbols, demangled)]
    else:
        out = subprocess.run([tool, "-C", "--defined-only", obj], check=True, capture_output=True,
                             text=True).stdout
        defined = []
        for line in out.splitlines():
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] in ("T", "W"):
                defined.append((parts[1], parts[2]))
    for kind, signature in defined:
        if signature.startswith(("non-virtual thunk", "virtual thunk", "typeinfo", "vtable")):
            continue
        head = strip_templates(signature.split("(", 1)[0]).strip().split(" ")[-1]
        if head.startswith(BACKEND_NAMESPACES) or "(anonymous namespace)" in head:
            continue
        name = plain_name(head)
        header = neutral.header_of(name)
        if not header:
            continue
        scope = name.rsplit("::", 1)[0] if "::" in name else ""
        if kind == "W" and (not scope or neutral.defines_class(scope)):
            continue
        if scope and not neutral.defines_class(scope) and not neutral.backend_class_member(name):
            continue
        found.setdefault(name, plain_signature(signature))
    return found


def plain_signature(signature):
    s = re.sub(r"\[abi:\w+\]", "", signature)
    s = s.replace("std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
                  "std::string")
    return s.replace("platform::", "")


# ---- The checks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--objects", nargs="*", default=[])
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--objdump", default="")
    args = parser.parse_args()
    root = pathlib.Path(args.root).resolve()

    breaches = []
    neutral = Neutral(root)
    entries, sections = read_index(root, breaches)
    by_name = {}
    for e in entries:
        for name in e.names:
            if name in by_name:
                breaches.append(f"platform/Backend.h:{e.line}: {name} has a second entry "
                                f"(the first is at line {by_name[name].line})")
            by_name.setdefault(name, e)

    def section_hint(side, rel, header, name):
        for s in sections:
            if s[side] == rel.removeprefix("platform/") and neutral.declares(s["header"], name):
                return f"under '// ---- {s['title']} ({header}) — {s['linux']} | {s['windows']}' (line {s['line']})"
        other = "windows" if side == "linux" else "linux"
        return (f"in a new section '// ---- Title ({header}) — "
                + (f"{rel.removeprefix('platform/')} | win32/File.cpp'" if side == "linux"
                   else f"qt/File.cpp | {rel.removeprefix('platform/')}'")
                + f", naming the file the {other} backend defines it in")

    # Every file of each backend, by side, and what it defines.
    defined = {side: {} for side in SIDES}  # side -> name -> [files]
    for side, prefixes in SIDES.items():
        for prefix in prefixes:
            for f in sorted((root / prefix).glob("*.cpp")):
                if f.name in ENTRY_POINTS:
                    continue
                rel = f.relative_to(root).as_posix()
                for name in source_definitions(root, rel, neutral):
                    defined[side].setdefault(name, []).append(rel)

    built = {}  # side -> name -> (file, signature), from the objects
    for obj in [o for arg in args.objects for o in arg.split(";") if o]:
        rel = object_source(obj)
        if not rel or rel.rsplit("/", 1)[-1] in ENTRY_POINTS:
            continue
        side = side_of(rel)
        for name, signature in object_definitions(obj, args.objdump or args.nm, bool(args.objdump), neutral).items():
            built.setdefault(side, {}).setdefault(name, (rel, signature))

    # 1. A function a backend defines for a neutral declaration has an entry, whose section
    # names the file that defines it.
    def check_definition(side, name, rel, how, signature=None):
        e = by_name.get(name)
        header = neutral.header_of(name)
        if e is None:
            shown = neutral.declaration_of(root, name)
            breaches.append(
                f"{rel} defines {name} for {header} ({how}), and platform/Backend.h has no entry "
                f"for it: add '// {shown}' with its contract {section_hint(side, rel, header, name)}")
        elif "platform/" + e.section[side] != rel:
            breaches.append(
                f"platform/Backend.h:{e.line}: the entry for {name} is in a section naming "
                f"{e.section[side]}, but {rel} defines it ({how}): move the entry "
                f"{section_hint(side, rel, header, name)}")

    for side in SIDES:
        for name, files in sorted(defined[side].items()):
            if len(files) > 1:
                breaches.append(f"{name} is defined by more than one file of a backend: {', '.join(files)}")
            for rel in files:
                check_definition(side, name, rel, "by its source")
        for name, (rel, signature) in sorted(built.get(side, {}).items()):
            check_definition(side, name, rel, "by its object file", signature)

    # 2. Every entry is defined where its section says, on both backends: one backend cannot lack
    # what the other defines for the same declaration.
    for e in entries:
        for name in e.names:
            header = neutral.header_of(name)
            if header is None:
                breaches.append(f"platform/Backend.h:{e.line}: {name} is declared by no neutral "
                                "header (platform/*.h): a backend's own function has no entry here")
            elif not neutral.declares(e.section["header"], name):
                breaches.append(f"platform/Backend.h:{e.line}: {name} is declared by {header}, "
                                f"not by {e.section['header']}, which its section names")
            for side in SIDES:
                rel = "platform/" + e.section[side]
                if not (root / rel).is_file():
                    breaches.append(f"platform/Backend.h:{e.section['line']}: {rel} does not exist")
                    continue
                files = defined[side].get(name, [])
                if rel not in files:
                    where = f"; {', '.join(files)} does" if files else ""
                    breaches.append(f"platform/Backend.h:{e.line}: {name}: {rel} does not define "
                                    f"it (by its source){where}")
                # A member defined in its class's body may be inlined everywhere: no symbol.
                scope = name.rpartition("::")[0]
                if side in built and (not scope or neutral.defines_class(scope)):
                    rel_built = built[side].get(name, (None,))[0]
                    if rel_built != rel:
                        where = f"; {rel_built} does" if rel_built else ""
                        breaches.append(f"platform/Backend.h:{e.line}: {name}: the object of "
                                        f"{rel} does not define it{where}")

    for b in breaches:
        print(b)
    if not breaches:
        print(f"platform/Backend.h: {len(entries)} entries, true of both backends"
              + (f" and of the {', '.join(sorted(built))} objects" if built else ""))
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
