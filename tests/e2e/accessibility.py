#!/usr/bin/python3
"""Reads the running quillmere's widget tree over AT-SPI, as a screen reader does.

Usage (the program's pid in QM_APP_PID):
  accessibility.py main LINE       the main window's controls by role and name; the result
                                   list's text holds LINE
  accessibility.py compare DIGEST  the comparison window's controls; its first box holds DIGEST
  accessibility.py focus ROLE NAME the control found by role and name has the focus
  accessibility.py text ROLE NAME  prints the text of the control found by role and name

Each waits up to QM_A11Y_SECONDS (default 30) for what it looks for: the program registers
with the accessibility bus a moment after it starts. On failure it says what was missing and
prints the tree it saw.
"""

import os
import sys
import time

try:
    import pyatspi
except ImportError:
    sys.exit("accessibility.py: python3-pyatspi is missing: run scripts/install-deps.sh")

APP_NAME = "Quillmere!"
MAIN_TITLE = "Quillmere 1.0"
COMPARE_TITLE = "MD5值比较"
SECONDS = float(os.environ.get("QM_A11Y_SECONDS", "30"))


class Missing(Exception):
    pass


def children(acc):
    try:
        count = acc.childCount
    except Exception:
        return []
    out = []
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            child = None
        if child is not None:
            out.append(child)
    return out


def role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return "?"


def name(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def walk(acc, depth=0):
    yield acc, depth
    if depth < 30:
        for child in children(acc):
            yield from walk(child, depth + 1)


def dump(acc):
    return "\n".join("  " * d + "[%s] %r" % (role(a), name(a)) for a, d in walk(acc))


def the_app():
    pid = int(os.environ.get("QM_APP_PID", "0") or 0)
    desktop = pyatspi.Registry.getDesktop(0)
    seen = []
    for app in children(desktop):
        seen.append(name(app))
        try:
            app_pid = app.get_process_id()
        except Exception:
            app_pid = -1
        if name(app) == APP_NAME and (not pid or app_pid in (pid, -1)):
            try:
                app.clear_cache()
            except Exception:
                pass
            return app
    raise Missing("no application %r on the accessibility bus (there are: %s)"
                  % (APP_NAME, ", ".join(map(repr, seen)) or "none"))


def frame(app, title):
    for acc in children(app):
        if role(acc) == "frame" and name(acc).startswith(title):
            return acc
    raise Missing("no frame named %r among %s"
                  % (title, [(role(a), name(a)) for a in children(app)]))


def find(root, want_role, want_name):
    for acc, _ in walk(root):
        if role(acc) == want_role and name(acc) == want_name:
            return acc
    raise Missing("no %s named %r" % (want_role, want_name))


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def labelled_by(acc):
    names = []
    for rel in acc.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(rel.getNTargets()):
                target = rel.getTarget(i)
                if role(target) == "label":
                    names.append(name(target))
    return names


def check_controls(root, controls):
    """controls: (role, name, label or None, check on the object or None)."""
    found = []
    for want_role, want_name, label, check in controls:
        acc = find(root, want_role, want_name)
        if label is not None and label not in labelled_by(acc):
            raise Missing("%s %r is not labelled by %r (labelled by %s)"
                          % (want_role, want_name, label, labelled_by(acc)))
        if check:
            check(acc)
        found.append("found %s %r" % (want_role, want_name))
    print("\n".join(found))


def holds(expected, whole=False):
    def check(acc):
        got = text_of(acc)
        if (got != expected) if whole else (expected not in got):
            raise Missing("%s %r holds %r, not %r" % (role(acc), name(acc), got, expected))
    return check


def state_is(state, on):
    def check(acc):
        if acc.getState().contains(state) != on:
            raise Missing("%s %r: %s is %s" % (role(acc), name(acc), state, not on))
    return check


def both(*checks):
    def check(acc):
        for c in checks:
            c(acc)
    return check


def main_window(line):
    root = frame(the_app(), MAIN_TITLE)
    check_controls(root, [
        ("panel", "文件MD5", None, None),
        ("label", "正在处理：", None, None),
        ("text", "正在处理", "正在处理：", state_is(pyatspi.STATE_READ_ONLY, True)),
        ("progress bar", "文件MD5", None, None),
        ("panel", "字符串MD5", None, None),
        ("text", "字符串MD5", None, state_is(pyatspi.STATE_READ_ONLY, False)),
        ("push button", "计算", None, None),
        ("text", "结果列表", None,
         both(holds(line + "\n"), state_is(pyatspi.STATE_READ_ONLY, True))),
    ])


def compare_window(digest):
    root = frame(the_app(), COMPARE_TITLE)
    check_controls(root, [
        ("label", "MD5值1：", None, None),
        ("text", "MD5值1", "MD5值1：", holds(digest, whole=True)),
        ("label", "MD5值2：", None, None),
        ("text", "MD5值2", "MD5值2：", holds("", whole=True)),
        ("push button", "比较", None, None),
        ("push button", "关闭", None, None),
        ("check box", "大小写敏感", None, state_is(pyatspi.STATE_CHECKED, False)),
    ])


def focus(want_role, want_name):
    app = the_app()
    has_focus = []
    for acc, _ in walk(app):
        try:
            if acc.getState().contains(pyatspi.STATE_FOCUSED) and role(acc) != "frame":
                has_focus.append((role(acc), name(acc)))
        except Exception:
            continue
    if (want_role, want_name) not in has_focus:
        raise Missing("the focus is on %s, not on the %s %r"
                      % (has_focus or "nothing", want_role, want_name))
    print("focus on %s %r" % (want_role, want_name))


def text(want_role, want_name):
    print(text_of(find(the_app(), want_role, want_name)), end="")


def run_with_deadline(fn, *args):
    deadline = time.monotonic() + SECONDS
    while True:
        try:
            fn(*args)
            return 0
        except Missing as e:
            if time.monotonic() > deadline:
                print("accessibility.py: %s" % e, file=sys.stderr)
                try:
                    print(dump(the_app()), file=sys.stderr)
                except Missing as gone:
                    print(gone, file=sys.stderr)
                return 1
        except Exception as e:  # the tree changed under us; look again
            if time.monotonic() > deadline:
                print("accessibility.py: %s: %s" % (type(e).__name__, e), file=sys.stderr)
                return 1
        time.sleep(0.3)


COMMANDS = {"main": (main_window, 1), "compare": (compare_window, 1), "focus": (focus, 2),
            "text": (text, 2)}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.exit(__doc__)
    fn, nargs = COMMANDS[sys.argv[1]]
    if len(sys.argv) != 2 + nargs:
        sys.exit(__doc__)
    sys.exit(run_with_deadline(fn, *sys.argv[2:]))
