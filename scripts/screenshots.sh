#!/usr/bin/env bash
# Makes the README's screenshots of the programs on the demo database, under a private X server
# (Xvfb with openbox), driving the programs with the keyboard as a user does: the register, a
# data window, a printed form in the preview, a figure across the branches as a chart, the filing
# monitor, and the organisations tree of kvdict.
# Usage: scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]   (default: build, docs/screenshots)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$root/docs/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
for tool in Xvfb openbox xdotool import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "screenshots: $tool is missing (scripts/packages.txt)" >&2; exit 1; }
done
[ -x "$build/bin/kestrum" ] || { echo "screenshots: build the programs first (scripts/setup.sh)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Settings, aliases and the database of this run only, never the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" FIREBIRD_LOCK="$work/fb-lock"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$FIREBIRD_LOCK"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$build/bin/kvconsole" create "$work/demo.fdb" --demo --alias Demo >/dev/null

key() { xdotool key --delay 80 "$@"; sleep 0.6; }
# The screen, scaled to 1024 pixels and kept to a few colours, so the PNG stays small.
shot() {
    sleep 1.2
    import -window root "$work/screen.png"
    convert "$work/screen.png" -resize 1024x640 +dither -colors 48 -strip "PNG8:$out/$1.png"
    echo "screenshots: $out/$1.png"
}
wait_window() {
    for _ in $(seq 60); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.5
    done
    echo "screenshots: no window \"$1\"" >&2
    cat "$work"/*.log >&2 2>/dev/null || true
    return 1
}

# The reporting program: the login (the only database is chosen and the password field has the
# focus; the embedded engine takes any password), the register, a data window, the printed form.
"$build/bin/kestrum" >"$work/kestrum.log" 2>&1 &
pids+=($!)
wait_window "^Подключение"
sleep 1
xdotool type --delay 60 "demo"
key Return
wait_window "^Отчетность - "
win="$(xdotool search --onlyvisible --name "^Отчетность - " | head -1)"
xdotool windowsize "$win" 1280 800 windowmove "$win" 0 0
sleep 1
key alt+Cyrillic_te          # О&тчеты
key Cyrillic_es              # &Список
sleep 2
xdotool mousemove 400 61 click --repeat 2 1   # the register's title bar: maximized
shot register
key alt+Cyrillic_te
key Cyrillic_pe              # &Просмотреть данные
sleep 2
shot data-window
key alt+Cyrillic_te
key Cyrillic_en              # &Напечатать
wait_window "^Просмотр отчета"
shot printed-form
key Escape
sleep 1
# A figure across the owner's branches, from the data window's current cell: the dynamics window's
# second view, a bar chart of the branches with their shares.
key alt+Cyrillic_te
key Cyrillic_de              # &Динамика показателя
sleep 2
key alt+Cyrillic_ve          # &Вид
key Down                     # По филиалам за период
sleep 2
shot figure-dynamics
# The filing monitor: which organisation has filed which report of the working period.
key alt+Cyrillic_te
key Cyrillic_em              # &Мониторинг сдачи
sleep 2
shot filing-monitor
key alt+F4
sleep 2

# kvdict: the organisations, the owner and its branches as a tree.
ISC_PASSWORD=demo "$build/bin/kvdict" -alias Demo -user SYSDBA >"$work/kvdict.log" 2>&1 &
pids+=($!)
wait_window "^Справочники - "
win="$(xdotool search --onlyvisible --name "^Справочники - " | head -1)"
xdotool windowsize "$win" 1280 800 windowmove "$win" 0 0
sleep 1
key alt+Cyrillic_a           # Спр&авочники
key Return                   # Организации
sleep 2
shot kvdict-tree
