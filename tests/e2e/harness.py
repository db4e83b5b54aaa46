"""Drives the real Tagwright executable from outside, as a person does.

Each scenario gets a desktop of its own: an X server (Xvfb), a window manager (openbox), a
session bus and the accessibility bus, and a temporary home. Input is only real X input
(xdotool: keys, typing, mouse clicks at the places the controls report). What is on screen is
read through the X server (window names and places) and through the accessibility tree the
program publishes for screen readers (texts, check marks, what is shown); screenshots are kept
as artefacts.

Waits have generous time-outs so that a loaded machine only makes the suite slower; what the
program does is asserted without any time-out.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import own_display  # noqa: E402  (the X server every test starts)

# How long a wait for something on screen may take before the scenario fails.
WAIT_S = 60


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: {actual!r}, expected {expected!r}")


def run(*args, env=None, check=True):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed with {result.returncode}")
    return result.stdout.decode(errors="replace")


def rgb_from_xwd(dump):
    """(width, height, rows of RGB bytes) of an xwd dump of a 24- or 32-bit window."""
    header_size, _, _, depth, width, height = struct.unpack(">6I", dump[0:24])
    byte_order, = struct.unpack(">I", dump[28:32])
    bits_per_pixel, = struct.unpack(">I", dump[44:48])
    bytes_per_line, = struct.unpack(">I", dump[48:52])
    colours, = struct.unpack(">I", dump[76:80])
    if bits_per_pixel not in (24, 32) or depth < 24:
        raise Failure(f"screenshot of depth {depth} and {bits_per_pixel} bits per pixel")
    step = bits_per_pixel // 8
    data = dump[header_size + colours * 12:]
    rows = []
    for y in range(height):
        line = data[y * bytes_per_line:y * bytes_per_line + width * step]
        if byte_order == 0:  # least significant byte first: B G R (X)
            b, g, r = line[0::step], line[1::step], line[2::step]
        else:  # (X) R G B
            r, g, b = line[step - 3::step], line[step - 2::step], line[step - 1::step]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = r, g, b
        rows.append(rgb)
    return width, height, rows


def png(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class Desktop:
    """An X server with a window manager, a session bus and the accessibility bus."""

    def __init__(self, name, artefacts):
        self.name = name
        self.artefacts = os.path.join(artefacts, name)
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.shots = 0
        self.processes = []
        self.bound = set()  # characters given a key of their own (bind_keys)
        self.root = tempfile.mkdtemp(prefix=f"tagwright-e2e-{name}-")
        self.home = os.path.join(self.root, "home")
        self.files = os.path.join(self.root, "files")
        runtime = os.path.join(self.root, "runtime")
        for folder in (self.home, self.files, runtime, os.path.join(self.root, "xdg")):
            os.makedirs(folder)
        os.chmod(runtime, 0o700)

        self.env = dict(os.environ)
        for key in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER",
                    "XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(key, None)
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_STATE_HOME=os.path.join(self.home, ".local", "state"),
                        XDG_CONFIG_DIRS=os.path.join(self.root, "xdg"),
                        XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8", LC_ALL="C.UTF-8")

        with open(os.path.join(self.artefacts, "Xvfb.log"), "ab") as log:
            try:
                server, self.env["DISPLAY"] = own_display.start_x_server(stderr=log)
            except RuntimeError as error:
                raise Failure(str(error))
        self.processes.append(server)
        self.wait(lambda: subprocess.run(["xprop", "-root", "-len", "0", "_NET_SUPPORTED"],
                                         env=self.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL).returncode == 0,
                  "the X server")

        bus = self.start("dbus-daemon", "--session", "--nofork", "--print-address",
                         stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.start("/usr/libexec/at-spi-bus-launcher", "--launch-immediately")
        self.wait(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0, "the accessibility bus")

        # The window manager gets the ordinary configuration folders, not the empty ones.
        wm_env = dict(self.env)
        for key in ("XDG_CONFIG_DIRS", "XDG_CONFIG_HOME"):
            wm_env[key] = os.environ.get(key, "")
            if not wm_env[key]:
                del wm_env[key]
        # On a loaded machine the window manager has been seen to give up on a display that
        # had only just come up; it is started again then.
        wm = self.start("openbox", env=wm_env)
        for _ in range(5):
            self.wait(lambda: wm.poll() is not None or "window id" in run(
                "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", env=self.env, check=False),
                "the window manager")
            if wm.poll() is None:
                break
            time.sleep(0.5)
            wm = self.start("openbox", env=wm_env)
        if wm.poll() is not None:
            raise Failure("the window manager did not start")

        # The accessibility library connects when it is first imported, so only now.
        os.environ.update(DISPLAY=self.env["DISPLAY"],
                          DBUS_SESSION_BUS_ADDRESS=self.env["DBUS_SESSION_BUS_ADDRESS"])
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.atspi = Atspi

    def start(self, *args, env=None, stdout=None, cwd=None):
        log = open(os.path.join(self.artefacts, os.path.basename(args[0]) + ".log"), "ab")
        process = subprocess.Popen(args, env=env or getattr(self, "env", None),
                                   stdout=stdout or log, stderr=log,
                                   stdin=subprocess.DEVNULL, cwd=cwd)
        self.processes.append(process)
        return process

    def close(self):
        # Asked to end first, so that the X server removes its lock and socket files.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    # Waiting ------------------------------------------------------------------------------

    def wait(self, probe, what, timeout=WAIT_S):
        """Waits until probe() gives something true and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = probe()
            except Failure:
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                self.screenshot("timed-out")
                raise Failure(f"waited {timeout} s for {what}")
            time.sleep(0.02)

    # X windows -----------------------------------------------------------------------------

    def xdo(self, *args):
        return run("xdotool", *args, env=self.env)

    def windows(self, pattern):
        """Shown windows whose name matches the pattern, oldest first."""
        out = run("xdotool", "search", "--onlyvisible", "--name", pattern, env=self.env,
                  check=False)
        return out.split()

    def window(self, pattern, timeout=WAIT_S):
        return self.wait(lambda: (self.windows(pattern) or [None])[-1],
                         f"a window named {pattern!r}", timeout)

    def gone(self, pattern, timeout=WAIT_S):
        self.wait(lambda: not self.windows(pattern), f"no window named {pattern!r}", timeout)

    def activate(self, window):
        self.xdo("windowactivate", "--sync", window)

    def outer_geometry(self, window):
        """(left, top, width, height) of the window with its frame, in pixels."""
        info = run("xwininfo", "-id", window, env=self.env)
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        left, top = value("Absolute upper-left X"), value("Absolute upper-left Y")
        width, height = value("Width"), value("Height")
        extents = run("xprop", "-id", window, "_NET_FRAME_EXTENTS", env=self.env, check=False)
        frame = [int(n) for n in re.findall(r"-?\d+", extents.split("=")[-1])] \
            if "=" in extents else [0, 0, 0, 0]
        l, r, t, b = frame
        return left - l, top - t, width + l + r, height + t + b

    def capture(self, *target):
        dump = subprocess.run(["xwd", "-silent", *target], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return rgb_from_xwd(dump) if len(dump) >= 100 else None

    def screenshot(self, step):
        """Keeps a picture of the screen as an artefact."""
        self.shots += 1
        screen = self.capture("-root")
        if not screen:
            return
        width, height, rows = screen
        # Without a compositor the screen itself may still be black where a dialog has just
        # been drawn; each window's own pixels are right, so they are laid over it, bottom up.
        stacking = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", env=self.env, check=False)
        for window in re.findall(r"0x[0-9a-f]+", stacking.split("#")[-1]):
            info = run("xwininfo", "-id", window, env=self.env, check=False)
            place = re.search(r"Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+)",
                              info)
            if "IsViewable" not in info or not place:
                continue
            picture = self.capture("-id", window)
            if not picture:
                continue
            left, top = int(place.group(1)), int(place.group(2))
            w, h, window_rows = picture
            for y in range(max(0, -top), min(h, height - top)):
                x0, x1 = max(0, -left), min(w, width - left)
                if x1 > x0:
                    rows[top + y][(left + x0) * 3:(left + x1) * 3] = window_rows[y][x0 * 3:x1 * 3]
        with open(os.path.join(self.artefacts, f"{self.shots:02d}-{step}.png"), "wb") as f:
            f.write(png(width, height, rows))

    # Input ---------------------------------------------------------------------------------

    def keys(self, *keys):
        self.xdo("key", "--clearmodifiers", *keys)

    def bind_keys(self, text):
        """xdotool types a character the keymap lacks by binding a spare key to it and undoing
        that at once; a program that reads the keymap only after the undo (as a busy one does)
        gets another key or none. Each such character gets a spare key for good instead."""
        missing = [c for c in dict.fromkeys(text) if ord(c) > 0x7E and c not in self.bound]
        if not missing:
            return
        spare = [int(m.group(1)) for m in re.finditer(
            r"^keycode\s+(\d+) =\s*$", run("xmodmap", "-pke", env=self.env), re.M)]
        for c in missing:
            if not spare:
                raise Failure(f"no spare key for {c!r}")
            run("xmodmap", "-e", f"keycode {spare.pop()} = U{ord(c):04X}", env=self.env)
            self.bound.add(c)

    def type(self, text):
        self.bind_keys(text)
        # Line by line, since xdotool's Return for "\n" is not typed reliably on every keymap.
        for i, line in enumerate(text.split("\n")):
            if i:
                self.keys("Return")
            if line:
                self.xdo("type", "--clearmodifiers", "--delay", "12", line)

    def click_at(self, x, y):
        self.xdo("mousemove", "--sync", str(x), str(y), "click", "1")


class Node:
    """One object of a program's accessibility tree."""

    def __init__(self, desktop, accessible):
        self.desktop = desktop
        self.a = accessible

    @property
    def role(self):
        return self.a.get_role_name()

    @property
    def name(self):
        return self.a.get_name() or ""

    def states(self):
        return self.a.get_state_set()

    def has(self, state):
        return self.states().contains(getattr(self.desktop.atspi.StateType, state))

    @property
    def showing(self):
        return self.has("SHOWING")

    def children(self):
        out = []
        for i in range(self.a.get_child_count()):
            child = self.a.get_child_at_index(i)
            if child is not None:
                out.append(Node(self.desktop, child))
        return out

    def text(self):
        """The text of a label, text box or editor."""
        try:
            text = self.a.get_text_iface()
            if text is not None:
                return text.get_text(0, text.get_character_count())
        except Exception:
            pass
        return self.name

    def extents(self):
        box = self.a.get_component_iface().get_extents(self.desktop.atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height

    def click(self):
        x, y, w, h = self.extents()
        if w <= 0 or h <= 0:
            raise Failure(f"{self.role} {self.name!r} has no place on screen")
        self.desktop.click_at(x + w // 2, y + h // 2)

    def find_all(self, role=None, name=None, showing=True, limit=None):
        """Objects below this one with that role and a name equal to (or matching) name."""
        found, queue = [], [self]
        while queue:
            node = queue.pop(0)
            for child in node.children():
                try:
                    if showing and not child.showing:
                        continue
                    if child.role == "document web":
                        continue  # a page's own tree is not the program's
                    matches = (role is None or child.role == role) and (
                        name is None or (child.name == name if isinstance(name, str)
                                         else name.search(child.name)))
                except Exception:
                    continue  # an object that went away meanwhile
                if matches:
                    found.append(child)
                    if limit and len(found) >= limit:
                        return found
                queue.append(child)
        return found

    def find(self, role=None, name=None, showing=True):
        found = self.find_all(role, name, showing, limit=1)
        return found[0] if found else None

    def dump(self, depth=0, out=None):
        out = [] if out is None else out
        try:
            out.append("  " * depth + f"{self.role} {self.name!r}" +
                       ("" if self.showing else " (hidden)"))
            for child in self.children():
                if child.role != "document web":
                    child.dump(depth + 1, out)
        except Exception as error:
            out.append("  " * depth + f"(gone: {error})")
        return out


class Program:
    """The real executable, started as a user starts it."""

    def __init__(self, desktop, executable):
        self.desktop = desktop
        env = dict(desktop.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.started = time.monotonic()
        # Started from the home folder, as a desktop's launcher does.
        self.process = desktop.start(executable, env=env, cwd=desktop.home)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_ended(self, timeout=WAIT_S):
        self.desktop.wait(lambda: not self.running(), "the program to end", timeout)
        return self.process.returncode

    def app(self):
        desktop = self.desktop.atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    app.set_cache_mask(self.desktop.atspi.Cache.NONE)
                    return Node(self.desktop, app)
            except Exception:
                continue
        return None

    def find(self, role=None, name=None, showing=True):
        app = self.app()
        return app.find(role, name, showing) if app else None

    def wait_for(self, role=None, name=None, what=None, timeout=WAIT_S):
        return self.desktop.wait(lambda: self.find(role, name), what or f"{role} {name!r}",
                                 timeout)

    def wait_gone(self, role=None, name=None, what=None, timeout=WAIT_S):
        self.desktop.wait(lambda: not self.find(role, name), what or f"no {role} {name!r}",
                          timeout)

    def menu_entry(self, title, item):
        """Opens a menu with the mouse and gives back one of its items, once it is on screen."""
        bar = self.desktop.wait(lambda: self.find("menu bar"), "the menu bar")
        heading = self.desktop.wait(lambda: bar.find("menu item", title), f"menu {title}")
        heading.click()
        return self.desktop.wait(
            lambda: (lambda n: n if n and n.extents()[2] > 0 else None)(
                heading.find("menu item", item)), f"{title} > {item}")

    def menu(self, title, item):
        """Chooses a menu command with the mouse, as a person does."""
        self.menu_entry(title, item).click()

    def message(self, timeout=WAIT_S):
        """The message box on screen: (its node, its text, its button names)."""
        box = self.desktop.wait(lambda: self.find("alert") or self.find("dialog", "Tagwright"),
                                "a message box", timeout)
        labels = [n.text() for n in box.find_all("label") if n.text()]
        buttons = [n.name for n in box.find_all("push button")]
        return box, "\n".join(labels), buttons

    def dump(self):
        app = self.app()
        return "\n".join(app.dump()) if app else "(no accessibility tree)"

    def kill(self):
        if self.running():
            self.process.kill()
        self.process.wait()


def main(scenarios):
    """scenario.py <tagwright executable> <artefacts folder> <scenario name>

    scenario.py --list prints the scenarios' names, one a line: the build registers a test for
    each of them."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(scenarios))
        return
    if len(sys.argv) != 4 or sys.argv[3] not in scenarios:
        sys.exit(f"usage: {sys.argv[0]} <executable> <artefacts> <{'|'.join(scenarios)}>")
    executable, artefacts, name = sys.argv[1:]
    # The program starts in its temporary home, where a relative path would not lead.
    executable = os.path.abspath(executable)
    desktop = Desktop(name, artefacts)
    programs = []

    def start():
        program = Program(desktop, executable)
        programs.append(program)
        return program

    try:
        scenarios[name](desktop, start)
        desktop.screenshot("end")
        # A sanitizer build reports into the program's output; any report fails the scenario.
        with open(os.path.join(desktop.artefacts, "tagwright.log"), errors="replace") as f:
            reports = [line for line in f if "Sanitizer" in line or "runtime error:" in line]
        if reports:
            raise Failure("the program reported: " + reports[0].strip())
        print(f"{name}: passed (screenshots in {desktop.artefacts})")
    except BaseException:
        desktop.screenshot("failed")
        with open(os.path.join(desktop.artefacts, "tree.txt"), "w") as f:
            for program in programs:
                if program.running():
                    f.write(program.dump() + "\n")
        print(f"{name}: failed (screenshots and the program's tree in {desktop.artefacts})")
        raise
    finally:
        for program in programs:
            program.kill()
        desktop.close()
