"""Runs tarvexd for the real-client tests.

Each test module starts one server on a free loopback port with a fresh data
folder and one account that holds every right, drives it with a real FTP
client and stops it with SIGTERM, the way an operator would. The server must
stop cleanly: a server that ignores SIGTERM or dies with a signal fails the
test that owns it.
"""

import argparse
import hashlib
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

USER = "tester"
PASSWORD = "Tarvex-test-password"
HOST = "127.0.0.1"

# Rights a new account lacks; the tests need all of them.
GRANTED_RIGHTS = ("ALLOW_UPLOAD", "ALLOW_DELETE", "ALLOW_RENAME",
                  "ALLOW_CREATEDIR", "ALLOW_LIST")

# Room for clients that open a few connections at once; failed logins of the
# tests must not put 127.0.0.1 on the IP list.
TEST_SETTINGS = {
    "MaxUsers": 50,
    "MaxIPConnections": 50,
    "MaxLoginAttempts": 0,
    "LogLevel": 3,
    "Timeout": 2,
}

START_SECONDS = 10
STOP_SECONDS = 10


def ephemeral_range():
    try:
        low, high = Path("/proc/sys/net/ipv4/ip_local_port_range").read_text().split()
        return int(low), int(high)
    except (OSError, ValueError):
        return 32768, 60999


def free_port():
    """A free port below the kernel's range of client ports: a port the
    kernel handed out could be taken by a client socket of a test running
    beside this one (the soak test opens thousands) before the server binds
    it, also when the server is restarted on a new port."""
    low = ephemeral_range()[0]
    for _ in range(100):
        port = random.randrange(max(low - 12000, 1024), low)
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
            try:
                probe.bind((HOST, port))
            except OSError:
                continue
            return port
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def pattern_bytes(size, seed):
    """Reproducible content, different for each seed, that no client could
    mistake for text (so any line-end conversion shows)."""
    return random.Random(seed).randbytes(size)


def write_file(path, size, seed):
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    data = pattern_bytes(size, seed)
    path.write_bytes(data)
    return data


def make_tree(root, files, dirs=8):
    """A folder tree of `files` small files spread over `dirs` sub-folders
    (one of them two levels deep) and the root; sizes from 0 to 8 KiB."""
    root = Path(root)
    folders = [root] + [root / f"dir{n:02d}" for n in range(dirs - 1)]
    folders.append(root / "dir00" / "deeper")
    for n in range(files):
        folder = folders[n % len(folders)]
        write_file(folder / f"file{n:03d}.bin", (n * 97) % 8193, seed=n)
    return root


def tree_digest(root):
    """Relative path -> SHA-256 of every file, and the set of folders."""
    root = Path(root)
    files, folders = {}, set()
    for path in root.rglob("*"):
        relative = path.relative_to(root).as_posix()
        if path.is_dir():
            folders.add(relative)
        else:
            files[relative] = hashlib.sha256(path.read_bytes()).hexdigest()
    return files, folders


def read_utf16_xml(path):
    """The root element of one of the server's UTF-16 XML files; raises
    ValueError when the file is empty, torn or not XML."""
    raw = Path(path).read_bytes()
    if not raw.startswith(b"\xff\xfe"):
        raise ValueError(f"{path}: no UTF-16 byte-order mark ({len(raw)} bytes)")
    text = raw[2:].decode("utf-16-le")
    # The declaration names an encoding the parser need not know; the text
    # is already decoded.
    if text.startswith("<?xml"):
        text = text[text.index("?>") + 2:]
    try:
        return ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        raise ValueError(f"{path}: {error}") from error


def read_trace_log(path):
    """The text of a trace log (UTF-8 without byte-order mark); empty when
    the file does not exist."""
    try:
        return Path(path).read_bytes().decode("utf-8")
    except FileNotFoundError:
        return ""


class TarvexServer:
    """One tarvexd process with a temporary data folder and home folder."""

    def __init__(self, tarvexd, settings=None, environment=None, tls=None):
        self.tarvexd = str(tarvexd)
        self.settings = dict(TEST_SETTINGS, **(settings or {}))
        # Variables the server runs with besides the test's own (TZ).
        self.environment = dict(os.environ, **(environment or {}))
        self.tls = dict(tls or {})  # the [TLS] section, none when empty
        self.root = Path(tempfile.mkdtemp(prefix="tarvex-clients-"))
        self.data_dir = self.root / "data"
        self.home = self.root / "home"
        self.work = self.root / "client"
        for folder in (self.data_dir, self.home, self.work):
            folder.mkdir()
        self.log_path = self.root / "tarvexd.log"
        self.port = None
        self.process = None

    # -- set-up -------------------------------------------------------------

    def _tool(self, *words, password=None):
        command = [self.tarvexd, "--data-dir", str(self.data_dir), *words]
        result = subprocess.run(command, input=password, capture_output=True,
                                text=True, timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"{' '.join(command)} failed: {result.stderr}")

    def _write_settings(self):
        lines = ["[Settings]"] + [f"{key}={value}" for key, value in self.settings.items()]
        if self.tls:
            lines += ["[TLS]"] + [f"{key}={value}" for key, value in self.tls.items()]
        (self.data_dir / "Tarvex.ini").write_text("\n".join(lines) + "\n")

    def _add_account(self):
        self._tool("user", "add", USER, "--password-stdin", "--home", str(self.home),
                   password=PASSWORD + "\n")
        for right in GRANTED_RIGHTS:
            self._tool("user", "set", USER, right, "true")

    def _greeting_arrives(self):
        try:
            with socket.create_connection((HOST, self.port), timeout=2) as probe:
                greeting = probe.makefile("rb").readline()
                probe.sendall(b"QUIT\r\n")
                return greeting.startswith(b"220 ")
        except OSError:
            return False

    def _launch(self):
        self.port = free_port()
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                [self.tarvexd, "--data-dir", str(self.data_dir), "--port", str(self.port)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=self.environment)
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False  # most likely the port was taken meanwhile
            if self._greeting_arrives():
                return True
            time.sleep(0.05)
        raise RuntimeError(f"tarvexd gave no greeting within {START_SECONDS} s:\n{self.log()}")

    def prepare(self):
        """Writes the settings and adds the account; the server is not started."""
        self._write_settings()
        self._add_account()
        return self

    def launch(self):
        """Starts the server on the prepared data folder; also restarts it
        there after it ended, keeping every file it wrote."""
        for _ in range(3):
            if self._launch():
                return self
        raise RuntimeError(f"tarvexd did not start:\n{self.log()}")

    def start(self):
        return self.prepare().launch()

    # -- tear-down ----------------------------------------------------------

    def stop(self):
        """SIGTERM, then wait; returns a complaint, or None when it ended well."""
        if self.process is None or self.process.poll() is not None:
            return self._exit_complaint()
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return f"tarvexd did not stop within {STOP_SECONDS} s of SIGTERM"
        return self._exit_complaint()

    def _exit_complaint(self):
        if self.process is None or self.process.returncode == 0:
            return None
        return f"tarvexd ended with status {self.process.returncode}"

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def log(self):
        try:
            return self.log_path.read_text(errors="replace")[-6000:]
        except OSError:
            return ""

    def url(self, path="", credentials=True):
        user = f"{USER}:{PASSWORD}@" if credentials else ""
        return f"ftp://{user}{HOST}:{self.port}/{path}"


class ServerTestCase(unittest.TestCase):
    """Starts one server for the whole class; every test works in folders of
    its own below the home folder and below the client's work folder."""

    tarvexd = None  # set by main()
    settings = None
    server_environment = None
    tls = None

    @classmethod
    def setUpClass(cls):
        if cls.tarvexd is None:
            raise unittest.SkipTest("no --tarvexd given")
        cls.server = TarvexServer(cls.tarvexd, cls.settings, cls.server_environment, cls.tls).start()

    @classmethod
    def tearDownClass(cls):
        complaint = cls.server.stop()
        log = cls.server.log()
        cls.server.remove()
        if complaint:
            raise AssertionError(f"{complaint}\n--- server log ---\n{log}")

    def setUp(self):
        name = self.id().rsplit(".", 1)[-1]
        self.remote = self.server.home / name
        self.local = self.server.work / name
        for folder in (self.remote, self.local):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir(parents=True)

    def run_client(self, command, timeout=60, check=True, **kwargs):
        """Runs a client program; on failure the message shows its output
        and the end of the server's trace."""
        result = subprocess.run(command, capture_output=True, text=True,
                                timeout=timeout, **kwargs)
        if check and result.returncode != 0:
            self.fail(f"{command[0]} ended with {result.returncode}\n"
                      f"--- stdout ---\n{result.stdout[-3000:]}\n"
                      f"--- stderr ---\n{result.stderr[-3000:]}\n"
                      f"--- server log ---\n{self.server.log()}")
        return result

    def assertSameBytes(self, path, expected):
        actual = Path(path).read_bytes()
        self.assertEqual(len(actual), len(expected), f"size of {path}")
        self.assertTrue(actual == expected, f"content of {path} differs")

    def assertInDialog(self, line, dialog):
        """A client's protocol trace holds the line (shows only its end if not)."""
        self.assertTrue(line in dialog, f"{line!r} not in the dialog:\n{dialog[-2000:]}")

    def assertSameTree(self, left, right):
        self.assertEqual(tree_digest(left), tree_digest(right))


def main():
    """Entry point of each test module: `test_x.py --tarvexd PATH [unittest args]`."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvexd", default=os.environ.get("TARVEXD"))
    options, rest = parser.parse_known_args()
    if not options.tarvexd or not os.access(options.tarvexd, os.X_OK):
        sys.exit(f"tarvexd not found: pass --tarvexd PATH (got {options.tarvexd!r})")
    ServerTestCase.tarvexd = options.tarvexd
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)
