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
fi
echo "Demo database: $db (alias Demo)"

if [ -x "$build/bin/kestrum" ]; then
    exec "$build/bin/kestrum" "$@"
else
    echo "The program is not built yet; the demo database is ready."
fi
