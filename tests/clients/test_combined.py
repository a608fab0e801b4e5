"""TLS, IPv6 and the extensions together, as an operator who turns them all on
gets them: lftp mirrors a folder with dot-files over MLSD on protected data
connections from [::1], and curl moves a file over EPSV with PROT P on [::1].
Each feature has its own suite; this one catches what only their meeting
breaks (a protected data connection of the other family, MLSD over TLS)."""

from tarvexd_fixture import PASSWORD, USER, main, write_file
from test_ipv6 import CURL, LFTP, require_ipv6_clients
from test_tls import TlsServerTestCase


class CombinedTest(TlsServerTestCase):

    settings = {"ListenIPv6": 1, "EnableExtensions": 1, "ShowHiddenFiles": 1}
    tls_settings = {"Require": 2}

    @classmethod
    def setUpClass(cls):
        require_ipv6_clients()
        super().setUpClass()

    def test_lftp_mirrors_over_mlsd_on_protected_ipv6_connections(self):
        source = self.remote / "tree"
        files = {"a.txt": 1000, ".hidden": 2000, "sub/b.bin": 300000, "sub/.dot": 10}
        expected = {}
        for name, size in files.items():
            (source / name).parent.mkdir(parents=True, exist_ok=True)
            expected[name] = write_file(source / name, size, seed=len(name))
        script = ("set cmd:fail-exit yes; set net:max-retries 1; set net:timeout 20; "
                  "set ftp:ssl-force true; set ftp:ssl-protect-data true; "
                  "set ssl:verify-certificate no; "
                  f"open -u {USER},{PASSWORD} ftp://[::1]:{self.server.port}; "
                  f"mirror /{self.remote.name}/tree {self.local / 'copy'}")
        result = self.run_client([LFTP, "-d", "-c", script], timeout=120)
        for name, data in expected.items():
            self.assertSameBytes(self.local / "copy" / name, data)
        self.assertInDialog("MLSD", result.stderr)
        self.assertInDialog("EPSV", result.stderr)
        self.assertInDialog("PROT P", result.stderr)

    def test_curl_over_epsv_with_prot_p(self):
        data = write_file(self.local / "up.bin", 1024 * 1024 + 3, seed=51)
        url = f"ftp://{USER}:{PASSWORD}@[::1]:{self.server.port}/{self.remote.name}/up.bin"
        common = [CURL, "--silent", "--show-error", "--verbose", "--ssl-reqd", "--insecure",
                  "--max-time", "60"]
        self.run_client([*common, "-T", str(self.local / "up.bin"), url])
        result = self.run_client([*common, "-o", str(self.local / "down.bin"), url])
        self.assertSameBytes(self.remote / "up.bin", data)
        self.assertSameBytes(self.local / "down.bin", data)
        self.assertInDialog("> EPSV", result.stderr)
        self.assertInDialog("> PROT P", result.stderr)


if __name__ == "__main__":
    main()
