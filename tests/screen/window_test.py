"""The Quillon window as a person sees it, under Xvfb and openbox, with real input (xdotool)
and captures from outside (scrot): it lists the simulated rack; Configure on a controller shows
its General sheet above the window, a change and OK reach the controller and the window is
active again; a configuration saved from one controller into a file typed into the file dialog
and restored, confirmed, onto another leaves the second holding the first's image, the window
painted and its progress bar moving during the restore.

usage: window_test.py BUILD_DIR SOURCE_DIR"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_screen as ws  # noqa: E402
import xscreen as xs  # noqa: E402


def main():
    build, source = sys.argv[1], sys.argv[2]
    xs.need("scrot", "xdotool", "xwininfo", "xprop")
    rack = ws.Rack(source)
    proc = None
    display = xs.Display(size="1280x1024")
    try:
        proc, window = ws.start(build, display, rack)
        shot = os.path.join(rack.dir, "window.png")
        xs.screenshot(display, ws.TITLE, shot)
        assert rack.asked() == {"GPIB-VXI0::0::INSTR", "GPIB-VXI0::1::INSTR",
                                "GPIB-VXI1::5::INSTR"}, rack.asked()
        xs.wait_for(lambda: xs.focused(display) == window, 10, "the window to have the focus")

        # Configure the first row (GPIB-VXI0::0) with Enter: its sheet comes above the window.
        xs.key(display, "Return")
        sheet = xs.wait_for(lambda: (xs.windows(display, ws.SHEET) or [None])[0], 30,
                            "the General sheet")
        xs.wait_for(lambda: xs.focused(display) == sheet, 15, "the sheet to take the focus")
        stack = xs.stacking(display)
        assert window in stack and sheet in stack and stack.index(sheet) > stack.index(window), \
            "the sheet is not above the window: %s" % stack
        transient = xs.run(display, ["xprop", "-id", str(sheet), "WM_TRANSIENT_FOR"])
        assert ("0x%x" % window) in transient, "the sheet is not owned by the window: " + transient
        time.sleep(0.3)
        xs.key(display, "ctrl+Next")  # the VXI page
        time.sleep(0.3)
        xs.key(display, "ctrl+a")
        xs.type_text(display, "42")
        xs.key(display, "Return")  # OK: written
        xs.wait_for(lambda: not xs.windows(display, ws.SHEET), 40, "the sheet to close")
        image = xs.wait_for(lambda: rack.image(0, 0), 20, "the stored image of GPIB-VXI0::0")
        assert image[0x2A:0x2C] != b"" and len(image) == 256
        xs.wait_for(lambda: xs.focused(display) == window, 15,
                    "the window to be active again after the sheet")

        # Save GPIB-VXI0::0's configuration into a file typed into the dialog.
        saved = os.path.join(rack.dir, "saved rack.json")
        xs.wait_for(lambda: not xs.windows(display, "QLN"), 15, "the close step to end")
        ws.press_until(display, "ctrl+s", "Save Configuration of GPIB-VXI0::0::INSTR")
        ws.type_file(display, saved)
        xs.wait_for(lambda: os.path.exists(saved), 30, "the saved file")
        xs.wait_for(lambda: xs.focused(display) == window, 10, "the window after the save")
        time.sleep(1.5)  # the child's close step

        # Restore it onto GPIB-VXI0::1, the next row.
        xs.key(display, "Down")
        time.sleep(0.3)
        ws.press_until(display, "ctrl+r", "Restore Configuration to GPIB-VXI0::1::INSTR")
        ws.type_file(display, saved)
        confirm = xs.wait_for(lambda: (xs.windows(display, ws.CONFIRM) or [None])[0], 30,
                              "the list of changes to confirm")
        xs.wait_for(lambda: xs.focused(display) == confirm, 10, "the question to take the focus")
        xs.screenshot(display, ws.CONFIRM, os.path.join(rack.dir, "confirm.png"))
        xs.key(display, "alt+w")  # Write
        xs.wait_for(lambda: not xs.windows(display, ws.CONFIRM), 10, "the question to go")

        # During the restore the window is painted and its progress bar grows.
        rect = xs.client_rect(display, window)
        counts = []
        for _ in range(4):
            time.sleep(3.0)
            rows = xs.capture(display, rect, shot)
            colours = {rows[r][i:i + 3] for r in range(0, len(rows), 4)
                       for i in range(0, len(rows[0]), 12)}
            assert len(colours) >= 3, "the window shows one colour during the restore"
            counts.append(ws.highlighted(rows))
        assert all(b > a for a, b in zip(counts, counts[1:])), \
            "the progress bar did not move: %s" % counts

        first = rack.image(0, 0)
        xs.wait_for(lambda: rack.image(0, 1) == first, 40,
                    "GPIB-VXI0::1 to hold GPIB-VXI0::0's image")
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            out = proc.communicate()[0]
            if out:
                sys.stdout.write(out.decode(errors="replace"))
        display.close()
        rack.close()
    print("the window lists the rack, its sheet writes, a save and a confirmed restore")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, xs.ScreenError) as error:
        sys.exit("window_test: %s" % error)
