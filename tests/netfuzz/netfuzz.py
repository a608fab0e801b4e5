#!/usr/bin/env python3
"""Network fuzzing of a live tarvexd over 127.0.0.1.

Starts tarvexd on a temporary data folder (an ordinary account with a small
quota and an alias, an administrator, a home with files and folders), then
lets several client threads pick weighted random actions for a bounded time:
valid sessions and transfers, SITE administration, races between KICK or an
address block and a client that vanishes, pipelined bursts, lines split into
tiny writes, hostile arguments, aborted and abandoned transfers, clients that
stop reading. It fails when the server dies, stops answering a greeting,
sends a malformed reply (a bare LF, a line without a code, a SITE list cut
short by an entry that looks like its last line), lets an upload outgrow the
quota, keeps a client that stopped reading connected past an idle timeout of
0, writes an account or IP list file that does not parse, does not end
cleanly on SIGTERM, or prints a sanitizer or fault report.

    netfuzz.py --tarvexd PATH [--seed N] [--seconds S] [--clients N] [--skip A,B]

TARVEX_NETFUZZ_SEED and TARVEX_NETFUZZ_SECONDS (default 60) do the same as
the options. The seed replays the actions and their arguments, not the
threads' timing.
"""

import argparse
import collections
import os
import random
import re
import select
import socket
import struct
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "hardening"))

from hardening_support import fixture, read_utf16_xml, write_utf16_text  # noqa: E402

HOST = fixture.HOST
ADMIN = "fuzzadmin"
ADMIN_PASSWORD = "Fuzz-admin-password"
ALIAS = "shared"
QUOTA = 4 << 20
BIG_FILE = "big.bin"
BIG_FILE_SIZE = 4 << 20
REPLY_SECONDS = 12
GREETING_SECONDS = 5
CHECK_EVERY_SECONDS = 5
JOIN_SECONDS = 30
MAX_HELD = 3
STALL_SECONDS = 20
HISTORY = 10
LOG_TAIL_LINES = 60
SANITIZER_MARKERS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer",
                     b"runtime error:", b"AddressSanitizer:DEADLYSIGNAL",
                     b"Exception caught by ThreadExceptionHandler()")
REPLY_START = re.compile(rb"^[0-9]{3}[ -]")
KNOWN_FILES = ["file000.bin", "file001.bin", "dir00/file002.bin", "dir01/file003.bin",
               BIG_FILE, f"/{ALIAS}/alias.txt", "nosuch.bin"]
KNOWN_FOLDERS = ["/", "dir00", "dir00/deeper", "dir01", "..", f"/{ALIAS}", "nosuch"]
COMMAND_WORDS = ["ABOR", "APPE", "BYE", "CDUP", "CWD", "DELE", "HELP", "LIST", "MKD", "NLST",
                 "NOOP", "PASS", "PASV", "P@SW", "PORT", "PWD", "REST", "RETR", "RMD",
                 "RNFR", "RNTO", "SIZE", "STOR", "SYST", "TYPE", "USER", "XCWD", "XMKD",
                 "XPWD", "XRMD", "XCRC", "MDTM", "FEAT", "PSWD", "CLNT", "OPTS", "STAT",
                 "SITE", "SITE MSG", "SITE HELP", "SITE PSWD", "SITE WHO", "SITE KICK",
                 "SITE ADDUSER", "SITE DELUSER", "SITE DESCUSER", "SITE SETATTR",
                 "SITE LISTPATH", "SITE ADDPATH", "SITE DELPATH", "SITE ADDIP",
                 "SITE DELIP", "SITE LISTIP", "SITE LISTUSER"]
HUGE_NUMBERS = ["9223372036854775807", "9223372036854775808", "18446744073709551616",
                "-1", "-9223372036854775808", "2147483648", "4294967296", "1099511627776",
                "99999999999999999999999999", "0x7fffffff", "1e30"]


class Violation(Exception):
    """The server broke one of the promises this fuzzer checks; `kind`
    names the promise, the message shows the case."""

    def __init__(self, kind, detail):
        super().__init__(detail)
        self.kind = kind


class Closed(Exception):
    """The server ended the control connection (an expected outcome)."""


# -- hostile arguments ----------------------------------------------------------

def hostile_argument(rng):
    makers = [
        lambda: b"A" * rng.choice([255, 256, 1024, 2000, 4000, 5000]),
        lambda: b"x\x00y",
        lambda: b"x\ny" if rng.random() < 0.5 else b"x\nL0 forged line",
        lambda: b"x\ry",
        lambda: bytes(rng.randrange(1, 32) for _ in range(rng.randrange(1, 8))),
        lambda: rng.choice([b"%s%s%s%n", b"%USER%", b"%IP%", b"%PATH%", b"%%", b"%1", b"%x%x"]),
        lambda: rng.choice([b"../../../../../etc/passwd", b"..\\..\\..\\windows", b"/..",
                            b"dir00/../../..", b"....//....//", b"\\", b"~", b"*", b"/./././",
                            b"C:\\", b"//", b"dir00/deeper/../../../.."]),
        lambda: rng.choice(HUGE_NUMBERS).encode(),
        lambda: b",".join(rng.choice([b"127", b"0", b"1", b"255", b"256", b"999", b"-1", b""])
                          for _ in range(rng.choice([5, 6, 7]))),
        lambda: bytes([0xff, 0xfe, 0xc3, 0x28, 0x80, 0xed, 0xa0, 0x80]),
        lambda: rng.choice([b"200 x", b"220-evil", b"226 Transfer complete.", b"421 bye",
                            b"331", b"200-\t200 x"]),
        lambda: b" ".join(hostile_word(rng) for _ in range(rng.randrange(2, 6))),
        lambda: b"",
    ]
    return rng.choice(makers)()


def hostile_word(rng):
    return rng.choice([b"x", b"+", b"++", b"\x01", b"%s", b"..", b"-1", b"\xff", b"fz0-1",
                       b"ALLOW_UPLOAD", b"HOME", b"PASSWORD", b"ENABLE", b"xxxxxx"])


def hostile_line(rng):
    word = rng.choice(COMMAND_WORDS).encode()
    if rng.random() < 0.2:
        word = word.lower()
    return word + b" " + hostile_argument(rng)


# -- control connections ----------------------------------------------------------

def fresh_source(rng):
    """A loopback address of its own for each connection: a failed login
    blocks only that address, and no limit per address is reached."""
    return f"127.{rng.randrange(1, 255)}.{rng.randrange(0, 256)}.{rng.randrange(1, 255)}"


class Session:
    """One raw control connection whose replies are checked as they are read."""

    def __init__(self, port, source, receive_buffer=None):
        self.source = source
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(REPLY_SECONDS)
        self.sock.bind((source, 0))
        self.sock.connect((HOST, port))
        self.pending = bytearray()

    def send(self, data, flags=0):
        self.sock.sendall(data, flags)

    def send_line(self, line):
        self.send((line.encode("utf-8", "surrogateescape") if isinstance(line, str) else line)
                  + b"\r\n")

    def command(self, line):
        self.send_line(line)
        return self.reply()

    def reply(self):
        """(code, lines) of one whole reply, multi-line ones included. What
        has arrived of a reply that is still incomplete stays pending, so a
        read that times out loses nothing."""
        while True:
            parsed = parse_reply(self.pending)
            if parsed:
                code, lines, end = parsed
                del self.pending[:end]
                return code, lines
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Closed()
            self.pending += chunk

    def final_reply(self):
        """The next reply that is not a preliminary 1xx one."""
        code, lines = self.reply()
        while code < 200:
            code, lines = self.reply()
        return code, lines

    def drain(self, seconds):
        """Reads and checks replies until the server stays silent for
        `seconds` or closes."""
        self.sock.settimeout(seconds)
        try:
            while True:
                self.reply()
        except (socket.timeout, Closed, ConnectionError):
            pass
        finally:
            self.sock.settimeout(REPLY_SECONDS)

    def close(self, rng):
        close_socket(self.sock, rng)


def parse_reply(data):
    """(code, lines, end offset) of the first whole reply in `data`, or None
    while it is incomplete. Every line must end in CR LF; the first must
    start with a code; a multi-line reply ends at its code and a space."""
    lines, start = [], 0
    while (newline := data.find(b"\n", start)) >= 0:
        line = bytes(data[start:newline])
        start = newline + 1
        if not line.endswith(b"\r"):
            raise Violation("bare LF inside a reply",
                            f"{line[:200]!r} then {bytes(data[start:start + 80])!r}")
        lines.append(line[:-1])
        if not REPLY_START.match(lines[0]):
            raise Violation("reply line without a code", repr(lines[0][:200]))
        if lines[0][3:4] == b" " or (len(lines) > 1 and lines[-1].startswith(lines[0][:3] + b" ")):
            return int(lines[0][:3]), lines, start
    return None


def close_socket(sock, rng):
    """An orderly close, or a reset as a crashed client leaves it."""
    if rng.random() < 0.5:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


# -- data connections ----------------------------------------------------------

class DataChannel:
    """A prepared data connection: the address of a PASV reply to connect
    to, or a listener announced with PORT that the server connects to."""

    def __init__(self, source, passive_address=None, listener=None):
        self.source, self.passive_address, self.listener = source, passive_address, listener

    def open(self):
        if self.passive_address:
            return socket.create_connection(self.passive_address, timeout=REPLY_SECONDS,
                                            source_address=(self.source, 0))
        self.listener.settimeout(REPLY_SECONDS)
        sock, _ = self.listener.accept()
        sock.settimeout(REPLY_SECONDS)
        return sock

    def close(self):
        if self.listener:
            self.listener.close()


def prepare_passive(session, rng):
    code, lines = session.command(rng.choice(["PASV", "PASV", "P@SW"]))
    numbers = re.search(rb"\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)", lines[0])
    if code != 227 or not numbers:
        return None
    parts = [int(n) for n in numbers.groups()]
    return DataChannel(session.source, (".".join(map(str, parts[:4])), parts[4] * 256 + parts[5]))


def prepare_active(session):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((session.source, 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    address = session.source.replace(".", ",")
    code, _ = session.command(f"PORT {address},{port // 256},{port % 256}")
    if code != 200:
        listener.close()
        return None
    return DataChannel(session.source, listener=listener)


# -- one client thread ----------------------------------------------------------

class Client:
    """What an action works with: its random source, the server, its own
    file names and a record of its last steps."""

    def __init__(self, fuzz, number):
        self.fuzz, self.number = fuzz, number
        self.rng = random.Random(f"{fuzz.seed}/{number}")
        self.history = collections.deque(maxlen=HISTORY)
        self.actions_run = collections.Counter()
        self.serial = 0

    def note(self, text):
        self.history.append(f"{time.monotonic() - self.fuzz.started:6.1f}s {text}")

    def new_name(self, stem="c"):
        self.serial += 1
        return f"{stem}{self.number}-{self.serial}.bin"

    def connect(self, source=None, receive_buffer=None):
        session = Session(self.fuzz.server.port, source or fresh_source(self.rng), receive_buffer)
        session.reply()
        return session

    def login(self, account=None, receive_buffer=None):
        user, password = account or self.rng.choice([(fixture.USER, fixture.PASSWORD)] * 3
                                                    + [(ADMIN, ADMIN_PASSWORD)])
        session = self.connect(receive_buffer=receive_buffer)
        session.command(f"USER {user}")
        code, _ = session.command(f"PASS {password}")
        if code != 230:
            raise Closed()
        return session

    def admin(self):
        return self.login((ADMIN, ADMIN_PASSWORD))

    def transfer(self, session, command, upload=None, mode=None):
        """Runs one transfer command over a PASV or PORT data connection that
        is made and used fully, never made, made and dropped at once, or
        dropped part-way."""
        rng = self.rng
        mode = mode or rng.choices(["complete", "never", "half", "early"], [8, 1, 1, 2])[0]
        channel = prepare_passive(session, rng) if rng.random() < 0.6 else prepare_active(session)
        if channel is None:
            return
        self.note(f"{command} ({'passive' if channel.passive_address else 'active'}, {mode})")
        try:
            session.send_line(command)
            if mode == "never":
                session.drain(rng.uniform(0.1, 1.5))
                session.close(rng)
                return
            code, _ = session.reply()
            if code >= 200:
                return
            with channel.open() as data:
                move_data(data, upload, mode, rng)
            session.final_reply()
        finally:
            channel.close()


def move_data(data, upload, mode, rng):
    if mode == "half":
        close_socket(data, rng)
    elif upload is not None:
        data.sendall(upload if mode == "complete" else upload[:rng.randrange(len(upload) + 1)])
        if mode == "early":
            close_socket(data, rng)
    elif mode == "complete":
        while data.recv(1 << 16):
            pass
    else:
        data.recv(rng.randrange(1, 1 << 16))
        close_socket(data, rng)


# -- actions of a valid session ----------------------------------------------------

def op_cwd(c, s):
    s.command(f"{c.rng.choice(['CWD', 'XCWD'])} {c.rng.choice(KNOWN_FOLDERS)}")


def op_list(c, s):
    c.transfer(s, c.rng.choice(["LIST", "NLST", "LIST -la", "NLST *.bin", f"LIST /{ALIAS}",
                                "LIST dir00", "NLST nosuch"]))


def op_retr(c, s):
    if c.rng.random() < 0.3:
        s.command(f"REST {c.rng.randrange(0, 9000)}")
    c.transfer(s, f"RETR {c.rng.choice(KNOWN_FILES)}")


def op_upload(c, s):
    name = c.rng.choice([c.new_name(), c.new_name(f"/{ALIAS}/c")])
    c.transfer(s, f"{c.rng.choice(['STOR', 'APPE'])} {name}",
               upload=c.rng.randbytes(c.rng.randrange(0, 4096)))
    if c.rng.random() < 0.5:
        s.command(f"REST {c.rng.randrange(0, 5000)}")
        c.transfer(s, f"APPE {name}", upload=c.rng.randbytes(c.rng.randrange(0, 2048)))
    if c.rng.random() < 0.5:
        s.command(f"RNFR {name}")
        s.command(f"RNTO {c.new_name('r')}")
    elif c.rng.random() < 0.8:
        s.command(f"DELE {name}")


def op_folders(c, s):
    name = c.new_name("d")
    s.command(f"{c.rng.choice(['MKD', 'XMKD'])} {name}")
    if c.rng.random() < 0.5:
        s.command(f"CWD {name}")
        s.command("CDUP")
    s.command(f"{c.rng.choice(['RMD', 'XRMD'])} {name}")


def op_info(c, s):
    s.command(f"{c.rng.choice(['SIZE', 'MDTM', 'XCRC'])} {c.rng.choice(KNOWN_FILES)}")


def op_chatter(c, s):
    s.command(c.rng.choice(["HELP", "HELP RETR", "HELP KICK", "FEAT", "STAT", "SYST", "PWD",
                            "XPWD", "NOOP", "TYPE I", "TYPE A", "OPTS UTF8 ON", "SITE HELP",
                            "SITE MSG hello", "CLNT fuzz", "PSWD a b"]))


VALID_OPERATIONS = [(op_cwd, 3), (op_list, 4), (op_retr, 3), (op_upload, 3),
                    (op_folders, 2), (op_info, 2), (op_chatter, 3)]


def pick(rng, table):
    functions, weights = zip(*table)
    return rng.choices(functions, weights)[0]


def valid_session(c):
    s = c.login()
    for _ in range(c.rng.randrange(3, 12)):
        operation = pick(c.rng, VALID_OPERATIONS)
        c.note(operation.__name__)
        operation(c, s)
    s.command("QUIT")


# -- administration ----------------------------------------------------------

def fuzz_account_name(c):
    """Names of accounts the fuzzer may add, change and delete: plain ones
    and ones with control characters, spaces, codes or markup in them."""
    return c.rng.choice([f"fz{c.number}-{c.rng.randrange(5)}", f"fz\x01{c.number}", "fz\x1b[0m",
                         "fz<a>&amp;", "200-fz", "fz\x7f", "fz\u00e9\u4e2d", f"fz%s{c.number}"])


def site_list(s, command):
    """A multi-line SITE reply whose stored entries (user names, IP filter
    entries) must not end it before its own last line."""
    code, lines = s.command(command)
    if code == 200 and lines[-1] != b"200 SITE command successful.":
        raise Violation(f"{command} ended early",
                        f"at {lines[-1][:200]!r} after {len(lines)} lines")


def admin_command(c, s):
    name, rng = fuzz_account_name(c), c.rng
    folder = str(c.fuzz.server.root / "shared")
    line = rng.choice([
        f"SITE ADDUSER {name} pw{rng.randrange(9)}", f"SITE DELUSER {name}",
        f"SITE DESCUSER {name}", f"SITE LISTPATH {name}", f"SITE ADDPATH {name} {folder} al x-x-x-",
        f"SITE DELPATH {name} al", f"SITE ADDIP 10.{rng.randrange(256)}.0.1",
        f"SITE ADDIP {rng.choice(['200 x', '200-x', '200'])}",
        f"SITE ADDIP 10.1.0.1-10.1.0.{rng.randrange(256)}",
        f"SITE DELIP 10.{rng.randrange(256)}.0.1",
        f"SITE SETATTR {name} "
        f"{rng.choice(['ENABLE', 'PASSWORD', 'ALLOW_UPLOAD', 'HOME', 'COLOR'])} "
        f"{rng.choice(['true', 'false', '/nonexistent', folder, 'x'])}",
        f"SITE KICK {rng.choice([name, 'nobody', fixture.USER])}", "HELP", "SITE HELP"])
    c.note(repr(line))
    s.command(line)


def admin_session(c):
    s = c.admin()
    for _ in range(c.rng.randrange(2, 10)):
        if c.rng.random() < 0.3:
            site_list(s, c.rng.choice(["SITE WHO", "SITE LISTIP", "SITE LISTUSER"]))
        else:
            admin_command(c, s)
    s.command("QUIT")


def kick_race(c):
    """A client names itself with USER and vanishes 0 to 45 ms after an
    administrator asked to kick that name or its address."""
    admin = c.admin()
    for _ in range(c.rng.randrange(2, 8)):
        victim = c.connect()
        name = c.rng.choice([f"victim{c.number}", "200 victim", f"v{c.rng.randrange(99)}"])
        victim.command(f"USER {name}")
        target = victim.source if c.rng.random() < 0.3 else name
        c.note(f"USER {name!r}; SITE KICK {target!r}")
        admin.send_line(f"SITE KICK {target}")
        time.sleep(c.rng.uniform(0, 0.045))
        victim.close(c.rng)
        admin.reply()


def block_race(c):
    """Failed logins up to the limit from one address while other
    connections from it vanish as the block ends them."""
    attempts = c.fuzz.max_login_attempts
    if attempts == 0:
        return
    source = fresh_source(c.rng)
    others = [c.connect(source) for _ in range(c.rng.randrange(1, 4))]
    s = c.connect(source)
    s.command(f"USER nobody{c.number}")
    c.note(f"{attempts} failed logins from {source}, {len(others)} others vanish")
    for _ in range(attempts - 1):
        s.command("PASS wrong")
    s.send_line("PASS wrong")
    time.sleep(c.rng.uniform(0, 0.045))
    for other in others:
        other.close(c.rng)
    s.drain(1)


def reply_code_name(c):
    """A user name that looks like a reply (or holds a line feed) in the
    online list while an administrator reads it."""
    name = c.rng.choice(["200 x", "200 SITE", "200-x", "226 done", "x\nL0 forged", "331 x\r"])
    victim = c.connect()
    c.note(f"USER {name!r}; SITE WHO")
    victim.command(f"USER {name}")
    admin = c.admin()
    site_list(admin, "SITE WHO")
    victim.close(c.rng)
    admin.close(c.rng)


# -- hostile traffic ----------------------------------------------------------

def hostile_commands(c):
    s = c.login() if c.rng.random() < 0.7 else c.connect()
    for _ in range(c.rng.randrange(3, 15)):
        line = hostile_line(c.rng)
        c.note(f"hostile {line[:60]!r}")
        s.send_line(line)
        s.drain(0.3)
    s.close(c.rng)


def pipelined_burst(c):
    s = c.login()
    lines = []
    for _ in range(c.rng.randrange(10, 300)):
        lines.append(hostile_line(c.rng) if c.rng.random() < 0.3 else
                     c.rng.choice([b"NOOP", b"PWD", b"HELP", b"SYST", b"CWD dir00", b"CDUP",
                                   b"SIZE file000.bin", b"TYPE I", b"REST 5", b"FEAT", b"",
                                   b" NOOP", b"MKD x", b"RMD x", b"SITE WHO"]))
    burst = b"\r\n".join(lines) + b"\r\n"
    c.note(f"burst of {len(lines)} lines, {len(burst)} bytes")
    s.send(burst)
    s.drain(1)
    s.close(c.rng)


def pasv_list_pile(c):
    """PASV, then many listings that all wait for a data connection that
    never comes."""
    s = c.login()
    s.command("PASV")
    writes = c.rng.randrange(1, 60)
    c.note(f"PASV then {writes} writes of 600 LIST, no data connection")
    for _ in range(writes):
        s.send(b"LIST\r\n" * 600)
        time.sleep(0.02)
    s.drain(c.rng.uniform(0.5, 3))
    s.close(c.rng)


def split_writes(c):
    s = c.connect()
    lines = [f"USER {fixture.USER}", f"PASS {fixture.PASSWORD}", "PWD", "CWD dir00", "HELP",
             "SIZE file002.bin", "SITE HELP", "NOOP", "QUIT"]
    c.note("commands written a few bytes at a time")
    for line in lines:
        data = line.encode() + b"\r\n"
        while data:
            size = c.rng.randrange(1, 4)
            s.send(data[:size])
            data = data[size:]
            time.sleep(c.rng.uniform(0, 0.01))
        s.reply()


def abort_transfer(c):
    """ABOR in the middle of a download or an upload, as a plain line or as
    urgent data."""
    s = c.admin()
    s.command("TYPE I")
    channel = prepare_passive(s, c.rng) if c.rng.random() < 0.5 else prepare_active(s)
    if channel is None:
        return
    style = c.rng.choice(["plain", "urgent line", "telnet"])
    upload = c.rng.random() < 0.4
    c.note(f"ABOR ({style}) during {'STOR' if upload else 'RETR'}")
    try:
        s.send_line(f"STOR {c.new_name('a')}" if upload else f"RETR {BIG_FILE}")
        if s.reply()[0] >= 200:
            return
        with channel.open() as data:
            if upload:
                data.sendall(c.rng.randbytes(1 << 18))
            else:
                data.recv(1 << 16)
            send_abort(s, style)
            s.drain(2)
    finally:
        channel.close()


def send_abort(s, style):
    if style == "plain":
        s.send(b"ABOR\r\n")
    elif style == "urgent line":
        s.send(b"ABOR\r\n", socket.MSG_OOB)
    else:
        s.send(b"\xff\xf4\xff", socket.MSG_OOB)
        s.send(b"\xf2ABOR\r\n")


def abrupt_close(c):
    rng = c.rng
    way = rng.choice(["at once", "mid-line", "mid-download", "mid-upload"])
    c.note(f"vanish {way}")
    if way == "at once":
        close_socket(socket.create_connection((HOST, c.fuzz.server.port),
                                              source_address=(fresh_source(rng), 0)), rng)
        return
    s = c.admin()
    if way == "mid-line":
        s.send(rng.choice([b"RETR big", b"USER ", b"SITE WH", b"LIST\r\nNLS"]))
        time.sleep(rng.uniform(0, 0.05))
    else:
        upload = rng.randbytes(1 << 20) if way == "mid-upload" else None
        command = f"STOR {c.new_name('v')}" if upload else f"RETR {BIG_FILE}"
        c.transfer(s, command, upload=upload, mode="early")
    s.close(rng)


def stalled_reader(c):
    """A client that asks for many long replies and never reads them. With
    an idle timeout of 0 the server must drop it soon after it fell silent;
    otherwise it stays connected until the server has been told to stop."""
    if not c.fuzz.may_hold():
        return
    s = c.login((fixture.USER, fixture.PASSWORD), receive_buffer=4096)
    s.sock.settimeout(2)
    c.note("HELP flood, never reading")
    try:
        for _ in range(40):
            s.send(b"HELP\r\n" * 600)
    except socket.timeout:
        pass
    if c.fuzz.idle_timeout > 0:
        c.fuzz.hold(s.sock)
        return
    if not hung_up(s.sock, STALL_SECONDS):
        s.close(c.rng)
        raise Violation("a client that stopped reading stays connected",
                        f"{STALL_SECONDS} s later, with an idle timeout of 0")
    s.close(c.rng)


def hung_up(sock, seconds):
    """The peer closed or reset the connection within `seconds`; unread data
    does not hide it."""
    poller = select.poll()
    poller.register(sock, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
    return bool(poller.poll(seconds * 1000))


def help_flood(c):
    s = c.login()
    c.note("HELP flood, reading")
    for _ in range(c.rng.randrange(2, 10)):
        s.send(b"HELP\r\n" * 600)
        for _ in range(600):
            s.reply()
    s.close(c.rng)


def huge_rest_upload(c):
    """REST far beyond the quota, then an upload: the file must not grow
    past what the quota allows."""
    s = c.login((fixture.USER, fixture.PASSWORD))
    name = c.new_name("q")
    offset = c.rng.choice(["1099511627776", "4294967296", "9223372036854775807",
                           "9223372036854775000", str(QUOTA + 1), "-1"])
    c.note(f"REST {offset} then an upload of {name}")
    s.command(f"REST {offset}")
    command = c.rng.choices(["STOR", "APPE"], [3, 1])[0]
    c.transfer(s, f"{command} {name}", upload=b"q" * 100, mode="complete")
    path = c.fuzz.server.home / name
    size = path.stat().st_size if path.exists() else 0
    if size > QUOTA:
        raise Violation("an upload outgrew the quota",
                        f"{name} has {size} bytes, the quota is {QUOTA} (REST {offset})")
    s.command(f"DELE {name}")


ACTIONS = [(valid_session, 14), (admin_session, 6), (kick_race, 6), (block_race, 3),
           (reply_code_name, 3), (hostile_commands, 10), (pipelined_burst, 5),
           (pasv_list_pile, 2), (split_writes, 3), (abort_transfer, 5), (abrupt_close, 6),
           (stalled_reader, 1), (help_flood, 2), (huge_rest_upload, 3)]


# -- the server under test ----------------------------------------------------------

def choose_settings(rng):
    """The server's settings for this run: a short idle timeout (0: a client
    silent for a second is dropped) and sometimes an address block after a
    few failed logins."""
    return {"MaxUsers": 400, "MaxIPConnections": 20, "LogLevel": 3,
            "Timeout": rng.choice([0, 1, 1]), "MaxLoginAttempts": rng.choice([0, 2, 3]),
            "EnableUtf8Option": rng.choice([0, 1])}


def edit_account(server, name, replacements):
    """Changes elements of one account in users.xml before the server reads
    it; the command-line tool cannot set quotas or the administrator flag."""
    path = server.data_dir / "users.xml"
    text = path.read_bytes()[2:].decode("utf-16-le")
    marker = f"<NAME>{name}</NAME>"
    start = text.index(marker)
    end = text.index("</USER>", start)
    account = text[start:end]
    for old, new in replacements:
        if old not in account:
            raise RuntimeError(f"no {old} for {name} in {path}")
        account = account.replace(old, new)
    write_utf16_text(path, text[:start] + account + text[end:])


def prepare_server(tarvexd, settings):
    server = fixture.TarvexServer(tarvexd, settings).prepare()
    fixture.make_tree(server.home, files=12, dirs=3)
    fixture.write_file(server.home / BIG_FILE, BIG_FILE_SIZE, seed=1)
    admin_home = server.root / "adminhome"
    fixture.write_file(admin_home / BIG_FILE, BIG_FILE_SIZE, seed=2)
    (server.root / ALIAS).mkdir()
    (server.root / ALIAS / "alias.txt").write_text("shared\n")
    server._tool("user", "add", ADMIN, "--password-stdin", "--home", str(admin_home),
                 password=ADMIN_PASSWORD + "\n")
    for right in fixture.GRANTED_RIGHTS:
        server._tool("user", "set", ADMIN, right, "true")
    edit_account(server, ADMIN, [("<ADMINISTRATOR>0</ADMINISTRATOR>",
                                  "<ADMINISTRATOR>1</ADMINISTRATOR>")])
    edit_account(server, fixture.USER, [("<DISKSPACE_MAX>0</DISKSPACE_MAX>",
                                         f"<DISKSPACE_MAX>{QUOTA}</DISKSPACE_MAX>")])
    return server


def add_alias(server):
    """The ordinary account's alias, added the way an administrator would."""
    session = Session(server.port, HOST)
    session.reply()
    for line in (f"USER {ADMIN}", f"PASS {ADMIN_PASSWORD}",
                 f"SITE ADDPATH {fixture.USER} {server.root / ALIAS} {ALIAS} xxxxxx"):
        code, lines = session.command(line)
    session.command("QUIT")
    if code != 200:
        raise RuntimeError(f"could not add the alias: {lines}")


# -- the run ----------------------------------------------------------

class Fuzz:
    """The run's shared state: the server, the failures, the held sockets."""

    def __init__(self, seed, seconds, server, settings):
        self.seed, self.seconds, self.server = seed, seconds, server
        self.max_login_attempts = settings["MaxLoginAttempts"]
        self.idle_timeout = settings["Timeout"]
        self.started = time.monotonic()
        self.stop_asked = threading.Event()
        self.lock = threading.Lock()
        self.failures = {}  # kind -> [first time, first detail, count]; guarded by lock
        self.held = []  # guarded by lock

    def fail(self, kind, detail="", fatal=False):
        """Records a failure; the clients go on unless the server is gone,
        so one run shows every kind of failure it meets."""
        with self.lock:
            if kind in self.failures:
                self.failures[kind][2] += 1
            else:
                self.failures[kind] = [time.monotonic() - self.started, detail, 1]
        if fatal:
            self.stop_asked.set()

    def may_hold(self):
        with self.lock:
            return len(self.held) < MAX_HELD

    def hold(self, sock):
        with self.lock:
            self.held.append(sock)

    def release_held(self):
        with self.lock:
            for sock in self.held:
                sock.close()
            self.held.clear()


def client_loop(fuzz, client, actions):
    while not fuzz.stop_asked.is_set():
        action = pick(client.rng, actions)
        client.note(action.__name__)
        try:
            action(client)
        except ConnectionRefusedError:
            # Nobody listens: the server is going down; keep the history
            # of what happened before.
            client.history.pop()
            fuzz.stop_asked.wait(0.1)
            continue
        except (OSError, Closed):
            if fuzz.server.process.poll() is not None:
                fuzz.fail("tarvexd died", f"status {fuzz.server.process.returncode}", fatal=True)
        except Violation as violation:
            fuzz.fail(violation.kind, f"client {client.number}, {action.__name__}: {violation}")
        client.actions_run[action.__name__] += 1


def greeting_answers(server):
    """A fresh connection gets a well-formed first line in time."""
    try:
        with socket.create_connection((HOST, server.port), timeout=GREETING_SECONDS) as probe:
            probe.settimeout(GREETING_SECONDS)
            ready, _, _ = select.select([probe], [], [], GREETING_SECONDS)
            line = probe.recv(512) if ready else b""
            return line.startswith((b"220", b"421")) and line.endswith(b"\r\n")
    except OSError:
        return False


def unreadable_data_files(server):
    for name in ("users.xml", "iplist.xml"):
        path = server.data_dir / name
        if path.exists():
            try:
                read_utf16_xml(path)
            except (ValueError, UnicodeDecodeError) as error:
                yield name, str(error)


def checkpoint(fuzz):
    """The server lives, greets in time and keeps its files readable; a
    server that is gone ends the run."""
    if fuzz.server.process.poll() is not None:
        fuzz.fail("tarvexd died", f"status {fuzz.server.process.returncode}", fatal=True)
    elif not greeting_answers(fuzz.server):
        fuzz.fail(f"no greeting within {GREETING_SECONDS} s")
    for name, error in unreadable_data_files(fuzz.server):
        fuzz.fail(f"{name} does not parse", error)


def watch(fuzz):
    deadline = fuzz.started + fuzz.seconds
    while not fuzz.stop_asked.wait(min(CHECK_EVERY_SECONDS, max(0, deadline - time.monotonic()))):
        checkpoint(fuzz)
        if time.monotonic() >= deadline:
            fuzz.stop_asked.set()


def sanitizer_report(log_path):
    """The sanitizer's or fault handler's report in the server's output, if any."""
    data = Path(log_path).read_bytes()
    starts = [data.find(marker) for marker in SANITIZER_MARKERS if marker in data]
    if not starts:
        return None
    return data[min(starts):][:12000].decode(errors="replace")


def finish(fuzz, threads):
    deadline = time.monotonic() + JOIN_SECONDS
    for thread in threads:
        thread.join(max(0, deadline - time.monotonic()))
    stuck = [thread.name for thread in threads if thread.is_alive()]
    if stuck:
        fuzz.fail("client threads did not finish", str(stuck))
    checkpoint(fuzz)
    # Stalled clients are still connected when the server is told to stop.
    complaint = fuzz.server.stop()
    fuzz.release_held()
    if complaint:
        fuzz.fail("no clean stop on SIGTERM", complaint)
    report = sanitizer_report(fuzz.server.log_path)
    if report:
        fuzz.fail("a report in the server's output", f"\n{report}")


def log_tail(log_path):
    lines = Path(log_path).read_bytes().decode(errors="replace").splitlines()
    return "\n".join(lines[-LOG_TAIL_LINES:])


def print_failure(fuzz, clients):
    print(f"netfuzz: FAILED (seed {fuzz.seed}; replay with --seed {fuzz.seed})")
    for kind, (when, detail, count) in fuzz.failures.items():
        print(f"--- {when:6.1f}s {kind} ({count}x; the first): {detail}")
    for client in clients:
        print(f"--- last actions of client {client.number}:")
        print("\n".join(f"    {step}" for step in client.history))
    print(f"--- end of tarvexd's output ({fuzz.server.log_path}):")
    print(log_tail(fuzz.server.log_path))
    print(f"netfuzz: data kept in {fuzz.server.root}")


def chosen_actions(skipped):
    unknown = set(skipped) - {action.__name__ for action, _ in ACTIONS}
    if unknown:
        sys.exit(f"no such actions: {sorted(unknown)}")
    return [(action, weight) for action, weight in ACTIONS if action.__name__ not in skipped]


def run(tarvexd, seed, seconds, client_count, actions):
    rng = random.Random(seed)
    settings = choose_settings(rng)
    print(f"netfuzz: seed {seed}, {seconds} s, {client_count} clients, settings {settings}",
          flush=True)
    server = prepare_server(tarvexd, settings).launch()
    add_alias(server)
    fuzz = Fuzz(seed, seconds, server, settings)
    clients = [Client(fuzz, number) for number in range(client_count)]
    threads = [threading.Thread(target=client_loop, args=(fuzz, client, actions), daemon=True,
                                name=f"client{client.number}") for client in clients]
    for thread in threads:
        thread.start()
    watch(fuzz)
    finish(fuzz, threads)
    tally = sum((client.actions_run for client in clients), collections.Counter())
    print("netfuzz: actions run: " + ", ".join(f"{name} {count}" for name, count in
                                                 sorted(tally.items())))
    if fuzz.failures:
        print_failure(fuzz, clients)
        return 1
    print(f"netfuzz: passed (seed {seed})")
    server.remove()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tarvexd", default=os.environ.get("TARVEXD"),
                        help="the server to start (default: $TARVEXD)")
    parser.add_argument("--seed", type=int, default=int(os.environ.get(
        "TARVEX_NETFUZZ_SEED", random.SystemRandom().randrange(1 << 32))),
                        help="repeats a run's choices (default: $TARVEX_NETFUZZ_SEED or random)")
    parser.add_argument("--seconds", type=float,
                        default=float(os.environ.get("TARVEX_NETFUZZ_SECONDS", "60")),
                        help="how long the clients work (default: $TARVEX_NETFUZZ_SECONDS or 60)")
    parser.add_argument("--clients", type=int, default=6, help="client threads (default: 6)")
    parser.add_argument("--skip", default="", help="actions left out, comma-separated "
                        "(to look past a fault already known)")
    options = parser.parse_args()
    # Under the sanitizers a report ends the server at once, so it shows as
    # a death at the next checkpoint as well as in its output.
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    if not options.tarvexd or not os.access(options.tarvexd, os.X_OK):
        sys.exit(f"tarvexd not found: pass --tarvexd PATH (got {options.tarvexd!r})")
    actions = chosen_actions([name for name in options.skip.split(",") if name])
    sys.exit(run(options.tarvexd, options.seed, options.seconds, options.clients, actions))


if __name__ == "__main__":
    main()
