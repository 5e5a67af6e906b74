"""The Quillon window as an X desktop sees it, under Xvfb and openbox, read from outside with
xprop: its class is the StartupWMClass of its menu entry (com.tessel.Quillon.desktop), by which
X desktops match the two, and it carries an icon (Qt's X platform does not publish the desktop
file's name, which Wayland gets as the app id; tests/window checks that it is set). It is started with the simulated rack's libraries named by
--visa-library and --gpib-driver-library, copies under other names in a folder off the library
path, and lists the rack through them (the simulator's transcript shows every controller asked).

usage: window_identity_test.py BUILD_DIR SOURCE_DIR"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_screen as ws  # noqa: E402
import xscreen as xs  # noqa: E402

DESKTOP_FILE = "com.tessel.Quillon"


def desktop_key(source, key):
    path = os.path.join(source, "packaging", DESKTOP_FILE + ".desktop")
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + "="):
                return line.strip().split("=", 1)[1]
    raise AssertionError("%s has no %s" % (path, key))


def main():
    build, source = sys.argv[1], sys.argv[2]
    xs.need("xprop", "xdotool", "xwininfo")
    rack = ws.Rack(source)
    vendor = os.path.join(rack.dir, "vendor", "lib")
    os.makedirs(vendor)
    visa = os.path.join(vendor, "libvendorvisa.so")
    driver = os.path.join(vendor, "libvendorgpib.so")
    shutil.copy(os.path.join(build, "sim-visa", "libvisa.so"), visa)
    shutil.copy(os.path.join(build, "sim-busifcfg", "libbusifcfg.so"), driver)
    display = xs.Display(size="1280x1024")
    proc = None
    try:
        env = rack.env(build, display)
        del env["LD_LIBRARY_PATH"]
        proc = subprocess.Popen([os.path.join(build, "bin", "quillon"), "--visa-library", visa,
                                 "--gpib-driver-library", driver], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        xs.wait_on_screen(display, ws.TITLE, 20)
        window = xs.windows(display, ws.TITLE)[0]
        xs.wait_for(lambda: len(rack.asked()) >= 3, 20,
                    "the rack's three controllers to be asked through " + visa)
        with open("/proc/%d/maps" % proc.pid, encoding="utf-8") as f:
            maps = f.read()
        assert visa in maps, "the window's process did not map " + visa

        props = xs.run(display, ["xprop", "-id", str(window), "WM_CLASS"])
        wm_class = re.search(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', props)
        assert wm_class, "no WM_CLASS: " + props
        wanted = desktop_key(source, "StartupWMClass")
        assert wm_class.group(2) == wanted, \
            "the window's class %r is not the menu entry's StartupWMClass %r" % (
                wm_class.group(2), wanted)
        assert desktop_key(source, "Icon") == DESKTOP_FILE
        # The icon as the window publishes it (width, height, ARGB pixels, for each size):
        # the built-in SVG's dark blue face, not some stand-in.
        raw = xs.run(display, ["xprop", "-notype", "-id", str(window), "32c", "_NET_WM_ICON"])
        numbers = [int(v) for v in re.findall(r"\d+", raw.split("=", 1)[-1])]
        assert len(numbers) > 2, "the window has no icon: " + raw[:200]
        width, height = numbers[0], numbers[1]
        pixel = numbers[2 + (height // 2) * width + width // 16]
        red, green, blue = (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF
        assert pixel >> 24 == 0xFF and red < 60 and blue > 100, \
            "the %dx%d icon is not the entry's: %08x at its left middle" % (width, height, pixel)
        print("WM_CLASS %s, %s; icon %dx%d" % (wm_class.group(1), wm_class.group(2), width,
                                              height))
    except Exception:
        if proc is not None and proc.poll() is not None:
            print(proc.stdout.read().decode(errors="replace"))
        raise
    finally:
        if proc is not None and proc.poll() is None:
            proc.terminate()
            proc.wait(30)
        display.close()
        rack.close()


if __name__ == "__main__":
    main()
