"""The Quillon window (quillon.exe under Wine, on Xvfb with openbox, real input) closed from its
title bar's close button (Alt+F4 to the window manager, which Wine turns into WM_CLOSE) while it
saves a controller's configuration: it asks whether to quit; on Yes its operation's child ends
its step and runs its close step ("6", then STX) before the window is gone, and no file is
saved.

usage: window_close_test.py BUILD_DIR SOURCE_DIR"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "screen"))
import window_screen as ws  # noqa: E402
import xscreen as xs  # noqa: E402

sys.path.insert(0, HERE)
import wine_quillon  # noqa: E402

CONF = "434f4e46"
QUESTION = "Quit Quillon"


def calls(rack):
    if not os.path.exists(rack.transcript):
        return []
    with open(rack.transcript, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def main():
    build, source = sys.argv[1], sys.argv[2]
    xs.need("scrot", "xdotool", "xwininfo")
    exe = os.path.join(build, "bin", "quillon.exe")
    rack = ws.Rack(source, time_scale=1.0)
    display = xs.Display(size="1280x1024")
    proc = None
    try:
        env = rack.env(build, display)
        env.pop("QT_QPA_PLATFORM")
        proc = subprocess.Popen([wine_quillon.loader_of(exe), exe], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        xs.wait_on_screen(display, ws.TITLE, 60)
        window = xs.windows(display, ws.TITLE)[0]
        xs.wait_for(lambda: len(rack.asked()) >= 3, 60, "the rack's three controllers to be asked")
        time.sleep(1.0)
        xs.wait_for(lambda: xs.focused(display) == window, 10, "the window to have the focus")

        # Save the first row's configuration: a child session reads the controller.
        saved = os.path.join(rack.dir, "saved.json")
        ws.press_until(display, "ctrl+s", "Save Configuration of GPIB-VXI0::0::INSTR", 30)
        # Wine's own file dialog: a Windows path, and its Save button by its key.
        time.sleep(0.5)
        xs.key(display, "ctrl+a")
        xs.type_text(display, "Z:" + saved.replace("/", "\\"))
        time.sleep(0.3)
        xs.key(display, "alt+s")
        xs.wait_for(lambda: [c for c in calls(rack) if c.get("bytes") == CONF], 30,
                    "the save's session to enter configuration mode")
        before = len(calls(rack))

        # The close button, as a user presses it: the window manager asks the window to close.
        xs.wait_for(lambda: xs.focused(display) == window, 10, "the window to have the focus")
        xs.key(display, "alt+F4")
        question = xs.wait_for(lambda: (xs.windows(display, QUESTION) or [None])[0], 20,
                               "the question whether to quit during the save")
        xs.wait_for(lambda: xs.focused(display) == question, 10, "the question to take the focus")
        xs.key(display, "alt+y")
        out, _ = proc.communicate(timeout=60)
        after = [c for c in calls(rack)[before:] if c.get("function") == "viWrite"]
        sent = [c["bytes"] for c in after]
        assert "36" in sent and "02" in sent and sent.index("36") < sent.index("02"), \
            "no close step after the window was closed: %s\n%s" % (sent, out.decode()[-2000:])
        # Cut, not run to its end: a save that ran on would have written its file.
        assert not os.path.exists(saved), "the save ran to its end after the window closed"
        print("closed during the save: question asked, the child's close step ran")
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        display.close()
        rack.close()


if __name__ == "__main__":
    main()
