"""Load and soak on loopback: 500 control connections held open, 50 clients
that log in, list, upload, download, rename and delete in a loop, and
clients that vanish in the middle of transfers. Afterwards the server must
answer at once, hold no connection, be back to its idle threads and
descriptors, and every file a client was told complete must be whole.

TARVEX_SOAK_SECONDS sets how long the clients work (60 by default).
"""

import ftplib
import io
import os
import random
import resource
import socket
import struct
import threading
import time
import unittest

from hardening_support import fixture, grant_administrator, login, process_figures

SOAK_SECONDS = float(os.environ.get("TARVEX_SOAK_SECONDS", "60"))
HELD = 500
WORKERS = 50
VANISHERS = 10
# One address admits at most 99 connections, so the clients spread over
# several loopback addresses.
SOURCES = [f"127.0.0.{n}" for n in range(2, 12)]
SETTINGS = {"MaxUsers": 600, "MaxIPConnections": 99, "Timeout": 5}
BIG_FILE_SIZE = 16 << 20
SETTLE_SECONDS = 30
PROMPT_REPLY_SECONDS = 2.0
CONNECTED_TRACE = "使用者建立連線"
DISCONNECTED_TRACE = "使用者已離線"


def raise_descriptor_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 8192 if hard == resource.RLIM_INFINITY else min(hard, 8192)
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]


def reset(sock):
    """Closes with a reset instead of an orderly end, as a crashed client does."""
    if sock is None:
        return
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


class Tally:
    """Figures every client adds to; one lock for all of them."""

    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {"connections held": 0, "transfers done": 0, "failures": 0,
                       "vanished mid-transfer": 0}
        self.failure_samples = []

    def add(self, name, amount=1):
        with self.lock:
            self.counts[name] += amount

    def fail(self, text):
        with self.lock:
            self.counts["failures"] += 1
            if len(self.failure_samples) < 10:
                self.failure_samples.append(text)


def hold_connection(server, source, tally):
    """A raw control connection, logged in and then left idle."""
    sock = socket.create_connection((fixture.HOST, server.port), timeout=10,
                                    source_address=(source, 0))
    reader = sock.makefile("rb")
    replies = [reader.readline()]
    for command in (f"USER {fixture.USER}", f"PASS {fixture.PASSWORD}"):
        sock.sendall(command.encode() + b"\r\n")
        replies.append(reader.readline())
    if not replies[-1].startswith(b"230"):
        tally.fail(f"held connection from {source}: {replies}")
        reader.close()
        sock.close()
        return None
    tally.add("connections held")
    return sock, reader


class Worker(threading.Thread):
    """Uploads, checks, renames, lists and deletes its own files until the
    deadline; `complete` maps every name it was told is complete to the
    bytes it must hold."""

    def __init__(self, server, number, deadline, tally):
        super().__init__(daemon=True)
        self.server, self.number, self.deadline, self.tally = server, number, deadline, tally
        self.source = SOURCES[number % len(SOURCES)]
        self.rng = random.Random(number)
        self.complete = {}

    def run(self):
        n = 0
        while time.monotonic() < self.deadline:
            try:
                with login(self.server, self.source) as ftp:
                    while time.monotonic() < self.deadline:
                        self.round_trip(ftp, n)
                        n += 1
            except (OSError, EOFError, ftplib.Error) as error:
                self.tally.fail(f"worker {self.number}: {error!r}")
                n += 1

    def round_trip(self, ftp, n):
        partial, final = f"w{self.number}-{n}.part", f"w{self.number}-{n}.bin"
        data = fixture.pattern_bytes(self.rng.randrange(0, 256 << 10), self.number * 100000 + n)
        ftp.storbinary(f"STOR {partial}", io.BytesIO(data))
        self.complete[partial] = data
        received = bytearray()
        ftp.retrbinary(f"RETR {partial}", received.extend)
        if bytes(received) != data:
            self.tally.fail(f"{partial} came back different after its 226")
        ftp.rename(partial, final)
        self.complete[final] = self.complete.pop(partial)
        if final not in ftp.nlst():
            self.tally.fail(f"{final} missing from the listing")
        self.tally.add("transfers done", 3)
        if n % 3 == 2:
            victim = f"w{self.number}-{n - 2}.bin"
            ftp.delete(victim)
            self.complete.pop(victim)


class Vanisher(threading.Thread):
    """Starts an upload or a download and disappears half-way, resetting
    both connections."""

    def __init__(self, server, number, deadline, tally):
        super().__init__(daemon=True)
        self.server, self.number, self.deadline, self.tally = server, number, deadline, tally
        self.source = SOURCES[number % len(SOURCES)]
        self.rng = random.Random(1000 + number)

    def run(self):
        n = 0
        while time.monotonic() < self.deadline:
            data_sock = None
            ftp = None
            try:
                ftp = login(self.server, self.source)
                ftp.voidcmd("TYPE I")
                if n % 2 == 0:
                    data_sock = ftp.transfercmd(f"STOR v{self.number}-{n}.tmp")
                    data_sock.sendall(os.urandom(self.rng.randrange(1, 1 << 20)))
                else:
                    data_sock = ftp.transfercmd("RETR big.bin")
                    data_sock.recv(self.rng.randrange(1, 1 << 20))
                self.tally.add("vanished mid-transfer")
            except (OSError, EOFError, ftplib.Error) as error:
                self.tally.fail(f"vanisher {self.number}: {error!r}")
            finally:
                reset(data_sock)
                reset(ftp.sock if ftp else None)
            n += 1
            time.sleep(self.rng.uniform(0.05, 0.3))


class Sampler(threading.Thread):
    """Highest thread and descriptor counts of the server while it works."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.peak = {"threads": 0, "fds": 0}
        self.stop_asked = threading.Event()

    def run(self):
        while not self.stop_asked.wait(0.5):
            figures = process_figures(self.pid)
            for key in self.peak:
                self.peak[key] = max(self.peak[key], figures[key])


class SoakTest(unittest.TestCase):
    def setUp(self):
        self.descriptor_limit = raise_descriptor_limit()  # the server inherits it
        self.server = fixture.TarvexServer(fixture.ServerTestCase.tarvexd, SETTINGS).prepare()
        grant_administrator(self.server)
        fixture.write_file(self.server.home / "big.bin", BIG_FILE_SIZE, seed=7)
        self.server.launch()
        self.held = []

    def tearDown(self):
        for sock, reader in self.held:
            reader.close()
            sock.close()
        complaint = self.server.stop()
        log = self.server.log()
        self.server.remove()
        if complaint:
            raise AssertionError(f"{complaint}\n--- server log ---\n{log}")

    def test_soak(self):
        pid = self.server.process.pid
        time.sleep(0.5)
        idle = process_figures(pid)
        tally = Tally()
        sampler = Sampler(pid)
        sampler.start()
        self.hold_connections(tally)
        deadline = time.monotonic() + SOAK_SECONDS
        workers = [Worker(self.server, n, deadline, tally) for n in range(WORKERS)]
        vanishers = [Vanisher(self.server, n, deadline, tally) for n in range(VANISHERS)]
        for client in workers + vanishers:
            client.start()
        for client in workers + vanishers:
            client.join(SOAK_SECONDS + 120)
        hung = sum(client.is_alive() for client in workers + vanishers)
        for sock, reader in self.held:
            reader.close()
            sock.close()
        self.held = []
        settled = self.wait_for_idle(pid, idle)
        sampler.stop_asked.set()
        sampler.join()
        reply_seconds, who = self.ask_who()
        final = process_figures(pid)
        print(f"\nsoak figures ({SOAK_SECONDS:.0f} s, descriptor limit {self.descriptor_limit}): "
              + ", ".join(f"{k} {v}" for k, v in tally.counts.items())
              + f", peak threads {sampler.peak['threads']}, peak descriptors {sampler.peak['fds']}"
              + f", peak memory {final['peak_rss_kib']} KiB, idle threads/descriptors"
              + f" {idle['threads']}/{idle['fds']}, after {settled['threads']}/{settled['fds']}"
              + f", first reply after the run {reply_seconds * 1000:.0f} ms", flush=True)
        for sample in tally.failure_samples:
            print("  failure:", sample)

        self.assertEqual(hung, 0, "clients still running long after the deadline")
        self.assertEqual(tally.counts["connections held"], HELD)
        self.assertEqual(tally.counts["failures"], 0, tally.failure_samples)
        self.assertGreater(tally.counts["transfers done"], 0)
        self.assertEqual((settled["threads"], settled["fds"]), (idle["threads"], idle["fds"]),
                         "threads or descriptors not back to their idle numbers")
        self.assertLess(reply_seconds, PROMPT_REPLY_SECONDS)
        self.assertEqual(who, [fixture.USER], "connections still listed after every client left")
        self.assert_connection_trace_balanced()
        self.assert_complete_files_whole(workers)

    def hold_connections(self, tally):
        def open_some(numbers):
            for n in numbers:
                try:
                    held = hold_connection(self.server, SOURCES[n % len(SOURCES)], tally)
                except OSError as error:
                    tally.fail(f"held connection {n}: {error!r}")
                    continue
                if held:
                    self.held.append(held)  # list.append is atomic

        openers = [threading.Thread(target=open_some, args=(range(k, HELD, 5),)) for k in range(5)]
        for opener in openers:
            opener.start()
        for opener in openers:
            opener.join()

    def wait_for_idle(self, pid, idle):
        deadline = time.monotonic() + SETTLE_SECONDS
        while True:
            figures = process_figures(pid)
            settled = figures["threads"] == idle["threads"] and figures["fds"] == idle["fds"]
            if settled or time.monotonic() > deadline:
                return figures
            time.sleep(0.2)

    def ask_who(self):
        """Seconds from connecting to the answer of the login, and the user
        names SITE WHO lists (the asking session is one of them)."""
        started = time.monotonic()
        with login(self.server) as ftp:
            reply_seconds = time.monotonic() - started
            reply = ftp.sendcmd("SITE WHO")
        names = [line.split("\t")[0].strip() for line in reply.splitlines() if "\t" in line]
        return reply_seconds, names

    def assert_connection_trace_balanced(self):
        # The asking session has left as well by now; give the server a moment
        # to trace that.
        deadline = time.monotonic() + 5
        while True:
            log = self.server.log_path.read_text(errors="replace")
            opened, closed = log.count(CONNECTED_TRACE), log.count(DISCONNECTED_TRACE)
            if opened == closed or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(opened, closed, "connections traced as opened and as closed differ")

    def assert_complete_files_whole(self, workers):
        broken = []
        for worker in workers:
            for name, data in worker.complete.items():
                path = self.server.home / name
                if not path.exists() or path.read_bytes() != data:
                    broken.append(name)
        self.assertEqual(broken, [], "files told complete are missing or not whole")


if __name__ == "__main__":
    fixture.main()
