"""The Quillon window on a virtual X display, for its screen test and the screenshots: a
simulated rack in a scratch folder, the window started on it, and what a person sees of it."""
import json
import os
import shutil
import subprocess
import tempfile
import time

import xscreen as xs

TITLE = "Quillon"
SHEET = "Tessel : General Configuration"
CONFIRM = "Restore Configuration"


class Rack:
    """sim/examples/rack.json's controllers and interfaces, with state, transcript and locks in
    a folder of their own; the controllers' waits scaled by time_scale."""

    def __init__(self, source, time_scale=0.01):
        self.dir = tempfile.mkdtemp(prefix="tessel-window-")
        with open(os.path.join(source, "sim", "examples", "rack.json"), encoding="utf-8") as f:
            config = json.load(f)
        self.transcript = os.path.join(self.dir, "transcript.jsonl")
        config.update(stateDir=os.path.join(self.dir, "state"), transcript=self.transcript,
                      timeScale=time_scale)
        self.config = os.path.join(self.dir, "rack.json")
        with open(self.config, "w", encoding="utf-8") as f:
            json.dump(config, f)
        with open(os.path.join(source, "sim", "examples", "rack-interfaces.json"),
                  encoding="utf-8") as f:
            interfaces = json.load(f)
        interfaces["showDialog"] = False
        self.interfaces = os.path.join(self.dir, "rack-interfaces.json")
        with open(self.interfaces, "w", encoding="utf-8") as f:
            json.dump(interfaces, f)

    def env(self, build, display):
        env = dict(display.env)
        env.update({
            "LD_LIBRARY_PATH": os.path.join(build, "sim-visa") + ":" +
                               os.path.join(build, "sim-busifcfg"),
            "TESSEL_SIM_CONFIG": self.config,
            "TESSEL_BUSIFCFG_CONFIG": self.interfaces,
            "QUILLON_LOCK_DIR": os.path.join(self.dir, "locks"),
            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
            "XDG_RUNTIME_DIR": self.dir,
            "QT_QPA_PLATFORM": "xcb",
        })
        return env

    def image(self, board, la):
        path = os.path.join(self.dir, "state", "gpib-vxi%d-%d.img" % (board, la))
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def asked(self):
        """The resources that were sent *IDN?."""
        if not os.path.exists(self.transcript):
            return set()
        with open(self.transcript, encoding="utf-8") as f:
            calls = [json.loads(line) for line in f if line.strip()]
        return {c.get("resource") for c in calls
                if c.get("function") == "viWrite" and c.get("bytes") == "2a49444e3f"}

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def start(build, display, rack):
    """quillon with no command: the window on the rack; its X window once it is on screen and
    the search has ended."""
    proc = subprocess.Popen([os.path.join(build, "bin", "quillon")], env=rack.env(build, display),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    xs.wait_on_screen(display, TITLE, 20)
    window = xs.windows(display, TITLE)[0]
    xs.wait_for(lambda: len(rack.asked()) >= 3, 20, "the rack's three controllers to be asked")
    time.sleep(0.5)  # the last answers reach the list
    return proc, window


def highlighted(rows):
    """How many pixels have the highlight colour of a selection or a progress bar."""
    return sum(1 for row in rows for i in range(0, len(row), 3)
               if row[i + 2] > 150 and row[i + 2] - row[i] > 80 and row[i + 2] - row[i + 1] > 30)


def type_file(display, path):
    """Types a file's path into the file dialog that has the focus and accepts it."""
    time.sleep(0.5)
    xs.key(display, "ctrl+a")
    xs.type_text(display, path)
    time.sleep(0.2)
    xs.key(display, "Return")


def press_until(display, keys, title, seconds=15):
    """Presses keys until the window with that title is up: an action on a row that is being
    identified again says so in the window and waits for another press."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        xs.key(display, keys)
        try:
            return xs.wait_for(lambda: xs.windows(display, title), 1.5, title)
        except xs.ScreenError:
            continue
    raise xs.ScreenError("%s did not bring up %r" % (keys, title))
