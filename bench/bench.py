#!/usr/bin/env python3
"""Tarvex against vsftpd and pure-ftpd on loopback, with the same clients.

Started by bench/run.sh, which unpacks the peers, creates the throwaway system
account they log in with and removes it afterwards. Every figure is the
median of five runs (eleven for the single 1 GiB transfers); the runs of the
servers alternate, and each run starts with the next server in turn, so
neither a slow moment of the machine nor the place right after another
workload falls on one server only.
"""

import argparse
import ftplib
import os
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

from servers import HOST, PureFtpdServer, SendfileSender, TarvexServer, VsftpdServer

MIB = 1024 * 1024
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
PARALLEL_CLIENTS, PARALLEL_SIZE = (10, 2 * MIB) if QUICK else (50, 20 * MIB)
LOGINS = 50 if QUICK else 500
IDLE_SESSIONS = 20 if QUICK else 200
# Tarvex admits at most 99 connections from one address, so idle sessions
# come from several loopback addresses (for every server alike).
IDLE_SOURCES = ["127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"]
# BENCH_ONLY=download,files runs only the workloads whose key is listed
# (download, upload, files, list, parallel, logins, idle), for tuning one.
ONLY = {key for key in os.environ.get("BENCH_ONLY", "").split(",") if key}

# The plain sendfile sender that gives the machine's limit to curl.
LIMIT_PORT = 21020
# Every server is asked the same way: curl, passive mode, plain PASV.
CURL = ["curl", "--silent", "--show-error", "--disable-epsv", "--max-time", "900"]


def size_text(size):
    for unit, scale in (("GiB", 1024 * MIB), ("MiB", MIB), ("KiB", 1024)):
        if size >= scale and size % scale == 0:
            return f"{size // scale} {unit}"
    return f"{size} bytes"


class Unmeasurable(Exception):
    """The server could not do the workload; the text says why."""


@dataclass
class Workload:
    title: str
    unit: str
    higher_is_better: bool
    measure: object  # (bench, server) -> float
    repeats: int = REPEATS
    # Taking part beside the servers, in the same rotation, but no column.
    others: list = field(default_factory=list)
    figures: dict = field(default_factory=dict)  # server name -> [float]
    failures: dict = field(default_factory=dict)  # server name -> text


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise Unmeasurable(f"{command[0]} ended with {result.returncode}: "
                           f"{result.stderr.strip()[-300:]}")
    return result.stdout


def curl_times(arguments):
    """Runs curl once; returns (seconds from the transfer command to the end,
    bytes moved)."""
    out = run(CURL + ["-w", "%{time_pretransfer} %{time_total} %{size_download} %{size_upload}",
                      *arguments])
    pretransfer, total, down, up = out.split()[-4:]
    return float(total) - float(pretransfer), int(down) + int(up)


class Bench:
    def __init__(self, options):
        self.work = Path(options.work)
        self.home = self.work / "home"
        self.account = (options.user, os.environ["BENCH_PASSWORD"])
        self.sendfile_limit = options.sendfile_limit
        self.sender = SendfileSender(self.sendfile_limit, self.home / "big.bin", LIMIT_PORT,
                                     TRANSFER_REPEATS)
        # Control ports and passive ranges apart from each other and below
        # the kernel's range of client ports.
        self.servers = [
            TarvexServer(options.tarvexd, self.work, 21021, (10000, 14999), self.account),
            VsftpdServer(options.pam_service, options.peers, self.work, 21022, (15000, 19999),
                         self.account),
            PureFtpdServer(options.peers, self.work, 21023, (22000, 26999), self.account),
        ]

    # -- data ---------------------------------------------------------------

    def make_data(self):
        """Files every server serves from the one home folder."""
        self.home.mkdir(exist_ok=True)
        with open(self.home / "big.bin", "wb") as big, open("/dev/urandom", "rb") as noise:
            for _ in range(BIG_SIZE // (16 * MIB)):
                big.write(noise.read(16 * MIB))
        (self.home / "par.bin").write_bytes(os.urandom(PARALLEL_SIZE))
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

    def download(self, server):
        """Also times the plain sendfile sender, whose url is HTTP."""
        seconds, moved = curl_times(["-o", "/dev/null", server.url("big.bin")])
        if moved != BIG_SIZE:
            raise Unmeasurable(f"downloaded {moved} of {BIG_SIZE} bytes")
        return BIG_SIZE / MIB / seconds

    def upload(self, server):
        target = self.home / "upload" / "up.bin"
        subprocess.run(["sync"], check=True)
        try:
            seconds, _ = curl_times(["-T", str(self.home / "big.bin"),
                                     server.url("upload/up.bin")])
            if target.stat().st_size != BIG_SIZE:
                raise Unmeasurable(f"the server stored {target.stat().st_size} bytes")
        finally:
            target.unlink(missing_ok=True)
        return BIG_SIZE / MIB / seconds

    def many_files(self, server):
        # ftplib rather than curl: curl, given many URLs, now and then waits
        # a whole second before it notices its data connection (with every
        # server), which would swamp the figure.
        ftp = self.login_once(server)
        received = []
        start = time.monotonic()
        for n in range(SMALL_FILES):
            chunks = []
            ftp.retrbinary(f"RETR small/f{n:04d}.bin", chunks.append)
            received.append(sum(map(len, chunks)))
        seconds = time.monotonic() - start
        ftp.quit()
        if any(size != SMALL_SIZE for size in received):
            raise Unmeasurable("not every file arrived whole")
        return SMALL_FILES / seconds

    def listing(self, server):
        listing = self.work / f"list-{server.name}.txt"
        seconds, _ = curl_times(["-o", str(listing), server.url("list10k/")])
        lines = [line for line in listing.read_text(errors="replace").splitlines()
                 if "entry" in line]
        if len(lines) != LIST_ENTRIES:
            raise Unmeasurable(f"the listing held {len(lines)} of {LIST_ENTRIES} entries")
        return seconds * 1000

    def parallel(self, server):
        start = time.monotonic()
        clients = [subprocess.Popen(CURL + ["-o", "/dev/null", "-w", "%{size_download}",
                                            server.url("par.bin")],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                   for _ in range(PARALLEL_CLIENTS)]
        results = [client.communicate() for client in clients]
        seconds = time.monotonic() - start
        broken = [err.strip() or out for (out, err), client in zip(results, clients)
                  if client.returncode != 0 or out.strip() != str(PARALLEL_SIZE)]
        if broken:
            raise Unmeasurable(f"{len(broken)} of {PARALLEL_CLIENTS} downloads failed: "
                               f"{broken[0][-200:]}")
        return PARALLEL_CLIENTS * PARALLEL_SIZE / MIB / seconds

    def login_once(self, server, source=HOST):
        ftp = ftplib.FTP(timeout=30, source_address=(source, 0))
        try:
            ftp.connect(HOST, server.port)
            ftp.login(*self.account)
        except (OSError, ftplib.Error) as error:
            ftp.close()
            raise Unmeasurable(f"login failed: {error}") from None
        return ftp

    def logins(self, server):
        start = time.monotonic()
        for _ in range(LOGINS):
            self.login_once(server).quit()
        return LOGINS / (time.monotonic() - start)

    def idle_sessions(self, server):
        server.settle()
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
        return (after - before) / IDLE_SESSIONS

    # -- the run ------------------------------------------------------------

    def workloads(self):
        big, small, part = (size_text(n) for n in (BIG_SIZE, SMALL_SIZE, PARALLEL_SIZE))
        every = {
            "download": Workload(f"{big} download, passive (curl)", "MiB/s", True, self.download,
                                 TRANSFER_REPEATS, [self.sender]),
            "upload": Workload(f"{big} upload, passive (curl)", "MiB/s", True, self.upload,
                               TRANSFER_REPEATS),
            "files": Workload(f"{SMALL_FILES} files of {small}, one session (ftplib)", "files/s",
                              True, self.many_files),
            "list": Workload(f"LIST of {LIST_ENTRIES:,} entries (curl)", "ms", False, self.listing),
            "parallel": Workload(f"{PARALLEL_CLIENTS} clients x {part} in parallel (curl)",
                                 "MiB/s", True, self.parallel),
            "logins": Workload(f"{LOGINS} logins in a row (ftplib)", "logins/s", True, self.logins),
            "idle": Workload(f"{IDLE_SESSIONS} idle logged-in sessions", "KiB PSS/session", False,
                             self.idle_sessions),
        }
        return [workload for key, workload in every.items() if not ONLY or key in ONLY]

    def measure(self, workload):
        everyone = self.servers + workload.others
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
                    value = workload.measure(server)
                except (Unmeasurable, OSError, ftplib.Error, subprocess.SubprocessError) as error:
                    workload.failures[server.name] = str(error) or type(error).__name__
                    continue
                workload.figures.setdefault(server.name, []).append(value)
        print(f"  done: {workload.title}", file=sys.stderr, flush=True)

    def machine_limit(self):
        """The same file sent whole with sendfile by a sender that does
        nothing else, to a receiver that only discards it: the machine's
        ceiling, in MiB/s. (The limit to curl, which hands the output 16 KiB
        at a time, is taken inside the download workload.)"""
        path = str(self.home / "big.bin")
        return statistics.median(float(run([self.sendfile_limit, path]))
                                 for _ in range(TRANSFER_REPEATS))

    def main(self):
        print("Preparing files...", file=sys.stderr, flush=True)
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
        print(report(workloads, discarded, download, [s.name for s in self.servers]))


def report(workloads, discarded, download, names):
    """The table, in Markdown, the limits and the download's share of them
    (`download` is that workload, or None when it did not run), then the
    reasons for every missing figure."""
    header = ["workload", "unit", *names, "Tarvex/best peer"]
    rows = []
    notes = []
    for workload in workloads:
        medians = {name: statistics.median(values)
                   for name, values in workload.figures.items() if len(values) == workload.repeats}
        cells = [f"{medians[name]:.1f}" if name in medians else "n/a" for name in names]
        peers = [medians[name] for name in names[1:] if name in medians]
        ratio = "n/a"
        if names[0] in medians and peers:
            best = max(peers) if workload.higher_is_better else min(peers)
            ratio = f"{medians[names[0]] / best:.2f}"
        better = "higher" if workload.higher_is_better else "lower"
        rows.append([workload.title, f"{workload.unit} ({better} is better)", *cells, ratio])
        for name, text in workload.failures.items():
            notes.append(f"- {workload.title}, {name}: {text}")
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    lines += ["", f"Machine limit: sendfile of the same {size_text(BIG_SIZE)} file over "
                  f"loopback to a receiver that discards it: {discarded:.1f} MiB/s "
                  f"(median of {TRANSFER_REPEATS})."]
    sent = download.figures.get(SendfileSender.name, []) if download else []
    if download and len(sent) == download.repeats:
        to_curl = statistics.median(sent)
        lines.append(f"To curl, in turn with the servers' downloads: {to_curl:.1f} MiB/s.")
        tarvex_runs = download.figures.get(names[0], [])
        if len(tarvex_runs) == download.repeats:
            tarvex = statistics.median(tarvex_runs)
            lines.append(f"{names[0]}'s download reaches {tarvex / to_curl:.2f} of the limit to "
                         f"curl and {tarvex / discarded:.2f} of the limit to the discarding receiver.")
    if notes:
        lines += ["", "Not measured:", *notes]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tarvexd", required=True)
    parser.add_argument("--peers", required=True, help="root of the unpacked peer packages")
    parser.add_argument("--work", required=True, help="scratch folder; its home/ is served")
    parser.add_argument("--user", required=True, help="system account of the peers")
    parser.add_argument("--pam-service", required=True, help="PAM service vsftpd uses")
    parser.add_argument("--sendfile-limit", required=True, help="the built sendfile_limit")
    options = parser.parse_args()
    if shutil.which("curl") is None:
        sys.exit("curl is needed (scripts/install-deps.sh installs it)")
    Bench(options).main()


if __name__ == "__main__":
    main()
