"""The administration window as an operator runs it: the real `tarvex` on a
real X server (Xvfb), serving a download to ftplib, writing the trace log and,
when its window is closed, saving the counters to Tarvex.ini; and on a first
start without accounts, the account wizard typed through by the keyboard,
whose account then uploads a file.

Usage: test_window.py --tarvex PATH --tarvexd PATH [unittest args]
"""

import argparse
import configparser
import ctypes
import ftplib
import io
import os
import signal
import subprocess
import sys
import time
import unittest

import tarvexd_fixture as fx

START_SECONDS = 30
CLOSE_SECONDS = 15
DOWNLOAD_SIZE = 300_000


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]


class XDisplay:
    """Just enough of Xlib to ask a window to close the way a window
    manager's close button does: a WM_DELETE_WINDOW client message."""

    CLIENT_MESSAGE = 33

    def __init__(self, name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open X display {name}")

    def request_close(self, window):
        event = XEvent()
        message = event.message
        message.type = self.CLIENT_MESSAGE
        message.window = window
        message.message_type = self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class WindowTest(unittest.TestCase):
    tarvex = None  # set by main()
    tarvexd = None

    def setUp(self):
        self.server = fx.TarvexServer(self.tarvexd, {
            "AutoActivate": 1, "ConfirmExit": 0, "EnableStatistics": 1,
            "Port": fx.free_port(), "StartInTray": 0})
        self.server.prepare()
        self.addCleanup(self.server.remove)
        self.port = self.server.settings["Port"]
        self.payload = fx.write_file(self.server.home / "payload.bin", DOWNLOAD_SIZE, seed=7)
        self.x_info = self.server.root / "x-display"
        self.window = None

    def tearDown(self):
        if self.window and self.window.poll() is None:
            os.killpg(self.window.pid, signal.SIGKILL)
            self.window.wait()

    def start_window(self):
        # The shell tells the test the display xvfb-run chose, its
        # authority file and the pid of tarvex (the shell's own, after exec).
        script = ('printf "%s\\n%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" "$$" > "$0"; '
                  'exec "$1" --data-dir "$2"')
        # The window's own preferences (its position) go to the temporary
        # folder, not to the home of whoever runs the test.
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb",
                           XDG_CONFIG_HOME=str(self.server.root / "config"),
                           XDG_RUNTIME_DIR=str(self.server.root))
        with open(self.server.log_path, "ab") as log:
            self.window = subprocess.Popen(
                ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "sh", "-c", script,
                 str(self.x_info), self.tarvex, str(self.server.data_dir)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=environment,
                start_new_session=True)
        self.server.port = self.port
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            self.assertIsNone(self.window.poll(), f"tarvex ended:\n{self.server.log()}")
            if self.server._greeting_arrives():
                return
            time.sleep(0.1)
        self.fail(f"tarvex gave no greeting within {START_SECONDS} s:\n{self.server.log()}")

    def download(self):
        with ftplib.FTP() as ftp:
            ftp.connect(fx.HOST, self.port, timeout=20)
            ftp.login(fx.USER, fx.PASSWORD)
            chunks = []
            ftp.retrbinary("RETR payload.bin", chunks.append)
            ftp.quit()
        self.assertTrue(b"".join(chunks) == self.payload, "downloaded bytes differ")

    def x_display(self):
        """The display, its authority file and the pid of tarvex."""
        return self.x_info.read_text().split("\n")[:3]

    def x_environment(self):
        display, authority, _ = self.x_display()
        return dict(os.environ, DISPLAY=display, XAUTHORITY=authority)

    def xdotool(self, *words, timeout=20):
        return subprocess.run(["xdotool", *words], capture_output=True, text=True,
                              timeout=timeout, check=True, env=self.x_environment())

    def find_window(self, name):
        found = self.xdotool("search", "--sync", "--onlyvisible", "--pid", self.x_display()[2],
                             "--name", name)
        windows = found.stdout.split()
        self.assertTrue(windows, f"no window {name} of tarvex found: {found.stderr}")
        return int(windows[0])

    def wait_for_focus(self, name):
        """Typing goes to the window with the keyboard focus: waits until the
        window of that name has it."""
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            focused = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"],
                                     capture_output=True, text=True, timeout=20,
                                     env=self.x_environment())
            if focused.stdout.strip() == name:
                return
            time.sleep(0.1)
        self.fail(f"the window {name} never got the keyboard focus")

    def close_window(self):
        display, authority, _ = self.x_display()
        window = self.find_window("Tarvex")
        os.environ["XAUTHORITY"] = authority  # Xlib reads it at connection
        x_display = XDisplay(display)
        try:
            x_display.request_close(window)
        finally:
            x_display.close()
        try:
            status = self.window.wait(CLOSE_SECONDS)
        except subprocess.TimeoutExpired:
            self.fail(f"tarvex still runs {CLOSE_SECONDS} s after its window was closed")
        self.assertEqual(status, 0, self.server.log())

    def wait_for_trace(self, *lines):
        """The trace log is written behind the sessions: waits until it
        holds every line (or the start time is over)."""
        path = self.server.data_dir / "ftptrace.log"
        deadline = time.monotonic() + START_SECONDS
        while True:
            trace = fx.read_trace_log(path)
            if all(line in trace for line in lines) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        for line in lines:
            self.assertIn(line, trace)

    def saved_statistics(self):
        ini = configparser.ConfigParser()
        ini.optionxform = str
        ini.read(self.server.data_dir / "Tarvex.ini", encoding="utf-8")
        return ini["Statistics"]

    def test_serves_a_download_and_saves_counters_on_close(self):
        self.start_window()
        self.download()
        self.wait_for_trace(f"USER {fx.USER}", "RETR payload.bin", "226 Transfer complete")
        self.close_window()
        statistics = self.saved_statistics()
        # The probe for the greeting and the download's session.
        self.assertGreaterEqual(int(statistics["TotalConnections"]), 2)
        self.assertGreaterEqual(int(statistics["TotalSent64"]), DOWNLOAD_SIZE)

    def test_account_wizard_on_first_start_makes_an_account_that_uploads(self):
        # No account yet: the window offers the account wizard at once.
        (self.server.data_dir / "users.xml").unlink()
        share = self.server.root / "share"
        share.mkdir()
        with open(self.server.data_dir / "Tarvex.ini", "a", encoding="utf-8") as ini:
            ini.write(f"DefaultHome={share}\n")
        self.start_window()
        self.find_window("新增帳號精靈")
        self.wait_for_focus("新增帳號精靈")
        name, password = "alice", "Wizard-typed-9"
        # The name page has the focus on its name; Return is Next.
        self.xdotool("type", "--delay", "20", name)
        self.xdotool("key", "Return")
        self.xdotool("type", "--delay", "20", password)
        self.xdotool("key", "Tab")
        self.xdotool("type", "--delay", "20", password)
        self.xdotool("key", "Return")
        # The home folder page proposes DefaultHome.
        self.xdotool("key", "--delay", "300", "Return")
        # Rights: download and list are set; the next box is upload.
        self.xdotool("key", "--delay", "300", "Tab", "space", "Return", "Return")
        self.wait_until_stored(name)

        payload = fx.pattern_bytes(50_000, seed=3)
        with ftplib.FTP() as ftp:
            ftp.connect(fx.HOST, self.port, timeout=20)
            ftp.login(name, password)
            ftp.storbinary("STOR from-wizard.bin", io.BytesIO(payload))
            ftp.quit()
        self.assertTrue((share / "from-wizard.bin").read_bytes() == payload,
                        "the uploaded bytes differ")
        users = (self.server.data_dir / "users.xml").read_bytes().decode("utf-16")
        self.assertIn("<PASSWORD>$y$", users)
        self.assertNotIn(password, users)
        self.close_window()

    def wait_until_stored(self, name):
        path = self.server.data_dir / "users.xml"
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            if path.exists() and f"<NAME>{name}</NAME>" in path.read_bytes().decode("utf-16"):
                return
            time.sleep(0.1)
        self.fail(f"the wizard's account {name} never reached users.xml:\n{self.server.log()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvex", required=True)
    parser.add_argument("--tarvexd", required=True)
    options, rest = parser.parse_known_args()
    WindowTest.tarvex = options.tarvex
    WindowTest.tarvexd = options.tarvexd
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
