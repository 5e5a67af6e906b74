"""The Quillon window under Xvfb and openbox, with real input (xdotool) and captures from
outside (scrot). One row of the table per run:

  row            what happens                                              exit status
  many_restore   two controllers of the rack selected with a click and a   (killed after)
                 shift-click, one backup restored onto both with one
                 confirmation: each holds its image, each row's outcome
                 shows in its own colour
  sigterm_sheet  SIGTERM while a General sheet is up over the window: it   143
                 closes as Cancel, the close step runs ("6", STX, viClose)
  sigterm_idle   SIGTERM while the window is idle                          143
  x_killed_restore  the X server killed while the window restores one      1 (the toolkit's)
                 controller: the window says on standard error which
                 operation goes on in which process; that process ends
                 with the close step
  alias_rows     an alias and a lower-case spelling typed into the         (killed after)
                 resource field are the rows of the controllers they name:
                 Save offers each controller under its own name

usage: window_many_test.py BUILD_DIR SOURCE_DIR ROW"""
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_screen as ws  # noqa: E402
import xscreen as xs  # noqa: E402

# The operation column's colours after an outcome (the model's), and how close a pixel must be.
GOOD = (0xc8, 0xf0, 0xc8)
BAD = (0xf8, 0xc8, 0xc8)


def near(pixel, colour):
    return all(abs(a - b) <= 6 for a, b in zip(pixel, colour))


def bands(rows, colour):
    """The first and last line of each run of lines that hold a stretch of that colour."""
    found = []
    for y, row in enumerate(rows):
        count = sum(1 for i in range(0, len(row), 3) if near(row[i:i + 3], colour))
        if count >= 20:
            if found and found[-1][1] == y - 1:
                found[-1][1] = y
            else:
                found.append([y, y])
    return found


def click(display, window, x, y, modifier=None):
    args = ["xdotool", "mousemove", "--window", str(window), str(x), str(y)]
    if modifier:
        args += ["keydown", modifier, "click", "1", "keyup", modifier]
    else:
        args += ["click", "1"]
    xs.run(display, args)


def highlighted_band(rows):
    """The lines of the selected row: the longest run of lines mostly in the highlight colour."""
    lines = [y for y, row in enumerate(rows) if ws.highlighted([row]) > len(row) // 3 // 3]
    assert lines, "no selected row in the window"
    runs = [[lines[0], lines[0]]]
    for y in lines[1:]:
        if y == runs[-1][1] + 1:
            runs[-1][1] = y
        else:
            runs.append([y, y])
    return max(runs, key=lambda r: r[1] - r[0])


def many_restore(build, display, rack, proc, window):
    # A backup of GPIB-VXI0::0 by the command line, restored onto GPIB-VXI0::1 and ::2.
    backup = os.path.join(rack.dir, "rack top.json")
    subprocess.run([os.path.join(build, "bin", "quillon"), "backup", "--resource",
                    "GPIB-VXI0::0::INSTR", backup], env=rack.env(build, display), check=True,
                   capture_output=True)
    with open(backup, encoding="utf-8") as f:
        image = bytes.fromhex(json.load(f)["image"])

    # The first row selected from the keyboard: its band gives the rows' height.
    xs.wait_for(lambda: xs.focused(display) == window, 10, "the window to have the focus")
    xs.key(display, "Down")
    xs.key(display, "Up")
    time.sleep(0.3)
    rect = xs.client_rect(display, window)
    shot = os.path.join(rack.dir, "window.png")
    first = highlighted_band(xs.capture(display, rect, shot))
    height = first[1] - first[0] + 1
    middle = (first[0] + first[1]) // 2
    click(display, window, 60, middle + height)
    time.sleep(0.3)
    click(display, window, 60, middle + 2 * height, "shift")
    time.sleep(0.3)
    rows = xs.capture(display, rect, shot)
    selected = sum(1 for row in rows[first[0]:first[0] + 4 * height]
                   if ws.highlighted([row]) > len(row) // 9)
    assert selected >= 2 * height - 4, "two rows are not selected: %d lines" % selected

    ws.press_until(display, "ctrl+r", "Restore Configuration to 2 Controllers")
    ws.type_file(display, backup)
    confirm = xs.wait_for(lambda: (xs.windows(display, ws.CONFIRM) or [None])[0], 30,
                          "the one question for both")
    xs.wait_for(lambda: xs.focused(display) == confirm, 10, "the question to take the focus")
    xs.screenshot(display, ws.CONFIRM, os.path.join(rack.dir, "confirm.png"))
    xs.key(display, "alt+w")
    xs.wait_for(lambda: not xs.windows(display, ws.CONFIRM), 10, "the question to go")

    for la in (1, 2):
        xs.wait_for(lambda la=la: rack.image(0, la) == image, 60,
                    "GPIB-VXI0::%d to hold the backup's image" % la)
    assert not xs.windows(display, ws.CONFIRM), "a second question came"
    # Select the first row again, so that the two rows show their outcome's colour.
    click(display, window, 60, middle)

    def outcome_rows():
        found = bands(xs.capture(display, rect, shot), GOOD)
        return found if len(found) == 2 else None
    found = xs.wait_for(outcome_rows, 30, "two rows in the colour of a good outcome")
    for (top, bottom), row in zip(found, (1, 2)):
        centre = (top + bottom) // 2
        assert abs(centre - (middle + row * height)) <= height // 2, \
            "row %d's outcome is not in its row: %s" % (row, found)
    assert not bands(xs.capture(display, rect, shot), BAD), "a row shows a failure"
    return "two rows selected by click and shift-click, restored from one file, each verified"


def check_close_step(rack, before):
    with open(rack.transcript, encoding="utf-8") as f:
        calls = [json.loads(line) for line in f if line.strip()]
    after = calls[before:]
    writes = [c for c in after if c["function"] == "viWrite"]
    assert len(writes) >= 2, "no close step after the signal: %s" % after
    assert writes[-2]["bytes"] == "36" and writes[-1]["bytes"] == "02", writes[-2:]
    assert [c["function"] for c in calls[-2:]] == ["viClose", "viClose"], calls[-3:]


def calls_so_far(rack):
    with open(rack.transcript, encoding="utf-8") as f:
        return sum(1 for line in f if line.strip())


def sigterm_sheet(build, display, rack, proc, window):
    xs.wait_for(lambda: xs.focused(display) == window, 10, "the window to have the focus")
    xs.key(display, "Return")
    sheet = xs.wait_for(lambda: (xs.windows(display, ws.SHEET) or [None])[0], 30,
                        "the General sheet")
    xs.wait_for(lambda: xs.focused(display) == sheet, 15, "the sheet to take the focus")
    time.sleep(0.5)
    before = calls_so_far(rack)
    proc.send_signal(signal.SIGTERM)
    status = proc.wait(timeout=40)
    assert status == 143, "exit status %s, not 143: %s" % (status, proc.stdout.read())
    check_close_step(rack, before)
    return "SIGTERM over a sheet: closed as Cancel, the close step, status 143"


def sigterm_idle(build, display, rack, proc, window):
    proc.send_signal(signal.SIGTERM)
    status = proc.wait(timeout=20)
    assert status == 143, "exit status %s, not 143: %s" % (status, proc.stdout.read())
    return "SIGTERM while idle: status 143"


def x_killed_restore(build, display, rack, proc, window):
    backup = os.path.join(rack.dir, "rack top.json")
    subprocess.run([os.path.join(build, "bin", "quillon"), "backup", "--resource",
                    "GPIB-VXI0::0::INSTR", backup], env=rack.env(build, display), check=True,
                   capture_output=True)
    # The second row, GPIB-VXI0::1, from the keyboard.
    xs.wait_for(lambda: xs.focused(display) == window, 10, "the window to have the focus")
    for key in ("Down", "Up", "Down"):
        xs.key(display, key)
    time.sleep(0.3)
    ws.press_until(display, "ctrl+r", "Restore Configuration to GPIB-VXI0::1::INSTR")
    ws.type_file(display, backup)
    confirm = xs.wait_for(lambda: (xs.windows(display, ws.CONFIRM) or [None])[0], 30,
                          "the question")
    xs.wait_for(lambda: xs.focused(display) == confirm, 10, "the question to take the focus")
    xs.key(display, "alt+w")

    def writing():
        with open(rack.transcript, encoding="utf-8") as f:
            return any(c.get("bytes") == "39" and c.get("resource") == "GPIB-VXI0::1::INSTR"
                       for c in (json.loads(line) for line in f if line.strip()))
    xs.wait_for(writing, 60, "the write to GPIB-VXI0::1")
    before = calls_so_far(rack)
    display.server.kill()
    status = proc.wait(timeout=20)
    out = proc.stdout.read().decode(errors="replace")
    assert status == 1, "exit status %s, not 1: %s" % (status, out)
    told = [line for line in out.splitlines() if "onto GPIB-VXI0::1::INSTR (process " in line]
    assert "operation goes on in a process of its own" in out and len(told) == 1, out
    assert "restore of %s onto GPIB-VXI0::1::INSTR" % backup in told[0], told
    child = int(told[0].rsplit("(process ", 1)[1].rstrip(")"))
    # The process named goes on to its close step.
    deadline = time.monotonic() + 60
    while os.path.exists("/proc/%d" % child) and time.monotonic() < deadline:
        time.sleep(0.2)
    assert not os.path.exists("/proc/%d" % child), "process %d did not end" % child
    check_close_step(rack, before)
    return "X server killed during a restore: process %d named, it ended with the close step" % (
        child)


def alias_rows(build, display, rack, proc, window):
    xs.wait_for(lambda: xs.focused(display) == window, 10, "the window to have the focus")
    for typed, controller in (("rack-top", "GPIB-VXI0::1::INSTR"),
                              ("gpib-vxi0::0::instr", "GPIB-VXI0::0::INSTR")):
        xs.key(display, "alt+n")  # the resource field
        time.sleep(0.3)
        xs.type_text(display, typed)
        xs.key(display, "Return")
        time.sleep(1.0)  # its identification, and the row it folds into
        dialogs = ws.press_until(display, "ctrl+s", "Save Configuration of " + controller)
        # The search ignores case: the title itself tells the spelling.
        title = xs.run(display, ["xdotool", "getwindowname", str(dialogs[0])]).strip()
        assert title == "Save Configuration of " + controller, (typed, title)
        xs.key(display, "Escape")
        xs.wait_for(lambda: not xs.windows(display, "Save Configuration"), 10,
                    "the file dialog to close")
        xs.wait_for(lambda: xs.focused(display) == window, 10, "the window after the dialog")
    # Every row selected: the rack's four controllers and two interfaces, none listed twice.
    xs.key(display, "ctrl+a")
    time.sleep(0.5)
    rows = xs.capture(display, xs.client_rect(display, window),
                      os.path.join(rack.dir, "alias.png"))
    lines = [y for y, row in enumerate(rows) if ws.highlighted([row]) > len(row) // 3 // 3]
    selected = sum(1 for i, y in enumerate(lines) if i == 0 or lines[i - 1] != y - 1)
    assert selected == 6, "%d rows, not the rack's six" % selected
    return "an alias and another spelling: each the row of its controller"


ROWS = {"many_restore": many_restore, "sigterm_sheet": sigterm_sheet,
        "sigterm_idle": sigterm_idle, "x_killed_restore": x_killed_restore,
        "alias_rows": alias_rows}


def main():
    build, source, row = sys.argv[1], sys.argv[2], sys.argv[3]
    xs.need("scrot", "xdotool", "xwininfo")
    # The X server is killed during a write: real waits, a little shortened, so that it is
    # still under way.
    rack = ws.Rack(source, time_scale=0.3 if row == "x_killed_restore" else 0.01)
    # A fourth controller with GPIB-VXI0::1's memory, so that a backup written onto both
    # changes each.
    with open(rack.config, encoding="utf-8") as f:
        config = json.load(f)
    config["controllers"].insert(2, {"board": 0, "la": 2, "memSizeCode": 2})
    with open(rack.config, "w", encoding="utf-8") as f:
        json.dump(config, f)
    proc = None
    display = xs.Display(size="1280x1024")
    try:
        proc, window = ws.start(build, display, rack)
        xs.wait_for(lambda: len(rack.asked()) >= 4, 20, "the four controllers to be asked")
        time.sleep(0.5)  # the last answers reach the list
        print(ROWS[row](build, display, rack, proc, window))
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        display.close()
        rack.close()


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, xs.ScreenError, subprocess.TimeoutExpired) as error:
        sys.exit("window_many_test: %s" % error)
