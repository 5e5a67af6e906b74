"""What a person sees on a virtual X display, read from outside the process: a display of its
own (Xvfb), optionally a window manager, windows found by title, real input and captures of the
screen.

Captures come from scrot, which reads the root window (XGetImage), that is the framebuffer a
person would see. xwd -root is not used: on Xvfb its multi-visual composition shows a window
that lies wholly over another one as black."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import zlib


class Capture:
    """An RGB picture: width, height and 3 bytes a pixel."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixels(self):
        rgb = self.rgb
        return (tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3))

    def crop(self, x, y, w, h):
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3]
                for r in range(h)]
        return Capture(w, h, b"".join(rows))


def read_png(path):
    """The RGB pixels of an 8-bit RGB PNG, as scrot writes them."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise ValueError("not an 8-bit RGB PNG: %s" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = row[x - 3] if x >= 3 else 0
            b = prev[x]
            c = prev[x - 3] if x >= 3 else 0
            if kind == 1:
                row[x] = (row[x] + a) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + b) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        out += row
        prev = row
    return Capture(width, height, bytes(out))


class Display:
    """An Xvfb display of its own for the life of the object, with a window manager if asked."""

    def __init__(self, window_manager=None, size="1024x768x24"):
        self.dir = tempfile.mkdtemp(prefix="tessel-screen-")
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen([window_manager], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), 10, "the window manager")

    def close(self):
        for p in (self.wm, self.server):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    def run(self, args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True).stdout

    def windows(self, title):
        """Ids of the visible windows with exactly this title."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title])
        return [int(w) for w in out.split()]

    def geometry(self, window):
        """x, y, width, height of a window's inside, on the screen."""
        out = self.run(["xwininfo", "-id", str(window)])
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def capture(self, x, y, w, h):
        path = os.path.join(self.dir, "capture.png")
        subprocess.run(["scrot", "-o", "-a", "%d,%d,%d,%d" % (x, y, w, h), path],
                       env=self.env, check=True)
        return read_png(path)

    def stacking(self):
        """Managed windows from bottom to top, as the window manager stacks them."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()] \
            if "#" in out else []

    def focused(self):
        """The window that has the keyboard focus, 0 for none."""
        out = self.run(["xdotool", "getwindowfocus"]).strip()
        return int(out) if out.isdigit() else 0

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers"] + list(keys))

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "20", text])


def wait_for(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.01)
    raise AssertionError("timed out waiting for " + what)
