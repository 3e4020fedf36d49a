#!/usr/bin/env bash
# Runs a command under a Wayland compositor of its own on a private runtime folder, with Qt's wayland
# platform; the compositor ends with the command. Run it inside an X server (xvfb-run): Weston draws
# into it with its x11 backend, which gives its clients a seat with a keyboard and a pointer (the
# headless backend of Debian's Weston 10 has no seat, so no window there could take the keyboard).
# The command itself sees no X display, so nothing of it can fall back to X11.
#   xvfb-run -a wayland-session.sh <command> [arguments...]
set -uo pipefail

runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export WAYLAND_DISPLAY=wayland-veltrane
export QT_QPA_PLATFORM=wayland

weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --width=1280 --height=1024 \
    --idle-time=0 --log="$runtime/weston.log" &
compositor=$!
cleanup() {
    kill "$compositor" 2>/dev/null
    wait "$compositor" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 100); do
    [ -S "$runtime/$WAYLAND_DISPLAY" ] && break
    if ! kill -0 "$compositor" 2>/dev/null; then
        echo "wayland-session: weston did not start:" >&2
        cat "$runtime/weston.log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ ! -S "$runtime/$WAYLAND_DISPLAY" ]; then
    echo "wayland-session: weston did not open its socket" >&2
    exit 1
fi
env -u DISPLAY -u XAUTHORITY "$@"
