"""FTP over TLS against tarvexd with real clients: lftp, curl (explicit AUTH
TLS and implicit ftps://) and Python's ftplib.FTP_TLS, each uploading and
downloading over protected data connections, with the check on that a data
connection resumes its control connection's TLS session. Then the attacks:
someone else on the passive port, garbage instead of a handshake, and a
client that stops half-way through the handshake."""

import ftplib
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

from tarvexd_fixture import (HOST, PASSWORD, USER, ServerTestCase, free_port,
                             main, read_trace_log, write_file)

CURL = shutil.which("curl")
LFTP = shutil.which("lftp")
OPENSSL = shutil.which("openssl")

CERTIFICATE_FOLDER = Path(tempfile.mkdtemp(prefix="tarvex-tls-"))


def make_certificate():
    """A self-signed certificate and its key, made for this run."""
    certificate = CERTIFICATE_FOLDER / "server.crt"
    key = CERTIFICATE_FOLDER / "server.key"
    if not certificate.exists():
        subprocess.run([OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-keyout", str(key),
                        "-out", str(certificate)],
                       check=True, capture_output=True, timeout=60)
        key.chmod(0o600)
    return certificate, key


def kernel_offers_tls():
    """Kernel TLS needs the kernel's "tls" upper layer protocol."""
    try:
        return "tls" in Path("/proc/sys/net/ipv4/tcp_available_ulp").read_text().split()
    except OSError:
        return False


def client_context():
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    return context


class SessionReusingFTP_TLS(ftplib.FTP_TLS):
    """ftplib does not resume the control connection's session on its data
    connections by itself; this is the usual way to make it."""

    def ntransfercmd(self, cmd, rest=None):
        conn, size = ftplib.FTP.ntransfercmd(self, cmd, rest)
        if self._prot_p:
            conn = self.context.wrap_socket(conn, server_hostname=self.host,
                                            session=self.sock.session)
        return conn, size


class TlsServerTestCase(ServerTestCase):
    tls_settings = {}

    @classmethod
    def setUpClass(cls):
        if OPENSSL is None:
            raise AssertionError("openssl is not installed (scripts/install-deps.sh installs it)")
        certificate, key = make_certificate()
        cls.implicit_port = free_port()
        cls.tls = dict({"CertificateFile": certificate, "KeyFile": key,
                        "ImplicitPort": cls.implicit_port}, **cls.tls_settings)
        super().setUpClass()

    def ftp_tls(self, kind=SessionReusingFTP_TLS):
        ftp = kind(context=client_context(), timeout=20)
        ftp.connect(HOST, self.server.port)
        ftp.login(USER, PASSWORD)
        ftp.prot_p()
        ftp.cwd(self.remote.name)
        return ftp

    def trace(self):
        return read_trace_log(self.server.data_dir / "ftptrace.log")


class TlsClientsTest(TlsServerTestCase):

    def test_lftp_upload_and_download(self):
        """Passive and active: in active mode the server connects, and is
        still the TLS server of the data connection."""
        if LFTP is None:
            self.fail("lftp is not installed (scripts/install-deps.sh installs it)")
        data = write_file(self.local / "up.bin", 3 * 1024 * 1024 + 5, seed=41)
        for passive in ("on", "off"):
            with self.subTest(passive=passive):
                script = ("set ftp:ssl-force true; set ftp:ssl-protect-data true; "
                          "set ssl:verify-certificate no; set net:max-retries 1; "
                          f"set ftp:passive-mode {passive}; "
                          f"open -u {USER},{PASSWORD} ftp://{HOST}:{self.server.port}; "
                          f"cd {self.remote.name}; put {self.local / 'up.bin'} -o up-{passive}.bin; "
                          f"get up-{passive}.bin -o {self.local / ('down-' + passive + '.bin')}; quit")
                self.run_client([LFTP, "-c", script])
                self.assertSameBytes(self.remote / f"up-{passive}.bin", data)
                self.assertSameBytes(self.local / f"down-{passive}.bin", data)

    def test_curl_explicit_upload_and_download(self):
        data = write_file(self.local / "up.bin", 2 * 1024 * 1024 + 7, seed=42)
        url = self.server.url(f"{self.remote.name}/up.bin")
        self.run_client([CURL, "--silent", "--show-error", "--ssl-reqd", "--insecure",
                         "--max-time", "60", "-T", str(self.local / "up.bin"), url])
        result = self.run_client([CURL, "--silent", "--show-error", "--verbose", "--ssl-reqd",
                                  "--insecure", "--max-time", "60",
                                  "-o", str(self.local / "down.bin"), url])
        self.assertSameBytes(self.remote / "up.bin", data)
        self.assertSameBytes(self.local / "down.bin", data)
        self.assertInDialog("> AUTH SSL", result.stderr)  # what curl asks for first
        self.assertInDialog("> PROT P", result.stderr)

    def test_curl_implicit_upload_and_download(self):
        data = write_file(self.local / "up.bin", 1024 * 1024 + 9, seed=43)
        url = f"ftps://{USER}:{PASSWORD}@{HOST}:{self.implicit_port}/{self.remote.name}/up.bin"
        self.run_client([CURL, "--silent", "--show-error", "--insecure", "--max-time", "60",
                         "-T", str(self.local / "up.bin"), url])
        self.run_client([CURL, "--silent", "--show-error", "--insecure", "--max-time", "60",
                         "-o", str(self.local / "down.bin"), url])
        self.assertSameBytes(self.remote / "up.bin", data)
        self.assertSameBytes(self.local / "down.bin", data)

    def test_ftplib_upload_download_and_listing(self):
        data = write_file(self.local / "up.bin", 1024 * 1024 + 11, seed=44)
        with self.ftp_tls() as ftp:
            with open(self.local / "up.bin", "rb") as source:
                self.assertTrue(ftp.storbinary("STOR up.bin", source).startswith("226"))
            received = bytearray()
            self.assertTrue(ftp.retrbinary("RETR up.bin", received.extend).startswith("226"))
            self.assertEqual(ftp.nlst(), ["up.bin"])
        self.assertSameBytes(self.remote / "up.bin", data)
        self.assertTrue(bytes(received) == data)
        # KernelOffload is on: the kernel's path where it offers TLS, the
        # ordinary one otherwise.
        self.assertIn("核心加密" if kernel_offers_tls() else "程式加密", self.trace())

    def assertDataConnectionRefused(self, ftp, transfer):
        """The transfer fails on the client's side, and the server's reply
        to it is the session check's 522."""
        with self.assertRaises((ssl.SSLError, OSError, ftplib.Error)):
            transfer()
        if not ftp.lastresp.startswith("522"):
            with self.assertRaises(ftplib.error_perm) as refusal:
                ftp.getresp()
            self.assertTrue(str(refusal.exception).startswith("522"), str(refusal.exception))

    def test_ftplib_without_session_reuse_is_refused(self):
        """Plain ftplib starts a new TLS session on each data connection,
        which the session check refuses; at the end of the data connection
        wait (10 s) the command fails with the refusal's reason, and the
        control connection goes on."""
        write_file(self.remote / "file.bin", 1000, seed=45)
        with self.ftp_tls(ftplib.FTP_TLS) as ftp:
            self.assertDataConnectionRefused(ftp, lambda: ftp.retrbinary("RETR file.bin", lambda _: None))
            self.assertEqual(ftp.voidcmd("NOOP"), "200 OK")

    def test_other_client_on_passive_port_is_refused(self):
        """Someone else who reaches the passive port first is closed, and
        the client's own connection after it still gets the file."""
        data = write_file(self.remote / "file.bin", 200000, seed=46)
        with self.ftp_tls() as ftp:
            _, port = ftplib.parse227(ftp.sendcmd("PASV"))
            outcome = {}

            def intruder():
                # A full handshake of its own: it knows no session of the
                # legitimate client.
                try:
                    with socket.create_connection((HOST, port), timeout=15) as raw:
                        with client_context().wrap_socket(raw) as stolen:
                            outcome["data"] = stolen.recv(65536)
                except (OSError, ssl.SSLError) as error:
                    outcome["error"] = error

            thread = threading.Thread(target=intruder)
            thread.start()
            time.sleep(1)  # the intruder is first in the port's queue
            self.assertTrue(ftp.sendcmd("RETR file.bin").startswith("150"))
            thread.join(20)
            self.assertFalse(outcome.get("data"), "the intruder received file bytes")
            received = bytearray()
            with socket.create_connection((HOST, port), timeout=15) as raw:
                with ftp.context.wrap_socket(raw, session=ftp.sock.session) as conn:
                    while piece := conn.recv(65536):
                        received.extend(piece)
            self.assertTrue(ftp.voidresp().startswith("226"))
            self.assertTrue(bytes(received) == data)
        self.assertIn("資料連線未沿用控制連線的 TLS 工作階段，已拒絕", self.trace())

    def test_garbage_after_auth_ends_only_that_connection(self):
        with socket.create_connection((HOST, self.server.port), timeout=10) as raw:
            reader = raw.makefile("rb")
            self.assertTrue(reader.readline().startswith(b"220"))
            raw.sendall(b"AUTH TLS\r\n")
            self.assertTrue(reader.readline().startswith(b"234"))
            raw.sendall(b"\x16\x03\x01\x00\x05garbage that is no ClientHello\r\n" * 4)
            with self.ftp_tls() as other:  # served meanwhile
                self.assertEqual(other.voidcmd("NOOP"), "200 OK")
            rest = b""
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    piece = raw.recv(4096)
                except ConnectionResetError:  # closed with our bytes unread
                    break
                if not piece:
                    break
                rest += piece
            self.assertLess(time.monotonic(), deadline, "the connection was not closed")
        with self.ftp_tls() as other:
            self.assertEqual(other.voidcmd("NOOP"), "200 OK")
        self.assertIn("TLS 交握失敗", self.trace())


class TlsOrdinaryPathTest(TlsServerTestCase):
    """KernelOffload off: the ordinary TLS path, never the kernel's."""

    tls_settings = {"KernelOffload": 0}

    def test_transfers_take_the_ordinary_path(self):
        data = write_file(self.local / "up.bin", 2 * 1024 * 1024 + 13, seed=47)
        with self.ftp_tls() as ftp:
            with open(self.local / "up.bin", "rb") as source:
                ftp.storbinary("STOR up.bin", source)
            received = bytearray()
            ftp.retrbinary("RETR up.bin", received.extend)
        self.assertTrue(bytes(received) == data)
        self.assertSameBytes(self.remote / "up.bin", data)
        self.assertIn("程式加密", self.trace())
        self.assertNotIn("核心加密", self.trace())


class TlsRequiredTest(TlsServerTestCase):
    """Require=2 and a one-second idle limit."""

    settings = {"Timeout": 0}
    tls_settings = {"Require": 2}

    def test_login_without_tls_is_refused(self):
        with ftplib.FTP(timeout=10) as ftp:
            ftp.connect(HOST, self.server.port)
            with self.assertRaises(ftplib.error_perm) as refusal:
                ftp.login(USER, PASSWORD)
            self.assertTrue(str(refusal.exception).startswith("530"))

    def test_clear_data_connection_is_refused(self):
        with SessionReusingFTP_TLS(context=client_context(), timeout=10) as ftp:
            ftp.connect(HOST, self.server.port)
            ftp.login(USER, PASSWORD)
            ftp.cwd(self.remote.name)
            with self.assertRaises(ftplib.error_perm) as refusal:
                ftp.nlst()
            self.assertTrue(str(refusal.exception).startswith("521"))
            ftp.prot_p()
            # Not an empty folder: Python's TLS 1.3 client fails to close a
            # data connection on which nothing came (shutdown while in init).
            write_file(self.remote / "one.bin", 10, seed=48)
            self.assertEqual(ftp.nlst(), ["one.bin"])

    def test_client_stopping_in_handshake_is_dropped(self):
        for port, command in ((self.server.port, b"AUTH TLS\r\n"), (self.implicit_port, None)):
            with socket.create_connection((HOST, port), timeout=15) as raw:
                if command:
                    reader = raw.makefile("rb")
                    self.assertTrue(reader.readline().startswith(b"220"))
                    raw.sendall(command)
                    self.assertTrue(reader.readline().startswith(b"234"))
                # Half a ClientHello, then silence.
                raw.sendall(b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03")
                started = time.monotonic()
                self.assertEqual(raw.recv(4096), b"")
                self.assertLess(time.monotonic() - started, 10)


if __name__ == "__main__":
    main()
