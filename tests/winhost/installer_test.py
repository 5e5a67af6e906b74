"""The Windows installer (cpack -G NSIS) under Wine, silently, in the Wine prefix WINEPREFIX names:

  installer_test.py BUILD INSTALLER

1. Installed with /S: the installation folder holds exactly what cmake --install gives for the
   installer's components, and the uninstaller; a Start-menu folder of its own with its entries;
   the uninstall key in the registry; quillon.exe among the files, with its Start-menu entry.
   Nothing else of the prefix changed: the simulated visa32.dll is in the installation's own
   folder only, not in System32, and PATH is as it was.
2. Run from where it was installed: the module and the simulators, in a Win32 host on a virtual
   display (one session, cancelled, returns 0 with the close step); and `quillon info` through
   the installed quillon.exe with the installed simulator chosen, which binds it by its path and
   lists the simulated controller, and without it, which finds no VISA library.
3. Uninstalled with /S: the prefix's files and registry are as they were before the install.

The Wine server is ended before and after; a failed run uninstalls what it installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winhost_test  # noqa: E402

# What Wine itself changes while programs run, which is not the installer's: temporary files and
# the registry values Wine keeps of its own.
VOLATILE_FOLDERS = ("windows/temp", "users/")
VOLATILE_KEYS = ("[HKEY_LOCAL_MACHINE\\Software\\Wine", "[HKEY_CURRENT_USER\\Software\\Wine")
# The environment of every Wine program of the test: the display's (main sets it).
ENV = {}


def wine(*args, env=None, timeout=120, check=True):
    """A program under Wine, on the test's display."""
    proc = subprocess.run(["wine"] + list(args), capture_output=True, text=True,
                          env=env or ENV, timeout=timeout)
    if check and proc.returncode != 0:
        raise AssertionError("wine %s returned %d: %s%s" % (" ".join(args), proc.returncode,
                                                            proc.stdout, proc.stderr))
    return proc


def start_wine():
    """The Wine server and its services, started by a program whose output goes nowhere: they
    would otherwise hold the pipes of the first program that read its output, and every later
    one would wait seconds for its pipes to close."""
    subprocess.run(["wine", "cmd", "/c", "exit"], env=ENV, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)


def drive_c():
    return os.path.join(os.environ["WINEPREFIX"], "drive_c")


def files():
    """Every file and folder of drive C, relative and in lower case (Windows ignores case),
    without Wine's temporary and per-user folders, whose files come and go on their own."""
    root, found = drive_c(), set()
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/").lower()
        rel = "" if rel == "." else rel + "/"
        for name in dirs + names:
            path = rel + name.lower()
            if not path.startswith(VOLATILE_FOLDERS) or "start menu" in path:
                found.add(path)
    return found


# The registry an installer writes to, exported whole: the uninstall keys, the programs' paths
# and the start-up entries live below Microsoft, in the 64-bit view and the 32-bit one; the
# machine's environment holds PATH. Of the rest of the machine's software keys the names are
# compared (a vendor's key below them), which is far faster than exporting the file types.
EXPORTED_KEYS = ("HKLM\\Software\\Microsoft", "HKLM\\Software\\WOW6432Node\\Microsoft",
                 "HKCU\\Software",
                 "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment")
LISTED_KEYS = ("HKLM\\Software", "HKLM\\Software\\WOW6432Node")


def registry():
    """The keys above, line by line, as reg export and reg query write them, without Wine's
    own."""
    lines = set()
    with tempfile.TemporaryDirectory() as tmp:
        for n, key in enumerate(EXPORTED_KEYS):
            out = os.path.join(tmp, "%d.reg" % n)
            wine("reg", "export", key, "z:" + out.replace("/", "\\"), "/y")
            with open(out, "rb") as f:
                text = f.read().decode("utf-16")
            key_line = ""
            for line in text.splitlines():
                if line.startswith("["):
                    key_line = line
                if not key_line.startswith(VOLATILE_KEYS):
                    lines.add(line)
    for key in LISTED_KEYS:
        lines.update(wine("reg", "query", key).stdout.splitlines())
    return lines


def expected_files(build, components):
    """The files and folders cmake --install puts in place for the components, lower case."""
    with tempfile.TemporaryDirectory() as tmp:
        for component in components:
            subprocess.run(["cmake", "--install", build, "--component", component, "--prefix",
                            tmp], check=True, capture_output=True)
        found = set()
        for folder, dirs, names in os.walk(tmp):
            rel = os.path.relpath(folder, tmp).replace(os.sep, "/").lower()
            rel = "" if rel == "." else rel + "/"
            found.update(rel + name.lower() for name in dirs + names)
    return found


def changed(before, after):
    return sorted(after - before), sorted(before - after)


def run_module(build, display, top):
    """The build's Win32 host on the installed module and simulators, from another folder."""
    sim, host = winhost_test.Sim(), None
    try:
        host = winhost_test.Host(
            build, display, sim,
            ["--module", os.path.join(top, "qxgpibconf", "qxgpibconf.dll"), "vxi:0x0000"],
            dll_dir=os.path.join(top, "simulator"))
        host.expect("host: enabled 0")
        sheet = winhost_test.sheet_up(display, host)
        winhost_test.xscreen.key(display, "Escape")
        winhost_test.xscreen.wait_for(
            lambda: sheet not in winhost_test.xscreen.windows(display, winhost_test.SHEET), 20,
            "the sheet to close")
        line = host.expect("host: ConfigureGpibVxi(")
        assert line == "host: ConfigureGpibVxi(0x0000) = 0", line
        winhost_test.close_step_after(sim.calls(), 0)
        assert host.finish() == 0, "the host ended with %s" % host.proc.returncode
    finally:
        if host is not None:
            host.kill()
        sim.close()


def run_quillon(program, top):
    """quillon info through the installed copy: with the installed simulator chosen it lists
    the simulated controller; without, the installed simulator is not what it binds."""
    sim = winhost_test.Sim()
    try:
        env = dict(ENV, TESSEL_SIM_CONFIG=sim.config, TESSEL_BUSIFCFG_CONFIG=sim.interfaces)
        visa = os.path.join(top, "simulator", "visa32.dll")
        chosen = wine(program, "--visa-library", visa, "info", env=env, check=False)
        text = chosen.stdout + chosen.stderr
        assert chosen.returncode == 0, "quillon info with the simulator: %d %s" % (
            chosen.returncode, text)
        assert "GPIB-VXI0::0::INSTR" in text, "the simulated controller is not listed: " + text
        installed = "\\".join(["Tessel", os.path.basename(os.path.dirname(visa)), "visa32.dll"])
        assert "bound to:      C:\\Program Files" in text and installed in text, \
            "not the installed simulator: " + text
        alone = wine(program, "info", env=env, check=False)
        assert alone.returncode != 0 and "GPIB-VXI0::0::INSTR" not in alone.stdout, \
            "quillon found the simulator without being told: %s" % alone.stdout
    finally:
        sim.close()


def snapshot():
    return files(), registry()


def left_behind(before):
    """What the prefix holds that it did not before, and what it lost, files then registry."""
    now = snapshot()
    return [changed(before[n], now[n]) for n in range(2)]


def install(build, installer, before, names):
    """The silent install, and what it changed: exactly the installer's files, its Start-menu
    entries and its registry keys."""
    wine(installer, "/S")
    (added, removed), (keys, _) = left_behind(before)
    assert not removed, "the install removed %s" % removed
    want = {names["folder"] + "/" + p for p in expected_files(build, ("host", "simulator"))}
    want |= {names["folder"], names["folder"] + "/uninstall.exe", names["menu"],
             names["menu"] + "/uninstall.lnk"}
    quillon = sorted(p for p in want if p.endswith("/quillon.exe"))
    assert quillon, "the installer's components hold no quillon.exe: %s" % sorted(want)
    want.add(names["menu"] + "/quillon.lnk")
    assert set(added) == want, "installed but not expected: %s; expected but missing: %s" % (
        sorted(set(added) - want), sorted(want - set(added)))
    assert any(names["key"].lower() in line.lower() for line in keys), \
        "no uninstall key %s: %s" % (names["key"], keys)
    assert not any(line.lower().startswith('"path"') for line in keys), \
        "the install changed PATH: %s" % keys
    return os.path.join(drive_c(), quillon[0])


def uninstall(top, before):
    """The silent uninstall: the prefix's files and registry as they were before the install.
    The uninstaller goes on as a copy of itself after the one started has ended, so its end
    is waited for by what it leaves."""
    wine(os.path.join(top, "Uninstall.exe"), "/S")
    deadline = time.monotonic() + 30
    while True:
        (files_left, files_gone), (keys_left, keys_gone) = left_behind(before)
        if not (files_left or files_gone or keys_left or keys_gone):
            return
        if time.monotonic() > deadline:
            raise AssertionError("after the uninstall, left: %s %s; gone: %s %s" % (
                files_left, keys_left, files_gone, keys_gone))
        time.sleep(0.5)


def main(build, installer):
    bits = "64" if installer.endswith("win64.exe") else "32"
    program_files = "Program Files" if bits == "64" else "Program Files (x86)"
    names = {"folder": program_files.lower() + "/tessel",
             "menu": "programdata/microsoft/windows/start menu/programs/tessel (%s-bit)" % bits,
             "key": "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessel-win" + bits}
    top = os.path.join(drive_c(), program_files, "Tessel")
    # Wine's folders of the desktop's menus, which it makes as it starts, in a folder of the
    # test's own instead of the user's.
    xdg = tempfile.mkdtemp(prefix="tessel-installer-")
    os.environ.update(XDG_DATA_HOME=os.path.join(xdg, "data"),
                      XDG_CONFIG_HOME=os.path.join(xdg, "config"))
    display = winhost_test.xscreen.Display(window_manager=False)
    # Without Wine's menu builder, which would copy the Start-menu entries into the desktop's
    # menus of the user running the test.
    ENV.update(display.env, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    ENV.pop("QT_QPA_PLATFORM", None)
    winhost_test.end_wine_server()
    try:
        start_wine()
        before = snapshot()
        quillon = install(build, installer, before, names)
        run_module(build, display, top)
        run_quillon(quillon, top)
        uninstall(top, before)
    finally:
        # After a failure, the installation does not stay behind for the next run.
        if os.path.exists(os.path.join(top, "Uninstall.exe")):
            wine(os.path.join(top, "Uninstall.exe"), "/S", check=False)
            subprocess.run(["wineserver", "-w"], timeout=120)
        winhost_test.end_wine_server()
        display.close()
        shutil.rmtree(xdg, ignore_errors=True)
    print("installed, ran from Program Files, uninstalled with nothing left (%s-bit)" % bits)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
