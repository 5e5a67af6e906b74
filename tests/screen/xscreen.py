"""A virtual X display with a window manager, quillon driven on it, and captures from outside.

Display   Xvfb on a free display number, with openbox as window manager.
Session   one quillon run with the screen driver preloaded (tests/screen/screen_driver.cpp):
          commands go to it over a socket, its events (windows exposed and hidden, clicks, with
          CLOCK_MONOTONIC times) come back.
Grabber   XGetImage of the root window through libX11: what the screen shows, region by region,
          fast enough to sample an animation (a process per capture is not).
window_on_screen / screenshot   look a window up by its title from outside (xdotool, xwininfo)
          and capture it with its frame (scrot).
windows / client_rect / capture / stacking / focused / key / type   the same from outside:
          windows by title, a region of the screen (scrot), the window manager's stacking, the
          keyboard focus and real input (xdotool).

Captures read the root window (XGetImage, as scrot and the Grabber do), the framebuffer a person
sees. xwd -root is not used: on Xvfb its multi-visual composition shows a window that lies
wholly over another one as black.
"""
import ctypes
import ctypes.util
import json
import os
import queue
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import zlib


class ScreenError(RuntimeError):
    pass


def need(*programs):
    missing = [p for p in programs if shutil.which(p) is None]
    if missing:
        raise ScreenError("missing programs (scripts/setup installs them): " + " ".join(missing))


class Display:
    """Xvfb with openbox; DISPLAY is set for the programs this process starts."""

    def __init__(self, size="1280x1024", window_manager=True):
        need("Xvfb", "openbox", "xprop", "/usr/bin/time")
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.server.kill()
            raise ScreenError("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._wait_for_wm()

    def _wait_for_wm(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True).stdout
            if "window id" in out:
                return
            time.sleep(0.05)
        raise ScreenError("openbox did not start on " + self.name)

    def close(self):
        for p in (self.wm, self.server):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Simulator:
    """A folder with the simulated controller's configuration, state and transcript."""

    def __init__(self, time_scale=1.0, strict=True, controller=None):
        self.dir = tempfile.mkdtemp(prefix="tessel-screen-")
        self.transcript = os.path.join(self.dir, "transcript.jsonl")
        c = {"board": 0, "la": 0}
        c.update(controller or {})
        self.config = os.path.join(self.dir, "sim.json")
        with open(self.config, "w", encoding="utf-8") as f:
            json.dump({"stateDir": os.path.join(self.dir, "state"), "transcript": self.transcript,
                       "timeScale": time_scale, "strictTiming": strict, "controllers": [c]}, f)

    def calls(self):
        if not os.path.exists(self.transcript):
            return []
        with open(self.transcript, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Session:
    """quillon ARGS on the display with the screen driver preloaded."""

    def __init__(self, build, display, args, sim=None, extra_env=None):
        self.events = queue.Queue()
        self.log = []
        ours, theirs = socket.socketpair()
        self.sock = ours
        env = dict(display.env)
        env.update({
            "LD_PRELOAD": os.path.join(build, "lib", "libtessel_screen_driver.so"),
            "TESSEL_SCREEN_DRIVER_FD": str(theirs.fileno()),
            "LD_LIBRARY_PATH": os.path.join(build, "sim-visa") + ":" +
                               os.path.join(build, "sim-busifcfg"),
            "QT_QPA_PLATFORM": "xcb",
        })
        if sim is not None:
            env["TESSEL_SIM_CONFIG"] = sim.config
            # The controller's lock beside its state, so that sessions of different runs on
            # different simulated controllers do not refuse each other.
            env["QUILLON_LOCK_DIR"] = os.path.join(sim.dir, "locks")
        env.update(extra_env or {})
        # GNU time starts quillon from a small process of its own and reports its peak RSS: a
        # process started from this one would inherit this one's peak (it survives fork and
        # exec).
        self.rss_file = tempfile.mktemp(prefix="tessel-rss-")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", self.rss_file,
                                      os.path.join(build, "bin", "quillon")] + list(args),
                                     env=env, pass_fds=(theirs.fileno(),),
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        theirs.close()
        self.status = None
        self.rusage = None
        self.ended = None
        self.output = b""
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.events.put({"event": "eof", "t": time.monotonic()})
                return
            buffer += chunk
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                self.events.put(json.loads(line))

    def send(self, command):
        self.sock.sendall(command.encode() + b"\n")

    def expect(self, kind, title=None, command=None, timeout=30):
        """The next event of that kind (and window title, or command); others are kept in log."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise ScreenError("no %s event%s within %d s; events: %s" % (
                    kind, " for " + repr(title) if title else "", timeout, self.log[-8:]))
            try:
                event = self.events.get(timeout=left)
            except queue.Empty:
                continue
            self.log.append(event)
            if event["event"] == "error":
                raise ScreenError("driver: %s: %s" % (event["command"], event["error"]))
            if event["event"] == "eof" and kind != "eof":
                raise ScreenError("quillon ended while waiting for %s %s; output:\n%s" % (
                    kind, title or "", self.finish(5)[2].decode(errors="replace")))
            if event["event"] == kind and (title is None or event.get("title") == title) and \
                    (command is None or event.get("command") == command):
                return event

    def do(self, command, timeout=30):
        """Sends a click and waits until it has returned; the clicked and returned events."""
        self.send(command)
        clicked = self.expect("clicked", command=command, timeout=timeout)
        return clicked, self.expect("returned", command=command, timeout=timeout)

    def finish(self, timeout=60):
        """Waits for quillon's exit: (status, rusage, output); peak_rss_kb is set then."""
        if self.status is None:
            deadline = time.monotonic() + timeout
            while True:
                pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
                if pid != 0:
                    break
                if time.monotonic() > deadline:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                    raise ScreenError("quillon did not end within %d s" % timeout)
                time.sleep(0.002)
            self.ended = time.monotonic()
            self.status = os.waitstatus_to_exitcode(status)
            self.proc.returncode = self.status
            self.rusage = rusage
            with open(self.rss_file, encoding="utf-8") as f:
                # Peak RSS in kB (GNU time; a line about a signal may come first).
                self.peak_rss_kb = int(f.read().split()[-1])
            os.remove(self.rss_file)
            self.output = self.proc.stdout.read()
            # The events not yet taken, up to the end of the stream, go to the log.
            while True:
                try:
                    event = self.events.get(timeout=2)
                except queue.Empty:
                    break
                self.log.append(event)
                if event["event"] == "eof":
                    break
            self.sock.close()
        return self.status, self.rusage, self.output

    def kill(self):
        # GNU time and quillon, the process group this session started.
        if self.status is None and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Grabber:
    """Regions of the root window as the X server holds them (32-bit pixels, BGRX)."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display.name.encode())
        if not self.dpy:
            raise ScreenError("cannot open display " + display.name)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def grab(self, rect):
        x, y, w, h = rect
        image = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)
        if not image:
            raise ScreenError("XGetImage failed for %s" % (rect,))
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        self.x11.XDestroyImage(image)
        return data

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def run(display, args):
    return subprocess.run(args, env=display.env, capture_output=True, text=True).stdout


def windows(display, title):
    """Ids of the visible windows with exactly this title."""
    out = run(display, ["xdotool", "search", "--onlyvisible", "--name",
                        "^" + re.escape(title) + "$"])
    return [int(w) for w in out.split()]


def _rect(info):
    value = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height"))


def client_rect(display, window):
    """x, y, width, height of a window's inside, on the screen."""
    return _rect(run(display, ["xwininfo", "-id", str(window)]))


def window_on_screen(display, title):
    """The frame rectangle (x, y, w, h) of the viewable window with that title, or None."""
    for window in windows(display, title):
        info = run(display, ["xwininfo", "-id", str(window)])
        if "IsViewable" not in info:
            continue
        x, y, w, h = _rect(info)
        extents = run(display, ["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"])
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", extents)
        if m:
            left, right, top, bottom = (int(v) for v in m.groups())
            x, y, w, h = x - left, y - top, w + left + right, h + top + bottom
        return x, y, w, h
    return None


def capture(display, rect, path):
    """The region (x, y, w, h) of the screen as rows of RGB bytes, captured with scrot."""
    subprocess.run(["scrot", "-o", "-a", "%d,%d,%d,%d" % rect, path], env=display.env,
                   check=True, capture_output=True)
    return read_png(path)[2]


def stacking(display):
    """The managed windows from bottom to top, as the window manager stacks them."""
    out = run(display, ["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
    return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()] \
        if "#" in out else []


def focused(display):
    """The window that has the keyboard focus, 0 for none."""
    out = run(display, ["xdotool", "getwindowfocus"]).strip()
    return int(out) if out.isdigit() else 0


def key(display, *keys):
    run(display, ["xdotool", "key", "--clearmodifiers"] + list(keys))


def type_text(display, text):
    run(display, ["xdotool", "type", "--delay", "20", text])


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.01)
    raise ScreenError("timed out waiting for " + what)


def wait_on_screen(display, title, timeout=10):
    return wait_for(lambda: window_on_screen(display, title), timeout,
                    "the window %r to appear on screen" % title)


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG, as scrot writes it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ScreenError(path + " is no PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    if depth != 8 or colour not in (2, 6):
        raise ScreenError("%s: unsupported PNG (depth %d, colour type %d)" % (path, depth, colour))
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line) if step == 3 else bytes(
            v for j, v in enumerate(line) if j % 4 != 3))
        previous = line
    return width, height, rows


def screenshot(display, title, path, timeout=10):
    """Captures the window with that title, frame included, into path (PNG). Fails when the
    window is not on screen or the capture shows one colour only (nothing was painted)."""
    need("scrot", "xdotool", "xwininfo")
    x, y, w, h = wait_on_screen(display, title, timeout)
    rows = capture(display, (max(0, x), max(0, y), w, h), path)
    width, height = (len(rows[0]) // 3 if rows else 0), len(rows)
    if (width, height) != (w, h):
        raise ScreenError("%s: %dx%d captured, %dx%d expected" % (path, width, height, w, h))
    if len({rows[r][i:i + 3] for r in range(0, height, 4) for i in range(0, width * 3, 12)}) < 3:
        raise ScreenError("%s: the window %r shows nothing but one colour" % (path, title))
    return x, y, w, h
