"""The screen of the program under measure: its main window's pixels (XGetImage), real keys
(XTest), and whether the screen changed by more than the caret's blink."""

import ctypes
import ctypes.util
import time

# A change of the screen no wider than this many pixels is the caret blinking.
CARET_WIDTH_PX = 4


class XImage(ctypes.Structure):
    """The start of Xlib's XImage, up to the fields read here."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def x11():
    """libX11, made safe for the two threads that talk to the X server: the one that watches
    the screen and the one that types."""
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XInitThreads()
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                               ctypes.POINTER(ctypes.c_ulong)] + \
        [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XFlush.argtypes = [ctypes.c_void_p]
    return x


class Display:
    """The bench's own connections to the X server: one reads the main window's pixels, the
    other sends keys (XTest, as xdotool does). Starting xwd or xdotool for each look or key took
    5 to 15 ms, which the figures carried as error; these take well under 1 ms."""

    Z_PIXMAP = 2

    def __init__(self):
        self.x = x = x11()
        self.display = x.XOpenDisplay(None)
        self.keyboard = x.XOpenDisplay(None)
        if not self.display or not self.keyboard:
            raise RuntimeError("cannot open the X display")
        self.xtest = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        # A window that is gone answers with an error, which must not end the bench.
        self.failed = False

        def on_error(_display, _event):
            self.failed = True
            return 0

        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(on_error)
        x.XSetErrorHandler(self.handler)

    def pixels(self, window):
        """The window's pixels as rows of bytes; none when the window is gone or unmapped."""
        if window is None:
            return []
        x, self.failed = self.x, False
        root = ctypes.c_ulong()
        left, top = ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not x.XGetGeometry(self.display, int(window), ctypes.byref(root), ctypes.byref(left),
                              ctypes.byref(top), ctypes.byref(width), ctypes.byref(height),
                              ctypes.byref(border), ctypes.byref(depth)) or self.failed:
            return []
        image = x.XGetImage(self.display, int(window), 0, 0, width.value, height.value,
                            0xFFFFFFFF, self.Z_PIXMAP)
        if not image or self.failed:
            return []
        try:
            img = image.contents
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            used = img.width * img.bits_per_pixel // 8  # the padding after a row may be anything
            line = img.bytes_per_line
            return [data[y * line:y * line + used] for y in range(img.height)]
        finally:
            x.XDestroyImage(image)

    def key(self, name):
        """Presses and releases one key without modifiers (an X keysym name: "x", "Return")."""
        code = self.x.XKeysymToKeycode(self.keyboard, self.x.XStringToKeysym(name.encode()))
        if not code:
            raise RuntimeError(f"no key for {name!r}")
        self.xtest.XTestFakeKeyEvent(self.keyboard, code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.keyboard, code, 0, 0)
        self.x.XFlush(self.keyboard)

    def chord(self, *names):
        """Holds each key down in turn ("Control_L", "Shift_L", "o"), then lets go of them."""
        codes = [self.x.XKeysymToKeycode(self.keyboard, self.x.XStringToKeysym(n.encode()))
                 for n in names]
        if not all(codes):
            raise RuntimeError(f"no key for one of {names!r}")
        for code in codes:
            self.xtest.XTestFakeKeyEvent(self.keyboard, code, 1, 0)
        for code in reversed(codes):
            self.xtest.XTestFakeKeyEvent(self.keyboard, code, 0, 0)
        self.x.XFlush(self.keyboard)


display = None


def x_display():
    global display
    if display is None:
        display = Display()
    return display


def pixels(window):
    """The window's pixels as rows of bytes; none when the window is gone."""
    return x_display().pixels(window)


def key(name):
    x_display().key(name)


def chord(*names):
    x_display().chord(*names)


def burst(name, count, interval_s):
    """Types a key count times, interval_s apart; the time the last one went out."""
    for n in range(count):
        if n:
            time.sleep(interval_s)
        key(name)
    return time.monotonic_ns()


def first_difference(a, b):
    lo, hi = 0, min(len(a), len(b))
    while lo < hi:  # the first index where the two differ
        mid = (lo + hi) // 2
        if a[lo:mid + 1] == b[lo:mid + 1]:
            lo = mid + 1
        else:
            hi = mid
    return lo


def changed(before, after):
    """True when the screen changed by more than the caret's blink."""
    if len(before) != len(after):
        return True
    left, right = None, None
    for a, b in zip(before, after):
        if a == b:
            continue
        start = first_difference(a, b)
        end = len(a) - first_difference(a[::-1], b[::-1])
        left = start if left is None else min(left, start)
        right = end if right is None else max(right, end)
        if right - left > CARET_WIDTH_PX * 4:
            return True
    return False



def red_pixels(window):
    """How many of the window's pixels are the red of a problem's squiggle."""
    count = 0
    for line in pixels(window):
        # 32 bits a pixel: blue, green, red, unused.
        for i in range(0, len(line) - 3, 4):
            if line[i + 2] > 180 and line[i + 1] < 60 and line[i] < 60:
                count += 1
    return count
