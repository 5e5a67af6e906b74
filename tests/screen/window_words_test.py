"""What the Quillon window tells a person, read as a screen reader hears it (the accessibility
bus) while the window is driven with real input under Xvfb and openbox, and seen in captures:
the step line and the outcome are read out by their text; after the sheets close the outcome
names the field the session wrote; while a restore's question is up nothing is called done
(the step line says it waits for the answer), and ticking Keep changes what the question says
at once; a cancelled restore writes nothing; the result of the GPIB driver's utility (here what
its Cancel returns) is told without red.

usage: window_words_test.py BUILD_DIR SOURCE_DIR  (inside dbus-run-session)"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402
import window_screen as ws  # noqa: E402
import xscreen as xs  # noqa: E402

STEP, OUTCOME, CHANGES = "Operation step", "Outcome", "What changes"


def reddish(rows):
    """How many pixels are red as the window's error text is."""
    return sum(1 for row in rows for i in range(0, len(row), 3)
               if row[i] > 120 and row[i + 1] < 70 and row[i + 2] < 70)


def main():
    build, source = sys.argv[1], sys.argv[2]
    xs.need("scrot", "xdotool", "xwininfo")
    rack = ws.Rack(source)
    # The driver's utility answers what its Cancel returns.
    with open(rack.interfaces, encoding="utf-8") as f:
        interfaces = json.load(f)
    interfaces["configureResult"] = interfaces.get("cancelResult", 1)
    with open(rack.interfaces, "w", encoding="utf-8") as f:
        json.dump(interfaces, f)
    proc = None
    display = xs.Display(size="1280x1024")
    try:
        with a11y.Bus():
            env = rack.env(build, display)
            env.update(a11y.ENV)
            proc = subprocess.Popen([os.path.join(build, "bin", "quillon")], env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            xs.wait_on_screen(display, ws.TITLE, 20)
            window = xs.windows(display, ws.TITLE)[0]
            xs.wait_for(lambda: len(rack.asked()) >= 3, 20, "the rack's controllers to be asked")
            time.sleep(0.5)
            app = a11y.application("quillon")
            assert a11y.text_of(app, STEP) == "No operation under way", a11y.text_of(app, STEP)

            # The sheets: the VXI page's logical address set to 42, OK.
            xs.wait_for(lambda: xs.focused(display) == window, 10, "the window's focus")
            xs.key(display, "Return")
            sheet = xs.wait_for(lambda: (xs.windows(display, ws.SHEET) or [None])[0], 30,
                                "the General sheet")
            xs.wait_for(lambda: xs.focused(display) == sheet, 15, "the sheet's focus")
            time.sleep(0.3)
            xs.key(display, "ctrl+Next")
            time.sleep(0.3)
            xs.key(display, "ctrl+a")
            xs.type_text(display, "42")
            xs.key(display, "Return")
            xs.wait_for(lambda: not xs.windows(display, ws.SHEET), 40, "the sheet to close")
            told = a11y.wait_text(app, OUTCOME, lambda t: t.startswith("Written"))
            assert told == ("Written: 1 field changed on GPIB-VXI0::0::INSTR "
                            "(VXI: Logical Address: 0 -> 42)."), told
            xs.wait_for(lambda: not xs.windows(display, "QLN"), 15, "the close step to end")

            # A restore of GPIB-VXI0::0's backup onto GPIB-VXI0::1, asked and cancelled.
            backup = os.path.join(rack.dir, "rack top.json")
            subprocess.run([os.path.join(build, "bin", "quillon"), "backup", "--resource",
                            "GPIB-VXI0::0::INSTR", backup], env=rack.env(build, display),
                           check=True, capture_output=True)
            before = rack.image(0, 1)
            xs.wait_for(lambda: xs.focused(display) == window, 10, "the window's focus")
            xs.key(display, "Down")
            time.sleep(0.3)
            ws.press_until(display, "ctrl+r", "Restore Configuration to GPIB-VXI0::1::INSTR")
            ws.type_file(display, backup)
            confirm = xs.wait_for(lambda: (xs.windows(display, ws.CONFIRM) or [None])[0], 30,
                                  "the question")
            xs.wait_for(lambda: xs.focused(display) == confirm, 10, "the question's focus")
            step = a11y.text_of(app, STEP)
            assert step == "GPIB-VXI0::1::INSTR: waiting for your answer", step
            asked = a11y.text_of(app, CHANGES)
            assert "its VXI logical address and GPIB primary address are taken from the file" \
                in asked, asked
            xs.key(display, "alt+k")  # Keep
            kept = a11y.wait_text(app, CHANGES, lambda t: t != asked, 10)
            assert "its own VXI logical address and GPIB primary address are kept" in kept, kept
            assert "warning" not in (asked + kept).lower(), asked + kept
            xs.key(display, "Escape")
            xs.wait_for(lambda: not xs.windows(display, ws.CONFIRM), 10, "the question to go")
            told = a11y.wait_text(app, OUTCOME, lambda t: t.startswith("Not restored"))
            assert told.startswith("Not restored: nothing was written to GPIB-VXI0::1::INSTR."), \
                told
            assert rack.image(0, 1) == before, "a cancelled restore wrote"

            # The first GPIB interface's utility; its result told in the window's own colour.
            xs.key(display, "ctrl+End")  # the last row
            time.sleep(0.3)
            xs.key(display, "Return")
            told = a11y.wait_text(app, OUTCOME, lambda t: "GPIB driver's utility" in t)
            assert told.startswith("The GPIB driver's utility for GPIB") and \
                told.endswith("ended with result 1."), told
            rows = xs.capture(display, a11y.extents(app, OUTCOME),
                              os.path.join(rack.dir, "interface-outcome.png"))
            assert reddish(rows) == 0, "the utility's result is shown in red"
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            out = proc.communicate()[0]
            if out:
                sys.stdout.write(out.decode(errors="replace")[-3000:])
        display.close()
        rack.close()
    print("the window's step, outcome and question read out as they are")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, xs.ScreenError) as error:
        sys.exit("window_words_test: %s" % error)
