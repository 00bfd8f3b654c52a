#!/usr/bin/env bash
# Sets up and builds, then runs every benchmark and prints its measurements beside its floor.
# Usage: scripts/bench.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

"$root/scripts/setup.sh" "$build"

export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$build/fb-lock}"
mkdir -p "$FIREBIRD_LOCK"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

for bench in bench_procedures bench_dataaccess bench_repdata_open bench_print; do
    echo "== $bench"
    "$build/bin/$bench"
done
