"""SIGKILL at random moments while clients change accounts and the IP list
and move files: after every kill the stores must load and hold either the
state before the command in flight or the state after it, Tarvex.ini must
hold the statistics of before or after the last stop, and no transfer
record that was in the record files before the kill may be missing after
it. (Records are appended by the server's main thread after the transfer's
reply, so a transfer answered just before a kill may have no record yet;
one already written must never be lost.)

Kill moments come from a seeded generator: the seed is printed and can be
set with TARVEX_CRASH_SEED; TARVEX_CRASH_ROUNDS sets the number of rounds.
"""

import ftplib
import io
import os
import random
import re
import signal
import threading
import time
import unittest

from hardening_support import (fixture, grant_administrator, login, read_ini,
                               read_utf16_xml)

ROUNDS = int(os.environ.get("TARVEX_CRASH_ROUNDS", "100"))
SEED = int(os.environ.get("TARVEX_CRASH_SEED", str(random.SystemRandom().randrange(1 << 32))))

SETTINGS = {"EnableStatistics": 1, "Timeout": 5}
ACCOUNT_NAMES = [f"crash{n}" for n in range(6)]
FILTER_ENTRIES = [f"10.1.0.{n}" for n in range(8)]
# A stop that saves the statistics, then SIGKILL within this share of the
# time a whole stop took; the other rounds are killed while clients work.
STOP_ROUND_SHARE = 0.4
WORK_SECONDS = (0.02, 0.5)

STATISTICS_KEYS = ("TotalConnections", "FilesDownloaded", "FilesUploaded",
                   "FailedDownloads", "FailedUploads", "MaxConnectionCount",
                   "TotalReceived64", "TotalSent64")
CONNECTION_LOST = (OSError, EOFError, ftplib.error_temp)

# -- what the files hold, reduced to what the clients change ---------------


def account_state(data_dir):
    """{name: (disabled, home allows upload)} from users.xml."""
    accounts = {}
    for user in read_utf16_xml(data_dir / "users.xml").iter("USER"):
        homes = [folder for folder in user.iter("FOLDER")
                 if folder.findtext("HOME_DIRECTORY") == "1"]
        upload = bool(homes) and homes[0].findtext("ALLOW_UPLOAD") == "1"
        accounts[user.findtext("NAME")] = (user.findtext("ACCOUNT_DISABLED") == "1", upload)
    return accounts


def filter_state(data_dir):
    """The entries of iplist.xml; none before the list was first saved."""
    path = data_dir / "iplist.xml"
    if not path.exists():
        return []
    root = read_utf16_xml(path)
    return [entry.text for entry in root if entry.tag in ("IPADDRESS", "IPRANGE")]


RECORD = re.compile(r"<(UPLOADRECORD|DOWNLOADRECORD)>(.*?)</\1>", re.S)


def transfer_records(data_dir):
    """(kind, file name, status) of every record in reports.xml and the
    files moved aside as reports.N.xml; a torn tail is skipped, since the
    server moves such a file aside and starts a new one."""
    records = []
    for path in sorted(data_dir.glob("reports*.xml")):
        text = path.read_bytes()[2:].decode("utf-16-le", errors="replace")
        for kind, body in RECORD.findall(text):
            name = re.search(r"<FILENAME>(.*?)</FILENAME>", body, re.S)
            status = re.search(r"<STATUS>(.*?)</STATUS>", body, re.S)
            if name and status:
                records.append((kind, name.group(1), status.group(1)))
    return records


# -- clients ----------------------------------------------------------------


class ClientThread(threading.Thread):
    """One logged-in session that works until asked to stop or until the
    server is gone; `fault` tells what went wrong otherwise."""

    def __init__(self, server, rng):
        super().__init__(daemon=True)
        self.server, self.rng = server, rng
        self.fault = None
        self.stop_asked = threading.Event()

    def run(self):
        try:
            with login(self.server) as ftp:
                while not self.stop_asked.is_set() and self.fault is None:
                    self.step(ftp)
        except CONNECTION_LOST:
            pass
        except ftplib.Error as error:
            self.fault = f"refused: {error}"


class StoreChanger(ClientThread):
    """Sends one SITE command at a time and keeps the model of the store:
    `state` is (model after the last 200, change of the command in flight)."""

    def __init__(self, server, model, rng):
        super().__init__(server, rng)
        self.state = (model, None)

    def step(self, ftp):
        model = self.state[0]
        command, change = self.next_command(model)
        self.state = (model, change)
        reply = ftp.sendcmd(command)
        if not reply.startswith("200"):
            self.fault = f"{command!r} answered {reply!r}"
            return
        self.state = (change(model), None)

    def acceptable(self):
        model, change = self.state
        return [model] if change is None else [model, change(model)]


class AccountChanger(StoreChanger):
    def next_command(self, accounts):
        name = self.rng.choice(ACCOUNT_NAMES)
        if name not in accounts:
            return (f"SITE ADDUSER {name} pw{self.rng.randrange(1000)}",
                    lambda m: {**m, name: (False, False)})
        action = self.rng.randrange(3)
        if action == 0:
            return f"SITE DELUSER {name}", lambda m: {k: v for k, v in m.items() if k != name}
        flag = self.rng.random() < 0.5
        if action == 1:
            return (f"SITE SETATTR {name} ENABLE {str(flag).lower()}",
                    lambda m: {**m, name: (not flag, m[name][1])})
        return (f"SITE SETATTR {name} ALLOW_UPLOAD {str(flag).lower()}",
                lambda m: {**m, name: (m[name][0], flag)})


class FilterChanger(StoreChanger):
    def next_command(self, entries):
        entry = self.rng.choice(FILTER_ENTRIES)
        if self.rng.random() < 0.6:
            return f"SITE ADDIP {entry}", lambda m: [e for e in m if e != entry] + [entry]
        return f"SITE DELIP {entry}", lambda m: [e for e in m if e != entry]


class Transferer(ClientThread):
    """Uploads a small file, downloads it and compares; `answered` lists
    each transfer whose 226 arrived, as (record kind, file name)."""

    def __init__(self, server, round_number, rng):
        super().__init__(server, rng)
        self.round = round_number
        self.answered = []

    def step(self, ftp):
        n = len(self.answered) // 2
        name = f"r{self.round:03d}-{n}.bin"
        data = fixture.pattern_bytes(self.rng.randrange(1, 20000), self.round * 100000 + n)
        ftp.storbinary(f"STOR {name}", io.BytesIO(data))
        self.answered.append(("UPLOADRECORD", name))
        received = bytearray()
        ftp.retrbinary(f"RETR {name}", received.extend)
        if bytes(received) != data:
            self.fault = f"{name} came back different"
            return
        self.answered.append(("DOWNLOADRECORD", name))


# -- the test ---------------------------------------------------------------


class CrashSafetyTest(unittest.TestCase):
    def setUp(self):
        self.server = fixture.TarvexServer(fixture.ServerTestCase.tarvexd, SETTINGS).prepare()
        grant_administrator(self.server)
        self.rng = random.Random(SEED)
        self.kind_of_kill = None
        self.figures = {"rounds": 0, "kills while working": 0, "kills while stopping": 0,
                        "commands in flight at kill": 0, "transfers answered": 0}

    def tearDown(self):
        process = self.server.process
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        self.server.remove()

    def test_stores_survive_sigkill(self):
        print(f"\ncrash seed {SEED} (set TARVEX_CRASH_SEED to repeat), {ROUNDS} rounds", flush=True)
        data_dir = self.server.data_dir
        accounts, entries = account_state(data_dir), filter_state(data_dir)
        stop_seconds = self.measure_clean_stop()
        ini = read_ini(data_dir / "Tarvex.ini")
        answered = []
        written = set()
        try:
            for round_number in range(ROUNDS):
                # Each round starts from the state the last one left, so the
                # first failing round ends the test.
                try:
                    accounts, entries, ini = self.run_round(round_number, accounts, entries, ini,
                                                             stop_seconds, answered, written)
                except AssertionError as error:
                    raise AssertionError(f"round {round_number} (killed {self.kind_of_kill}) of seed"
                                         f" {SEED}: {error}") from None
                self.figures["rounds"] += 1
        finally:
            self.figures["transfers answered"] = len(answered)
            print("crash figures: " + ", ".join(f"{k} {v}" for k, v in self.figures.items()),
                  flush=True)

    def measure_clean_stop(self):
        self.server.launch()
        started = time.monotonic()
        complaint = self.server.stop()
        self.assertIsNone(complaint, self.server.log())
        return max(time.monotonic() - started, 0.05)

    def run_round(self, round_number, accounts, entries, ini, stop_seconds, answered, written):
        self.server.launch()
        rng = random.Random(self.rng.getrandbits(64))
        accounts_client = AccountChanger(self.server, accounts, rng)
        filter_client = FilterChanger(self.server, entries, random.Random(rng.getrandbits(64)))
        transfers = Transferer(self.server, round_number, random.Random(rng.getrandbits(64)))
        clients = (accounts_client, filter_client, transfers)
        for client in clients:
            client.start()
        time.sleep(rng.uniform(*WORK_SECONDS))
        stopping = rng.random() < STOP_ROUND_SHARE
        self.kind_of_kill = "while stopping" if stopping else "while working"
        if stopping:
            # Clients end first, so the saved figures are final.
            for client in clients:
                client.stop_asked.set()
                client.join(10)
            self.server.process.send_signal(signal.SIGTERM)
            time.sleep(rng.uniform(0, stop_seconds))
            self.figures["kills while stopping"] += 1
        else:
            self.figures["kills while working"] += 1
        written.update(transfer_records(self.server.data_dir))
        self.server.process.kill()
        self.server.process.wait()
        for client in clients:
            client.join(10)
            self.assertFalse(client.is_alive(), "a client hangs after the kill")
            self.assertIsNone(client.fault)
        answered.extend(transfers.answered)
        return (self.check_store("users.xml", account_state, accounts_client),
                self.check_store("iplist.xml", filter_state, filter_client),
                self.check_settings(ini, transfers, stopping),
                self.check_records(written))[:3]

    def check_store(self, name, read_state, client):
        acceptable = client.acceptable()
        if len(acceptable) > 1:
            self.figures["commands in flight at kill"] += 1
        try:
            state = read_state(self.server.data_dir)
        except (OSError, ValueError) as error:
            self.fail(f"{name} does not load after the kill: {error}")
        self.assertIn(state, acceptable, f"{name} holds neither the old nor the new state")
        return state

    def check_settings(self, before, transfers, stopping):
        """Settings untouched; statistics as before the round or all of them
        saved by the stop (each figure the round moved has moved)."""
        try:
            after = read_ini(self.server.data_dir / "Tarvex.ini")
        except (OSError, ValueError) as error:
            self.fail(f"Tarvex.ini does not load after the kill: {error}")
        self.assertEqual(after.get("Settings"), before.get("Settings"))
        old, new = before.get("Statistics", {}), after.get("Statistics", {})
        if new == old:
            return after
        self.assertTrue(stopping, "statistics changed without a stop")
        moved = {"TotalConnections": True,
                 "FilesUploaded": any(k == "UPLOADRECORD" for k, _ in transfers.answered),
                 "FilesDownloaded": any(k == "DOWNLOADRECORD" for k, _ in transfers.answered)}
        unmoved = [key for key, expected in moved.items() if expected and new.get(key) == old.get(key)]
        missing = [key for key in STATISTICS_KEYS if key not in new]
        self.assertEqual((unmoved, missing), ([], []),
                         f"Tarvex.ini holds a mix of old and new statistics:\nold {old}\nnew {new}")
        return after

    def check_records(self, written):
        kept = set(transfer_records(self.server.data_dir))
        lost = sorted(written - kept)
        self.assertFalse(lost, f"{len(lost)} transfer records written before the kill are gone,"
                               f" first {lost[:3]}")
        self.figures["records kept"] = len(kept)


if __name__ == "__main__":
    fixture.main()
