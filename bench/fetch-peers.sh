#!/bin/sh
# Unpacks vsftpd, pure-ftpd and ProFTPD (with its TLS module), and the
# libraries of theirs this machine lacks, into bench/peers/root without
# installing anything: the packages conflict with each other, and the
# benchmark only needs their binaries.
set -eu
peers=$(cd "$(dirname "$0")" && pwd)/peers
root=$peers/root
# Binary or module and the Debian package it comes in.
peer_packages="usr/sbin/vsftpd:vsftpd usr/sbin/pure-ftpd:pure-ftpd usr/sbin/proftpd:proftpd-core
usr/lib/proftpd/mod_tls.so:proftpd-mod-crypto"
binaries=$(for peer in $peer_packages; do echo "$root/${peer%%:*}"; done)
libpath=$root/usr/lib/x86_64-linux-gnu:$root/lib/x86_64-linux-gnu

# Debian package of each library the peers link, for those a machine may lack.
package_of() {
    case "$1" in
        libwrap.so.0) echo libwrap0 ;;
        libsodium.so.23) echo libsodium23 ;;
        libcap.so.2) echo libcap2 ;;
        libssl.so.3 | libcrypto.so.3) echo libssl3 ;;
        libpam.so.0) echo libpam0g ;;
        libcrypt.so.1) echo libcrypt1 ;;
        libnsl.so.2) echo libnsl2 ;;
        libtirpc.so.3) echo libtirpc3 ;;
        libmemcached.so.11) echo libmemcached11 ;;
        libmemcachedutil.so.2) echo libmemcachedutil2 ;;
        libhashkit.so.2) echo libhashkit2 ;;
        libhiredis.so.0.14) echo libhiredis0.14 ;;
        libidn2.so.0) echo libidn2-0 ;;
        libpcre2-8.so.0) echo libpcre2-8-0 ;;
        libpcre2-posix.so.3) echo libpcre2-posix3 ;;
        libacl.so.1) echo libacl1 ;;
        *) echo "no package known for $1" >&2; return 1 ;;
    esac
}

missing_libraries() {
    for binary in $binaries; do
        LD_LIBRARY_PATH=$libpath ldd "$binary" | awk '/not found/ { print $1 }'
    done | sort -u
}

unpack() {
    mkdir -p "$peers/debs" "$root"
    # apt drops privileges for downloads unless the folder is open to its user.
    chmod 777 "$peers/debs"
    (cd "$peers/debs" && apt-get download -q "$@")
    for package in "$@"; do
        for deb in "$peers/debs/${package}"_*.deb; do
            dpkg-deb -x "$deb" "$root"
        done
    done
}

absent=$(for peer in $peer_packages; do
    [ -e "$root/${peer%%:*}" ] || echo "${peer#*:}"
done)
if [ -n "$absent" ]; then
    # shellcheck disable=SC2086
    unpack $absent
fi
rounds=0
while missing=$(missing_libraries) && [ -n "$missing" ]; do
    rounds=$((rounds + 1))
    if [ "$rounds" -gt 3 ]; then
        echo "libraries still missing after unpacking: $missing" | tr "\n" " " >&2
        exit 1
    fi
    packages=$(for library in $missing; do package_of "$library"; done | sort -u)
    # shellcheck disable=SC2086
    unpack $packages
done
