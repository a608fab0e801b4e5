#!/bin/bash
# Benchmarks Tarvex against vsftpd, pure-ftpd and ProFTPD on this machine and
# prints one row per workload. Needs root: the peers log in a system account,
# which this script creates for the run and removes afterwards.
#
# usage: bench/run.sh [path/to/tarvexd]     (default: build/bin/tarvexd)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tarvexd=$(realpath "${1:-$here/../build/bin/tarvexd}")

if [ "$(id -u)" -ne 0 ]; then
    echo "The benchmark must run as root (the peers need a system account)." >&2
    exit 1
fi
[ -x "$tarvexd" ] || { echo "No tarvexd at $tarvexd; build it first." >&2; exit 1; }
for tool in curl gcc openssl python3 useradd chpasswd; do
    command -v "$tool" >/dev/null || { echo "$tool is needed." >&2; exit 1; }
done

"$here/fetch-peers.sh"

work=$(mktemp -d /var/tmp/tarvex-bench.XXXXXX)
user=tvxbench$$
pam_service=tarvex-bench-$$
reporting_order=/sys/module/page_reporting/parameters/page_reporting_order
saved_reporting_order=
cleanup() {
    userdel "$user" 2>/dev/null || true
    rm -f "/etc/pam.d/$pam_service"
    rm -rf "$work"
    if [ -n "$saved_reporting_order" ]; then
        echo "$saved_reporting_order" > "$reporting_order"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A virtual machine that reports free memory to its host gets those pages
# back cold: the host faults them in again when they are next written. An
# upload fills the page cache from freshly freed memory, so whichever server
# happened to get reported pages copied several times more slowly.
# Reporting is held off for the run (an order above the largest block the
# allocator keeps is never reported) and restored afterwards.
if [ -w "$reporting_order" ]; then
    saved_reporting_order=$(cat "$reporting_order")
    awk 'NR == 1 { print NF - 4 }' /proc/buddyinfo > "$reporting_order"
fi

chmod 755 "$work"
mkdir "$work/home"
useradd --no-create-home --home-dir "$work/home" --shell /bin/sh "$user"
BENCH_PASSWORD=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
export BENCH_PASSWORD
# yescrypt at cost 2, the hash Tarvex stores, so checking a password costs
# every server the same.
echo "$user:$BENCH_PASSWORD" | chpasswd --crypt-method YESCRYPT --sha-rounds 2
chown "$user" "$work/home"
printf 'auth required pam_unix.so\naccount required pam_unix.so\nsession required pam_permit.so\n' \
    > "/etc/pam.d/$pam_service"

gcc -O2 -o "$work/sendfile_limit" "$here/sendfile_limit.c"

# One certificate for every server's TLS, made afresh for the run; the key
# readable by root only (Tarvex refuses a key others can read).
(umask 077 && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -keyout "$work/tls-key.pem" -out "$work/tls-cert.pem" 2>/dev/null)
chmod 644 "$work/tls-cert.pem"

python3 "$here/bench.py" --tarvexd "$tarvexd" --peers "$here/peers/root" --work "$work" \
    --user "$user" --pam-service "$pam_service" --sendfile-limit "$work/sendfile_limit" \
    --tls-certificate "$work/tls-cert.pem" --tls-key "$work/tls-key.pem"
