"""The progress dialog as a person sees it, through the built host, module and simulated
controller on a virtual X display, watched from outside the process: painted (its text and its
animation) from the first capture on and moving during the opening waits, during a write and
during the close step; with a window manager, stacked above the sheet it belongs to.

usage: progress_dialog_test.py QUILLON SIM_VISA_DIR [WINDOW_MANAGER]"""

import hashlib
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402

PROGRESS = "QLN"
SHEET = "Tessel : General Configuration"
# The animation's dots are drawn in this blue; nothing else in the module's windows is.
ANIMATION_BLUE = (0, 84, 166)


def is_animation_blue(pixel):
    r, g, b = pixel
    return b > 120 and b - r > 60 and b - g > 30


def look(display, window):
    """What the screen shows where the progress dialog is: whether its animation and its text
    are there, and a fingerprint of the animation's picture."""
    x, y, w, h = display.geometry(window)
    picture = display.capture(x, y, w, h)
    side = min(h, 60)
    animation = picture.crop(0, 0, min(w, side + 10), h)
    text = picture.crop(side + 10, 0, w - side - 10, h)
    blue = sum(1 for p in animation.pixels() if is_animation_blue(p))
    light = sum(1 for p in text.pixels() if min(p) > 180)
    dark = sum(1 for p in text.pixels() if max(p) < 100)
    painted = blue >= 20 and light > text.width * text.height // 2 and dark >= 50
    return painted, hashlib.sha1(animation.rgb).hexdigest()


def watch(display, seconds, what, sheet=None):
    """Captures of the progress dialog for up to this long while it is up: every capture shows
    it painted; the animation shows several different frames. With a sheet, the dialog stays
    above it in the window manager's stacking."""
    window = screen.wait_for(lambda: (display.windows(PROGRESS) or [None])[0], 15,
                             "the progress dialog " + what)
    frames, captures = set(), 0
    end = time.monotonic() + seconds
    while time.monotonic() < end and window in display.windows(PROGRESS):
        try:
            painted, frame = look(display, window)
        except (KeyError, subprocess.CalledProcessError, ValueError):
            break  # the dialog went while it was being captured
        if window not in display.windows(PROGRESS):
            break
        captures += 1
        assert painted, "capture %d of the progress dialog %s shows no text or animation" % (
            captures, what)
        frames.add(frame)
        if sheet is not None and display.wm is not None:
            stack = display.stacking()
            frame_of = {w: i for i, w in enumerate(stack)}
            progress_at = max((i for w, i in frame_of.items() if w in frame_ids(display, window)),
                              default=-1)
            sheet_at = max((i for w, i in frame_of.items() if w in frame_ids(display, sheet)),
                           default=-1)
            assert progress_at > sheet_at >= 0, "the progress dialog %s is below the sheet" % what
        time.sleep(0.03)
    assert captures >= 3, "only %d captures of the progress dialog %s" % (captures, what)
    assert len(frames) >= 3, "the animation %s showed %d different frames in %d captures" % (
        what, len(frames), captures)
    return window


def frame_ids(display, window):
    """The window and the frame the window manager may have put it in."""
    ids = {window}
    out = display.run(["xwininfo", "-id", str(window), "-children"])
    for line in out.splitlines():
        if line.strip().startswith("Parent window id:"):
            ids.add(int(line.split(":")[1].split()[0], 16))
    return ids


def main():
    quillon, sim_visa = sys.argv[1], sys.argv[2]
    window_manager = sys.argv[3] if len(sys.argv) > 3 else None
    display = screen.Display(window_manager)
    host = None
    try:
        config = os.path.join(display.dir, "sim.json")
        with open(config, "w") as f:
            json.dump({"stateDir": os.path.join(display.dir, "state")}, f)
        env = dict(display.env, TESSEL_SIM_CONFIG=config, LD_LIBRARY_PATH=sim_visa)
        host = subprocess.Popen([quillon, "gpib-vxi", "0", "0"], env=env)

        watch(display, 1.5, "while the controller is read")
        sheet = screen.wait_for(lambda: (display.windows(SHEET) or [None])[0], 15, "the sheet")
        screen.wait_for(lambda: not display.windows(PROGRESS), 5, "the progress dialog to go")
        # Keys go to the window with the focus: the sheet, once it has taken it.
        screen.wait_for(lambda: display.focused() == sheet, 15, "the sheet to take the focus")
        time.sleep(0.2)
        # To the VXI page, whose first field is the logical address: a new address, then Enter,
        # which presses OK: the configuration is written, then the controller released.
        display.key("ctrl+Next")
        time.sleep(0.3)
        display.key("ctrl+a")
        display.type("42")
        display.key("Return")
        watch(display, 2.0, "during the write", sheet)
        screen.wait_for(lambda: not display.windows(SHEET), 15, "the sheet to close")
        watch(display, 0.6, "while the controller is released")
        assert host.wait(20) == 0, "quillon ended with %s" % host.returncode
        stored = os.path.join(display.dir, "state", "gpib-vxi0-0.img")
        assert os.path.exists(stored), "nothing was stored"
        with open(stored, "rb") as f:
            image = f.read()
        assert len(image) == 256, "the stored image has %d bytes" % len(image)
    finally:
        if host is not None and host.poll() is None:
            host.kill()
        display.close()
    print("progress dialog painted and moving during every wait%s" %
          (" and above the sheet under " + window_manager if window_manager else ""))


if __name__ == "__main__":
    main()
