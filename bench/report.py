"""The benchmarks' figures in one table, printed and written to bench/RESULTS.md.

Usage: report.py BUILD_DIR COMMAND_LINE

Every session runs quillon on a virtual X display (Xvfb with openbox) against the simulated
controller with its real waits (timeScale 1, strict timing), driven by the preloaded screen
driver. The screen is sampled from outside, by XGetImage of the root window in this process:
the progress dialog's animation (frames that reach the screen, longest pause) and the moment a
sheet is painted on screen. The pyvisa baseline runs the same exchange as a plain script.
"""
import datetime
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "screen"))
import xscreen as xs  # noqa: E402

GENERAL = "Tessel : General Configuration"
ADVANCED = "Tessel : Advanced Configuration"
ID_LOGICAL_ADDRESS, ID_ADVANCED = 1002, 1028
OPEN_WAITS, WRITE_WAITS, CLOSE_WAITS = 2.8, 10.75, 1.0
OPEN_CANCEL_RUNS, WRITE_RUNS, PYVISA_RUNS, INTF_RUNS = 3, 2, 2, 10
SAMPLE_INTERVAL = 0.002


class Transcript(threading.Thread):
    """Follows the simulator's transcript as it is written, to place its times (milliseconds
    since the library was loaded) on this process's monotonic clock."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path, self.offset, self.lines, self.stop = path, None, [], False

    def run(self):
        pending, position = b"", 0
        while not self.stop:
            try:
                with open(self.path, "rb") as f:
                    f.seek(position)
                    chunk = f.read()
            except FileNotFoundError:
                chunk = b""
            seen = time.monotonic()
            position += len(chunk)
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                call = json.loads(line)
                self.lines.append(call)
                # A line is seen a little after its time: the smallest difference is the best.
                offset = seen - call["time"] / 1000.0
                self.offset = offset if self.offset is None else min(self.offset, offset)
            time.sleep(0.001)

    def when(self, call):
        return call["time"] / 1000.0 + self.offset


class Sampler(threading.Thread):
    """Grabs one screen rectangle every SAMPLE_INTERVAL until stopped: (time, pixels) pairs."""

    def __init__(self, grabber, rect):
        super().__init__(daemon=True)
        self.grabber, self.rect, self.samples, self.running = grabber, rect, [], True

    def run(self):
        while self.running:
            pixels = self.grabber.grab(self.rect)
            self.samples.append((time.monotonic(), pixels))
            time.sleep(SAMPLE_INTERVAL)

    def finish(self):
        self.running = False
        self.join()
        return self.samples


def frames(samples, start, end):
    """(frames per second, longest pause in s) of what the samples show between start and end:
    a frame is a run of equal captures that is not one colour (the dialog not yet painted)."""
    changes, previous = [], None
    for t, pixels in samples:
        if start <= t <= end and pixels != previous:
            previous = pixels
            if len(set(memoryview(pixels).cast("I")[::7])) > 1:
                changes.append(t)
    if end <= start or len(changes) < 2:
        return 0.0, end - start
    # The rate between the first frame and the last; a screen that stops before the dialog goes
    # shows in the longest pause, which runs from the dialog's exposure to its hiding.
    edges = [start] + changes + [end]
    return ((len(changes) - 1) / (changes[-1] - changes[0]),
            max(b - a for a, b in zip(edges, edges[1:])))


def painted_at(grabber, rect, background, timeout=5.0):
    """The time of the first capture in which most of rect shows the window's background."""
    colour = int(background[1:], 16)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pixels = memoryview(grabber.grab(rect)).cast("I")[::37]
        t = time.monotonic()
        if sum(1 for v in pixels if v & 0xFFFFFF == colour) >= len(pixels) // 2:
            return t
        time.sleep(0.001)
    raise xs.ScreenError("the window at %s was not painted within %g s" % (rect, timeout))


def check_transcript(calls, stores, who):
    """Fails unless the simulator's transcript shows a session that kept every wait and stored
    exactly stores images: in strict timing a command that came before its wait was over is
    refused (the time-out status) and noted "early: ...", a store that was refused or never
    committed lacks its "image stored". A run that skipped a wait would otherwise be timed as a
    faster one."""
    early = [c for c in calls if "early:" in c.get("note", "")]
    if early:
        raise xs.ScreenError("%s sent %d commands before their wait was over, first %s %s: %s"
                             % (who, len(early), early[0]["function"], early[0].get("bytes", ""),
                                early[0]["note"]))
    refused = [c for c in calls if c.get("note", "").startswith("refused:")]
    if refused:
        raise xs.ScreenError("%s had an image refused: %s" % (who, refused[0]["note"]))
    stored = sum(1 for c in calls if c.get("note") == "image stored")
    if stored != stores:
        raise xs.ScreenError("%s stored %d images, not %d" % (who, stored, stores))


class Run:
    """One quillon gpib-vxi session with its transcript follower and screen samplers."""

    def __init__(self, build, display, grabber):
        self.display, self.grabber = display, grabber
        self.sim = xs.Simulator(time_scale=1.0, strict=True)
        self.transcript = Transcript(self.sim.transcript)
        self.transcript.start()
        self.session = xs.Session(build, display, ["gpib-vxi", "0", "0"], self.sim,
                                  {"XDG_RUNTIME_DIR": self.sim.dir})
        self.figures = {}
        self.stores = 0  # images the session is to store

    def progress(self, key, timeout=30):
        """Samples the progress dialog from its exposure to its hiding: its frames."""
        shown = self.session.expect("exposed", title="QLN", timeout=timeout)
        sampler = Sampler(self.grabber, shown["animation"])
        sampler.start()
        hidden = self.session.expect("hidden", title="QLN", timeout=timeout)
        self.figures["frames-" + key] = frames(sampler.finish(), shown["t"], hidden["t"])
        return shown, hidden

    def open(self):
        self.progress("open")
        sheet = self.session.expect("exposed", title=GENERAL)
        on_screen = painted_at(self.grabber, sheet["rect"], sheet["background"])
        # When the opening waits ended: taken now, before a write adds reads of its own.
        self.opening_waits_end = self.transcript.when(self.image_read())
        self.figures["sheet"] = on_screen - self.opening_waits_end
        self.sheet_exposed = sheet["t"]

    def image_read(self, timeout=2.0):
        """The read of the image that follows the last of the opening waits."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = list(self.transcript.lines)
            requests = [i for i, c in enumerate(lines) if c.get("bytes") == "38"]
            reads = [c for c in lines[requests[-1]:] if c["function"] == "viRead"] \
                if requests else []
            if reads:
                return reads[0]
            time.sleep(0.005)
        raise xs.ScreenError("the transcript shows no read of the image")

    def close(self):
        self.session.send("button Cancel")
        clicked = self.session.expect("clicked", command="button Cancel")
        self.progress("close")
        status, rusage, output = self.session.finish()
        self.transcript.stop = True
        if status != 0:
            raise xs.ScreenError("quillon ended with %d:\n%s" % (status, output.decode()))
        calls = self.sim.calls()
        writes = [c for c in calls if c["function"] == "viWrite"]
        if not writes or writes[-1].get("bytes") != "02":
            raise xs.ScreenError("the session did not leave configuration mode")
        check_transcript(calls, self.stores, "the module's session")
        self.figures["rss"] = self.session.peak_rss_kb / 1024.0
        # What the module took: up to its sheet, and from the person's Cancel to the end.
        self.figures["session"] = (self.sheet_exposed - self.session.started) + (
            self.session.ended - clicked["t"])
        # Where the time beyond the waits goes.
        events = {e["event"]: e["t"] for e in self.session.log if e["event"] in ("start", "end")}
        calls = self.transcript.lines
        leave = next(c for c in calls if c.get("bytes") == "36")
        self.figures["call"] = self.figures["session"] - (events["start"] - self.session.started) \
            - (self.session.ended - events["end"])
        self.figures["parts"] = {
            "process start to the module's application object": events["start"] -
            self.session.started,
            "application object to the first VISA call": self.transcript.when(calls[0]) -
            events["start"],
            "end of the opening waits to the sheet shown": self.sheet_exposed -
            self.opening_waits_end,
            "Cancel to the first command of the close step": self.transcript.when(leave) -
            clicked["t"],
            "last VISA call to the process's exit": self.session.ended -
            self.transcript.when(calls[-1]),
        }

    def write(self):
        self.session.do("tab 1")
        self.session.send("type %d 42" % ID_LOGICAL_ADDRESS)
        self.session.expect("typed")
        self.session.send("button Apply")
        clicked = self.session.expect("clicked", command="button Apply")
        self.progress("write")
        returned = self.session.expect("returned", command="button Apply")
        self.figures["write"] = returned["t"] - clicked["t"]
        if sum(1 for c in self.sim.calls() if c.get("bytes") == "39") != 1:
            raise xs.ScreenError("Apply did not write the configuration")
        self.stores = 1

    def advanced(self):
        command = "control %d" % ID_ADVANCED
        self.session.send(command)
        clicked = self.session.expect("clicked", command=command)
        sheet = self.session.expect("exposed", title=ADVANCED)
        self.figures["advanced"] = painted_at(self.grabber, sheet["rect"],
                                              sheet["background"]) - clicked["t"]
        self.session.send("button Cancel")
        self.session.expect("returned", command=command)

    def end(self):
        self.session.kill()
        self.transcript.stop = True
        self.sim.close()


def timed(argv, env, runs):
    """(median wall time, largest peak RSS in MB) of runs of argv."""
    times, peak = [], 0.0
    rss = tempfile.mktemp(prefix="tessel-rss-")
    for _ in range(runs):
        # Through GNU time, which reports the peak RSS of argv alone (see xscreen.Session).
        start = time.monotonic()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss] + argv, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        times.append(time.monotonic() - start)
        with open(rss, encoding="utf-8") as f:
            peak = max(peak, int(f.read().split()[-1]) / 1024.0)
        if proc.returncode != 0:
            raise xs.ScreenError("%s failed (%d): %s" % (argv, proc.returncode,
                                                          proc.stderr.decode()))
    os.remove(rss)
    return statistics.median(times), peak


def measure(build):
    results = {"open-cancel": [], "write": []}
    with xs.Display() as display:
        grabber = xs.Grabber(display)
        for _ in range(OPEN_CANCEL_RUNS):
            run = Run(build, display, grabber)
            try:
                run.open()
                run.close()
            finally:
                run.end()
            results["open-cancel"].append(run.figures)
        for _ in range(WRITE_RUNS):
            run = Run(build, display, grabber)
            try:
                run.open()
                run.write()
                run.advanced()
                run.close()
            finally:
                run.end()
            results["write"].append(run.figures)

        # quillon gpib-intf into the stand-in driver library, its dialog not shown.
        folder = tempfile.mkdtemp(prefix="tessel-bench-")
        config = os.path.join(folder, "busifcfg.json")
        with open(config, "w", encoding="utf-8") as f:
            json.dump({"interfaces": [{"name": "GPIB0"}, {"name": "GPIB1"}],
                       "showDialog": False}, f)
        env = dict(display.env, TESSEL_BUSIFCFG_CONFIG=config, XDG_RUNTIME_DIR=folder,
                   QT_QPA_PLATFORM="xcb",
                   LD_LIBRARY_PATH=os.path.join(build, "sim-busifcfg"))
        results["intf"] = timed([os.path.join(build, "bin", "quillon"), "gpib-intf", "1"], env,
                                INTF_RUNS)
        grabber.close()

    # The same exchange as a plain pyvisa script, on a fresh simulated controller each time.
    times = []
    for _ in range(PYVISA_RUNS):
        sim = xs.Simulator(time_scale=1.0, strict=True)
        env = dict(os.environ, TESSEL_SIM_CONFIG=sim.config)
        try:
            times.append(timed(["/usr/bin/python3",
                                os.path.join(os.path.dirname(__file__), "pyvisa_session.py"),
                                os.path.join(build, "sim-visa", "libvisa.so")], env, 1)[0])
            check_transcript(sim.calls(), 1, "the pyvisa script")
        finally:
            sim.close()
    results["pyvisa"] = statistics.median(times)
    return results


def codec(build):
    out = subprocess.run([os.path.join(build, "bin", "codec_bench"), "--benchmark_format=json",
                          "--benchmark_min_time=0.2"], capture_output=True, text=True,
                         check=True).stdout
    return [(b["name"], b["real_time"], b["time_unit"]) for b in json.loads(out)["benchmarks"]]


def table(results, codec_rows):
    oc, wr = results["open-cancel"], results["write"]
    med = lambda runs, key: statistics.median(r[key] for r in runs)
    every = oc + wr
    phases = {"open": every, "write": wr, "close": every}
    rows = []

    def row(name, value, target, met):
        rows.append((name, value, target, "" if met is None else ("met" if met else "MISSED")))

    session = med(oc, "session")
    row("open and cancel: session / 3.8 s waits", "%.3f (%.3f s)" % (
        session / (OPEN_WAITS + CLOSE_WAITS), session), "<= 1.01",
        session / (OPEN_WAITS + CLOSE_WAITS) <= 1.01)
    call = med(oc, "call")
    row("open and cancel: module's call (no process start, exit) / 3.8 s", "%.3f (%.3f s)" % (
        call / (OPEN_WAITS + CLOSE_WAITS), call), "", None)
    for part in oc[0]["parts"]:
        row("  of it: " + part, "%.0f ms" % (statistics.median(
            r["parts"][part] for r in oc) * 1000), "", None)
    write = med(wr, "write")
    row("one changing write / 10.75 s waits", "%.3f (%.3f s)" % (write / WRITE_WAITS, write),
        "<= 1.01", write / WRITE_WAITS <= 1.01)
    for phase, runs in phases.items():
        fps = min(r["frames-" + phase][0] for r in runs)
        pause = max(r["frames-" + phase][1] for r in runs)
        row("progress frames on screen per s, %s (worst run)" % phase, "%.1f" % fps, ">= 14",
            fps >= 14)
        row("longest pause of the screen, %s (worst run)" % phase, "%.0f ms" % (pause * 1000),
            "<= 100 ms", pause <= 0.1)
    sheet = max(r["sheet"] for r in every)
    row("end of opening waits to General sheet on screen (worst)", "%.0f ms" % (sheet * 1000),
        "<= 100 ms", sheet <= 0.1)
    adv = max(r["advanced"] for r in wr)
    row("click on Advanced to Advanced sheet on screen (worst)", "%.0f ms" % (adv * 1000), "",
        None)
    rss = max(r["rss"] for r in every)
    row("peak RSS, whole quillon gpib-vxi session", "%.1f MB" % rss, "< 80 MB", rss < 80)
    intf_time, intf_rss = results["intf"]
    row("peak RSS, quillon gpib-intf 1", "%.1f MB" % intf_rss, "", None)
    row("quillon gpib-intf 1, whole process (median)", "%.0f ms" % (intf_time * 1000), "", None)
    module = statistics.median(r["session"] + r["write"] for r in wr)
    pyvisa = results["pyvisa"]
    row("open-read-write-close: module session", "%.3f s" % module, "", None)
    row("open-read-write-close: plain pyvisa script", "%.3f s" % pyvisa, "", None)
    row("module session / pyvisa script", "%.3f" % (module / pyvisa), "", None)
    for name, value, unit in codec_rows:
        row("codec_bench %s" % name, "%.1f %s" % (value, unit), "", None)
    return rows


def render(rows):
    widths = [max(len(r[i]) for r in rows + [("figure", "value", "target", "")])
              for i in range(4)]
    line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
    return "\n".join([line(("figure", "value", "target", "")),
                      "|" + "|".join("-" * (w + 2) for w in widths) + "|"] +
                     [line(r) for r in rows])


def main(build, command):
    results = measure(build)
    with open(os.path.join(build, "bench-results.json"), "w", encoding="utf-8") as f:
        json.dump(results, f, indent=1)
    rows = table(results, codec(build))
    text = render(rows)
    print(text)
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "RESULTS.md")
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "NOTES.md")
    with open(path, "w", encoding="utf-8") as f:
        f.write("# Benchmark results\n\n")
        cores = len(os.sched_getaffinity(0))
        f.write("Command: `%s`  \nCores available to the run: %d  \nDate: %s\n\n"
                % (command, cores, date))
        f.write("Sessions: %d opened and cancelled, %d with one changing write and the Advanced "
                "sheet; pyvisa: %d runs. All with the simulator's real waits (timeScale 1, strict "
                "timing) under Xvfb with openbox.\n\n" % (OPEN_CANCEL_RUNS, WRITE_RUNS,
                                                          PYVISA_RUNS))
        f.write(text + "\n")
        if os.path.exists(notes):
            with open(notes, encoding="utf-8") as n:
                f.write("\n" + n.read())
    print("written to %s" % path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        main(sys.argv[1], sys.argv[2])
    except xs.ScreenError as error:
        sys.exit("bench: %s" % error)
