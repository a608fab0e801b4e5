#!/bin/sh
# Installs the Debian packages Tarvex needs to build and test, skipping those
# already present, so `make` stays quick on a machine that has them.
set -eu
packages="build-essential cmake pkg-config qt6-base-dev qt6-multimedia-dev
libcurl4-openssl-dev libcrypt-dev python3 curl lftp clang libclang-rt-14-dev
xvfb xauth xdotool fonts-noto-cjk dpkg-dev libssl-dev openssl tnftp wget rclone"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
        echo "Please install as root:$missing" >&2; exit 1
    fi
else
    SUDO=""
fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
