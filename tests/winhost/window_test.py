"""The Quillon window of quillon.exe under Wine, as a person sees it, on a virtual X display with
openbox, with real input (xdotool) and watched from outside (xprop, xwininfo, scrot):

  window_test.py BUILD SOURCE

it lists the simulated rack; Configure on the first controller shows its General sheet owned by
the window (WM_TRANSIENT_FOR) and above it, and a new logical address with OK reaches the
controller; its configuration saved into a file typed into Qt's own file dialog and restored,
confirmed, onto the next controller leaves the second holding the first's image; the window
closed with Alt+F4 ends quillon with 0, with every session it or its children opened closed;
started as the Start menu starts it, the window stands without an empty console beside it.

WINEPREFIX names the Wine prefix (scripts/test-windows makes it); the Wine server is ended
before and after, as Wine's desktop process belongs to one X display.
"""
import json
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "screen"))
import window_screen as ws  # noqa: E402
import xscreen as xs  # noqa: E402
import winhost_test  # noqa: E402


def windows_path(path):
    """A path of this machine as the Windows programs under Wine name it (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


def start(build, display, rack):
    """quillon.exe with no command, on the rack's simulated controllers: the window once it is
    on the screen and the rack's three controllers have been asked who they are."""
    env = dict(display.env, TESSEL_SIM_CONFIG=rack.config, TESSEL_BUSIFCFG_CONFIG=rack.interfaces,
               QUILLON_LOCK_DIR=os.path.join(rack.dir, "locks"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
               XDG_DATA_HOME=os.path.join(rack.dir, "xdg"),
               XDG_CONFIG_HOME=os.path.join(rack.dir, "xdg"))
    program = os.path.join(build, "bin", "quillon.exe")
    driver = os.path.join(build, "sim-busifcfg", "busifcfg.dll")
    # The Wine server and its services first, by a program whose output goes nowhere: they
    # would hold quillon's output open after it has ended.
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
    proc = subprocess.Popen(["wine", program, "--visa-library",
                             os.path.join(build, "bin", "visa32.dll"),
                             "--gpib-driver-library", driver],
                            env=env, cwd=rack.dir, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    xs.wait_on_screen(display, ws.TITLE, 60)
    window = xs.windows(display, ws.TITLE)[0]
    xs.wait_for(lambda: len(rack.asked()) >= 3, 30, "the rack's three controllers to be asked")
    time.sleep(1.0)  # the last answers reach the list
    return proc, window


def configure(display, rack, window):
    """Enter on the first row: its sheet, owned by the window and above it; a new logical
    address and OK store it."""
    xs.run(display, ["xdotool", "windowactivate", str(window)])
    time.sleep(0.5)
    xs.key(display, "Return")
    sheet = xs.wait_for(lambda: (xs.windows(display, ws.SHEET) or [None])[0], 40,
                        "the General sheet")
    owner = winhost_test.transient_for(display, sheet)
    assert owner == window, "the sheet is transient for %s, not the window %s" % (owner, window)
    stack = xs.stacking(display)
    assert window in stack and sheet in stack and stack.index(sheet) > stack.index(window), \
        "the sheet is not above the window: %s" % stack
    xs.wait_for(lambda: xs.focused(display) == sheet, 15, "the sheet to take the focus")
    time.sleep(0.5)
    xs.key(display, "ctrl+Next")  # the VXI page
    time.sleep(0.5)
    xs.key(display, "ctrl+a")
    xs.type_text(display, str(winhost_test.NEW_ADDRESS))
    xs.key(display, "Return")  # OK: written
    xs.wait_for(lambda: not xs.windows(display, ws.SHEET), 40, "the sheet to close")
    image = xs.wait_for(lambda: rack.image(0, 0), 30, "the stored image of GPIB-VXI0::0")
    assert image[winhost_test.ADDRESS_OFFSET] == winhost_test.NEW_ADDRESS, \
        "OK did not store the new logical address"


def save_and_restore(display, rack, window):
    """GPIB-VXI0::0's configuration saved into a file typed into the dialog, then restored,
    confirmed, onto GPIB-VXI0::1."""
    saved = os.path.join(rack.dir, "saved rack.json")
    xs.wait_for(lambda: xs.focused(display) == window, 20, "the window after the sheet")
    ws.press_until(display, "ctrl+s", "Save Configuration of GPIB-VXI0::0::INSTR", 30)
    ws.type_file(display, windows_path(saved))
    xs.wait_for(lambda: os.path.exists(saved), 40, "the saved file")
    with open(saved, encoding="utf-8") as f:
        json.load(f)
    xs.wait_for(lambda: xs.focused(display) == window, 20, "the window after the save")
    time.sleep(2.0)  # the child's close step
    xs.key(display, "Down")
    time.sleep(0.5)
    ws.press_until(display, "ctrl+r", "Restore Configuration to GPIB-VXI0::1::INSTR", 30)
    ws.type_file(display, windows_path(saved))
    confirm = xs.wait_for(lambda: (xs.windows(display, ws.CONFIRM) or [None])[0], 40,
                          "the list of changes to confirm")
    xs.wait_for(lambda: xs.focused(display) == confirm, 15, "the question to take the focus")
    xs.key(display, "alt+w")  # Write
    xs.wait_for(lambda: not xs.windows(display, ws.CONFIRM), 15, "the question to go")
    first = rack.image(0, 0)
    xs.wait_for(lambda: rack.image(0, 1) == first, 60,
                "GPIB-VXI0::1 to hold GPIB-VXI0::0's image")


def calls(rack):
    """The simulated controllers' transcript so far."""
    with open(rack.transcript, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def quiet(rack, seconds=3.0):
    """Waits until the simulator has taken no call for that long: the restore has read the
    image back and ended its session."""
    count, since = -1, time.monotonic()
    deadline = since + 60
    while time.monotonic() < deadline:
        now = len(calls(rack))
        if now != count:
            count, since = now, time.monotonic()
        elif time.monotonic() - since >= seconds:
            return
        time.sleep(0.2)
    raise xs.ScreenError("the simulated controllers are still being called")


def ends_clean(display, rack, proc, window):
    """Once the restore has ended, Alt+F4 on the window: quillon ends with 0, and every
    session opened on a controller was closed."""
    quiet(rack)
    xs.run(display, ["xdotool", "windowactivate", str(window)])
    time.sleep(0.5)
    xs.key(display, "alt+F4")
    xs.wait_for(lambda: window not in xs.windows(display, ws.TITLE), 30, "the window to close")
    out = proc.communicate(timeout=40)[0].decode(errors="replace")
    assert proc.returncode == 0, "quillon ended with %s: %s" % (proc.returncode, out)
    # The resource managers, the find lists and the sessions of the window, of its operations'
    # children and of the sheets: every one opened was closed.
    seen = calls(rack)
    opened = sum(1 for c in seen if c["function"] in ("viOpenDefaultRM", "viFindRsrc", "viOpen")
                 and c.get("status") == "0x00000000")
    closed = sum(1 for c in seen if c["function"] == "viClose")
    assert opened == closed, "%d sessions opened, %d closed" % (opened, closed)


def started_as_the_start_menu_does(build, display, rack):
    """quillon.exe started as the Start menu and Explorer start it (`start`: a console of its
    own): its window comes up alone, without an empty console window beside it."""
    env = dict(display.env, TESSEL_SIM_CONFIG=rack.config, TESSEL_BUSIFCFG_CONFIG=rack.interfaces,
               QUILLON_LOCK_DIR=os.path.join(rack.dir, "locks"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    program = os.path.join(build, "bin", "quillon.exe")
    subprocess.run(["wine", "start", "/unix", program, "--visa-library",
                    os.path.join(build, "bin", "visa32.dll")],
                   env=env, cwd=rack.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    xs.wait_on_screen(display, ws.TITLE, 60)
    window = xs.windows(display, ws.TITLE)[0]
    time.sleep(2.0)  # a console window would be up by now
    shown = [xs.run(display, ["xdotool", "getwindowname", w]).strip()
             for w in xs.run(display, ["xdotool", "search", "--onlyvisible", "--name",
                                       "."]).split()]
    consoles = [name for name in shown if name.lower().endswith("quillon.exe")]
    assert not consoles, "a console window stands beside the window: %s" % consoles
    xs.run(display, ["xdotool", "windowactivate", str(window)])
    time.sleep(0.5)
    xs.key(display, "alt+F4")
    xs.wait_for(lambda: window not in xs.windows(display, ws.TITLE), 30, "the window to close")


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    xs.need("scrot", "xdotool", "xwininfo", "xprop")
    rack = ws.Rack(source)
    proc = None
    display = xs.Display(size="1280x1024")
    try:
        winhost_test.end_wine_server()
        proc, window = start(build, display, rack)
        xs.screenshot(display, ws.TITLE, os.path.join(rack.dir, "window.png"))
        assert rack.asked() == {"GPIB-VXI0::0::INSTR", "GPIB-VXI0::1::INSTR",
                                "GPIB-VXI1::5::INSTR"}, rack.asked()
        configure(display, rack, window)
        save_and_restore(display, rack, window)
        ends_clean(display, rack, proc, window)
        started_as_the_start_menu_does(build, display, rack)
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            sys.stdout.write(proc.communicate()[0].decode(errors="replace"))
        winhost_test.end_wine_server()
        display.close()
        rack.close()
    print("the window under Wine lists the rack, its sheet owned by it writes, a save and a "
          "confirmed restore through Qt's file dialogs, it ends clean, and started as the Start "
          "menu starts it, it stands without a console window")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, xs.ScreenError) as error:
        sys.exit("window_test: %s" % error)
