"""What the hardening tests share beyond the real-client fixture: reading
the server's data files the way an operator's tools would, an administrator
account, and FTP sessions bound to a chosen loopback address."""

import configparser
import ftplib
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "clients"))

import tarvexd_fixture as fixture  # noqa: E402  (found through the path above)
from tarvexd_fixture import read_utf16_xml  # noqa: E402,F401  (used by the tests)

# Rights the test account gets on top of the fixture's, so it can run SITE
# commands; the command-line tool cannot grant it, so users.xml is edited
# before the server reads it.
ADMIN_ELEMENT = ("<ADMINISTRATOR>0</ADMINISTRATOR>", "<ADMINISTRATOR>1</ADMINISTRATOR>")


def write_utf16_text(path, text):
    Path(path).write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


def grant_administrator(server):
    path = server.data_dir / "users.xml"
    text = path.read_bytes()[2:].decode("utf-16-le")
    if ADMIN_ELEMENT[0] not in text:
        raise RuntimeError(f"no administrator flag in {path}")
    write_utf16_text(path, text.replace(*ADMIN_ELEMENT))


def read_ini(path):
    """Section -> {key: value} of Tarvex.ini; raises ValueError when it
    does not parse or is empty."""
    raw = Path(path).read_bytes()
    if not raw.strip():
        raise ValueError(f"{path} is empty")
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    try:
        parser.read_string(raw.decode("utf-8"))
    except (configparser.Error, UnicodeDecodeError) as error:
        raise ValueError(f"{path}: {error}") from error
    return {section: dict(parser[section]) for section in parser.sections()}


def login(server, source=None, timeout=10):
    """A logged-in ftplib session, its sockets bound to `source` (an address
    on the loopback network) when given."""
    ftp = ftplib.FTP(timeout=timeout,
                     source_address=(source, 0) if source else None)
    ftp.connect(fixture.HOST, server.port)
    ftp.login(fixture.USER, fixture.PASSWORD)
    return ftp


def process_figures(pid):
    """Threads, open descriptors and peak resident memory (KiB) of a process."""
    proc = Path(f"/proc/{pid}")
    status = dict(line.split(":", 1) for line in (proc / "status").read_text().splitlines())
    return {
        "threads": len(os.listdir(proc / "task")),
        "fds": len(os.listdir(proc / "fd")),
        "peak_rss_kib": int(status["VmHWM"].split()[0]),
    }
