"""lftp against tarvexd: mirroring a tree both ways and resuming a broken
download. lftp starts with FEAT (before login) and AUTH TLS, and sends SITE
UTIME and SITE CHMOD after uploads; tarvexd refuses those and lftp must carry
on with what the server offers. (lftp asks for EPSV and MLSD only when FEAT
lists them, which tarvexd's FEAT does not; the curl tests cover EPSV.)"""

import shutil
import subprocess
import time

from tarvexd_fixture import (HOST, PASSWORD, USER, ServerTestCase, main, make_tree,
                             write_file)

LFTP = shutil.which("lftp")

# Only how quickly lftp gives up; none of these changes what lftp asks the
# server, so a run with just these is a run with lftp's default protocol.
FAIL_FAST = ("set cmd:fail-exit yes; set net:max-retries 1; "
             "set net:reconnect-interval-base 1; set net:timeout 20")

TREE_FILES = 200


class LftpTest(ServerTestCase):

    @classmethod
    def setUpClass(cls):
        if LFTP is None:
            raise AssertionError("lftp is not installed (scripts/install-deps.sh installs it)")
        super().setUpClass()

    def script(self, settings, *commands):
        opening = f"open -u {USER},{PASSWORD} -p {self.server.port} {HOST}"
        return "; ".join([FAIL_FAST, *settings, opening, *commands])

    def lftp(self, settings, *commands, timeout=120):
        """Runs lftp with its protocol dialog (-d) on standard error."""
        result = self.run_client([LFTP, "-d", "-c", self.script(settings, *commands)],
                                 timeout=timeout)
        return result.stderr

    def mirror_round_trip(self, settings, files=TREE_FILES):
        """Mirrors a tree down, then the copy up to a new remote folder."""
        make_tree(self.remote / "tree", files)
        down = self.local / "down"
        remote = f"/{self.remote.name}"
        dialog = self.lftp(settings,
                           f"mirror {remote}/tree {down}",
                           f"mirror -R {down} {remote}/up")
        self.assertSameTree(self.remote / "tree", down)
        self.assertSameTree(down, self.remote / "up")
        return dialog

    def test_mirror_with_epsv_not_preferred(self):
        self.mirror_round_trip(["set ftp:prefer-epsv no"])

    def test_mirror_with_default_settings(self):
        # FEAT and AUTH TLS come before the login and are refused with 530;
        # SITE CHMOD and SITE UTIME after uploads are refused with 502.
        dialog = self.mirror_round_trip([])
        self.assertInDialog("---> FEAT", dialog)

    def test_mirror_in_active_mode(self):
        dialog = self.mirror_round_trip(["set ftp:passive-mode off"], files=12)
        self.assertInDialog("---> PORT 127,0,0,1,", dialog)

    def test_resume_interrupted_download(self):
        size = 16 * 1024 * 1024
        data = write_file(self.remote / "large.bin", size, seed=21)
        target = self.local / "large.bin"
        remote = f"/{self.remote.name}/large.bin"
        # A slow download, killed once part of the file has arrived.
        broken = subprocess.Popen(
            [LFTP, "-c", self.script(["set net:limit-rate 2000000"], f"get {remote} -o {target}")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and broken.poll() is None:
                if target.exists() and target.stat().st_size >= 1024 * 1024:
                    break
                time.sleep(0.05)
        finally:
            broken.kill()
            broken.wait()
        partial = target.stat().st_size
        self.assertTrue(0 < partial < size, f"{partial} bytes before the break")
        self.assertTrue(target.read_bytes() == data[:partial])

        dialog = self.lftp([], f"get -c {remote} -o {target}")
        self.assertInDialog(f"---> REST {partial}", dialog)
        self.assertSameBytes(target, data)


if __name__ == "__main__":
    main()
