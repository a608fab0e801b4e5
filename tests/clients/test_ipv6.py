"""curl and lftp over IPv6 against tarvexd with ListenIPv6=1 and the
extensions off: an IPv6 session moves its data with EPSV (and EPRT), which it
has without EnableExtensions; PASV would be refused with 522. IPv4 clients of
the same dual-stack socket keep their IPv4 address in the trace."""

import shutil
import socket
import unittest

from tarvexd_fixture import PASSWORD, USER, ServerTestCase, main, write_file

CURL = shutil.which("curl")
LFTP = shutil.which("lftp")

FAIL_FAST = ("set cmd:fail-exit yes; set net:max-retries 1; "
             "set net:reconnect-interval-base 1; set net:timeout 20")


def has_ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as probe:
            probe.bind(("::1", 0))
        return True
    except OSError:
        return False


def require_ipv6_clients():
    """Skips without an IPv6 loopback address; fails without curl or lftp."""
    if not has_ipv6_loopback():
        raise unittest.SkipTest("no IPv6 loopback address")
    for name, path in (("curl", CURL), ("lftp", LFTP)):
        if path is None:
            raise AssertionError(f"{name} is not installed (scripts/install-deps.sh installs it)")


class IPv6Test(ServerTestCase):

    settings = {"ListenIPv6": 1}

    @classmethod
    def setUpClass(cls):
        require_ipv6_clients()
        super().setUpClass()

    def url(self, name="", host="[::1]"):
        return f"ftp://{USER}:{PASSWORD}@{host}:{self.server.port}/{self.remote.name}/{name}"

    def curl(self, *arguments):
        """Runs curl verbosely; returns its standard output and its dialog."""
        result = self.run_client([CURL, "--silent", "--show-error", "--verbose",
                                  "--max-time", "60", *arguments])
        return result.stdout, result.stderr

    def lftp(self, *commands):
        """Runs lftp on [::1] with its protocol dialog (-d) on standard error."""
        opening = f"open -u {USER},{PASSWORD} ftp://[::1]:{self.server.port}"
        script = "; ".join([FAIL_FAST, opening, f"cd /{self.remote.name}", *commands])
        return self.run_client([LFTP, "-d", "-c", script], timeout=120)

    def test_curl_lists_uploads_and_downloads(self):
        write_file(self.remote / "listed.txt", 70000, seed=31)
        listing, dialog = self.curl(self.url())
        self.assertEqual([line.split()[-1] for line in listing.splitlines()], ["listed.txt"])
        self.assertIn(" 70000 ", listing)
        self.assertInDialog("> EPSV", dialog)
        self.assertInDialog("< 229 Entering Extended Passive Mode (|||", dialog)
        self.assertNotIn("> PASV", dialog)

        data = write_file(self.local / "up.bin", 1024 * 1024 + 7, seed=32)
        self.curl("-T", str(self.local / "up.bin"), self.url("up.bin"))
        self.assertSameBytes(self.remote / "up.bin", data)

        self.curl("-o", str(self.local / "down.bin"), self.url("up.bin"))
        self.assertSameBytes(self.local / "down.bin", data)

    def test_curl_in_active_mode(self):
        data = write_file(self.remote / "file.bin", 300000, seed=33)
        _, dialog = self.curl("--ftp-port", "::1", "-o", str(self.local / "file.bin"),
                              self.url("file.bin"))
        self.assertSameBytes(self.local / "file.bin", data)
        self.assertInDialog("> EPRT |2|::1|", dialog)
        self.assertInDialog("< 200 EPRT command successful.", dialog)

    def test_lftp_lists_uploads_and_downloads(self):
        write_file(self.remote / "listed.bin", 4096, seed=34)
        data = write_file(self.local / "up.bin", 512 * 1024 + 3, seed=35)
        result = self.lftp("cls -1", f"put {self.local / 'up.bin'} -o up.bin",
                           f"get up.bin -o {self.local / 'down.bin'}")
        self.assertEqual(sorted(result.stdout.split()), ["listed.bin"])
        self.assertSameBytes(self.remote / "up.bin", data)
        self.assertSameBytes(self.local / "down.bin", data)
        self.assertInDialog("---> EPSV", result.stderr)
        self.assertNotIn("---> PASV", result.stderr)

    def test_ipv4_client_keeps_its_address(self):
        write_file(self.remote / "v4.txt", 10, seed=36)
        listing, dialog = self.curl(self.url(host="127.0.0.1"))
        self.assertIn("v4.txt", listing)
        self.assertInDialog("> PASV", dialog)  # EPSV stays unknown for IPv4
        self.curl(self.url())
        log = self.server.log()
        self.assertIn("使用者建立連線， IP 127.0.0.1.", log)
        self.assertIn("使用者建立連線， IP ::1.", log)
        self.assertNotIn("::ffff:", log)


if __name__ == "__main__":
    main()
