"""A running tarvexd reads its files again on SIGHUP, and the account tools
make it do so: accounts and settings change without a restart, a broken
file keeps what the server had, open sessions go on, and the trace log is
opened again after a rotation moved it away."""

import ftplib
import os
import signal
import subprocess
import time
import unittest

from tarvexd_fixture import (HOST, PASSWORD, USER, ServerTestCase, TarvexServer, main,
                             read_trace_log)

WAIT_SECONDS = 10
RELOADED = "已重新載入設定與資料檔"


class ReloadTest(unittest.TestCase):

    def setUp(self):
        if ServerTestCase.tarvexd is None:
            self.skipTest("no --tarvexd given")
        self.server = TarvexServer(ServerTestCase.tarvexd).start()
        self.addCleanup(self.stop_server)

    def stop_server(self):
        complaint = self.server.stop()
        log = self.server.log()
        self.assertFalse((self.server.data_dir / "tarvexd.pid").exists(),
                         "the pid file outlived the server")
        self.server.remove()
        if complaint:
            self.fail(f"{complaint}\n--- server log ---\n{log}")

    # -- helpers ------------------------------------------------------------

    def tool(self, *words, password=None):
        return subprocess.run(
            [self.server.tarvexd, "--data-dir", str(self.server.data_dir), "user", *words],
            input=password, capture_output=True, text=True, timeout=30)

    def server_output(self):
        return self.server.log_path.read_text(errors="replace")

    def wait_for_output(self, text, count=1):
        """Waits until the server's standard error holds `text` `count` times."""
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if self.server_output().count(text) >= count:
                return
            time.sleep(0.05)
        self.fail(f"{text!r} did not appear {count} time(s):\n{self.server.log()}")

    def wait_for_trace(self, path, text):
        """The trace log is written behind the sessions."""
        deadline = time.monotonic() + WAIT_SECONDS
        while text not in read_trace_log(path) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertIn(text, read_trace_log(path))

    def reload(self):
        """SIGHUP, as systemctl reload sends it; returns once it is done."""
        done_before = self.server_output().count(RELOADED)
        self.server.process.send_signal(signal.SIGHUP)
        self.wait_for_output(RELOADED, done_before + 1)

    def session(self, user=USER, password=PASSWORD):
        ftp = ftplib.FTP()
        self.addCleanup(ftp.close)
        ftp.connect(HOST, self.server.port, timeout=WAIT_SECONDS)
        ftp.login(user, password)
        return ftp

    def login_fails(self, user, password):
        with self.assertRaises(ftplib.error_perm):
            self.session(user, password)

    # -- tests --------------------------------------------------------------

    def test_pid_file_names_the_server(self):
        pid_file = self.server.data_dir / "tarvexd.pid"
        self.assertEqual(pid_file.read_text().strip(), str(self.server.process.pid))

    def test_account_added_with_the_tool_logs_in_without_restart(self):
        (self.server.home / "hello.txt").write_text("hello")
        self.login_fails("newbie", "newbie-pass")
        result = self.tool("add", "newbie", "--password-stdin", "--home", str(self.server.home),
                           "--rights", "list,download", password="newbie-pass\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"process {self.server.process.pid}", result.stdout)
        self.wait_for_output(RELOADED)
        ftp = self.session("newbie", "newbie-pass")
        self.assertEqual(ftp.nlst(), ["hello.txt"])
        lines = []
        ftp.retrlines("RETR hello.txt", lines.append)
        self.assertEqual(lines, ["hello"])
        # And a deleted one is gone at once.
        self.assertEqual(self.tool("del", "newbie").returncode, 0)
        self.wait_for_output(RELOADED, 2)
        self.login_fails("newbie", "newbie-pass")

    def test_open_session_survives_a_reload(self):
        ftp = self.session()
        ftp.mkd("before")
        self.assertEqual(self.tool("set", USER, "ALLOW_CREATEDIR", "off").returncode, 0)
        self.wait_for_output(RELOADED)
        # The open session keeps its copy of the account, rights included.
        self.assertEqual(ftp.voidcmd("NOOP")[:3], "200")
        ftp.mkd("after")
        self.assertTrue((self.server.home / "after").is_dir())
        # A new session gets the account as it is now.
        with self.assertRaises(ftplib.error_perm):
            self.session().mkd("refused")
        ftp.quit()

    def test_broken_users_file_keeps_the_accounts_and_says_why(self):
        users = self.server.data_dir / "users.xml"
        whole = users.read_bytes()
        cases = [
            # An editor's save cut short: the end tags never came.
            ("cut short", whole[:len(whole) // 2 // 2 * 2], "元素中途結束"),
            ("not an account file", b"\xff\xfe" + "no xml at all".encode("utf-16-le"),
             "USER_ACCOUNTS"),
            ("empty", b"", "USER_ACCOUNTS"),
        ]
        for name, content, reason in cases:
            with self.subTest(name):
                users.write_bytes(content)
                self.reload()
                output = self.server_output()
                self.assertIn("無法重新載入 users.xml：", output)
                self.assertIn(reason, output)
                self.assertIn(RELOADED + "，無法使用的檔案沿用原有的資料", output)
                self.session().quit()  # the account of the old store still logs in
        # A whole file is taken again.
        users.write_bytes(whole)
        self.assertEqual(self.tool("passwd", USER, "--password-stdin",
                                   password="changed\n").returncode, 0)
        self.wait_for_output(RELOADED, len(cases) + 1)
        self.login_fails(USER, PASSWORD)
        self.session(USER, "changed").quit()

    def test_unreadable_ip_list_and_events_are_named_in_the_trace(self):
        for name in ("iplist.xml", "events.xml"):
            (self.server.data_dir / name).unlink(missing_ok=True)
            (self.server.data_dir / name).mkdir()  # a folder cannot be read as a file
        self.reload()
        output = self.server_output()
        for name in ("iplist.xml", "events.xml"):
            self.assertIn(f"無法重新載入 {name}：無法讀取檔案，沿用原有的資料", output)
        self.assertNotIn("無法重新載入 users.xml", output)
        self.session().quit()

    def test_settings_are_applied_again(self):
        ini = self.server.data_dir / "Tarvex.ini"
        ini.write_text(ini.read_text() + "WelcomeMsg=Reloaded greeting\n")
        self.reload()
        ftp = ftplib.FTP()
        greeting = ftp.connect(HOST, self.server.port, timeout=WAIT_SECONDS)
        ftp.close()
        self.assertEqual(greeting, "220 Reloaded greeting")

    def test_trace_log_is_reopened_after_a_rotation(self):
        log = self.server.data_dir / "ftptrace.log"
        rotated = self.server.data_dir / "ftptrace.log.1"
        self.session().mkd("before-rotation")
        self.wait_for_trace(log, "MKD before-rotation")
        os.rename(log, rotated)
        self.reload()
        self.session().mkd("after-rotation")
        self.wait_for_trace(log, "MKD after-rotation")
        self.assertIn(RELOADED, read_trace_log(log))
        self.assertNotIn("after-rotation", read_trace_log(rotated))
        self.assertIn("MKD before-rotation", read_trace_log(rotated))

    def test_tool_leaves_a_stale_pid_file_alone(self):
        # A server killed outright leaves its file; the id may be another
        # program's by now (here this test's own process).
        self.server.stop()
        (self.server.data_dir / "tarvexd.pid").write_text(f"{os.getpid()}\n")
        result = self.tool("add", "late", "--empty-password")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("reload", result.stdout + result.stderr)
        (self.server.data_dir / "tarvexd.pid").unlink()


if __name__ == "__main__":
    main()
