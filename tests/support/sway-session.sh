#!/usr/bin/env bash
# Runs a command under Sway, a Wayland compositor that (unlike Debian 12's Weston) offers window
# activation (xdg_activation_v1), drawing into the X server it is started in (xvfb-run) with its x11
# backend. Sway refuses to run as root, so under root it runs as "nobody"; the command keeps its user
# and reaches Sway's sockets as root. SWAYSOCK names Sway's control socket for swaymsg.
#   xvfb-run -a sway-session.sh <command> [arguments...]
set -uo pipefail

runtime="$(mktemp -d)"
chmod 700 "$runtime"
config="$runtime/config"
# A window that asks to be activated with a valid token gets the focus, not just an urgency hint.
echo "focus_on_window_activation focus" >"$config"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$runtime"
    cp "${XAUTHORITY:-/dev/null}" "$runtime/xauthority" 2>/dev/null && chown nobody "$runtime/xauthority"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${as_user[@]}" env HOME="$runtime" XDG_RUNTIME_DIR="$runtime" XAUTHORITY="$runtime/xauthority" \
    WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 \
    sway -c "$config" >"$runtime/sway.log" 2>&1 &
compositor=$!
cleanup() {
    kill "$compositor" 2>/dev/null
    wait "$compositor" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

socket=""
for _ in $(seq 100); do
    socket="$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s -print -quit)"
    control="$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*' -type s -print -quit)"
    [ -n "$socket" ] && [ -n "$control" ] && break
    if ! kill -0 "$compositor" 2>/dev/null; then
        echo "sway-session: sway did not start:" >&2
        cat "$runtime/sway.log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$socket" ] || [ -z "$control" ]; then
    echo "sway-session: sway did not open its sockets" >&2
    exit 1
fi
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="${socket##*/}" SWAYSOCK="$control" QT_QPA_PLATFORM=wayland
env -u DISPLAY -u XAUTHORITY "$@"
