"""The module in a Windows host of plain Win32 (tests/winhost/winhost.cpp) under Wine, on a
virtual X display of its own, driven with real input (xdotool) and watched from outside (xprop,
xwininfo, scrot), on the built simulated controller (visa32.dll) and stand-in driver library.

  winhost_test.py session BUILD   two sessions (a packed address, then a resource name), each
                                  cancelled, and the interface hand-off, in one host process:
                                  each returns 0, each ends with the close step, the host's
                                  window is disabled during each and enabled after it
  winhost_test.py screenshots BUILD OUT
                                  under openbox, the General sheet and the Advanced sheet as
                                  Windows draws them (Wine's windowsvista style), captured from
                                  outside into OUT/windows-general.png and windows-advanced.png
  winhost_test.py unpacked BUILD ZIP
                                  the Windows ZIP (cpack) unpacked: its demonstration host
                                  started from another working folder loads the module from
                                  qxgpibconf/ and the simulators from simulator/; one session,
                                  cancelled, returns 0 with the close step
  winhost_test.py screen BUILD    under openbox: the sheet is owned by the host's window
                                  (WM_TRANSIENT_FOR) and stacked above it, the host's window
                                  takes no click while the sheet is up, a new logical address
                                  and Apply write exactly that field, OK closes with the close
                                  step, and the host's window takes a click again

WINEPREFIX names the Wine prefix (scripts/test-windows makes it); the Wine server is ended
before and after, as Wine's desktop process belongs to one X display.
"""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "screen"))
import xscreen  # noqa: E402

SHEET = "Tessel : General Configuration"
ADVANCED = "Tessel : Advanced Configuration"
HOST = "Win32 Host"
# The logical address typed on the VXI page, its byte in the image and the image's checksum,
# which a store computes again (config/cfg_image.cpp).
NEW_ADDRESS = 42
ADDRESS_OFFSET = 0xEC
CHECKSUM = range(0xFC, 0x100)


def end_wine_server():
    subprocess.run(["wineserver", "-k"], capture_output=True)
    subprocess.run(["wineserver", "-w"], capture_output=True)


class Host:
    """winhost.exe under wine, its lines read as they come."""

    def __init__(self, build, display, sim, args, program=None, dll_dir=None):
        env = dict(display.env)
        env.update({"TESSEL_SIM_CONFIG": sim.config, "TESSEL_BUSIFCFG_CONFIG": sim.interfaces,
                    "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="})
        env.pop("QT_QPA_PLATFORM", None)
        self.lines = []
        self.queue = queue.Queue()
        # The working folder is the simulator's, none of the program's or the module's.
        self.proc = subprocess.Popen(
            ["wine", program or os.path.join(build, "bin", "winhost.exe"),
             "--dll-dir", dll_dir or os.path.join(build, "sim-busifcfg")] + args,
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            cwd=sim.dir)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.queue.put(line.rstrip("\r\n"))
        self.queue.put(None)

    def expect(self, text, timeout=30):
        """Waits for a line that starts with text; fails on the host's end before it."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise xscreen.ScreenError("the host did not say %r; it said %s" %
                                          (text, self.lines))
            try:
                line = self.queue.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise xscreen.ScreenError("the host ended before saying %r; it said %s" %
                                          (text, self.lines))
            self.lines.append(line)
            if line.startswith(text):
                return line

    def said(self, text):
        """Whether a line read so far, or waiting, starts with text."""
        while not self.queue.empty():
            line = self.queue.get()
            if line is None:
                break
            self.lines.append(line)
        return any(line.startswith(text) for line in self.lines)

    def finish(self, timeout=30):
        self.proc.wait(timeout)
        self.said("")
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Sim(xscreen.Simulator):
    """The simulated controller at GPIB-VXI0::0::INSTR, strict timing, and two interfaces."""

    def __init__(self):
        super().__init__(time_scale=1.0, strict=True)
        self.interfaces = os.path.join(self.dir, "interfaces.json")
        with open(self.interfaces, "w", encoding="utf-8") as f:
            json.dump({"interfaces": [{"name": "GPIB0", "key": 0}, {"name": "GPIB1", "key": 1}],
                       "showDialog": False}, f)

    def image(self):
        path = os.path.join(self.dir, "state", "gpib-vxi0-0.img")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()


def sheet_up(display, host):
    """The sheet's X window once it is viewable; a warning the session shows first (the
    simulator's blank image sets modes VISA does not support) is confirmed."""
    def find():
        for w in xscreen.windows(display, SHEET):
            if "IsViewable" in xscreen.run(display, ["xwininfo", "-id", str(w)]):
                return w
        return None
    sheet = xscreen.wait_for(find, 40, "the sheet to appear")
    time.sleep(1.5)
    # A message box over the sheet (caption QLN, as the progress dialog's, which is gone by
    # now) takes the keys first.
    for box in xscreen.windows(display, "QLN"):
        xscreen.run(display, ["xdotool", "windowfocus", str(box)])
        time.sleep(0.3)
        xscreen.key(display, "Return")
        time.sleep(0.5)
    xscreen.run(display, ["xdotool", "windowfocus", str(sheet)])
    time.sleep(0.5)
    return sheet


def close_step_after(calls, before):
    """The calls after the first `before` hold a close step: "6", STX, then both viClose."""
    after = calls[before:]
    writes = [c.get("bytes") for c in after if c["function"] == "viWrite"]
    assert writes[-2:] == ["36", "02"], "no close step (6, STX) at the end: %s" % writes
    tail = [c["function"] for c in after[-2:]]
    assert tail == ["viClose", "viClose"], "the sessions are not closed last: %s" % after[-3:]


def transient_for(display, window):
    out = xscreen.run(display, ["xprop", "-id", str(window), "WM_TRANSIENT_FOR"])
    return int(out.split("#")[1].strip(), 16) if "#" in out else None


def session(build):
    sim, host = Sim(), None
    display = xscreen.Display(window_manager=False)
    try:
        end_wine_server()
        host = Host(build, display, sim, ["vxi:0x0000", "vxi:GPIB-VXI0::0::INSTR", "intf:1"])
        host.expect("host: window ")
        for call in ("ConfigureGpibVxi(0x0000)", "ConfigureGpibVxi(GPIB-VXI0::0::INSTR)"):
            before = len(sim.calls())
            host.expect("host: enabled 0")
            sheet = sheet_up(display, host)
            xscreen.key(display, "Escape")
            xscreen.wait_for(lambda: sheet not in xscreen.windows(display, SHEET), 20,
                             "the sheet to close")
            host.expect("host: enabled 1")
            line = host.expect("host: ConfigureGpibVxi(")
            assert line == "host: %s = 0" % call, line
            close_step_after(sim.calls(), before)
        line = host.expect("host: ConfigureGpibIntf(")
        assert line == "host: ConfigureGpibIntf(1) = 0", line
        line = host.expect("host: after the calls")
        assert line == "host: after the calls enabled=1 active=1", line
        assert host.finish() == 0, "the host ended with %s: %s" % (host.proc.returncode,
                                                                   host.lines)
        opened = [c for c in sim.calls() if c["function"] == "viOpen"]
        assert len(opened) == 2, "two sessions, each opened once: %s" % opened
    finally:
        if host is not None:
            host.kill()
        end_wine_server()
        display.close()
        sim.close()
    print("two sessions and the hand-off in one Win32 host, each closed, the host enabled after")


def unpacked(build, archive):
    sim, host = Sim(), None
    display = xscreen.Display(window_manager=False)
    root = tempfile.mkdtemp(prefix="tessel-zip-")
    try:
        with zipfile.ZipFile(archive) as z:
            z.extractall(root)
        (top,) = os.listdir(root)
        top = os.path.join(root, top)
        end_wine_server()
        host = Host(build, display, sim,
                    ["--module", os.path.join(top, "qxgpibconf", "qxgpibconf.dll"),
                     "vxi:0x0000"],
                    program=os.path.join(top, "demo", "winhost.exe"),
                    dll_dir=os.path.join(top, "simulator"))
        host.expect("host: enabled 0")
        sheet = sheet_up(display, host)
        xscreen.key(display, "Escape")
        xscreen.wait_for(lambda: sheet not in xscreen.windows(display, SHEET), 20,
                         "the sheet to close")
        line = host.expect("host: ConfigureGpibVxi(")
        assert line == "host: ConfigureGpibVxi(0x0000) = 0", line
        close_step_after(sim.calls(), 0)
        assert host.finish() == 0, "the host ended with %s" % host.proc.returncode
    finally:
        if host is not None:
            host.kill()
        end_wine_server()
        display.close()
        sim.close()
        shutil.rmtree(root, ignore_errors=True)
    print("the ZIP's demonstration host ran a session on the module and simulators beside it")


def click(display, window, x=60, y=60):
    xscreen.run(display, ["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                          "click", "1"])


def screen(build):
    sim, host = Sim(), None
    display = xscreen.Display(window_manager=True)
    shots = tempfile.mkdtemp(prefix="tessel-winhost-")
    try:
        end_wine_server()
        host = Host(build, display, sim, ["--stay", "vxi:0x0000"])
        host.expect("host: window ")
        host_window = xscreen.wait_for(lambda: (xscreen.windows(display, HOST) or [None])[0],
                                       20, "the host's window")
        host.expect("host: enabled 0")
        sheet = sheet_up(display, host)
        # Owned by the host's window, and stacked above it.
        owner = transient_for(display, sheet)
        assert owner == host_window, "the sheet is transient for %s, not the host's window %s" % (
            owner, host_window)
        stack = xscreen.stacking(display)
        assert host_window in stack and sheet in stack and \
            stack.index(sheet) > stack.index(host_window), "the sheet is not above the host"
        # What the screen shows: the sheet's frame lies over the host's window.
        rect = xscreen.window_on_screen(display, SHEET)
        assert rect is not None, "the sheet is not on the screen"
        xscreen.capture(display, rect, os.path.join(shots, "sheet.png"))
        # A click on the host's window while the sheet is up reaches nothing.
        hx, hy, hw, hh = xscreen.client_rect(display, host_window)
        sx, sy, sw, sh = rect
        free = (hx + 5, hy + hh - 5) if hy + hh - 5 > sy + sh else (hx + hw - 5, hy + 5)
        xscreen.run(display, ["xdotool", "mousemove", str(free[0]), str(free[1]), "click", "1"])
        time.sleep(1.0)
        assert not host.said("host: input"), "the host's window took a click under the sheet"
        xscreen.run(display, ["xdotool", "windowactivate", str(sheet)])
        time.sleep(0.5)

        # A new logical address on the VXI page, then Apply: the store writes exactly that byte.
        before_image = None
        for c in sim.calls():
            if c["function"] == "viRead" and len(c.get("bytes", "")) == 512:
                before_image = bytes.fromhex(c["bytes"])
        assert before_image is not None, "the image was not read"
        xscreen.key(display, "ctrl+Next")
        time.sleep(0.5)
        xscreen.key(display, "ctrl+a")
        xscreen.type_text(display, str(NEW_ADDRESS))
        xscreen.key(display, "Tab")
        time.sleep(0.5)
        _, _, w, h = xscreen.client_rect(display, sheet)
        click(display, sheet, w - 50, h - 22)  # Apply, the last of the buttons
        stored = xscreen.wait_for(sim.image, 40, "the store of Apply")
        changed = [i for i in range(len(before_image)) if stored[i] != before_image[i]]
        fields = [i for i in changed if i not in CHECKSUM]
        assert fields == [ADDRESS_OFFSET] and stored[ADDRESS_OFFSET] == NEW_ADDRESS, \
            "Apply wrote more or other than the logical address: bytes %s changed" % changed
        time.sleep(2.0)
        assert sheet in xscreen.windows(display, SHEET), "Apply closed the sheet"

        # OK closes it; the close step follows; the host's window is enabled and takes a click.
        before = len(sim.calls())
        xscreen.run(display, ["xdotool", "windowactivate", str(sheet)])
        time.sleep(0.5)
        xscreen.key(display, "Return")
        xscreen.wait_for(lambda: sheet not in xscreen.windows(display, SHEET), 30,
                         "the sheet to close")
        host.expect("host: enabled 1")
        line = host.expect("host: ConfigureGpibVxi(")
        assert line == "host: ConfigureGpibVxi(0x0000) = 0", line
        line = host.expect("host: after the calls")
        assert line == "host: after the calls enabled=1 active=1", line
        close_step_after(sim.calls(), before)
        click(display, host_window)
        host.expect("host: input", 10)
        assert host.finish() == 0, "the host ended with %s" % host.proc.returncode
    finally:
        if host is not None:
            host.kill()
        end_wine_server()
        display.close()
        sim.close()
        shutil.rmtree(shots, ignore_errors=True)
    print("the sheet owned by and above the Win32 host's window, which took no click under it; "
          "Apply wrote exactly the logical address, OK closed with the close step, and the "
          "host's window took a click again")


def shoot(display, title, path):
    rect = xscreen.wait_on_screen(display, title, 20)
    time.sleep(0.5)
    xscreen.capture(display, rect, path)
    print(path)


def screenshots(build, out):
    sim, host = Sim(), None
    display = xscreen.Display(window_manager=True)
    os.makedirs(out, exist_ok=True)
    try:
        end_wine_server()
        host = Host(build, display, sim, ["vxi:0x0000"])
        sheet = sheet_up(display, host)
        shoot(display, SHEET, os.path.join(out, "windows-general.png"))
        # The Advanced button sits at the GPIB page's right, above the sheet's buttons.
        _, _, w, h = xscreen.client_rect(display, sheet)
        click(display, sheet, w - 68, h - 116)
        advanced = xscreen.wait_for(lambda: xscreen.windows(display, ADVANCED), 20,
                                    "the Advanced sheet")[0]
        shoot(display, ADVANCED, os.path.join(out, "windows-advanced.png"))
        for window in (advanced, sheet):
            xscreen.run(display, ["xdotool", "windowactivate", str(window)])
            time.sleep(0.5)
            xscreen.key(display, "Escape")
            xscreen.wait_for(lambda w=window: w not in xscreen.windows(
                display, ADVANCED if w == advanced else SHEET), 30, "a sheet to close")
        host.expect("host: ConfigureGpibVxi(")
        host.finish()
    finally:
        if host is not None:
            host.kill()
        end_wine_server()
        display.close()
        sim.close()


if __name__ == "__main__":
    mode, build = sys.argv[1], os.path.abspath(sys.argv[2])
    if mode == "screenshots":
        screenshots(build, os.path.abspath(sys.argv[3]))
    elif mode == "unpacked":
        unpacked(build, os.path.abspath(sys.argv[3]))
    else:
        {"session": session, "screen": screen}[mode](build)
