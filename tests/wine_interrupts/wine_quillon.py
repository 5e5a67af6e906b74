#!/usr/bin/env python3
"""quillon.exe under Wine, standing in for quillon in the command-line scenarios
(cli_scenario.sh): the program is TESSEL_WINE_QUILLON, started by the Wine loader of its own
architecture, so that it is itself the process that the signals below reach; the folders of
LD_LIBRARY_PATH (the simulated visa32.dll) are on its PATH. What a Linux session gets as a
signal, this one gets as Windows gives it:

- SIGINT is sent on to the process, which Wine turns into the console's Ctrl+C (CTRL_C_EVENT);
- SIGTERM becomes taskkill without /F, the system's polite end: WM_CLOSE to the process's
  windows (needs a display), the process found by the pid its lock file holds.

The exit status is the program's.

usage: wine_quillon.py ARGS..."""
import os
import re
import signal
import struct
import subprocess
import sys
import time

LOADERS = {0x8664: "/usr/lib/wine/wine64", 0x14C: "/usr/lib/wine/wine"}


def loader_of(exe):
    with open(exe, "rb") as f:
        header = f.read(4096)
    (pe,) = struct.unpack_from("<I", header, 0x3C)
    (machine,) = struct.unpack_from("<H", header, pe + 4)
    return LOADERS[machine]


def windows_path(folder):
    return "Z:" + os.path.abspath(folder).replace("/", "\\")


def session_pid(seconds=10):
    """The Windows process id that the session's lock file gives, once it is written."""
    folder = os.environ.get("QUILLON_LOCK_DIR", "")
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), "rb") as f:
                found = re.match(rb"\s*(\d+) ", f.read(256))
            if found:
                return found.group(1).decode()
        time.sleep(0.05)
    return None


def main(args):
    exe = os.environ["TESSEL_WINE_QUILLON"]
    loader = loader_of(exe)
    env = dict(os.environ)
    folders = [d for d in env.get("LD_LIBRARY_PATH", "").split(":") if d]
    env["WINEPATH"] = ";".join(windows_path(d) for d in folders)
    child = None

    def interrupt(*_):
        if child is not None:
            os.kill(child.pid, signal.SIGINT)

    def terminate(*_):
        pid = session_pid()
        if pid is None:
            print("wine_quillon: no lock file names the session's process", file=sys.stderr)
            return
        subprocess.run([loader, "taskkill", "/pid", pid], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    signal.signal(signal.SIGINT, interrupt)
    signal.signal(signal.SIGTERM, terminate)
    child = subprocess.Popen([loader, exe] + args, env=env)
    return child.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
