#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

"$root/scripts/setup.sh" "$build"

# Embedded Firebird keeps its lock files here; a private folder avoids the server's.
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$build/fb-lock}"
mkdir -p "$FIREBIRD_LOCK"

server_pid=""
if [ -x "$root/scripts/test-server.sh" ]; then
    # A Firebird server on loopback for the tests that need one (passwords, two users).
    eval "$("$root/scripts/test-server.sh" start "$build/fb-server")"
    server_pid="${KV_TEST_SERVER_PID:-}"
fi
cleanup() {
    if [ -n "$server_pid" ]; then
        "$root/scripts/test-server.sh" stop "$build/fb-server" || true
    fi
}
trap cleanup EXIT

cd "$build"
ctest --output-on-failure -j "${KV_TEST_JOBS:-$(nproc)}" --timeout 600

# The readers of outside files under the fuzzer: each driver over its seeds and a few seconds
# more (KV_FUZZ_SECONDS), built apart with clang and the sanitizers.
"$root/scripts/fuzz.sh" "${KV_FUZZ_SECONDS:-10}" "$build/fuzz"
