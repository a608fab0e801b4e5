"""The four FTP servers of the benchmark, each started on loopback with a
temporary configuration and the same account, plainly or with TLS
required, and the memory and processor measures."""

import os
import signal
import socket
import subprocess
import time
from collections import namedtuple
from pathlib import Path

HOST = "127.0.0.1"
# Every server admits at least this many sessions at once (the scale
# workload holds 2,000 idle ones beside 50 busy ones).
MAX_SESSIONS = 3000
# The one certificate and key of a run, given to every server alike.
TlsFiles = namedtuple("TlsFiles", "certificate key")
# The servers' cipher lists for TLS 1.2. The client insists on TLS 1.3 with
# AES-128-GCM (bench.py); these name its TLS 1.2 counterpart, so that every
# server is set alike (vsftpd's default list, ECDHE-RSA-AES256-GCM-SHA384,
# would not).
TLS12_CIPHER = "ECDHE-RSA-AES128-GCM-SHA256"


def wait_for_greeting(port, process, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError(f"ended with status {process.returncode} before listening")
        try:
            with socket.create_connection((HOST, port), timeout=2) as probe:
                replies = probe.makefile("rb")
                if replies.readline().startswith(b"220"):
                    probe.sendall(b"QUIT\r\n")
                    replies.read()  # until the server has closed the session
                    return
        except OSError:
            pass
        time.sleep(0.05)
    raise RuntimeError(f"no greeting on port {port} within {seconds} s")


def descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        found.append(current)
        pending.extend(children.get(current, []))
    return found


def thread_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return 0


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# A control group of its own per server (cgroup v1 cpuacct, where the
# machine has it) counts the processor time of every process and thread the
# server ever ran, in nanoseconds, whoever reaps them: /proc's cutime and
# cstime reach the master only for children it has reaped itself, and
# vsftpd's second process per session escaped them.
CPUACCT = Path("/sys/fs/cgroup/cpuacct")


def cpu_seconds(pid):
    """User and system time of one process and of the children it has
    reaped (utime, stime, cutime, cstime): a forking server's finished
    sessions live on in its cutime and cstime."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    # Fields 14-17 of stat(5); the split above starts at field 3.
    return sum(int(value) for value in fields[11:15]) / CLOCK_TICKS


def pss_kib(pid):
    """Proportional set size of one process, from smaps_rollup."""
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


class Server:
    name = ""

    def __init__(self, work, port, passive_range, account):
        self.work = Path(work)
        self.port = port
        self.passive_range = passive_range
        self.user, self.password = account
        self.process = None
        self.log_path = self.work / f"{self.name}.log"
        self.idle_shape = (0, 0)  # processes and threads with no session open
        self.tls = None  # TlsFiles while the server requires TLS
        self.cgroup = None

    def command(self):
        raise NotImplementedError

    def environment(self):
        return None

    def prepare(self):
        """What the server needs once, whatever its configuration."""

    def configure(self):
        """Writes the configuration file, plain or with TLS (self.tls)."""

    def start(self):
        self.configure()
        self.prepare()
        return self.launch()

    def use_tls(self, files):
        """Restarts the server requiring TLS with these files, or plain
        for None, unless it runs that way already."""
        if files != self.tls:
            self.stop()
            self.tls = files
            self.configure()
            self.launch()

    def restart(self):
        """The same server again, fresh: its memory as it is before its
        first session (see the idle workloads in bench/README.md)."""
        self.stop()
        return self.launch()

    def make_cgroup(self):
        if self.cgroup is None and os.access(CPUACCT / "cgroup.procs", os.W_OK):
            self.cgroup = CPUACCT / f"tarvex-bench-{os.getpid()}-{self.port}"
            self.cgroup.mkdir(exist_ok=True)

    def enter_cgroup(self):
        """Runs in the child before exec, so the server starts inside."""
        if self.cgroup is not None:
            (self.cgroup / "cgroup.procs").write_text(str(os.getpid()))

    def remove_cgroup(self):
        """Once its last process has gone (a forking server's sessions end
        a moment after the master)."""
        for _ in range(50):
            if self.cgroup is None:
                return
            try:
                self.cgroup.rmdir()
                self.cgroup = None
            except OSError:
                time.sleep(0.1)

    def launch(self):
        self.make_cgroup()
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(self.command(), stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, env=self.environment(),
                                            start_new_session=True,
                                            preexec_fn=self.enter_cgroup)
        try:
            wait_for_greeting(self.port, self.process)
        except RuntimeError as error:
            raise RuntimeError(f"{self.name} {error}:\n{self.log()}") from None
        self.remember_idle_shape()
        return self

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            self.remove_cgroup()
            return
        # The whole group: forking servers leave session processes behind.
        os.killpg(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.remove_cgroup()

    def log(self):
        try:
            return self.log_path.read_text(errors="replace")[-3000:]
        except OSError:
            return ""

    def processes(self):
        return descendants(self.process.pid)

    def shape(self):
        return len(self.processes()), thread_count(self.process.pid)

    def remember_idle_shape(self):
        """Once the greeting probe's session (a process of its own in a
        forking server) has ended, which takes a moment after the close."""
        self.idle_shape = self.shape()
        for _ in range(50):
            time.sleep(0.1)
            shape, self.idle_shape = self.idle_shape, self.shape()
            if shape == self.idle_shape:
                break

    def settle(self, seconds=15):
        """Waits until the sessions of earlier work have ended."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.shape() != self.idle_shape:
            time.sleep(0.2)

    def settle_processes(self, seconds=15):
        """Waits until every session process has ended and been reaped, so
        that its processor time has reached the master's cutime and cstime
        (a thread server's ended threads are in its own times at once)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and len(self.processes()) != self.idle_shape[0]:
            time.sleep(0.02)

    def cpu_seconds(self):
        if self.cgroup is not None:
            return int((self.cgroup / "cpuacct.usage").read_text()) / 1e9
        return sum(cpu_seconds(pid) for pid in self.processes())

    def memory_kib(self):
        return sum(pss_kib(pid) for pid in self.processes())

    def url(self, path):
        return f"ftp://{self.user}:{self.password}@{HOST}:{self.port}/{path}"


class TarvexServer(Server):
    name = "Tarvex"

    def __init__(self, tarvexd, *args, data_folder="tarvex-data"):
        super().__init__(*args)
        self.tarvexd = tarvexd
        self.data_dir = self.work / data_folder

    def tool(self, *words, stdin=None):
        subprocess.run([self.tarvexd, "--data-dir", str(self.data_dir), *words],
                       input=stdin, text=True, check=True, capture_output=True)

    def configure(self):
        self.data_dir.mkdir(exist_ok=True)
        low, high = self.passive_range
        # The per-address limit cannot go above 99; the scale workload
        # spreads its sessions over several loopback addresses for that reason.
        sections = {"Settings": {"MaxUsers": MAX_SESSIONS, "MaxIPConnections": 99,
                                 "MaxLoginAttempts": 0, "LogLevel": 0, "Timeout": 30,
                                 "MinPassivePort": low, "MaxPassivePort": high}}
        if self.tls:
            # Require=2: the login and every data connection protected, as
            # the peers are configured.
            sections["TLS"] = {"CertificateFile": self.tls.certificate,
                               "KeyFile": self.tls.key, "Require": 2, "ImplicitPort": 0}
        (self.data_dir / "Tarvex.ini").write_text("".join(
            f"[{name}]\n" + "".join(f"{k}={v}\n" for k, v in settings.items())
            for name, settings in sections.items()))

    def prepare(self):
        home = self.work / "home"
        self.tool("user", "add", self.user, "--password-stdin", "--home", str(home),
                  stdin=self.password + "\n")
        for right in ("ALLOW_UPLOAD", "ALLOW_DELETE", "ALLOW_RENAME", "ALLOW_CREATEDIR",
                      "ALLOW_LIST"):
            self.tool("user", "set", self.user, right, "true")

    def command(self):
        return [self.tarvexd, "--data-dir", str(self.data_dir), "--port", str(self.port)]


class PeerServer(Server):
    """A server unpacked from its Debian package, run with its libraries."""

    def __init__(self, peers, *args):
        super().__init__(*args)
        self.peers = Path(peers)

    def environment(self):
        libraries = [self.peers / "usr/lib/x86_64-linux-gnu", self.peers / "lib/x86_64-linux-gnu"]
        return dict(os.environ, LD_LIBRARY_PATH=":".join(str(p) for p in libraries))


class VsftpdServer(PeerServer):
    name = "vsftpd"

    def __init__(self, pam_service, *args):
        super().__init__(*args)
        self.pam_service = pam_service
        self.config = self.work / "vsftpd.conf"

    def configure(self):
        empty = self.work / "vsftpd-empty"
        empty.mkdir(exist_ok=True)
        low, high = self.passive_range
        settings = {
            "listen": "YES", "listen_ipv6": "NO", "listen_address": HOST,
            "listen_port": self.port, "background": "NO",
            "anonymous_enable": "NO", "local_enable": "YES", "write_enable": "YES",
            "local_umask": "022", "pam_service_name": self.pam_service,
            "secure_chroot_dir": empty, "nopriv_user": "nobody",
            "max_clients": 0, "max_per_ip": 0, "pasv_min_port": low, "pasv_max_port": high,
            "xferlog_enable": "NO", "syslog_enable": "NO", "tcp_wrappers": "NO",
            "userlist_enable": "NO", "idle_session_timeout": 1800,
        }
        if self.tls:
            # require_ssl_reuse stays at its default, YES.
            settings.update({"ssl_enable": "YES", "force_local_logins_ssl": "YES",
                             "force_local_data_ssl": "YES",
                             "rsa_cert_file": self.tls.certificate,
                             "rsa_private_key_file": self.tls.key,
                             "ssl_ciphers": TLS12_CIPHER})
        self.config.write_text("".join(f"{k}={v}\n" for k, v in settings.items()))

    def command(self):
        return [str(self.peers / "usr/sbin/vsftpd"), str(self.config)]


class PureFtpdServer(PeerServer):
    name = "pure-ftpd"

    def command(self):
        low, high = self.passive_range
        # -L: its default cap on listed entries would cut the 10,000-entry listing.
        words = [str(self.peers / "usr/sbin/pure-ftpd"), "-S", f"{HOST},{self.port}",
                 "-l", "unix", "-E", "-H", "-c", str(MAX_SESSIONS), "-C", "500",
                 "-p", f"{low}:{high}", "-L", "20000:8", "-I", "30", "-f", "none"]
        if self.tls:
            # -Y 3: TLS required for the login and for every data connection.
            words += ["-Y", "3", "-2", f"{self.tls.certificate},{self.tls.key}",
                      "-J", TLS12_CIPHER]
        return words


class ProftpdServer(PeerServer):
    """ProFTPD forks one process per session. It checks passwords itself
    against the shadow file (mod_auth_unix), as pure-ftpd does, not through
    PAM; it runs as root, so it can read the file."""

    name = "ProFTPD"

    def __init__(self, *args):
        super().__init__(*args)
        self.config = self.work / "proftpd.conf"

    def configure(self):
        low, high = self.passive_range
        lines = [
            "ServerType standalone", "ServerName bench", "DefaultServer on",
            f"Port {self.port}", f"DefaultAddress {HOST}", "SocketBindTight on", "UseIPv6 off",
            "User nobody", "Group nogroup", "Umask 022", "AllowOverwrite on",
            f"MaxInstances {MAX_SESSIONS}", f"PassivePorts {low} {high}",
            # No name or ident look-ups, no delays against user probing,
            # no logs of transfers or logins: none of the other servers does
            # any of that here.
            "UseReverseDNS off", "<IfModule mod_ident.c>", "IdentLookups off", "</IfModule>",
            "DelayEngine off", "ControlsEngine off", "TransferLog none", "WtmpLog off",
            "UseLastlog off", f"SystemLog {self.work / 'proftpd-system.log'}",
            f"PidFile {self.work / 'proftpd.pid'}",
            f"ScoreboardFile {self.work / 'proftpd.scoreboard'}",
            "AuthPAM off", "AuthOrder mod_auth_unix.c", "RequireValidShell off",
            "UseFtpUsers off",
            # As long as the other servers keep an idle session.
            "TimeoutIdle 1800", "TimeoutNoTransfer 1800", "TimeoutStalled 1800",
            "TimeoutLogin 300",
        ]
        if self.tls:
            # mod_tls requires the data connection to resume the control
            # connection's session unless told otherwise.
            lines += [f"ModulePath {self.peers / 'usr/lib/proftpd'}", "LoadModule mod_tls.c",
                      "TLSEngine on", "TLSRequired on", "TLSProtocol TLSv1.2 TLSv1.3",
                      f"TLSRSACertificateFile {self.tls.certificate}",
                      f"TLSRSACertificateKeyFile {self.tls.key}",
                      f"TLSCipherSuite {TLS12_CIPHER}"]
        self.config.write_text("".join(line + "\n" for line in lines))

    def command(self):
        return [str(self.peers / "usr/sbin/proftpd"), "-n", "-c", str(self.config)]


class SendfileSender:
    """The plain sendfile sender of the machine's limit, answering curl's
    HTTP requests for the download file. It takes part in the download
    workload's rotation like a server, so the limit to curl comes from the
    same moments of the machine as the servers' downloads."""

    name = "sendfile sender"

    def __init__(self, binary, path, port, count):
        self.command = [binary, "--serve", str(port), str(count), str(path)]
        self.port = port
        self.process = None

    def start(self):
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "listening":
            self.stop()
            raise RuntimeError("the sendfile sender did not start")
        return self

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            return
        self.process.kill()
        self.process.wait()

    def url(self, path):
        return f"http://{HOST}:{self.port}/{path}"
