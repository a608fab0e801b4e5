"""Mirroring clients against tarvexd with EnableExtensions=1: lftp, rclone,
wget, curl and tnftp fetch whole trees with their dot-files, remove them
again, resume a download and fetch by pattern; and with the server in a
time zone far from UTC the clients that read MLSD or MDTM store the true
modification times.

Two servers: one that shows hidden files (MLSD then lists them, as LIST
does), and one that keeps them out of plain listings, where only the
clients that ask with "LIST -a" see them.
"""

import os
import shutil
import subprocess
from pathlib import Path

from tarvexd_fixture import PASSWORD, USER, HOST, ServerTestCase, main, write_file

LFTP = shutil.which("lftp")
RCLONE = shutil.which("rclone")
WGET = shutil.which("wget")
CURL = shutil.which("curl")
TNFTP = shutil.which("tnftp")

# Modification times of the tree, seconds since the epoch (UTC); whole
# seconds, as MLSD and MDTM give them.
TIMES = {
    "a.txt": 1583298367,           # 2020-03-04 05:06:07 UTC
    ".profile": 1609459200,        # 2021-01-01 00:00:00 UTC
    "sub/b.txt": 1700000000,       # 2023-11-14 22:13:20 UTC
    "sub/.dot": 1650000000,        # 2022-04-15 05:20:00 UTC
}


def require(program, name):
    if program is None:
        raise AssertionError(f"{name} is not installed (scripts/install-deps.sh installs it)")


def make_dotted_tree(root):
    """a.txt, .profile, sub/b.txt, sub/.dot with the times above; returns
    relative path -> bytes."""
    contents = {}
    for seed, (relative, when) in enumerate(sorted(TIMES.items())):
        contents[relative] = write_file(Path(root) / relative, 1000 + seed * 517, seed=40 + seed)
        os.utime(Path(root) / relative, (when, when))
    return contents


def files_below(root):
    root = Path(root)
    return {path.relative_to(root).as_posix(): path.read_bytes()
            for path in root.rglob("*") if path.is_file()}


class MirrorTestCase(ServerTestCase):

    def client_environment(self):
        # The clients run in UTC while the server does not: a time sent in
        # the server's local time would show as eight hours off.
        return dict(os.environ, TZ="UTC", HOME=str(self.local))

    def run_client(self, command, **kwargs):
        kwargs.setdefault("env", self.client_environment())
        return super().run_client(command, **kwargs)

    def lftp(self, script, debug=False):
        require(LFTP, "lftp")
        words = [LFTP] + (["-d"] if debug else []) + [
            "-u", f"{USER},{PASSWORD}", "-p", str(self.server.port),
            "-e", f"set net:max-retries 1; set net:timeout 10; {script}; quit", HOST]
        return self.run_client(words, cwd=self.local)

    def rclone(self, *words):
        require(RCLONE, "rclone")
        obscured = subprocess.run([RCLONE, "obscure", PASSWORD], capture_output=True, text=True,
                                  check=True).stdout.strip()
        return self.run_client([RCLONE, "--config", str(self.local / "rclone.conf"), "--ftp-host", HOST,
                                "--ftp-port", str(self.server.port), "--ftp-user", USER,
                                "--ftp-pass", obscured, "--contimeout", "10s", "--timeout", "20s",
                                "--retries", "1", "-v", *words])

    def assertTreeFetched(self, fetched, contents, times=True):
        self.assertEqual(files_below(fetched), contents)
        if times:
            for relative, when in TIMES.items():
                self.assertEqual(int((Path(fetched) / relative).stat().st_mtime), when, relative)


class HiddenShownTest(MirrorTestCase):
    """ShowHiddenFiles=1, the server eight hours ahead of UTC."""

    settings = {"EnableExtensions": 1, "ShowHiddenFiles": 1}
    server_environment = {"TZ": "Asia/Taipei"}

    def test_lftp_mirror_uses_mlsd_and_keeps_times(self):
        contents = make_dotted_tree(self.remote)
        result = self.lftp(f"mirror /{self.remote.name} fetched", debug=True)
        self.assertInDialog("---> MLSD", result.stderr)
        self.assertNotIn("---> LIST", result.stderr)
        self.assertTreeFetched(self.local / "fetched", contents)

    def test_rclone_copy_and_sync_over_mlsd(self):
        contents = make_dotted_tree(self.remote)
        self.rclone("copy", f":ftp:{self.remote.name}", str(self.local / "copied"))
        self.assertTreeFetched(self.local / "copied", contents)
        write_file(self.local / "synced" / "stale.bin", 10, seed=1)
        self.rclone("sync", f":ftp:{self.remote.name}", str(self.local / "synced"))
        self.assertTreeFetched(self.local / "synced", contents)

    def test_lftp_rm_r_removes_dot_files(self):
        make_dotted_tree(self.remote / "doomed")
        self.lftp(f"rm -r /{self.remote.name}/doomed")
        self.assertFalse((self.remote / "doomed").exists())

    def test_curl_lists_with_mlsd_and_keeps_the_time(self):
        require(CURL, "curl")
        contents = make_dotted_tree(self.remote)
        listing = self.run_client([CURL, "--silent", "--show-error", "--max-time", "30", "-X", "MLSD",
                                   self.server.url(f"{self.remote.name}/")]).stdout
        names = sorted(line.split(" ", 1)[1] for line in listing.splitlines())
        self.assertEqual(names, [".profile", "a.txt", "sub"])
        self.assertIn(f"type=file;size={len(contents['a.txt'])};modify=20200304050607;perm=adfrw;", listing)
        self.run_client([CURL, "--silent", "--show-error", "--max-time", "30", "-R",
                         "-o", str(self.local / "a.txt"), self.server.url(f"{self.remote.name}/a.txt")])
        self.assertEqual(int((self.local / "a.txt").stat().st_mtime), TIMES["a.txt"])


class HiddenByDefaultTest(MirrorTestCase):
    """ShowHiddenFiles=0: plain listings and MLSD leave dot-files out,
    "LIST -a" shows them."""

    settings = {"EnableExtensions": 1}

    def test_wget_recursive_fetches_dot_files(self):
        require(WGET, "wget")
        contents = make_dotted_tree(self.remote)
        self.run_client([WGET, "--quiet", "--recursive", "--no-host-directories", "--tries", "1",
                         "--timeout", "20", "--directory-prefix", str(self.local / "fetched"),
                         self.server.url(f"{self.remote.name}/")])
        self.assertTreeFetched(self.local / "fetched" / self.remote.name, contents, times=False)

    def test_rclone_listing_hidden_fetches_dot_files(self):
        contents = make_dotted_tree(self.remote)
        self.rclone("copy", "--ftp-force-list-hidden", f":ftp:{self.remote.name}", str(self.local / "copied"))
        self.assertEqual(files_below(self.local / "copied"), contents)
        # Over MLSD the dot-files stay hidden, as in a plain LIST.
        self.rclone("copy", f":ftp:{self.remote.name}", str(self.local / "plain"))
        self.assertEqual(sorted(files_below(self.local / "plain")), ["a.txt", "sub/b.txt"])

    def test_lftp_mirror_and_rm_r_with_list_a(self):
        contents = make_dotted_tree(self.remote / "tree")
        listing_a = "set ftp:use-mlsd off; set ftp:list-options -a"
        self.lftp(f"{listing_a}; mirror /{self.remote.name}/tree fetched")
        self.assertEqual(files_below(self.local / "fetched"), contents)
        self.lftp(f"{listing_a}; rm -r /{self.remote.name}/tree")
        self.assertFalse((self.remote / "tree").exists())

    def tnftp(self, commands):
        require(TNFTP, "tnftp")
        script = f"user {USER} {PASSWORD}\nbinary\nprompt off\n{commands}\nquit\n"
        return self.run_client([TNFTP, "-n", "-v", HOST, str(self.server.port)], input=script,
                               cwd=self.local)

    def test_tnftp_reget_resumes(self):
        data = write_file(self.remote / "big.bin", 300000, seed=7)
        (self.local / "big.bin").write_bytes(data[:100000])
        result = self.tnftp(f"reget {self.remote.name}/big.bin big.bin")
        self.assertInDialog("350 Restarting at 100000.", result.stdout)
        self.assertSameBytes(self.local / "big.bin", data)

    def test_tnftp_mget_with_a_path(self):
        write_file(self.remote / "sub" / "one.txt", 10, seed=1)
        two = write_file(self.remote / "sub" / "two.txt", 20, seed=2)
        write_file(self.remote / "sub" / "skip.bin", 30, seed=3)
        (self.local / self.remote.name / "sub").mkdir(parents=True)
        self.tnftp(f"mget {self.remote.name}/sub/*.txt")
        fetched = files_below(self.local / self.remote.name)
        self.assertEqual(sorted(fetched), ["sub/one.txt", "sub/two.txt"])
        self.assertEqual(fetched["sub/two.txt"], two)


if __name__ == "__main__":
    main()
