"""The progress dialog as a person sees it, through the built host, module and simulated
controller on a virtual X display, watched from outside the process: painted (its text and its
animation) from the first capture on and moving during the opening waits, during a write and
during the close step; with a window manager, stacked above the sheet it belongs to.

usage: progress_dialog_test.py QUILLON SIM_VISA_DIR [openbox]"""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xscreen  # noqa: E402

PROGRESS = "QLN"
SHEET = "Tessel : General Configuration"


def is_animation_blue(pixel):
    """The animation's dots (0, 84, 166, fading); nothing else in the module's windows is."""
    r, g, b = pixel
    return b > 120 and b - r > 60 and b - g > 30


def pixels(rows, x0, x1):
    return [tuple(row[i:i + 3]) for row in rows for i in range(x0 * 3, x1 * 3, 3)]


def look(display, window, path):
    """Whether the screen shows the progress dialog's animation and text where the dialog is,
    and a fingerprint of the animation's picture."""
    x, y, w, h = xscreen.client_rect(display, window)
    rows = xscreen.capture(display, (x, y, w, h), path)
    split = min(w, min(h, 60) + 10)
    animation, text = pixels(rows, 0, split), pixels(rows, split, w)
    blue = sum(1 for p in animation if is_animation_blue(p))
    light = sum(1 for p in text if min(p) > 180)
    dark = sum(1 for p in text if max(p) < 100)
    painted = blue >= 20 and light > len(text) // 2 and dark >= 50
    return painted, hashlib.sha1(b"".join(bytes(p) for p in animation)).hexdigest()


def watch(display, work, seconds, what, sheet=None):
    """Captures of the progress dialog for up to this long while it is up: every capture shows
    it painted, the animation shows several different frames and, under a window manager, the
    dialog stays above the sheet it belongs to."""
    window = xscreen.wait_for(lambda: (xscreen.windows(display, PROGRESS) or [None])[0], 15,
                              "the progress dialog " + what)
    path = os.path.join(work, "progress.png")
    frames, captures = set(), 0
    end = time.monotonic() + seconds
    while time.monotonic() < end and window in xscreen.windows(display, PROGRESS):
        try:
            painted, frame = look(display, window, path)
        except (AttributeError, subprocess.CalledProcessError, xscreen.ScreenError):
            break  # the dialog went while it was being captured
        if window not in xscreen.windows(display, PROGRESS):
            break
        captures += 1
        assert painted, "capture %d of the progress dialog %s shows no text or animation" % (
            captures, what)
        frames.add(frame)
        if sheet is not None and display.wm is not None:
            stack = xscreen.stacking(display)
            assert window in stack and sheet in stack and \
                stack.index(window) > stack.index(sheet), \
                "the progress dialog %s is below the sheet" % what
        time.sleep(0.03)
    assert captures >= 3, "only %d captures of the progress dialog %s" % (captures, what)
    assert len(frames) >= 3, "the animation %s showed %d different frames in %d captures" % (
        what, len(frames), captures)


def main():
    quillon, sim_visa = sys.argv[1], sys.argv[2]
    with_wm = len(sys.argv) > 3 and sys.argv[3] == "openbox"
    xscreen.need("scrot", "xdotool", "xwininfo")
    display = xscreen.Display(size="1024x768", window_manager=with_wm)
    work = tempfile.mkdtemp(prefix="tessel-progress-")
    host = None
    try:
        config = os.path.join(work, "sim.json")
        with open(config, "w") as f:
            json.dump({"stateDir": os.path.join(work, "state")}, f)
        # The controller's lock in a folder of the test's own, so that tests side by side
        # do not refuse each other.
        env = dict(display.env, TESSEL_SIM_CONFIG=config, LD_LIBRARY_PATH=sim_visa,
                   QUILLON_LOCK_DIR=os.path.join(work, "locks"))
        host = subprocess.Popen([quillon, "gpib-vxi", "0", "0"], env=env)

        watch(display, work, 1.5, "while the controller is read")
        sheet = xscreen.wait_for(lambda: (xscreen.windows(display, SHEET) or [None])[0], 15,
                                 "the sheet")
        xscreen.wait_for(lambda: not xscreen.windows(display, PROGRESS), 5,
                         "the progress dialog to go")
        # Keys go to the window with the focus: the sheet, once it has taken it.
        xscreen.wait_for(lambda: xscreen.focused(display) == sheet, 15,
                         "the sheet to take the focus")
        time.sleep(0.2)
        # To the VXI page, whose first field is the logical address: a new address, then Enter,
        # which presses OK: the configuration is written, then the controller released.
        xscreen.key(display, "ctrl+Next")
        time.sleep(0.3)
        xscreen.key(display, "ctrl+a")
        xscreen.type_text(display, "42")
        xscreen.key(display, "Return")
        watch(display, work, 2.0, "during the write", sheet)
        xscreen.wait_for(lambda: not xscreen.windows(display, SHEET), 15, "the sheet to close")
        watch(display, work, 0.6, "while the controller is released")
        assert host.wait(20) == 0, "quillon ended with %s" % host.returncode
        stored = os.path.join(work, "state", "gpib-vxi0-0.img")
        assert os.path.exists(stored), "nothing was stored"
        assert os.path.getsize(stored) == 256, "the stored image is not 256 bytes"
    finally:
        if host is not None and host.poll() is None:
            host.kill()
        display.close()
        shutil.rmtree(work, ignore_errors=True)
    print("progress dialog painted and moving during every wait%s" %
          (" and above the sheet under openbox" if with_wm else ""))


if __name__ == "__main__":
    main()
