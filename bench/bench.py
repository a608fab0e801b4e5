#!/usr/bin/env python3
"""Tarvex against vsftpd, pure-ftpd and ProFTPD on loopback, with the same
clients.

Started by bench/run.sh, which unpacks the peers, creates the throwaway system
account they log in with and removes it afterwards. Every figure is the
median of five runs (eleven for the single 1 GiB transfers, three for the
scale workload), printed with the lowest and highest run; the runs of the
servers alternate, and each run starts with the next server in turn, so
neither a slow moment of the machine nor the place right after another
workload falls on one server only.
"""

import argparse
import ftplib
import os
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from datetime import datetime
from functools import partial
from pathlib import Path

from scale import IdleSessions
from servers import (HOST, ProftpdServer, PureFtpdServer, SendfileSender, TarvexServer,
                     TlsFiles, VsftpdServer)

MIB = 1024 * 1024
GIB = 1024 * MIB
# BENCH_QUICK=1 shrinks every workload to check the harness in seconds; its
# figures mean nothing.
QUICK = os.environ.get("BENCH_QUICK") == "1"
REPEATS = 1 if QUICK else 5
# A single transfer takes about half a second and scatters most from run to
# run (the receiver's pace, the disk's write-back), so it is repeated more.
TRANSFER_REPEATS = 1 if QUICK else 11
BIG_SIZE = (64 if QUICK else 1024) * MIB
SMALL_FILES, SMALL_SIZE = (200 if QUICK else 2000), 4096
LIST_ENTRIES = 1000 if QUICK else 10000
LIST_ROUNDS = 10
PARALLEL_CLIENTS, PARALLEL_SIZE = (10, 2 * MIB) if QUICK else (50, 20 * MIB)
LOGINS = 50 if QUICK else 500
IDLE_SESSIONS = 20 if QUICK else 200
# Tarvex admits at most 99 connections from one address, so idle sessions
# come from several loopback addresses (for every server alike).
IDLE_SOURCES = ["127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"]
# The scale workload: idle sessions held while busy clients download a
# file of a few MiB over and over. A run takes a minute or two per server.
SCALE_SESSIONS = 200 if QUICK else 2000
SCALE_DOWNLOADERS, SCALE_FILE_SIZE = (10, MIB) if QUICK else (50, 4 * MIB)
SCALE_PROCESSES = 5  # the downloaders' processes, their clients shared out
DOWNLOADER_NICENESS = 10
SCALE_REPEATS = 1 if QUICK else 3
# BENCH_ONLY=download,files runs only the workloads whose key is listed
# (download, upload, files, list, parallel, logins, idle, scale, tls-download,
# tls-upload; tls stands for both of the last), for tuning one.
ONLY = {key for key in os.environ.get("BENCH_ONLY", "").split(",") if key}
# A/B runs of two builds: BENCH_COMPARE=path/to/other/tarvexd adds that
# build as a column of its own ("Tarvex B"), measured in the same rotation;
# BENCH_PEERS=pure-ftpd,vsftpd keeps only the peers named (by column name).
COMPARE = os.environ.get("BENCH_COMPARE", "")
PEERS = {name for name in os.environ.get("BENCH_PEERS", "").split(",") if name}
COMPARE_NAME = "Tarvex B"

# The plain sendfile sender that gives the machine's limit to curl.
LIMIT_PORT = 21020
# Every server is asked the same way: curl, passive mode, plain PASV. The
# time-stamped protocol trace (-v --trace-time) gives the moments at which
# the transfer command left and its final reply arrived.
CURL = ["curl", "--silent", "--show-error", "--disable-epsv", "--max-time", "900",
        "--verbose", "--trace-time"]
TRANSFER_COMMANDS = ("RETR", "STOR", "LIST")
# The TLS workloads: explicit AUTH TLS, PBSZ 0 and PROT P (curl protects the
# data connection once TLS is required), one cipher for every server. The
# certificate is the run's own, hence -k.
TLS_CIPHER = "TLS_AES_128_GCM_SHA256"
CURL_TLS = ["--ssl-reqd", "-k", "--tlsv1.3", "--tls13-ciphers", TLS_CIPHER]
TLS_SESSION = f"* SSL connection using TLSv1.3 / {TLS_CIPHER}"


def size_text(size):
    for unit, scale in (("GiB", GIB), ("MiB", MIB), ("KiB", 1024)):
        if size >= scale and size % scale == 0:
            return f"{size // scale} {unit}"
    return f"{size} bytes"


class Unmeasurable(Exception):
    """The server could not do the workload; the text says why."""


@dataclass
class Row:
    """One line of a printed table: a figure per server from every run."""
    title: str
    unit: str
    higher_is_better: bool
    figures: dict = field(default_factory=dict)  # server name -> [float]
    # The cell of a server that cannot do the workload at all, e.g. "no TLS".
    absent: dict = field(default_factory=dict)  # server name -> text


@dataclass
class Workload:
    rows: list  # [Row]; measure returns one figure for each, in order
    measure: object  # (server, CpuMeter) -> [float]
    repeats: int = REPEATS
    # The server's processor time per unit of work: the row, the units of
    # work one run does, and the factor from seconds to the row's unit.
    cpu: Row = None
    cpu_work: float = 1.0
    cpu_scale: float = 1.0
    # Taking part beside the servers, in the same rotation, but no column.
    others: list = field(default_factory=list)
    tls: bool = False  # run against the servers restarted with TLS required
    failures: dict = field(default_factory=dict)  # server name -> text

    @property
    def title(self):
        return self.rows[0].title


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise Unmeasurable(f"{command[0]} ended with {result.returncode}: "
                           f"{result.stderr.strip()[-300:]}")
    return result


def trace_seconds(stamp):
    """Seconds since midnight of curl's --trace-time stamp (HH:MM:SS.ffffff)."""
    moment = datetime.strptime(stamp, "%H:%M:%S.%f")
    return moment.hour * 3600 + moment.minute * 60 + moment.second + moment.microsecond / 1e6


def command_span(trace):
    """From curl's verbose trace: (the moment the transfer command was sent,
    the moment its final reply arrived), in seconds since midnight. The
    final reply is the first one after the command that is not a 1xx."""
    sent = None
    for line in trace.splitlines():
        stamp, _, rest = line.partition(" ")
        if sent is None:
            if rest.startswith("> ") and rest[2:].split(" ")[0] in TRANSFER_COMMANDS:
                sent = trace_seconds(stamp)
        elif rest.startswith("< ") and rest[2:3] != "1":
            if not rest.startswith("< 2"):
                raise Unmeasurable(f"the transfer ended with {rest[2:].strip()}")
            received = trace_seconds(stamp)
            # A run across midnight.
            return sent, received + (86400 if received < sent else 0)
    raise Unmeasurable("no transfer command and final reply in curl's trace")


def split_at(events, prefix):
    """The events before and after the first one that starts with prefix."""
    for n, event in enumerate(events):
        if event.startswith(prefix):
            return events[:n], events[n + 1:]
    raise Unmeasurable(f"curl's trace has no {prefix[2:]}")


def check_protected(trace):
    """That curl's trace shows what the TLS workloads claim: the control
    connection in TLS with the cipher asked for before the login, PROT P
    answered 200, and a handshake with that cipher after the PASV, on the
    data connection. A server that fell back to clear text would flatter
    its figures."""
    events = [line.partition(" ")[2].rstrip() for line in trace.splitlines()]
    if TLS_SESSION not in split_at(events, "> USER")[0]:
        raise Unmeasurable(f"the login did not run in TLS with {TLS_CIPHER}")
    reply = next(event for event in split_at(events, "> PROT P")[1] + ["< nothing"]
                 if event.startswith("< "))
    if not reply.startswith("< 200"):
        raise Unmeasurable(f"PROT P was answered {reply[2:]}")
    if TLS_SESSION not in split_at(events, "> PASV")[1]:
        raise Unmeasurable(f"the data connection did not run in TLS with {TLS_CIPHER}")


def curl_transfer(arguments, logged_in=lambda: None):
    """Runs curl once; returns (seconds from the transfer command to its
    final reply, bytes moved), and calls `logged_in` as soon as the 230
    reply shows in the trace. Over HTTP (the sendfile sender) there is no
    such reply; curl's time_pretransfer there is the moment the request
    goes out, so the time runs from the request to the last byte."""
    with subprocess.Popen(CURL + ["-w", "%{time_pretransfer} %{time_total} %{size_download} "
                                        "%{size_upload}", *arguments],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as curl:
        trace = []
        for line in curl.stderr:
            trace.append(line)
            if " < 230" in line:
                logged_in()
        out = curl.stdout.read()
    trace = "".join(trace)
    if curl.returncode != 0:
        raise Unmeasurable(f"curl ended with {curl.returncode}: {trace.strip()[-300:]}")
    pretransfer, total, down, up = out.split()[-4:]
    if arguments[-1].startswith("http:"):
        seconds = float(total) - float(pretransfer)
    else:
        if "--ssl-reqd" in arguments:
            check_protected(trace)
        sent, received = command_span(trace)
        seconds = received - sent
    return seconds, int(down) + int(up)


class CpuMeter:
    """The server's processor time from `restart` (at the start of the run,
    or later, once the client has logged in, where the login is not part of
    the work measured) to `spent`."""

    def __init__(self, server):
        self.server = server
        self.measured = hasattr(server, "cpu_seconds")
        if self.measured:
            server.settle_processes()
        self.restart()

    def restart(self):
        self.start = self.server.cpu_seconds() if self.measured else 0.0

    def spent(self):
        self.server.settle_processes()
        return self.server.cpu_seconds() - self.start


def auth_tls_reply(server):
    """The server's reply to AUTH TLS; the session ends there, before any
    handshake. Raises Unmeasurable if the session breaks before a reply."""
    ftp = ftplib.FTP(timeout=30)
    try:
        ftp.connect(HOST, server.port)
        return ftp.sendcmd("AUTH TLS")
    except ftplib.Error as error:
        return str(error)
    except (OSError, EOFError) as error:
        raise Unmeasurable(f"no reply to AUTH TLS: {error!r}") from None
    finally:
        ftp.close()


def raise_file_limit():
    """The scale workload holds thousands of sockets in this process, and
    the servers, started from here, inherit the limit."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 4 * SCALE_SESSIONS + 1024
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(wanted, hard), max(wanted, hard)))


class Bench:
    def __init__(self, options):
        self.work = Path(options.work)
        self.home = self.work / "home"
        self.account = (options.user, os.environ["BENCH_PASSWORD"])
        self.sendfile_limit = options.sendfile_limit
        self.tls_files = TlsFiles(options.tls_certificate, options.tls_key)
        self.remarks = []
        self.sender = SendfileSender(self.sendfile_limit, self.home / "big.bin", LIMIT_PORT,
                                     TRANSFER_REPEATS)
        # Control ports and passive ranges apart from each other and below
        # the kernel's range of client ports.
        self.servers = [
            TarvexServer(options.tarvexd, self.work, 21021, (10000, 14999), self.account),
            VsftpdServer(options.pam_service, options.peers, self.work, 21022, (15000, 19999),
                         self.account),
            PureFtpdServer(options.peers, self.work, 21023, (22000, 26999), self.account),
            ProftpdServer(options.peers, self.work, 21024, (27000, 31999), self.account),
        ]
        if PEERS:
            self.servers = self.servers[:1] + [s for s in self.servers[1:] if s.name in PEERS]
        if COMPARE:
            other = TarvexServer(os.path.realpath(COMPARE), self.work, 21025, (32000, 32767),
                                 self.account, data_folder="tarvex-data-b")
            other.name = COMPARE_NAME
            other.log_path = self.work / "tarvex-b.log"
            self.servers.insert(1, other)

    # -- data ---------------------------------------------------------------

    def make_data(self):
        """Files every server serves from the one home folder."""
        self.home.mkdir(exist_ok=True)
        with open(self.home / "big.bin", "wb") as big, open("/dev/urandom", "rb") as noise:
            for _ in range(BIG_SIZE // (16 * MIB)):
                big.write(noise.read(16 * MIB))
        (self.home / "par.bin").write_bytes(os.urandom(PARALLEL_SIZE))
        (self.home / "scale.bin").write_bytes(os.urandom(SCALE_FILE_SIZE))
        small = self.home / "small"
        small.mkdir(exist_ok=True)
        for n in range(SMALL_FILES):
            (small / f"f{n:04d}.bin").write_bytes(os.urandom(SMALL_SIZE))
        listed = self.home / "list10k"
        listed.mkdir(exist_ok=True)
        for n in range(LIST_ENTRIES):
            (listed / f"entry{n:05d}.txt").touch()
        upload = self.home / "upload"
        upload.mkdir(exist_ok=True)
        upload.chmod(0o777)
        subprocess.run(["sync"], check=True)

    # -- workloads ----------------------------------------------------------

    def download(self, server, meter, curl_options=()):
        """Also times the plain sendfile sender, whose url is HTTP."""
        seconds, moved = curl_transfer([*curl_options, "-o", "/dev/null", server.url("big.bin")],
                                       meter.restart)
        if moved != BIG_SIZE:
            raise Unmeasurable(f"downloaded {moved} of {BIG_SIZE} bytes")
        return [BIG_SIZE / MIB / seconds]

    def upload(self, server, meter, curl_options=()):
        target = self.home / "upload" / "up.bin"
        subprocess.run(["sync"], check=True)
        try:
            seconds, _ = curl_transfer([*curl_options, "-T", str(self.home / "big.bin"),
                                        server.url("upload/up.bin")], meter.restart)
            if target.stat().st_size != BIG_SIZE:
                raise Unmeasurable(f"the server stored {target.stat().st_size} bytes")
        finally:
            target.unlink(missing_ok=True)
        return [BIG_SIZE / MIB / seconds]

    def many_files(self, server, meter):
        # ftplib rather than curl: curl, given many URLs, now and then waits
        # a whole second before it notices its data connection (with every
        # server), which would swamp the figure. retrbinary returns once the
        # 226 has come, so the time covers every RETR whole.
        ftp = self.login_once(server)
        received = []
        meter.restart()
        start = time.monotonic()
        for n in range(SMALL_FILES):
            chunks = []
            ftp.retrbinary(f"RETR small/f{n:04d}.bin", chunks.append)
            received.append(sum(map(len, chunks)))
        seconds = time.monotonic() - start
        ftp.quit()
        if any(size != SMALL_SIZE for size in received):
            raise Unmeasurable("not every file arrived whole")
        return [SMALL_FILES / seconds]

    def listing(self, server, meter):
        """ftplib, with the commands curl sends (CWD, PASV, TYPE A, LIST),
        each LIST timed to its 226; LIST_ROUNDS of them in one session, so
        that the processor time, counted in ticks of 10 ms, is more than a
        tick or two. The figure is their mean."""
        ftp = self.login_once(server)
        seconds = 0.0
        try:
            ftp.cwd("list10k")
            meter.restart()
            for _ in range(LIST_ROUNDS):
                data = socket.create_connection(ftp.makepasv(), timeout=30)
                ftp.voidcmd("TYPE A")
                start = time.monotonic()
                ftp.sendcmd("LIST")  # the 150; an error reply raises
                with data, data.makefile("rb") as stream:
                    entries = sum(1 for line in stream if b"entry" in line)
                ftp.voidresp()
                seconds += time.monotonic() - start
                if entries != LIST_ENTRIES:
                    raise Unmeasurable(f"the listing held {entries} of {LIST_ENTRIES} entries")
            ftp.quit()
        finally:
            ftp.close()
        return [seconds / LIST_ROUNDS * 1000]

    def parallel(self, server, meter):
        """Timed from the first client's RETR to the last client's 226."""
        clients = [subprocess.Popen(CURL + ["-o", "/dev/null", "-w", "%{size_download}",
                                            server.url("par.bin")],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                   for _ in range(PARALLEL_CLIENTS)]
        results = [client.communicate() for client in clients]
        broken = [err.strip()[-200:] or out for (out, err), client in zip(results, clients)
                  if client.returncode != 0 or out.strip() != str(PARALLEL_SIZE)]
        if broken:
            raise Unmeasurable(f"{len(broken)} of {PARALLEL_CLIENTS} downloads failed: "
                               f"{broken[0]}")
        spans = [command_span(err) for _, err in results]
        seconds = max(end for _, end in spans) - min(start for start, _ in spans)
        return [PARALLEL_CLIENTS * PARALLEL_SIZE / MIB / seconds]

    def login_once(self, server, source=HOST):
        ftp = ftplib.FTP(timeout=30, source_address=(source, 0))
        try:
            ftp.connect(HOST, server.port)
            ftp.login(*self.account)
        except (OSError, ftplib.Error) as error:
            ftp.close()
            raise Unmeasurable(f"login failed: {error}") from None
        return ftp

    def logins(self, server, meter):
        start = time.monotonic()
        for _ in range(LOGINS):
            self.login_once(server).quit()
        return [LOGINS / (time.monotonic() - start)]

    def idle_sessions(self, server, meter):
        # A fresh server: memory that ended sessions left behind would be
        # reused by the new ones and hide what a session holds.
        server.restart()
        before = server.memory_kib()
        sessions = []
        try:
            for n in range(IDLE_SESSIONS):
                sessions.append(self.login_once(server, IDLE_SOURCES[n % len(IDLE_SOURCES)]))
            for ftp in sessions:
                ftp.voidcmd("NOOP")  # every session is served, not just queued
            time.sleep(1)
            after = server.memory_kib()
        finally:
            for ftp in sessions:
                try:
                    ftp.quit()
                except (OSError, ftplib.Error):
                    ftp.close()
        return [(after - before) / IDLE_SESSIONS]

    def start_downloaders(self, server):
        """SCALE_DOWNLOADERS clients downloading scale.bin over and over,
        in SCALE_PROCESSES processes; returns them once every client has
        finished its first download."""
        environment = dict(os.environ, BENCH_USER=self.account[0])
        share = SCALE_DOWNLOADERS // SCALE_PROCESSES
        # At niceness 10, as stand-ins for machines elsewhere: at the
        # server's priority their own processor time would be measured
        # into every login's latency, with any server.
        processes = [subprocess.Popen([sys.executable, str(Path(__file__).with_name("scale.py")),
                                       str(server.port), str(share), "scale.bin"],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True, env=environment,
                                      preexec_fn=lambda: os.nice(DOWNLOADER_NICENESS))
                     for _ in range(SCALE_PROCESSES)]
        for process in processes:
            process.stdout.readline()  # "ready", or nothing if it failed
        return processes

    @staticmethod
    def stop_downloaders(processes):
        """Ends them; returns (downloads done, downloads refused, text of
        the first failed client or None)."""
        done, refused, failure = 0, 0, None
        for process in processes:
            out, _ = process.communicate("", timeout=300)
            words = out.split(maxsplit=3)
            if process.returncode != 0 or len(words) < 4:
                failure = failure or f"a downloader process ended with {process.returncode}"
                continue
            done += int(words[0])
            refused += int(words[1])
            if int(words[2]) > 0:
                failure = failure or f"{words[2]} downloaders failed: {words[3].strip()}"
        return done, refused, failure

    def scale(self, server, meter):
        """SCALE_SESSIONS idle sessions logged in while SCALE_DOWNLOADERS
        clients download: sessions that answer a NOOP at the end, PSS per
        idle session, and the 99th percentile of the idle sessions' login
        times (from the connect to the 230)."""
        server.restart()  # as for idle_sessions
        downloaders = self.start_downloaders(server)
        idle = IdleSessions(server.port, self.account, SCALE_SESSIONS)
        try:
            before = server.memory_kib()
            idle.log_in_all()
            answering = idle.answering()
            time.sleep(1)
            after = server.memory_kib()
        finally:
            downloads, refused, failure = self.stop_downloaders(downloaders)
            idle.close()
            server.settle_processes(60)
        if failure:
            raise Unmeasurable(f"while the sessions were held: {failure}")
        if downloads < 2 * SCALE_DOWNLOADERS:
            raise Unmeasurable(f"the downloaders finished only {downloads} downloads")
        if idle.failures:
            self.remark(server, f"{len(idle.failures)} logins failed, e.g. {idle.failures[0]}")
        if refused:
            self.remark(server, f"{refused} of {downloads + refused} downloads refused "
                                "(and tried again)")
        times = sorted(idle.login_seconds())
        if not times:
            raise Unmeasurable(f"no session logged in: {idle.failures[0]}")
        p99 = times[min(len(times) - 1, round(0.99 * len(times)) - 1)]
        return [answering, (after - before) / SCALE_SESSIONS, p99 * 1000]

    def remark(self, server, text):
        """A note under the tables about a figure that was measured."""
        self.remarks.append(f"- {server.name}: {text}")
        print(f"    {server.name}: {text}", file=sys.stderr, flush=True)

    # -- the run ------------------------------------------------------------

    def workloads(self):
        big, small, part, scaled = (size_text(n) for n in
                                    (BIG_SIZE, SMALL_SIZE, PARALLEL_SIZE, SCALE_FILE_SIZE))
        def cpu_row(title, unit):
            return Row(f"{title}: server CPU", unit, False)

        load = f"{SCALE_SESSIONS} idle sessions beside {SCALE_DOWNLOADERS} clients downloading"
        every = {
            "download": Workload([Row(f"{big} download, passive (curl)", "MiB/s", True)],
                                 self.download, TRANSFER_REPEATS,
                                 cpu_row(f"{big} download", "s/GiB"), BIG_SIZE / GIB,
                                 others=[self.sender]),
            "upload": Workload([Row(f"{big} upload, passive (curl)", "MiB/s", True)],
                               self.upload, TRANSFER_REPEATS,
                               cpu_row(f"{big} upload", "s/GiB"), BIG_SIZE / GIB),
            "files": Workload([Row(f"{SMALL_FILES} files of {small}, one session (ftplib)",
                                   "files/s", True)],
                              self.many_files, cpu=cpu_row(f"{SMALL_FILES} files", "us/file"),
                              cpu_work=SMALL_FILES, cpu_scale=1e6),
            "list": Workload([Row(f"LIST of {LIST_ENTRIES:,} entries (ftplib, mean of "
                                  f"{LIST_ROUNDS})", "ms", False)],
                             self.listing, cpu=cpu_row("LIST", "ms/LIST"),
                             cpu_work=LIST_ROUNDS, cpu_scale=1e3),
            "parallel": Workload([Row(f"{PARALLEL_CLIENTS} clients x {part} in parallel (curl)",
                                      "MiB/s", True)],
                                 self.parallel, cpu=cpu_row(f"{PARALLEL_CLIENTS} clients, their "
                                                            "logins included", "s/GiB"),
                                 cpu_work=PARALLEL_CLIENTS * PARALLEL_SIZE / GIB),
            "logins": Workload([Row(f"{LOGINS} logins in a row (ftplib)", "logins/s", True)],
                               self.logins, cpu=cpu_row("logins", "ms/login"),
                               cpu_work=LOGINS, cpu_scale=1e3),
            "idle": Workload([Row(f"{IDLE_SESSIONS} idle logged-in sessions", "KiB PSS/session",
                                  False)], self.idle_sessions),
            "scale": Workload([Row(f"{load} {scaled} files: sessions answering NOOP at the end",
                                   f"of {SCALE_SESSIONS}", True),
                               Row(f"{load}: memory per idle session", "KiB PSS/session", False),
                               Row(f"{load}: login time, 99th percentile", "ms", False)],
                              self.scale, SCALE_REPEATS),
            "tls-download": Workload([Row(f"{big} download, AUTH TLS, PROT P (curl)", "MiB/s",
                                          True)],
                                     partial(self.download, curl_options=CURL_TLS),
                                     TRANSFER_REPEATS, cpu_row(f"{big} download, TLS", "s/GiB"),
                                     BIG_SIZE / GIB, tls=True),
            "tls-upload": Workload([Row(f"{big} upload, AUTH TLS, PROT P (curl)", "MiB/s", True)],
                                   partial(self.upload, curl_options=CURL_TLS),
                                   TRANSFER_REPEATS, cpu_row(f"{big} upload, TLS", "s/GiB"),
                                   BIG_SIZE / GIB, tls=True),
        }
        return [workload for key, workload in every.items()
                if not ONLY or key in ONLY or key.partition("-")[0] in ONLY]

    def measure_once(self, workload, server):
        """Figures of one run, processor time included if the workload has
        that row; raises what the workload raises."""
        meter = CpuMeter(server)
        figures = workload.measure(server, meter)
        if workload.cpu and meter.measured:
            figures = figures + [meter.spent() / workload.cpu_work * workload.cpu_scale]
        return figures

    def switch_tls(self, workload, rows):
        """Every server restarted with TLS required for a TLS workload, or
        plain again after one. A server that does not answer AUTH TLS with
        234 is marked "no TLS" in the workload's rows."""
        for server in self.servers:
            try:
                server.use_tls(self.tls_files if workload.tls else None)
                reply = auth_tls_reply(server) if workload.tls else "234"
            except (RuntimeError, Unmeasurable) as error:
                workload.failures[server.name] = str(error)
                continue
            if not reply.startswith("234"):
                workload.failures[server.name] = f"no TLS: AUTH TLS answered {reply}"
                for row in rows:
                    row.absent[server.name] = "no TLS"

    def measure(self, workload):
        everyone = self.servers + workload.others
        rows = workload.rows + ([workload.cpu] if workload.cpu else [])
        self.switch_tls(workload, rows)
        for repeat in range(workload.repeats):
            first = repeat % len(everyone)
            for server in everyone[first:] + everyone[:first]:
                if server.name in workload.failures:
                    continue
                if server.process.poll() is not None:
                    workload.failures[server.name] = \
                        f"the server had ended (status {server.process.returncode})"
                    continue
                try:
                    figures = self.measure_once(workload, server)
                except (Unmeasurable, OSError, ftplib.Error, subprocess.SubprocessError) as error:
                    workload.failures[server.name] = str(error) or type(error).__name__
                    continue
                for row, figure in zip(rows, figures):
                    row.figures.setdefault(server.name, []).append(figure)
        print(f"  done: {workload.title}", file=sys.stderr, flush=True)

    def machine_limit(self):
        """The same file sent whole with sendfile by a sender that does
        nothing else, to a receiver that only discards it: the machine's
        ceiling, in MiB/s. (The limit to curl, which hands the output 16 KiB
        at a time, is taken inside the download workload.)"""
        path = str(self.home / "big.bin")
        return statistics.median(float(run([self.sendfile_limit, path]).stdout)
                                 for _ in range(TRANSFER_REPEATS))

    def main(self):
        print("Preparing files...", file=sys.stderr, flush=True)
        raise_file_limit()
        self.make_data()
        workloads = self.workloads()
        download = next((w for w in workloads if w.measure == self.download), None)
        taking_part = self.servers + (download.others if download else [])
        try:
            for server in taking_part:
                server.start()
            discarded = self.machine_limit()
            for workload in workloads:
                self.measure(workload)
        finally:
            for server in taking_part:
                server.stop()
        print(report(workloads, discarded, download, [s.name for s in self.servers],
                     self.remarks))


def figure_text(value):
    """One decimal, two below 10 (processor seconds per GiB are about 0.1-3)."""
    return f"{value:.2f}" if abs(value) < 10 else f"{value:.1f}"


def table(rows, repeats_of, names):
    """Markdown: the median of every server's runs, the lowest and highest
    run in brackets, and the ratio of Tarvex's median to the best peer's."""
    header = ["workload", "unit", *names, "Tarvex/best peer"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for row in rows:
        complete = {name: values for name, values in row.figures.items()
                    if len(values) == repeats_of[id(row)]}
        medians = {name: statistics.median(values) for name, values in complete.items()}
        cells = []
        for name in names:
            if name not in complete:
                cells.append(row.absent.get(name, "n/a"))
            elif len(complete[name]) == 1:
                cells.append(figure_text(medians[name]))
            else:
                cells.append(f"{figure_text(medians[name])} ({figure_text(min(complete[name]))}-"
                             f"{figure_text(max(complete[name]))})")
        peers = [medians[name] for name in names[1:] if name in medians and name != COMPARE_NAME]
        ratio = "n/a"
        if names[0] in medians and peers:
            best = max(peers) if row.higher_is_better else min(peers)
            ratio = f"{medians[names[0]] / best:.2f}" if best else "n/a"
        better = "higher" if row.higher_is_better else "lower"
        lines.append("| " + " | ".join([row.title, f"{row.unit} ({better} is better)", *cells,
                                         ratio]) + " |")
    return lines


def report(workloads, discarded, download, names, remarks):
    """The tables, in Markdown, the limits and the download's share of them
    (`download` is that workload, or None when it did not run), then the
    reasons for every missing figure."""
    repeats_of = {}
    for workload in workloads:
        for row in workload.rows + ([workload.cpu] if workload.cpu else []):
            repeats_of[id(row)] = workload.repeats
    figures = [row for workload in workloads for row in workload.rows]
    cpu = [workload.cpu for workload in workloads if workload.cpu]
    lines = ["Medians, lowest and highest run in brackets.", ""]
    lines += table(figures, repeats_of, names)
    if cpu:
        lines += ["", "Server processor time (user and system, reaped session processes "
                      "included) per unit of work:", ""]
        lines += table(cpu, repeats_of, names)
    lines += ["", f"Machine limit: sendfile of the same {size_text(BIG_SIZE)} file over "
                  f"loopback to a receiver that discards it: {discarded:.1f} MiB/s "
                  f"(median of {TRANSFER_REPEATS})."]
    sent = download.rows[0].figures.get(SendfileSender.name, []) if download else []
    if download and len(sent) == download.repeats:
        to_curl = statistics.median(sent)
        lines.append(f"To curl, in turn with the servers' downloads: {to_curl:.1f} MiB/s.")
        tarvex_runs = download.rows[0].figures.get(names[0], [])
        if len(tarvex_runs) == download.repeats:
            tarvex = statistics.median(tarvex_runs)
            lines.append(f"{names[0]}'s download reaches {tarvex / to_curl:.2f} of the limit to "
                         f"curl and {tarvex / discarded:.2f} of the limit to the discarding receiver.")
    notes = [f"- {workload.title}, {name}: {text}"
             for workload in workloads for name, text in workload.failures.items()]
    if notes:
        lines += ["", "Not measured:", *notes]
    if remarks:
        lines += ["", "Remarks:", *remarks]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tarvexd", required=True)
    parser.add_argument("--peers", required=True, help="root of the unpacked peer packages")
    parser.add_argument("--work", required=True, help="scratch folder; its home/ is served")
    parser.add_argument("--user", required=True, help="system account of the peers")
    parser.add_argument("--pam-service", required=True, help="PAM service vsftpd uses")
    parser.add_argument("--sendfile-limit", required=True, help="the built sendfile_limit")
    parser.add_argument("--tls-certificate", required=True, help="PEM certificate of the run")
    parser.add_argument("--tls-key", required=True, help="its private key (mode 0600)")
    options = parser.parse_args()
    if shutil.which("curl") is None:
        sys.exit("curl is needed (scripts/install-deps.sh installs it)")
    Bench(options).main()


if __name__ == "__main__":
    main()
