#!/usr/bin/env python3
"""The clients of the scale workload: many logged-in idle sessions, held by
one asyncio loop over plain sockets (a thread each would crowd the machine
the server runs on), and the busy downloaders beside them, which run as
separate processes (see `main`) so that their reads do not delay the idle
sessions' logins that are being timed.
"""

import asyncio
import ftplib
import os
import sys
import threading
import time
from dataclasses import dataclass

HOST = "127.0.0.1"
# Tarvex admits at most 99 connections from one address; every server gets
# its idle sessions spread over these many loopback addresses alike.
SESSIONS_PER_ADDRESS = 96
FIRST_IDLE_ADDRESS = 10  # 127.0.0.10 and up; the downloaders use 127.0.0.1
LOGINS_AT_ONCE = 10
REPLY_SECONDS = 120


class ReplyError(Exception):
    pass


def idle_address(index):
    return f"127.0.0.{FIRST_IDLE_ADDRESS + index // SESSIONS_PER_ADDRESS}"


async def read_reply(reader):
    """The last line of one reply, multi-line replies read whole."""
    line = await asyncio.wait_for(reader.readline(), REPLY_SECONDS)
    if len(line) < 4:
        raise ReplyError(f"connection ended or short reply {line!r}")
    if line[3:4] == b"-":
        code = line[:3]
        while not (line[:3] == code and line[3:4] == b" "):
            line = await asyncio.wait_for(reader.readline(), REPLY_SECONDS)
            if not line:
                raise ReplyError("connection ended inside a reply")
    return line.decode(errors="replace").strip()


async def command(reader, writer, text, expected):
    writer.write(text.encode() + b"\r\n")
    reply = await read_reply(reader)
    if not reply.startswith(expected):
        raise ReplyError(f"{text.split()[0]}: {reply}")
    return reply


@dataclass
class Session:
    reader: asyncio.StreamReader
    writer: asyncio.StreamWriter
    login_seconds: float


async def log_in(port, account, source):
    """Connects from `source` and logs in; the time runs from the connect
    to the 230 reply."""
    start = time.monotonic()
    reader, writer = await asyncio.wait_for(
        asyncio.open_connection(HOST, port, local_addr=(source, 0)), REPLY_SECONDS)
    try:
        greeting = await read_reply(reader)
        if not greeting.startswith("220"):
            raise ReplyError(f"greeting: {greeting}")
        user, password = account
        await command(reader, writer, f"USER {user}", "331")
        await command(reader, writer, f"PASS {password}", "230")
    except BaseException:
        writer.close()
        raise
    return Session(reader, writer, time.monotonic() - start)


class IdleSessions:
    """`count` sessions logged in from several addresses, LOGINS_AT_ONCE at
    a time, kept open until `close`."""

    def __init__(self, port, account, count):
        self.port, self.account, self.count = port, account, count
        self.sessions = []
        self.failures = []  # texts of the logins that failed
        self.loop = asyncio.new_event_loop()

    def log_in_all(self):
        async def one(index, gate):
            async with gate:
                try:
                    self.sessions.append(await log_in(self.port, self.account,
                                                      idle_address(index)))
                except (OSError, ReplyError, asyncio.TimeoutError) as error:
                    self.failures.append(str(error) or type(error).__name__)

        async def every():
            gate = asyncio.Semaphore(LOGINS_AT_ONCE)
            await asyncio.gather(*(one(n, gate) for n in range(self.count)))

        self.loop.run_until_complete(every())

    def answering(self):
        """How many sessions answer a NOOP now."""
        async def noop(session):
            try:
                await command(session.reader, session.writer, "NOOP", "200")
                return True
            except (OSError, ReplyError, asyncio.TimeoutError):
                return False

        async def every():
            return await asyncio.gather(*(noop(s) for s in self.sessions))

        return sum(self.loop.run_until_complete(every()))

    def login_seconds(self):
        return [session.login_seconds for session in self.sessions]

    def close(self):
        async def quit_one(session):
            try:
                session.writer.write(b"QUIT\r\n")
                await asyncio.wait_for(session.writer.drain(), 10)
                await asyncio.wait_for(session.reader.read(), 10)
            except (OSError, asyncio.TimeoutError):
                pass
            session.writer.close()

        async def every():
            await asyncio.gather(*(quit_one(s) for s in self.sessions))

        self.loop.run_until_complete(every())
        self.loop.close()


# -- the downloaders: `scale.py PORT CLIENTS PATH`, password in BENCH_PASSWORD
#    and user in BENCH_USER. Prints "ready" once every client has finished
#    one download, then downloads on until its standard input ends, and
#    prints the number of downloads, of refused downloads and of failed
#    clients. A download the server refuses with a 4xx reply (a forking
#    server may find no free passive port when thousands of transfers have
#    left theirs in TIME_WAIT) is counted and tried again; a client whose
#    session breaks ends.


def download_loop(port, path, stop, started, results):
    count = refused = 0
    try:
        ftp = ftplib.FTP(timeout=REPLY_SECONDS, source_address=(HOST, 0))
        ftp.connect(HOST, port)
        ftp.login(os.environ["BENCH_USER"], os.environ["BENCH_PASSWORD"])
        while True:
            try:
                ftp.retrbinary(f"RETR {path}", lambda block: None, blocksize=256 * 1024)
            except ftplib.error_temp:
                refused += 1
                if refused > 1000:
                    raise
            else:
                count += 1
                if count == 1:
                    started.release()
            if stop.is_set():
                break
        ftp.quit()
        results.append((count, refused, ""))
    except (OSError, EOFError, ftplib.Error) as error:
        results.append((count, refused, str(error) or type(error).__name__))
        if count == 0:
            started.release()


def main():
    port, clients, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    stop, started, results = threading.Event(), threading.Semaphore(0), []
    threads = [threading.Thread(target=download_loop, args=(port, path, stop, started, results))
               for _ in range(clients)]
    for thread in threads:
        thread.start()
    for _ in threads:
        started.acquire()
    print("ready", flush=True)
    sys.stdin.read()
    stop.set()
    for thread in threads:
        thread.join()
    failures = [text for _, _, text in results if text]
    print(sum(count for count, _, _ in results), sum(refused for _, refused, _ in results),
          len(failures), *(failures[:1] or ["-"]), flush=True)


if __name__ == "__main__":
    main()
