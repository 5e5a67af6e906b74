"""The module's fixed windows under openbox, seen from outside: both sheets, the "GPIB Addresses
To Avoid" and "Restore Factory Settings" dialogs and a message box are dialogs by their window
type (_NET_WM_WINDOW_TYPE, what a screen reader and a window manager go by), and the window
manager offers them close but neither maximise nor resize (_NET_WM_ALLOWED_ACTIONS): they are
fixed in size. Openbox keeps its minimise button on every dialog, whatever the Motif hints say.

usage: title_buttons_test.py BUILD_DIR"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xscreen as xs  # noqa: E402

GENERAL = "Tessel : General Configuration"
ADVANCED = "Tessel : Advanced Configuration"
ID_ADVANCED, ID_REVERT, ID_AVOID, ID_SET, ID_PRIMARY = 1028, 1008, 1034, 1039, 1073


def allowed_actions(display, window):
    out = xs.run(display, ["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"])
    return set(re.findall(r"_NET_WM_ACTION_\w+", out))


def window_types(display, window):
    out = xs.run(display, ["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"])
    return re.findall(r"_NET_WM_WINDOW_TYPE_\w+", out)


def check(display, title, failures):
    """Checks the window with that title."""
    xs.wait_on_screen(display, title)
    window = xs.windows(display, title)[0]
    types = window_types(display, window)
    if types[:1] != ["_NET_WM_WINDOW_TYPE_DIALOG"] or "_NET_WM_WINDOW_TYPE_TOOLBAR" in types:
        failures.append("%s: its window types are %s, not a dialog's" % (title, types))
    actions = allowed_actions(display, window)
    if "_NET_WM_ACTION_CLOSE" not in actions:
        failures.append("%s: no close among the window manager's actions (%s)" % (
            title, sorted(actions)))
    # Fixed in size: nothing to maximise or resize, whatever the window manager.
    offered = sorted(a for a in actions if "MAXIMIZE" in a or "RESIZE" in a)
    if offered:
        failures.append("%s: the window manager offers %s" % (title, ", ".join(offered)))


def main(build):
    xs.need("scrot", "xdotool", "xwininfo", "xprop")
    failures = []
    sim = xs.Simulator(time_scale=0.01)
    with xs.Display() as display:
        session = xs.Session(build, display, ["gpib-vxi", "0", "0"], sim,
                             {"XDG_RUNTIME_DIR": sim.dir})
        try:
            session.expect("exposed", title=GENERAL, timeout=60)
            check(display, GENERAL, failures)

            def opened(command):
                session.send(command)
                session.expect("clicked", command=command)
                return session.expect("exposed")["title"], command

            def closed(command, opened_by):
                session.send(command)
                session.expect("returned", command=opened_by)

            for control in (ID_AVOID, ID_REVERT):
                title, command = opened("control %d" % control)
                check(display, title, failures)
                closed("button Cancel", command)

            # Multiple primary addressing with an address of its own set: the page's warning.
            session.do("control %d" % ID_SET)
            title, command = opened("control %d" % ID_PRIMARY)
            check(display, title, failures)
            closed("accept", command)

            title, command = opened("control %d" % ID_ADVANCED)
            if title != ADVANCED:
                failures.append("the Advanced button opened %r" % title)
            check(display, ADVANCED, failures)
            closed("button Cancel", command)

            session.send("button Cancel")
            status, _, output = session.finish()
            if status != 0:
                failures.append("quillon ended with status %d:\n%s" % (
                    status, output.decode(errors="replace")))
        finally:
            session.kill()
            sim.close()
    if failures:
        sys.exit("\n".join(failures))
    print("every fixed window a dialog, with close and without maximise")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        main(sys.argv[1])
    except xs.ScreenError as error:
        sys.exit("title_buttons_test: %s" % error)
