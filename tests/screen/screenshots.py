"""Screenshots of the module's windows and of the Quillon window, taken from outside under a
virtual X display.

Usage: screenshots.py BUILD_DIR OUT_DIR

One session of quillon on a simulated controller, driven through the screen driver: the
progress dialog during the opening waits, every page of the General sheet, the "GPIB Addresses
To Avoid" and restore dialogs, a message box, every page of the Advanced sheet (the sheet alone
while it has none), each saved as OUT_DIR/<name>.png. Fails when a window it expects does not
appear on screen or shows nothing; pixels are not compared with anything. Then the Quillon
window on the simulated rack (sim/examples): its list (window.png), a restore's question
(window-confirm.png) and the restore in progress
(window-restore.png).
"""
import os
import re
import sys
import time

import window_screen as ws
import xscreen as xs

GENERAL = "Tessel : General Configuration"
ADVANCED = "Tessel : Advanced Configuration"
ID_ADVANCED, ID_REVERT, ID_AVOID, ID_SET, ID_PRIMARY = 1028, 1008, 1034, 1039, 1073
# Time for a page that was just chosen to be painted before it is captured.
SETTLE = 0.15


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-") or "page"


class Shooter:
    def __init__(self, display, session, out):
        self.display, self.session, self.out = display, session, out
        self.files = []

    def shoot(self, title, name):
        path = os.path.join(self.out, name + ".png")
        xs.screenshot(self.display, title, path)
        self.files.append(path)

    def open(self, command):
        """Clicks a control that runs a modal window; the title of the window that appears."""
        self.session.send(command)
        self.session.expect("clicked", command=command)
        return self.session.expect("exposed")["title"]

    def close(self, command, opened_by):
        self.session.send(command)
        self.session.expect("returned", command=opened_by)

    def pages(self, title, prefix):
        """Each page of the sheet with that title, by walking its tabs; the count."""
        self.session.send("tabs")
        tabs = self.session.expect("tabs")
        for index, text in enumerate(tabs["texts"]):
            self.session.do("tab %d" % index)
            time.sleep(SETTLE)
            self.shoot(title, "%s-%d-%s" % (prefix, index + 1, slug(text)))
        return tabs["count"]


def run(build, out):
    os.makedirs(out, exist_ok=True)
    # Pages that are gone, or an Advanced sheet that has pages now, leave no old picture.
    for name in os.listdir(out):
        if re.fullmatch(r"(general-|advanced).*\.png", name):
            os.remove(os.path.join(out, name))
    xs.need("scrot", "xdotool", "xwininfo", "xprop")
    sim = xs.Simulator(time_scale=0.01)
    with xs.Display() as display:
        session = xs.Session(build, display, ["gpib-vxi", "0", "0"], sim,
                             {"XDG_RUNTIME_DIR": sim.dir})
        try:
            shots = Shooter(display, session, out)
            session.expect("exposed", title="QLN")
            shots.shoot("QLN", "progress")
            session.expect("exposed", title=GENERAL, timeout=60)
            if shots.pages(GENERAL, "general") < 2:
                raise xs.ScreenError("the General sheet has fewer than two pages")

            session.do("tab 0")  # the GPIB page holds the dialogs' buttons
            time.sleep(SETTLE)
            for control, name in ((ID_AVOID, "avoid"), (ID_REVERT, "restore")):
                command = "control %d" % control
                title = shots.open(command)
                shots.shoot(title, name)
                shots.close("button Cancel", command)

            # With an address of its own set, multiple primary addressing can be chosen, and the
            # page warns that VISA does not support it.
            session.do("control %d" % ID_SET)
            command = "control %d" % ID_PRIMARY
            title = shots.open(command)
            shots.shoot(title, "message")
            shots.close("accept", command)

            command = "control %d" % ID_ADVANCED
            shots.open(command)
            time.sleep(SETTLE)
            try:
                count = shots.pages(ADVANCED, "advanced")
            except xs.ScreenError as error:
                if "no tab bar" not in str(error):
                    raise
                count = 0
            if count == 0:
                shots.shoot(ADVANCED, "advanced")
            shots.close("button Cancel", command)

            session.send("button Cancel")
            session.expect("exposed", title="QLN")  # the close step
            status, _, output = session.finish()
            if status != 0:
                raise xs.ScreenError("quillon ended with status %d:\n%s" % (
                    status, output.decode(errors="replace")))
        finally:
            session.kill()
            sim.close()
    files = shots.files + window_shots(build, out)
    for path in files:
        print(path)


def window_shots(build, out):
    """The Quillon window on the simulated rack: its list, then a restore's question and the
    restore in progress (of a configuration saved from the first controller, onto the second)."""
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    # The rack's second controller has more memory than the first: the restore has something
    # to write.
    rack = ws.Rack(source)
    files = [os.path.join(out, "window.png"), os.path.join(out, "window-restore.png"),
             os.path.join(out, "window-confirm.png")]
    proc = None
    with xs.Display() as display:
        try:
            proc, window = ws.start(build, display, rack)
            xs.screenshot(display, ws.TITLE, files[0])
            saved = os.path.join(rack.dir, "rack1.json")
            ws.press_until(display, "ctrl+s", "Save Configuration of GPIB-VXI0::0::INSTR")
            ws.type_file(display, saved)
            xs.wait_for(lambda: os.path.exists(saved), 30, "the saved file")
            xs.wait_for(lambda: xs.focused(display) == window, 10, "the window after the save")
            time.sleep(1.5)
            xs.key(display, "Down")
            ws.press_until(display, "ctrl+r", "Restore Configuration to GPIB-VXI0::1::INSTR")
            ws.type_file(display, saved)
            xs.wait_for(lambda: xs.windows(display, ws.CONFIRM), 30, "the changes to confirm")
            time.sleep(0.3)
            xs.screenshot(display, ws.CONFIRM, files[2])
            xs.key(display, "alt+w")
            time.sleep(6.0)  # well into the write
            xs.screenshot(display, ws.TITLE, files[1])
            first = rack.image(0, 0)
            xs.wait_for(lambda: rack.image(0, 1) == first, 40, "the restore's write")
            time.sleep(5.0)  # its read-back and close step
            proc.terminate()
            proc.wait(20)
        finally:
            if proc is not None and proc.poll() is None:
                proc.kill()
            rack.close()
    return files


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        run(sys.argv[1], sys.argv[2])
    except xs.ScreenError as error:
        sys.exit("screenshots: %s" % error)
