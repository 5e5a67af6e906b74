"""Runs a command on a virtual X display of its own, with Qt's X platform; its exit status.

Usage: on_display.py COMMAND [ARGS...]

For widget tests that need what only a real X server has, such as the selection that the
middle button pastes (the offscreen platform has none).
"""
import subprocess
import sys

import xscreen as xs


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with xs.Display(window_manager=False) as display:
        env = dict(display.env, QT_QPA_PLATFORM="xcb")
        return subprocess.run(argv[1:], env=env).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
