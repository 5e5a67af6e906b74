#!/usr/bin/env python3
"""The overlapped identification search: quillon info against five simulated controllers with
their real waits (timeScale 1, strict timing), each asked *IDN? from a thread of its own. Prints
the median and the fastest of ten runs beside what asking one after another waits (5 x 300 ms).

usage: bench/search.py BUILD_DIR [CONTROLLERS]"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    work = tempfile.mkdtemp(prefix="tessel-search-bench-")
    try:
        config = os.path.join(work, "sim.json")
        with open(config, "w", encoding="utf-8") as f:
            json.dump({"stateDir": os.path.join(work, "state"),
                       "controllers": [{"board": i // 4, "la": i % 4} for i in range(count)]}, f)
        env = dict(os.environ, TESSEL_SIM_CONFIG=config,
                   LD_LIBRARY_PATH=os.path.join(build, "sim-visa"),
                   QUILLON_LOCK_DIR=os.path.join(work, "locks"))
        quillon = os.path.join(build, "bin", "quillon")
        times = []
        for _ in range(10):
            start = time.monotonic()
            out = subprocess.run([quillon, "info"], env=env, capture_output=True, text=True,
                                 check=True).stdout
            times.append(time.monotonic() - start)
            if out.count("can be configured") != count:
                sys.exit("search.py: not every controller answered:\n" + out)
        print("| quillon info, %d controllers identified at once | median %.3f s, fastest %.3f s "
              "| asked one after another: %.1f s of waits |" % (
                  count, statistics.median(times), min(times), count * 0.3))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
