"""dist/tarvexd.service as systemd reads it: `systemd-analyze verify` finds
nothing to say (with ExecStart pointed at the built program, since the
installed one need not exist here), and the choices an operator relies on
are in place: no root, port 21 through one capability, reload by SIGHUP, a
read-only system with the data folder writable."""

import argparse
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SKIP = 77
OPTIONS = None


def service_settings(text):
    """key -> list of values of the [Service] section."""
    settings, section = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line
        elif section == "[Service]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            settings.setdefault(key, []).append(value)
    return settings


class ServiceUnitTest(unittest.TestCase):

    def setUp(self):
        self.text = Path(OPTIONS.unit).read_text()

    def test_systemd_finds_nothing_to_say(self):
        folder = Path(tempfile.mkdtemp(prefix="tarvex-unit-"))
        self.addCleanup(shutil.rmtree, folder, True)
        unit = folder / "tarvexd.service"
        self.assertIn("ExecStart=/usr/bin/tarvexd ", self.text)
        unit.write_text(self.text.replace("/usr/bin/tarvexd", OPTIONS.tarvexd))
        result = subprocess.run([OPTIONS.analyze, "verify", "--man=no", str(unit)],
                                capture_output=True, text=True, timeout=60)
        report = (result.stdout + result.stderr).strip()
        self.assertEqual(result.returncode, 0, report)
        # A directive systemd cannot parse is only a warning, yet it leaves
        # the service without that protection.
        self.assertEqual(report, "")

    def test_runs_without_root_and_reloads_by_signal(self):
        settings = service_settings(self.text)
        self.assertEqual(settings["User"], ["tarvex"])
        self.assertEqual(settings["ExecStart"], ["/usr/bin/tarvexd --data-dir /var/lib/tarvex"])
        self.assertEqual(settings["StateDirectory"], ["tarvex"])
        self.assertEqual(settings["AmbientCapabilities"], ["CAP_NET_BIND_SERVICE"])
        self.assertEqual(settings["CapabilityBoundingSet"], ["CAP_NET_BIND_SERVICE"])
        self.assertEqual(settings["ExecReload"], ["/bin/kill -HUP $MAINPID"])
        for key, value in (("NoNewPrivileges", "yes"), ("ProtectSystem", "strict"),
                           ("PrivateTmp", "yes"), ("ProtectHome", "yes"),
                           ("ReadWritePaths", "/var/lib/tarvex")):
            self.assertEqual(settings[key], [value], key)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--unit", required=True)
    parser.add_argument("--tarvexd", required=True)
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.analyze = shutil.which("systemd-analyze")
    if OPTIONS.analyze is None:
        print("SKIP: systemd-analyze is not installed")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
