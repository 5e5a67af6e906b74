"""quillon starts on a freshly started X server that has no other client, again and again,
with every core of the machine kept busy: no start aborts. Such a server resets when its last
client leaves; the display check's own connection must not be that client while the toolkit
connects. Each start is `quillon gpib-intf 0` with the stand-in driver library answering 42
without a dialog, so it ends by itself.

usage: fresh_display_starts.py QUILLON BUSIFCFG_DIR CONFIG STARTS"""

import multiprocessing
import os
import subprocess
import sys


def spin():
    while True:
        pass


def fresh_server():
    """Xvfb on a display number it picks; it says the number when it is ready, without any
    client having connected."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def main():
    quillon, busifcfg, config, starts = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    busy = [multiprocessing.Process(target=spin, daemon=True)
            for _ in range(os.cpu_count() or 2)]
    for p in busy:
        p.start()
    failures = []
    try:
        for i in range(starts):
            server, display = fresh_server()
            env = {k: v for k, v in os.environ.items()
                   if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
            env.update(DISPLAY=display, LD_LIBRARY_PATH=busifcfg, TESSEL_BUSIFCFG_CONFIG=config)
            try:
                run = subprocess.run([quillon, "gpib-intf", "0"], env=env, capture_output=True,
                                     text=True, timeout=60)
                if run.returncode != 42:
                    failures.append("start %d: status %d: %s" % (i, run.returncode,
                                                                 run.stderr.strip()[-300:]))
            finally:
                server.kill()
                server.wait()
    finally:
        for p in busy:
            p.terminate()
    if failures:
        print("%d of %d starts failed:\n%s" % (len(failures), starts, "\n".join(failures)))
        sys.exit(1)
    print("%d starts on fresh X servers under load, none aborted" % starts)


if __name__ == "__main__":
    main()
