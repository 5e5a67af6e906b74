"""Runs a command with a Wine server of its own: the one running is stopped before and after, as
Wine's desktop process belongs to the X display it first met (a test on a display of its own
after tests without one would find no desktop there). The command's exit status.

usage: fresh_wineserver.py COMMAND [ARGS...]"""
import subprocess
import sys


def stop_server():
    subprocess.run(["wineserver", "-k"], capture_output=True, check=False)
    subprocess.run(["wineserver", "-w"], capture_output=True, check=False)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    stop_server()
    try:
        return subprocess.run(argv[1:], check=False).returncode
    finally:
        stop_server()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
