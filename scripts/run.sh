#!/usr/bin/env bash
# Sets up and builds, creates the demo database with its alias if missing, starts the program.
# Usage: scripts/run.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

"$root/scripts/setup.sh" "$build"

data="${XDG_DATA_HOME:-$HOME/.local/share}/Vesk/Kestrum"
db="$data/demo.fdb"
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-${XDG_RUNTIME_DIR:-/tmp}/kestrum-fb-lock-$(id -u)}"
mkdir -p "$data" "$FIREBIRD_LOCK"

if [ ! -f "$db" ]; then
    "$build/bin/kvconsole" create "$db" --demo --alias Demo
    # The login offers the demo database and its user the first time (never a password).
    seed="$(mktemp --suffix=.reg)"
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\KV\\Vesk\\Kestrum]\n"Database"="Demo"\n"User"="SYSDBA"\n' > "$seed"
    "$build/bin/kvreg" /s "$seed" || echo "Could not remember the demo login: $seed"
    rm -f "$seed"
fi
echo "Demo database: $db (alias Demo, user SYSDBA; the embedded engine accepts any password)"

if [ -x "$build/bin/kestrum" ]; then
    exec "$build/bin/kestrum" "$@"
else
    echo "The program is not built yet; the demo database is ready."
fi
