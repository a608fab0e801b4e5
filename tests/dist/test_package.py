"""The Debian package as `make package` makes it: built with CPack from the
install rules, holding the programs, the service unit and its system user,
the manual and the man pages, with dependencies dpkg-shlibdeps computed;
unpacked with `dpkg -x` into a temporary root, tarvexd runs from there."""

import argparse
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SKIP = 77
OPTIONS = None

SERVICE_FILES = {
    "usr/bin/tarvexd",
    "usr/lib/systemd/system/tarvexd.service",
    "usr/lib/sysusers.d/tarvex.conf",
    "usr/share/man/man8/tarvexd.8",
    "usr/share/doc/tarvex/manual/index.html",
}
WINDOW_FILES = {
    "usr/bin/tarvex",
    "usr/share/man/man1/tarvex.1",
    "usr/share/applications/tarvex.desktop",
    "usr/share/icons/hicolor/scalable/apps/tarvex.svg",
}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=300,
                          check=True, **kwargs)


class PackageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="tarvex-package-"))
        build = Path(OPTIONS.build_dir)
        try:
            run([OPTIONS.cpack, "-G", "DEB", "--config", str(build / "CPackConfig.cmake"),
                 "-B", str(cls.work / "out")], cwd=build)
        except subprocess.CalledProcessError as error:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise AssertionError(f"cpack failed:\n{error.stdout}\n{error.stderr}") from error
        packages = list((cls.work / "out").glob("*.deb"))
        if len(packages) != 1:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise AssertionError(f"expected one package, found {packages}")
        cls.package = packages[0]
        cls.root = cls.work / "root"
        run(["dpkg", "-x", str(cls.package), str(cls.root)])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", str(self.package), name]).stdout.strip()

    def test_file_list(self):
        listing = run(["dpkg-deb", "-c", str(self.package)]).stdout
        files = {line.split()[-1].removeprefix("./") for line in listing.splitlines()
                 if not line.startswith("d")}
        expected = SERVICE_FILES | (WINDOW_FILES if OPTIONS.with_window else set())
        self.assertEqual(expected - files, set(), "missing from the package")
        unexpected = {name for name in files - expected
                      if not name.startswith("usr/share/doc/tarvex/manual/")}
        self.assertEqual(unexpected, set(), "not expected in the package")

    def test_dependencies_are_computed(self):
        depends = self.field("Depends")
        # What the programs link, as dpkg-shlibdeps names it with versions.
        for library in ("libc6 (>=", "libqt6core6 (>=", "libcurl4 (>=", "libcrypt1 (>="):
            self.assertIn(library, depends)
        self.assertEqual(self.field("Package"), "tarvex")

    def test_tarvexd_runs_from_the_unpacked_root(self):
        result = subprocess.run([str(self.root / "usr/bin/tarvexd"), "--help"],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("tarvexd [--data-dir DIR] user add NAME", result.stdout)

    def test_unit_starts_the_installed_program(self):
        unit = (self.root / "usr/lib/systemd/system/tarvexd.service").read_text()
        self.assertIn("ExecStart=/usr/bin/tarvexd --data-dir /var/lib/tarvex\n", unit)
        sysusers = (self.root / "usr/lib/sysusers.d/tarvex.conf").read_text()
        self.assertIn("u tarvex - ", sysusers)

    def test_postinst_creates_the_user(self):
        control = self.work / "control"
        run(["dpkg-deb", "-e", str(self.package), str(control)])
        postinst = control / "postinst"
        self.assertTrue(postinst.stat().st_mode & 0o111, "postinst is not executable")
        run(["sh", "-n", str(postinst)])
        self.assertIn("systemd-sysusers tarvex.conf", postinst.read_text())


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--with-window", action="store_true")
    OPTIONS, rest = parser.parse_known_args()
    missing = [tool for tool in ("dpkg", "dpkg-deb", "dpkg-shlibdeps") if not shutil.which(tool)]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed (dpkg-dev)")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
