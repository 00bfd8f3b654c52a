#!/usr/bin/env bash
# Runs one GUI test under a private X server, as a user's desktop has it: Xvfb on a free display
# (chosen by the server itself), the openbox window manager, the xcb platform of Qt. The test
# sets the keyboard layouts it needs (setxkbmap) and presses keys with xdotool. Whatever this
# script started ends with it, also when the test hangs (its time is bounded).
# Usage: run-under-x.sh TEST [ARGS...]
set -euo pipefail

for tool in Xvfb setxkbmap xdotool openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run-under-x: $tool is missing (scripts/packages.txt lists its package)" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# -noreset: the keymap a test sets must survive its setxkbmap client going away.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "run-under-x: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

timeout --kill-after=10 "${KV_X11_TEST_TIMEOUT:-240}" "$@"
