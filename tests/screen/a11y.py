"""What a screen reader hears of a program on the virtual display: the accessibility bus
(AT-SPI) started for the test, and the texts of a program's labels read through it. Run the
test inside a D-Bus session of its own (dbus-run-session); the program under test needs
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in its environment (ENV below)."""
import os
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# What a Qt program needs to speak to the bus even when no screen reader asked for it.
ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


class Bus:
    """The accessibility bus of this D-Bus session, for the length of a with block."""

    def __enter__(self):
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            raise RuntimeError("no D-Bus session: run the test under dbus-run-session")
        launcher = next((path for path in LAUNCHERS if os.path.exists(path)), None)
        if launcher is None:
            raise RuntimeError("no at-spi-bus-launcher (package at-spi2-core)")
        self.proc = subprocess.Popen([launcher, "--launch-immediately"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _wait_for_bus()
        return self

    def __exit__(self, *_):
        self.proc.terminate()
        self.proc.wait(timeout=10)


def _wait_for_bus(seconds=20):
    """Until the launcher answers for the accessibility bus: a program started before it does
    finds no bus and is never heard (a fixed pause was too short on a busy machine)."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NO_AUTO_START, 1000, None)
            return
        except GLib.Error:
            time.sleep(0.1)
    raise RuntimeError("the accessibility bus did not come up in %d s" % seconds)


def application(name, seconds=20):
    """The accessible application object of the program called name."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.2)
    raise AssertionError("no application %r on the accessibility bus" % name)


# Roles whose children are cells, never a label of their own; skipped for speed.
_CELLS = {"table", "tree table", "list"}


def _walk(node, role, description, found, depth=0):
    """Collects what matches under node; an object that went away while it was read (a
    window closing, a row replaced) is passed over."""
    if node is None or depth > 40:
        return
    try:
        node_role = node.get_role_name()
        if node_role == role and node.get_description() == description:
            found.append(node)
        if node_role in _CELLS:
            return
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return
    for child in children:
        _walk(child, role, description, found, depth + 1)


def find(app, role, description):
    """The accessibles of that role (e.g. "label") with that description, in every window."""
    app.clear_cache()
    found = []
    _walk(app, role, description, found)
    return found


def text_of(app, description, role="label"):
    """The name, which a screen reader reads, of the one label with that description."""
    nodes = find(app, role, description)
    if not nodes:
        raise AssertionError("no %s described as %r" % (role, description))
    return nodes[0].get_name()


def extents(app, description, role="label"):
    """Where that label lies on the screen: x, y, width, height."""
    node = find(app, role, description)[0]
    rect = node.get_extents(Atspi.CoordType.SCREEN)
    return rect.x, rect.y, rect.width, rect.height


def wait_text(app, description, test, seconds=30, role="label"):
    """Waits until the label's name passes test; returns it."""
    deadline = time.monotonic() + seconds
    text = None
    while time.monotonic() < deadline:
        try:
            text = text_of(app, description, role)
        except (AssertionError, GLib.Error):
            text = None
        if text is not None and test(text):
            return text
        time.sleep(0.2)
    raise AssertionError("the %s %r never passed its test; last read %r" % (
        role, description, text))
