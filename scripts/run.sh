#!/bin/sh
# Starts the headless server on the given data folder and port.
set -eu
bin=$1 data=$2 port=$3
mkdir -p "$data"
if [ ! -x "$bin/tarvexd" ]; then
    echo "tarvexd is not built yet; the build produced:" >&2
    ls "$bin" 2>/dev/null >&2 || true
    exit 0
fi
if [ "$(id -u)" -ne 0 ] && [ "$port" -lt 1024 ]; then
    echo "Port $port needs root; choose another with: make run PORT=2121" >&2
    exit 2
fi
exec "$bin/tarvexd" --data-dir "$data" --port "$port"
