#!/bin/sh
# Runs a test program on a scratch home inside a private D-Bus session with gnome-keyring's
# Secret Service, unlocked with a password (so its keyring file is encrypted). Exits 77, which
# ctest reports as skipped, where dbus-run-session or gnome-keyring-daemon is missing.
# With --no-bus first, runs it on a scratch home with no session bus to reach at all.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
if [ "${1:-}" = "--no-bus" ]; then
    shift
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" TARSIN_TEST_SECRET_SERVICE=absent
    "$@"
    exit
fi
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    echo "no dbus-run-session or gnome-keyring-daemon: scripts/install-deps brings them"
    exit 77
fi
export TARSIN_TEST_SECRET_SERVICE=running
dbus-run-session -- sh -c '
    printf %s "keyring test password" |
        gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null
    exec "$@"' sh "$@"
