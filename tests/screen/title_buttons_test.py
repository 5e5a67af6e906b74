"""The title bars of the module's fixed windows under openbox, seen from outside: both sheets,
the "GPIB Addresses To Avoid" and "Restore Factory Settings" dialogs and a message box offer
only the close button. The window manager's list of allowed actions (_NET_WM_ALLOWED_ACTIONS)
holds neither minimise nor maximise, and a capture of each title bar shows one button at its
right end, where openbox draws minimise, maximise and close side by side.

usage: title_buttons_test.py BUILD_DIR"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xscreen as xs  # noqa: E402

GENERAL = "Tessel : General Configuration"
ADVANCED = "Tessel : Advanced Configuration"
ID_ADVANCED, ID_REVERT, ID_AVOID, ID_SET, ID_PRIMARY = 1028, 1008, 1034, 1039, 1073
# Openbox puts the buttons of one end of the title bar a few pixels apart; the caption lies
# further away.
BUTTON_GAP = 6


def allowed_actions(display, window):
    out = xs.run(display, ["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"])
    return set(re.findall(r"_NET_WM_ACTION_\w+", out))


def frame_top(display, window):
    out = xs.run(display, ["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"])
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return int(m.group(3)) if m else 0


def right_buttons(rows):
    """How many buttons the title bar (rows of RGB bytes, frame border included) shows at its
    right end: runs of columns that differ from the bar's own colour, scanned from the right
    edge and ended by a gap wider than openbox leaves between buttons."""
    height, width = len(rows), len(rows[0]) // 3
    inner = range(2, height - 2)  # inside the frame's top border and the bar's bottom line

    def column(x):
        return tuple(bytes(rows[y][x * 3:x * 3 + 3]) for y in inner)

    # The bar is drawn with a vertical gradient only: a column without ink is the bar's column.
    columns = [column(x) for x in range(2, width - 2)]
    bar = max(set(columns), key=columns.count)
    runs, gap, in_run = 0, 0, False
    for x in range(width - 3, 1, -1):
        ink = column(x) != bar
        if ink and not in_run:
            if runs and gap > BUTTON_GAP:
                break
            runs += 1
        gap = 0 if ink else gap + 1
        in_run = ink
    return runs


def check(display, title, folder, failures):
    """Checks the window with that title; its capture stays in folder."""
    frame = xs.wait_on_screen(display, title)
    window = xs.windows(display, title)[0]
    actions = allowed_actions(display, window)
    if "_NET_WM_ACTION_CLOSE" not in actions:
        failures.append("%s: no window manager's actions (%s)" % (title, sorted(actions)))
        return
    offered = sorted(a for a in actions if "MAXIMIZE" in a or "MINIMIZE" in a)
    if offered:
        failures.append("%s: the window manager offers %s" % (title, ", ".join(offered)))
    x, y, w, _ = frame
    top = frame_top(display, window)
    path = os.path.join(folder, re.sub(r"[^a-z0-9]+", "-", title.lower()) + ".png")
    rows = xs.capture(display, (max(0, x), max(0, y), w, top), path)
    buttons = right_buttons(rows)
    if buttons != 1:
        failures.append("%s: %d buttons at the right end of its title bar (%s)" % (
            title, buttons, path))


def main(build):
    xs.need("scrot", "xdotool", "xwininfo", "xprop")
    folder = tempfile.mkdtemp(prefix="tessel-title-")
    failures = []
    sim = xs.Simulator(time_scale=0.01)
    with xs.Display() as display:
        session = xs.Session(build, display, ["gpib-vxi", "0", "0"], sim,
                             {"XDG_RUNTIME_DIR": sim.dir})
        try:
            session.expect("exposed", title=GENERAL, timeout=60)
            check(display, GENERAL, folder, failures)

            def opened(command):
                session.send(command)
                session.expect("clicked", command=command)
                return session.expect("exposed")["title"], command

            def closed(command, opened_by):
                session.send(command)
                session.expect("returned", command=opened_by)

            for control in (ID_AVOID, ID_REVERT):
                title, command = opened("control %d" % control)
                check(display, title, folder, failures)
                closed("button Cancel", command)

            # Multiple primary addressing with an address of its own set: the page's warning.
            session.do("control %d" % ID_SET)
            title, command = opened("control %d" % ID_PRIMARY)
            check(display, title, folder, failures)
            closed("accept", command)

            title, command = opened("control %d" % ID_ADVANCED)
            if title != ADVANCED:
                failures.append("the Advanced button opened %r" % title)
            check(display, ADVANCED, folder, failures)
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
    print("only close on every fixed window; captures in " + folder)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        main(sys.argv[1])
    except xs.ScreenError as error:
        sys.exit("title_buttons_test: %s" % error)
