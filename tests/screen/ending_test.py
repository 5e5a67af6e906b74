"""However a `quillon gpib-vxi 0 0` run ends, the controller leaves configuration mode: the built
host, module and simulated controller (real waits, strict timing) on a virtual X display with
openbox, driven with real input (xdotool) and watched from outside. One row of the table per
run:

  row              what happens                                    exit status
  sigterm_idle     SIGTERM while the General sheet is up           143
  sigint_idle      SIGINT while the General sheet is up            130
  sighup_idle      SIGHUP while the General sheet is up            129
  sigterm_opening  SIGTERM while the controller is being read      143
  x_killed_opening the X server killed in the wait after "CONF"     1
  sigterm_write    SIGTERM 4 s into a write (Apply)                143
  sigint_write     SIGINT 4 s into a write                         130
  sighup_write     SIGHUP 4 s into a write                         129
  sigquit_write    SIGQUIT (Ctrl-\\) 4 s into a write               131
  x_killed_idle    the X server killed while the sheet is up       1 (the toolkit's)
  x_killed_write   the X server killed 4 s into a write            1
  window_destroyed the sheet's window destroyed from outside       0 (closed as Cancel)
                   (xdotool windowclose)
  close_fault      "6" and STX fail (write fault): a message box  3
  close_conn_lost  the connection lost at "6": a message box       3
  two_sessions     a second quillon on the controller in use:      1 (the second)
                   refused with a message box, nothing sent

In every row but the last three the transcript ends with the close step after the event ("6"
answered "leaving configuration mode", STX "left configuration mode", both viClose), the stored
image is the old one or the one the write sent, and no temporary file is left beside it. After a
signal during a write, the progress dialog (painted) and the sheet stay on the screen until the
write has sent its last line feed.

usage: ending_test.py BUILD_DIR ROW

With TESSEL_QUILLON set, that program stands in for the build's quillon on the toolkit's own
platform (quillon.exe under Wine through tests/wine_interrupts/wine_quillon.py)."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xscreen  # noqa: E402

SHEET = "Tessel : General Configuration"
QLN = "QLN"  # the progress dialog's and every message box's caption
CONF = "434f4e46"  # "CONF" as the transcript shows its bytes

SIGNALS = {"sigterm": signal.SIGTERM, "sigint": signal.SIGINT, "sighup": signal.SIGHUP,
           "sigquit": signal.SIGQUIT}


class Run:
    """One quillon gpib-vxi 0 0 on the display, against a simulated controller of its own."""

    def __init__(self, build, display, work, faults=None):
        self.display = display
        self.work = work
        self.state = os.path.join(work, "state")
        self.transcript = os.path.join(work, "transcript.jsonl")
        controller = {"board": 0, "la": 0}
        if faults:
            controller["faults"] = faults
        self.config = os.path.join(work, "sim.json")
        with open(self.config, "w", encoding="utf-8") as f:
            json.dump({"stateDir": self.state, "transcript": self.transcript,
                       "controllers": [controller]}, f)
        self.env = dict(display.env, TESSEL_SIM_CONFIG=self.config,
                        LD_LIBRARY_PATH=os.path.join(build, "sim-visa"),
                        QUILLON_LOCK_DIR=os.path.join(work, "locks"), QT_QPA_PLATFORM="xcb")
        self.quillon = os.environ.get("TESSEL_QUILLON") or os.path.join(build, "bin", "quillon")
        if os.environ.get("TESSEL_QUILLON"):
            self.env.pop("QT_QPA_PLATFORM")
        self.procs = []

    def start(self):
        proc = subprocess.Popen([self.quillon, "gpib-vxi", "0", "0"], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(proc)
        return proc

    def calls(self):
        if not os.path.exists(self.transcript):
            return []
        with open(self.transcript, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def kill_all(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def finish(proc, timeout=40):
    out, err = proc.communicate(timeout=timeout)
    return proc.returncode, err.decode(errors="replace")


def wait_for_sheet(display):
    sheet = xscreen.wait_for(lambda: (xscreen.windows(display, SHEET) or [None])[0], 30,
                             "the General sheet")
    xscreen.wait_on_screen(display, SHEET, 10)
    xscreen.wait_for(lambda: xscreen.focused(display) == sheet, 15, "the sheet to take the focus")
    time.sleep(0.3)
    return sheet


def start_write(display, sheet):
    """A new logical address on the VXI page, typed, then Apply clicked: a write begins."""
    xscreen.key(display, "ctrl+Next")
    time.sleep(0.3)
    xscreen.key(display, "ctrl+a")
    xscreen.type_text(display, "42")
    # Leaving the field commits it and enables Apply.
    xscreen.key(display, "Tab")
    time.sleep(0.3)
    _, _, w, h = xscreen.client_rect(display, sheet)
    # Apply is the last of the buttons at the sheet's bottom right.
    xscreen.run(display, ["xdotool", "mousemove", "--window", str(sheet), str(w - 50),
                          str(h - 22), "click", "1"])
    xscreen.wait_for(lambda: xscreen.windows(display, QLN), 10, "the progress dialog of the write")


def note_of(call):
    return call.get("note", "")


def check_close_step(run, before):
    """The transcript's calls after the first `before` end with the close step."""
    calls = run.calls()
    after = calls[before:]
    writes = [c for c in after if c["function"] == "viWrite"]
    assert len(writes) >= 2, "no close step after the event: %s" % after
    leave, end = writes[-2], writes[-1]
    assert leave["bytes"] == "36" and note_of(leave) == "leaving configuration mode", leave
    assert end["bytes"] == "02" and note_of(end) == "left configuration mode", end
    tail = [c["function"] for c in calls[-2:]]
    assert tail == ["viClose", "viClose"], "the sessions are not closed last: %s" % calls[-3:]
    return calls


def painted(rows):
    """More than a few colours: the window's content is drawn, not a blank rectangle."""
    return len({bytes(row[i:i + 3]) for row in rows for i in range(0, len(row), 3)}) > 8


def check_write_keeps_its_windows(run, display):
    """After a signal during a write, the progress dialog, painted, and the sheet under it stay on
    the screen until the write has sent its last line feed: the signal closes no window that
    takes no input."""
    shot = os.path.join(run.work, "write.png")
    looks = 0
    while True:
        # The windows first, then the transcript: a dialog seen gone before the line feed was
        # sent went before the write ended.
        dialog = xscreen.window_on_screen(display, QLN)
        sheet = xscreen.windows(display, SHEET)
        if [c for c in run.calls() if c.get("bytes") == "0a"]:
            break
        assert dialog, "the progress dialog went before the write ended"
        assert sheet, "the sheet went before the write ended"
        if looks % 10 == 0:
            assert painted(xscreen.capture(display, dialog, shot)), "the progress dialog is blank"
        looks += 1
        time.sleep(0.1)
    assert looks >= 10, "the write ended too soon after the signal to tell (%d looks)" % looks


def check_store(run, calls):
    """The image file is the old one (none: the factory image) or the one the write sent, whole;
    no temporary file lies beside it."""
    names = os.listdir(run.state) if os.path.isdir(run.state) else []
    temporaries = [n for n in names if n.endswith(".tmp")]
    assert not temporaries, "temporary files left beside the image: %s" % temporaries
    image = os.path.join(run.state, "gpib-vxi0-0.img")
    if not os.path.exists(image):
        return "old"
    sent = [c["bytes"] for c in calls if c["function"] == "viWrite" and c["count"] == 256]
    with open(image, "rb") as f:
        stored = f.read().hex()
    assert sent and stored == sent[-1], "the stored image is neither the old nor the new one"
    return "new"


def ending_row(run, display, row):
    kind, moment = row.split("_")[0], row.split("_")[-1]
    proc = run.start()
    if moment == "opening":
        xscreen.wait_for(lambda: xscreen.windows(display, QLN), 20, "the progress dialog")
        if kind == "x":
            # Inside the 2 s wait after "CONF": configuration mode is entered, the open step
            # notes it only when the wait is over.
            xscreen.wait_for(lambda: [c for c in run.calls() if c.get("bytes") == CONF], 20,
                             '"CONF" to be sent')
            time.sleep(0.3)
        else:
            time.sleep(1.0)
    else:
        sheet = wait_for_sheet(display)
        if moment == "write":
            start_write(display, sheet)
            time.sleep(4.0)
    before = len(run.calls())
    if kind in SIGNALS:
        proc.send_signal(SIGNALS[kind])
        expected = 128 + SIGNALS[kind]
    elif kind == "x":
        display.server.kill()
        expected = 1
    else:
        xscreen.run(display, ["xdotool", "windowclose", str(sheet)])
        expected = 0
    if moment == "write" and kind in SIGNALS:
        check_write_keeps_its_windows(run, display)
    status, err = finish(proc)
    assert status == expected, "exit status %s, not %s; standard error:\n%s" % (
        status, expected, err)
    calls = check_close_step(run, before)
    if moment == "write":
        stored = [c for c in calls if c["function"] == "viWrite" and c["bytes"] == "0a"]
        assert stored and note_of(stored[-1]) == "image stored", "the write did not end: %s" % (
            stored)
    if kind == "x":
        assert "it has left configuration mode" in err, err
    if row == "x_killed_opening":
        assert not [c for c in calls if c.get("bytes") == "38"], \
            "the image was requested: the end came after the wait of \"CONF\""
    if kind == "window":
        assert "BadWindow" not in err, err
    return "%s: status %d, close step after the event, %s image" % (
        row, status, check_store(run, calls))


def close_fault_row(run, display, row):
    proc = run.start()
    sheet = wait_for_sheet(display)
    xscreen.key(display, "Escape")
    xscreen.wait_for(lambda: not xscreen.windows(display, SHEET), 15, "the sheet to close")
    # The close step's progress dialog, then the message box.
    progress = xscreen.wait_for(lambda: (xscreen.windows(display, QLN) or [None])[0], 20,
                                "the close step's progress dialog")
    box = xscreen.wait_for(
        lambda: ([w for w in xscreen.windows(display, QLN) if w != progress] or [None])[0], 20,
        "the message box")
    # It stays, painted, until answered.
    time.sleep(1.5)
    assert box in xscreen.windows(display, QLN), "the message box went by itself"
    xscreen.screenshot(display, QLN, os.path.join(run.work, "box.png"))
    xscreen.run(display, ["xdotool", "windowactivate", "--sync", str(box)])
    xscreen.key(display, "Return")
    status, err = finish(proc)
    assert status == 3, "exit status %s, not 3; standard error:\n%s" % (status, err)
    assert "may still be in configuration mode" in err, err
    writes = [c for c in run.calls() if c["function"] == "viWrite"]
    assert writes[-2]["bytes"] == "36" and int(writes[-2]["status"], 16) & 0x80000000, writes[-2]
    assert sheet not in xscreen.windows(display, SHEET)
    return "%s: message box after the sheet, status 3" % row


def two_sessions_row(run, display, row):
    first = run.start()
    sheet = wait_for_sheet(display)
    before = run.calls()
    second = run.start()
    box = xscreen.wait_for(lambda: (xscreen.windows(display, QLN) or [None])[0], 20,
                           "the refusal's message box")
    xscreen.screenshot(display, QLN, os.path.join(run.work, "box.png"))
    assert run.calls() == before, "the second session sent something"
    xscreen.run(display, ["xdotool", "windowactivate", "--sync", str(box)])
    xscreen.key(display, "Return")
    status, err = finish(second)
    assert status == 1, "the second session ended with %s; standard error:\n%s" % (status, err)
    expected = "in use by another session (process %d)" % first.pid
    assert expected in err, "standard error does not name the first session:\n" + err
    assert run.calls() == before, "the second session sent something"
    xscreen.run(display, ["xdotool", "windowactivate", "--sync", str(sheet)])
    xscreen.key(display, "Escape")
    status, err = finish(first)
    assert status == 0, "the first session ended with %s:\n%s" % (status, err)
    return "%s: the second refused with a message box, status 1; the first unharmed" % row


FAULTS = {
    "close_fault": {"write": {"skip": 3}},
    "close_conn_lost": {"connectionLost": {"skip": 3}},
}


def main():
    build, row = sys.argv[1], sys.argv[2]
    xscreen.need("scrot", "xdotool", "xwininfo")
    display = xscreen.Display(size="1024x768", window_manager=True)
    work = tempfile.mkdtemp(prefix="tessel-ending-")
    run = Run(build, display, work, FAULTS.get(row))
    try:
        if row in FAULTS:
            print(close_fault_row(run, display, row))
        elif row == "two_sessions":
            print(two_sessions_row(run, display, row))
        else:
            print(ending_row(run, display, row))
    finally:
        run.kill_all()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
