"""curl against tarvexd. curl asks for EPSV (and EPRT in active mode) first;
tarvexd does not offer them, so every transfer here also proves that curl
falls back to PASV or PORT cleanly."""

import shutil

from tarvexd_fixture import HOST, ServerTestCase, main, write_file

CURL = shutil.which("curl")


class CurlTest(ServerTestCase):

    @classmethod
    def setUpClass(cls):
        if CURL is None:
            raise AssertionError("curl is not installed (scripts/install-deps.sh installs it)")
        super().setUpClass()

    def curl(self, *arguments):
        """Runs curl verbosely; returns its standard output and its dialog."""
        result = self.run_client([CURL, "--silent", "--show-error", "--verbose",
                                  "--max-time", "60", *arguments])
        return result.stdout, result.stderr

    def url(self, name=""):
        return self.server.url(f"{self.remote.name}/{name}")

    def test_download_falls_back_from_epsv(self):
        data = write_file(self.remote / "file.bin", 2 * 1024 * 1024 + 3, seed=11)
        _, dialog = self.curl("-o", str(self.local / "file.bin"), self.url("file.bin"))
        self.assertSameBytes(self.local / "file.bin", data)
        self.assertInDialog("> EPSV", dialog)
        self.assertInDialog("> PASV", dialog)

    def test_download_with_epsv_disabled(self):
        data = write_file(self.remote / "file.bin", 300000, seed=12)
        _, dialog = self.curl("--disable-epsv", "-o", str(self.local / "file.bin"),
                              self.url("file.bin"))
        self.assertSameBytes(self.local / "file.bin", data)
        self.assertNotIn("> EPSV", dialog)

    def test_download_in_active_mode(self):
        data = write_file(self.remote / "file.bin", 1024 * 1024, seed=13)
        _, dialog = self.curl("--ftp-port", HOST, "-o", str(self.local / "file.bin"),
                              self.url("file.bin"))
        self.assertSameBytes(self.local / "file.bin", data)
        self.assertInDialog("> EPRT |1|127.0.0.1|", dialog)
        self.assertInDialog("> PORT 127,0,0,1,", dialog)

    def test_upload_into_new_folder(self):
        data = write_file(self.local / "up.bin", 1536 * 1024 + 1, seed=14)
        self.curl("--ftp-create-dirs", "-T", str(self.local / "up.bin"),
                  self.url("new/deeper/up.bin"))
        self.assertSameBytes(self.remote / "new" / "deeper" / "up.bin", data)

    def test_resume_download(self):
        data = write_file(self.remote / "file.bin", 1000000, seed=15)
        (self.local / "file.bin").write_bytes(data[:654321])
        _, dialog = self.curl("-C", "-", "-o", str(self.local / "file.bin"),
                              self.url("file.bin"))
        self.assertSameBytes(self.local / "file.bin", data)
        self.assertInDialog("> REST 654321", dialog)

    def test_resume_upload(self):
        data = write_file(self.local / "file.bin", 1000000, seed=16)
        (self.remote / "file.bin").write_bytes(data[:345678])
        _, dialog = self.curl("-C", "-", "-T", str(self.local / "file.bin"),
                              self.url("file.bin"))
        self.assertSameBytes(self.remote / "file.bin", data)
        self.assertInDialog("> APPE file.bin", dialog)

    def test_listing(self):
        write_file(self.remote / "one.txt", 5, seed=17)
        write_file(self.remote / "two.bin", 70000, seed=18)
        (self.remote / "folder").mkdir()
        listing, _ = self.curl(self.url())
        names = {line.split()[-1]: line for line in listing.splitlines()}
        self.assertEqual(set(names), {"one.txt", "two.bin", "folder"})
        self.assertIn(" 70000 ", names["two.bin"])
        self.assertTrue(names["folder"].startswith("d"))
        names_only, _ = self.curl("--list-only", self.url())
        self.assertEqual(sorted(names_only.splitlines()), ["folder", "one.txt", "two.bin"])


if __name__ == "__main__":
    main()
