#!/usr/bin/env python3
"""Many controllers at once: restore onto 1, 4 and 16 simulated controllers and backup --all
of 16 against one, each with the protocol's real waits; the figures replace the section
"Many controllers" of bench/RESULTS.md.

  bench/rack.py BUILD
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SECTION = "## Many controllers"


def run_timed(quillon, args, env):
    """Wall s, CPU s (user + system, children included) and peak RSS in MB of one command."""
    out = subprocess.run(["/usr/bin/time", "-f", "TIME %e %U %S %M", quillon] + args, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
    match = re.search(r"TIME ([\d.]+) ([\d.]+) ([\d.]+) (\d+)", out.stderr)
    if out.returncode != 0 or not match:
        sys.exit("bench: quillon %s failed (%d):\n%s%s" % (" ".join(args), out.returncode,
                                                         out.stdout, out.stderr))
    wall, user, system, rss = match.groups()
    return float(wall), float(user) + float(system), int(rss) / 1024.0


def main(build):
    quillon = os.path.join(build, "bin", "quillon")
    work = tempfile.mkdtemp(prefix="tessel-bench-rack-")
    try:
        controllers = [{"board": 0, "la": la} for la in range(16)]
        with open(os.path.join(work, "sim.json"), "w") as f:
            json.dump({"stateDir": os.path.join(work, "state"), "controllers": controllers}, f)
        env = dict(os.environ, TESSEL_SIM_CONFIG=os.path.join(work, "sim.json"),
                   LD_LIBRARY_PATH=os.path.join(build, "sim-visa"),
                   QUILLON_LOCK_DIR=os.path.join(work, "locks"))
        backup = os.path.join(work, "a.json")
        run_timed(quillon, ["backup", "-q", "gpib-vxi", "0", "0", backup], env)
        # Another logical address: every restore writes.
        changed = os.path.join(work, "b.json")
        edit = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "host",
                            "backup_edit.py")
        subprocess.run([sys.executable, edit, "set", backup, changed, "logicalAddr=9"],
                       check=True)

        rows = []
        one = None
        for count in (1, 4, 16):
            shutil.rmtree(os.path.join(work, "state"), ignore_errors=True)
            targets = []
            for la in range(count):
                targets += ["gpib-vxi", "0", str(la)]
            wall, cpu, rss = run_timed(quillon, ["restore", "-q", changed] + targets, env)
            one = one or wall
            rows.append(("restore onto %d controller%s" % (count, "" if count == 1 else "s"),
                         "%.2f s" % wall, "%.3f" % (wall / one), "%.2f s" % (cpu / count),
                         "%.1f MB" % rss, "<= 1.1" if count == 16 else ""))
        folder = os.path.join(work, "all")
        os.mkdir(folder)
        single, cpu1, rss1 = run_timed(quillon, ["backup", "-q", "gpib-vxi", "0", "0",
                                                 os.path.join(work, "one.json")], env)
        rows.append(("backup of 1 controller", "%.2f s" % single, "1.000", "%.2f s" % cpu1,
                     "%.1f MB" % rss1, ""))
        wall, cpu, rss = run_timed(quillon, ["backup", "-q", "--all", folder], env)
        rows.append(("backup --all of 16 controllers", "%.2f s" % wall, "%.3f" % (wall / single),
                     "%.2f s" % (cpu / 16), "%.1f MB" % rss, ""))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    header = ("| figure | wall time | against one | CPU per controller | peak RSS (largest "
              "process) | target |\n|---|---|---|---|---|---|\n")
    lines = []
    for name, wall, ratio, cpu, rss, target in rows:
        met = ""
        if target:
            met = " (%s)" % ("met" if float(ratio) <= 1.1 else "MISSED")
        lines.append("| %s | %s | %s | %s | %s | %s%s |" % (name, wall, ratio, cpu, rss, target,
                                                          met))
    section = (SECTION + "\n\nOne child quillon a controller, all at once (`--jobs` not set), "
               "the simulator's real waits; `bench/rack.py %s`, %d cores.\n\n"
               % (build, len(os.sched_getaffinity(0))) + header + "\n".join(lines) + "\n")
    print(section)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "RESULTS.md")
    text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
    if SECTION in text:
        start = text.index(SECTION)
        rest = text.find("\n## ", start + len(SECTION))
        text = text[:start] + section + (text[rest + 1:] if rest >= 0 else "")
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
