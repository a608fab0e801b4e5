"""Python's ftplib against tarvexd: the everyday commands of a scripted client,
in passive and in active mode."""

import ftplib
import io
import os
import re
import time

from tarvexd_fixture import HOST, PASSWORD, USER, ServerTestCase, main, write_file

MODES = (("passive", True), ("active", False))

# '-rwx------ 1 user group           1234 Jan 05 14:03 report.txt'; the date
# shows the year instead of the time for entries older than 350 days.
LIST_LINE = re.compile(
    r"^(?P<kind>[-d])rwx------ 1 user group (?P<size>[ \d]{14}|\d{15,})"
    r" [A-Z][a-z]{2} \d\d (\d\d:\d\d|\d{4}) (?P<name>.+)$")


class FtplibTest(ServerTestCase):

    def connect(self, passive=True):
        ftp = ftplib.FTP(timeout=10)
        ftp.connect(HOST, self.server.port)
        ftp.login(USER, PASSWORD)
        ftp.set_pasv(passive)
        ftp.cwd(f"/{self.remote.name}")
        self.addCleanup(ftp.close)
        return ftp

    def test_login_and_wrong_password(self):
        ftp = ftplib.FTP(timeout=10)
        self.addCleanup(ftp.close)
        self.assertTrue(ftp.connect(HOST, self.server.port).startswith("220 "))
        with self.assertRaisesRegex(ftplib.error_perm, "^530 "):
            ftp.login(USER, "not the password")
        self.assertTrue(ftp.login(USER, PASSWORD).startswith("230 "))
        self.assertEqual(ftp.pwd(), "/")
        self.assertTrue(ftp.quit().startswith("221 "))

    def test_cwd_and_nlst(self):
        write_file(self.remote / "a.txt", 10, seed=1)
        write_file(self.remote / "sub" / "c.bin", 20, seed=2)
        ftp = self.connect()
        self.assertEqual(sorted(ftp.nlst()), ["a.txt", "sub"])
        ftp.cwd("sub")
        self.assertEqual(ftp.pwd(), f"/{self.remote.name}/sub")
        self.assertEqual(ftp.nlst(), ["c.bin"])
        ftp.cwd("..")
        self.assertEqual(ftp.pwd(), f"/{self.remote.name}")
        with self.assertRaisesRegex(ftplib.error_perm, "^550 "):
            ftp.cwd("missing")

    def test_list_in_both_modes(self):
        write_file(self.remote / "report.txt", 1234, seed=3)
        (self.remote / "folder").mkdir()
        for mode, passive in MODES:
            with self.subTest(mode=mode):
                ftp = self.connect(passive)
                lines = []
                self.assertTrue(ftp.retrlines("LIST", lines.append).startswith("226"))
                entries = {}
                for line in lines:
                    match = LIST_LINE.match(line)
                    self.assertIsNotNone(match, f"listing line {line!r}")
                    entries[match["name"]] = (match["kind"], int(match["size"]))
                self.assertEqual(entries, {"report.txt": ("-", 1234), "folder": ("d", 0)})

    def test_refused_extensions_leave_the_session_usable(self):
        # Clients try these first and fall back to PASV and LIST when refused.
        write_file(self.remote / "only.txt", 3, seed=10)
        ftp = self.connect()
        with self.assertRaisesRegex(ftplib.error_perm, "^502 "):
            ftp.sendcmd("EPSV")
        with self.assertRaisesRegex(ftplib.error_perm, "^502 "):
            list(ftp.mlsd())
        self.assertEqual(ftp.nlst(), ["only.txt"])

    def test_download_with_restart_in_both_modes(self):
        data = write_file(self.remote / "big.bin", 3 * 1024 * 1024 + 17, seed=4)
        for mode, passive in MODES:
            for rest in (None, 1, 1000000, len(data) - 1):
                with self.subTest(mode=mode, rest=rest):
                    ftp = self.connect(passive)
                    received = io.BytesIO()
                    reply = ftp.retrbinary("RETR big.bin", received.write, rest=rest)
                    self.assertTrue(reply.startswith("226"), reply)
                    self.assertTrue(received.getvalue() == data[rest or 0:])

    def test_upload_in_both_modes(self):
        for mode, passive in MODES:
            with self.subTest(mode=mode):
                data = write_file(self.local / f"{mode}.bin", 2 * 1024 * 1024 + 5, seed=5)
                ftp = self.connect(passive)
                with open(self.local / f"{mode}.bin", "rb") as source:
                    reply = ftp.storbinary(f"STOR {mode}.bin", source)
                self.assertTrue(reply.startswith("226"), reply)
                self.assertSameBytes(self.remote / f"{mode}.bin", data)
                self.assertEqual(ftp.size(f"{mode}.bin"), len(data))

    def test_upload_resumed_and_appended(self):
        data = write_file(self.local / "whole.bin", 500000, seed=6)
        (self.remote / "resumed.bin").write_bytes(data[:123456])
        (self.remote / "appended.bin").write_bytes(data[:200000])
        ftp = self.connect()
        with open(self.local / "whole.bin", "rb") as source:
            source.seek(123456)
            ftp.storbinary("STOR resumed.bin", source, rest=123456)
            source.seek(200000)
            ftp.storbinary("APPE appended.bin", source)
        self.assertSameBytes(self.remote / "resumed.bin", data)
        self.assertSameBytes(self.remote / "appended.bin", data)

    def test_rename_and_delete(self):
        data = write_file(self.remote / "old.bin", 100, seed=7)
        ftp = self.connect()
        self.assertTrue(ftp.rename("old.bin", "new.bin").startswith("250 "))
        self.assertFalse((self.remote / "old.bin").exists())
        self.assertSameBytes(self.remote / "new.bin", data)
        with self.assertRaisesRegex(ftplib.error_perm, "^550 "):
            ftp.rename("old.bin", "other.bin")
        self.assertTrue(ftp.delete("new.bin").startswith("250 "))
        self.assertFalse((self.remote / "new.bin").exists())
        with self.assertRaisesRegex(ftplib.error_perm, "^550 "):
            ftp.delete("new.bin")

    def test_mkd_and_rmd(self):
        ftp = self.connect()
        ftp.mkd("made")
        self.assertTrue((self.remote / "made").is_dir())
        with self.assertRaisesRegex(ftplib.error_perm, "^550 "):
            ftp.mkd("made")
        ftp.mkd("made/inner")
        with self.assertRaisesRegex(ftplib.error_perm, "^550 "):
            ftp.rmd("made")
        ftp.rmd("made/inner")
        ftp.rmd("made")
        self.assertFalse((self.remote / "made").exists())
        with self.assertRaisesRegex(ftplib.error_perm, "^550 "):
            ftp.rmd("made")

    def test_size_and_mdtm(self):
        path = self.remote / "dated.bin"
        write_file(path, 4321, seed=8)
        stamp = time.mktime((2021, 6, 15, 9, 30, 45, 0, 0, -1))
        os.utime(path, (stamp, stamp))
        ftp = self.connect()
        self.assertEqual(ftp.size("dated.bin"), 4321)
        self.assertEqual(ftp.sendcmd("MDTM dated.bin"), "213 20210615093045.000")
        with self.assertRaisesRegex(ftplib.error_perm, "^550 "):
            ftp.size("missing.bin")

    def test_abort_during_download(self):
        # Far larger than the socket buffers, so the transfer is still running
        # when ABOR arrives (ftplib sends it as urgent data).
        size = 32 * 1024 * 1024
        data = write_file(self.remote / "huge.bin", size, seed=9)
        ftp = self.connect()
        ftp.voidcmd("TYPE I")
        connection = ftp.transfercmd("RETR huge.bin")
        self.assertGreater(len(connection.recv(65536)), 0)
        self.assertEqual(ftp.abort(), "426 Data connection closed.")
        self.assertEqual(ftp.getresp(), "226 ABOR command successful.")
        connection.close()
        self.assertEqual(ftp.voidcmd("NOOP")[:3], "200")
        received = io.BytesIO()
        ftp.retrbinary("RETR huge.bin", received.write, rest=size - 10)
        self.assertEqual(received.getvalue(), data[-10:])


if __name__ == "__main__":
    main()
