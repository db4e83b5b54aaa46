#!/usr/bin/env python3
"""Runs one test on an X server of its own.

    own_display.py [--window-manager] [--accessibility-bus] <command> [arguments]

Tests run side by side; on one shared display they would take the keyboard focus from each
other. Each gets a fresh Xvfb (the display number chosen by the server, so that parallel starts
cannot collide) and no window manager, as the widget tests expect; --window-manager starts
openbox on it first, for what only shows with window frames; --accessibility-bus gives the test
a session bus and an accessibility bus of its own, with Qt's bridge to it on, as under a screen
reader.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def start_x_server(stderr=subprocess.DEVNULL):
    """A fresh Xvfb; (its process, its display name). The server picks a free number itself."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", "96",
         "-nolisten", "tcp"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=stderr)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("the X server did not start")
    return server, f":{number}"


def start_window_manager(env):
    """openbox on the display, once it has taken charge of it (or None when it could not)."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                               capture_output=True, text=True)
        if "window id" in probe.stdout:
            return wm
        if wm.poll() is not None:
            break
        time.sleep(0.05)
    wm.kill()
    wm.wait()
    return None


def start_accessibility_bus(env):
    """A session bus and the accessibility bus on it, in env; their processes."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                          "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        if time.monotonic() > deadline or launcher.poll() is not None:
            sys.exit("own_display.py: the accessibility bus did not start")
        time.sleep(0.05)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    return [launcher, bus]


def main():
    args = sys.argv[1:]
    window_manager = bool(args) and args[0] == "--window-manager"
    if window_manager:
        args = args[1:]
    accessibility_bus = bool(args) and args[0] == "--accessibility-bus"
    if accessibility_bus:
        args = args[1:]
    if not args:
        sys.exit(__doc__)
    try:
        server, display = start_x_server()
    except RuntimeError as error:
        sys.exit(f"own_display.py: {error}")
    # An empty state folder of its own: no recovery journal of the user's, or of another test,
    # is offered to the test, and none it leaves stays behind.
    state = tempfile.mkdtemp(prefix="tagwright-state-")
    env = dict(os.environ, DISPLAY=display, XDG_STATE_HOME=state)
    env.pop("WAYLAND_DISPLAY", None)
    if accessibility_bus:
        for key in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            env.pop(key, None)
    wm = None
    buses = []
    try:
        if accessibility_bus:
            buses = start_accessibility_bus(env)
        if window_manager:
            wm = start_window_manager(env)
            if wm is None:
                sys.exit("own_display.py: the window manager did not start")
        test = subprocess.Popen(args, env=env)
        # ctest's time-out ends this script; the test must end with it.
        signal.signal(signal.SIGTERM, lambda *_: test.kill())
        code = test.wait()
    finally:
        if wm is not None:
            wm.terminate()
            wm.wait()
        for process in buses:
            process.terminate()
            process.wait()
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(state, ignore_errors=True)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
