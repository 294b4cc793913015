#!/usr/bin/python3
"""Holds key combinations the way another program's global shortcut would: an X key grab on the
root window with NumLock among the modifiers, so that only that one lock variant is taken.

Usage: hold_keys.py KEY [KEY ...]   (Control+Shift+KEY each; prints "held" once the grabs stand)
"""

import ctypes
import ctypes.util
import signal
import sys

ControlMask, ShiftMask, Mod2Mask = 1 << 2, 1 << 0, 1 << 4
GrabModeAsync = 1

xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                          ctypes.c_int, ctypes.c_int]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
root = xlib.XDefaultRootWindow(display)
for key in sys.argv[1:]:
    code = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(key.encode()))
    xlib.XGrabKey(display, code, ControlMask | ShiftMask | Mod2Mask, root, 1, GrabModeAsync, GrabModeAsync)
xlib.XSync(display, 0)
print("held", flush=True)
signal.sigwait({signal.SIGTERM, signal.SIGINT})
