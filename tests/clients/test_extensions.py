"""Real clients against tarvexd with EnableExtensions=1: curl downloads over
EPSV without falling back to PASV, and Python's ftplib reads the created
folder's path from MKD's reply."""

import ftplib
import shutil

from tarvexd_fixture import HOST, PASSWORD, USER, ServerTestCase, main, write_file

CURL = shutil.which("curl")


class ExtensionsTest(ServerTestCase):

    settings = {"EnableExtensions": 1}

    def test_curl_downloads_over_epsv(self):
        if CURL is None:
            raise AssertionError("curl is not installed (scripts/install-deps.sh installs it)")
        data = write_file(self.remote / "file.bin", 1024 * 1024 + 5, seed=21)
        result = self.run_client([CURL, "--silent", "--show-error", "--verbose", "--max-time", "60",
                                  "--ftp-pasv", "-o", str(self.local / "file.bin"),
                                  self.server.url(f"{self.remote.name}/file.bin")])
        self.assertSameBytes(self.local / "file.bin", data)
        self.assertInDialog("> EPSV", result.stderr)
        self.assertInDialog("< 229 Entering Extended Passive Mode (|||", result.stderr)
        self.assertNotIn("> PASV", result.stderr)

    def test_ftplib_mkd_returns_the_created_path(self):
        ftp = ftplib.FTP(timeout=10)
        self.addCleanup(ftp.close)
        ftp.connect(HOST, self.server.port)
        ftp.login(USER, PASSWORD)
        ftp.cwd(f"/{self.remote.name}")
        self.assertEqual(ftp.mkd('say "hi"'), f'/{self.remote.name}/say "hi"')
        self.assertTrue((self.remote / 'say "hi"').is_dir())


if __name__ == "__main__":
    main()
