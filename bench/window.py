#!/usr/bin/env python3
"""What the window costs the server: 50 clients fetch small files as fast as
they can, once from tarvexd and once from the program with the window (the
online users page visible, then the trace page visible, on the offscreen
platform), with every trace line, progress and speed turned on. Prints files
per second for each, the window's cost against tarvexd, how late a 10 ms timer
on the window's thread came (median, 99th percentile, worst) and how many
lines the trace page held at the end.

usage: bench/window.py [--bin build/bin] [--seconds 10] [--rounds 3]
Runs as any user; needs nothing but the two programs. Not part of make test.
"""

import argparse
import ftplib
import json
import multiprocessing
import os
import random
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HOST = "127.0.0.1"
CLIENTS = 50
PROCESSES = 10  # the clients run as threads spread over this many processes
CLIENT_NICENESS = 10
FILES = 200
FILE_SIZE = 4096
ACCOUNT = ("bench", "bench-window-password")
MAX_ENTRIES = 1000
TARGET_COST = 0.10
TARGET_P99_MS = 50.0


def free_port():
    with socket.socket() as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def wait_for_greeting(port, process, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError(f"the server ended at start with status {process.returncode}")
        try:
            with socket.create_connection((HOST, port), timeout=2) as control:
                if control.recv(512).startswith(b"220"):
                    return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("no greeting")


def fetch_until(port, deadline, counts, index):
    ftp = ftplib.FTP(timeout=30)
    ftp.connect(HOST, port)
    ftp.login(*ACCOUNT)
    done = 0
    chosen = random.Random(index)
    while time.monotonic() < deadline:
        chunks = []
        ftp.retrbinary(f"RETR f{chosen.randrange(FILES):03d}.bin", chunks.append)
        if sum(map(len, chunks)) != FILE_SIZE:
            raise RuntimeError("a file arrived cut short")
        done += 1
    ftp.quit()
    counts[index] = done


def client_process(port, deadline, first, count, results):
    # The clients stand for machines elsewhere on the network: they take
    # only the processor time the server leaves, instead of crowding the
    # server's threads out of the machine's two cores.
    os.nice(CLIENT_NICENESS)
    counts = [0] * count
    threads = [threading.Thread(target=fetch_until, args=(port, deadline, counts, n))
               for n in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    results.put(sum(counts))


def cpu_seconds(pid):
    """User and system time of the process so far."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def flood(port, seconds, server):
    """Files per second that CLIENTS sessions fetched together, and the
    server's processor time per thousand files in milliseconds."""
    deadline = time.monotonic() + seconds
    results = multiprocessing.Queue()
    per_process = CLIENTS // PROCESSES
    processes = [multiprocessing.Process(target=client_process,
                                         args=(port, deadline, n * per_process, per_process,
                                               results))
                 for n in range(PROCESSES)]
    start, cpu_before = time.monotonic(), cpu_seconds(server.pid)
    for process in processes:
        process.start()
    total = sum(results.get(timeout=seconds + 60) for _ in processes)
    for process in processes:
        process.join()
    elapsed, cpu = time.monotonic() - start, cpu_seconds(server.pid) - cpu_before
    if any(process.exitcode != 0 for process in processes):
        raise RuntimeError("a client process failed")
    return total / elapsed, cpu * 1e6 / total


class Run:
    def __init__(self, binaries, work, files):
        self.binaries = binaries
        self.work = work
        self.files = files

    def data_folder(self, name, default_page):
        folder = Path(tempfile.mkdtemp(prefix=f"{name}-", dir=self.work))
        port = free_port()
        passive = 20000 + random.randrange(0, 20) * 1000
        (folder / "Tarvex.ini").write_text(
            "[Settings]\n"
            f"Port={port}\nMinPassivePort={passive}\nMaxPassivePort={passive + 999}\n"
            "LogLevel=3\nEnableProgress=1\nDisplaySpeed=1\nEnableStatistics=1\n"
            "MaxUsers=1000\nMaxIPConnections=99\nMaxLoginAttempts=0\n"
            f"AutoActivate=1\nConfirmExit=0\nDefaultPage={default_page}\nMaxEntries={MAX_ENTRIES}\n")
        subprocess.run([str(self.binaries / "tarvexd"), "--data-dir", str(folder), "user", "add",
                        ACCOUNT[0], "--password-stdin", "--home", str(self.files)],
                       input=ACCOUNT[1] + "\n", text=True, check=True, capture_output=True)
        return folder, port

    def daemon(self, seconds):
        folder, port = self.data_folder("daemon", 0)
        server = subprocess.Popen([str(self.binaries / "tarvexd"), "--data-dir", str(folder)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for_greeting(port, server)
            figures = flood(port, seconds, server)
        finally:
            server.send_signal(signal.SIGTERM)
            server.wait(timeout=30)
        return figures, None

    def window(self, seconds, default_page):
        folder, port = self.data_folder("window", default_page)
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        server = subprocess.Popen([str(self.binaries / "tarvex_window_probe"),
                                   "--data-dir", str(folder)],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, env=environment)
        try:
            wait_for_greeting(port, server)
            figures = flood(port, seconds, server)
        finally:
            server.send_signal(signal.SIGTERM)
            output, _ = server.communicate(timeout=60)
        return figures, json.loads(output.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=str(Path(__file__).resolve().parent.parent / "build/bin"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    binaries = Path(options.bin)

    with tempfile.TemporaryDirectory(prefix="tarvex-window-bench.") as work:
        files = Path(work) / "files"
        files.mkdir()
        for n in range(FILES):
            (files / f"f{n:03d}.bin").write_bytes(os.urandom(FILE_SIZE))
        run = Run(binaries, Path(work), files)
        # Rounds take the three servers in turn, so a slow moment of the
        # machine falls on all of them alike.
        cases = {"tarvexd": lambda: run.daemon(options.seconds),
                 "window, online users page": lambda: run.window(options.seconds, 5),
                 "window, trace page": lambda: run.window(options.seconds, 1)}
        rates = {name: [] for name in cases}
        costs = {name: [] for name in cases}
        probes = {name: [] for name in cases}
        for round_number in range(options.rounds):
            for name, case in cases.items():
                (rate, cpu), probe = case()
                rates[name].append(rate)
                costs[name].append(cpu)
                if probe:
                    probes[name].append(probe)
                print(f"  round {round_number + 1}: {name}: {rate:.0f} files/s, "
                      f"{cpu:.0f} ms CPU per 1000 files"
                      + (f", timer p99 {probe['p99_ms']:.1f} ms, trace lines "
                         f"{probe['trace_lines']}" if probe else ""), file=sys.stderr, flush=True)

    daemon_rate = statistics.median(rates["tarvexd"])
    print(f"{CLIENTS} clients fetching {FILE_SIZE}-byte files for {options.seconds:g} s, "
          f"LogLevel=3, progress and speed on; medians of {options.rounds} rounds\n")
    print("| server | files/s | cost | CPU per 1000 files | timer p50 | timer p99 | timer worst "
          "| trace lines |")
    print("|---|---|---|---|---|---|---|---|")
    failed = []
    for name in cases:
        rate = statistics.median(rates[name])
        row = f"| {name} | {rate:.0f} |"
        cpu = f" {statistics.median(costs[name]):.0f} ms |"
        if not probes[name]:
            print(row + " - |" + cpu + " - | - | - | - |")
            continue
        cost = 1 - rate / daemon_rate
        p50 = statistics.median(p["p50_ms"] for p in probes[name])
        p99 = max(p["p99_ms"] for p in probes[name])
        worst = max(p["max_ms"] for p in probes[name])
        lines = max(p["trace_lines"] for p in probes[name])
        print(row + f" {cost:+.1%} |" + cpu + f" {p50:.1f} ms | {p99:.1f} ms | {worst:.1f} ms | {lines} |")
        if cost > TARGET_COST:
            failed.append(f"{name}: costs {cost:.1%} of the files/s (at most {TARGET_COST:.0%})")
        if p99 > TARGET_P99_MS:
            failed.append(f"{name}: timer p99 {p99:.1f} ms (at most {TARGET_P99_MS:g} ms)")
        if lines > MAX_ENTRIES:
            failed.append(f"{name}: the trace page held {lines} lines (at most {MAX_ENTRIES})")
    print("\n" + ("targets missed:\n- " + "\n- ".join(failed) if failed else "every target met"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
