#!/usr/bin/env bash
# Sets up and builds, then runs every benchmark and prints its measurements beside its floor.
# Usage: scripts/bench.sh [--scale] [BUILD_DIR]
#   --scale  runs each benchmark over several sizes and prints one table per operation: the
#            time, its floor measured in the same run on the same data, their ratio against the
#            aim, and the cost per unit of work (so growth worse than linear shows at a glance).
set -euo pipefail

scale=0
if [[ "${1:-}" == "--scale" ]]; then
    scale=1
    shift
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

"$root/scripts/setup.sh" "$build"

export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$build/fb-lock}"
mkdir -p "$FIREBIRD_LOCK"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export KV_SOURCE_DIR="${KV_SOURCE_DIR:-$root}"

if [[ $scale -eq 0 ]]; then
    for bench in bench_procedures bench_dataaccess bench_repdata_open bench_headoffice bench_print bench_startup bench_errorrules bench_readers; do
        [[ -x "$build/bin/$bench" ]] || continue
        echo "== $bench"
        "$build/bin/$bench"
    done
    exit 0
fi

lines="$(mktemp)"
trap 'rm -f "$lines"' EXIT
started=$SECONDS

# Runs one benchmark, shows its progress lines, keeps its table lines.
run() {
    local name="$1"
    shift
    [[ -x "$build/bin/$name" ]] || { echo "-- $name not built, skipped"; return; }
    echo "-- $name $*"
    local t0=$SECONDS
    # The offscreen platform's notes about window features it lacks are left out.
    if ! "$build/bin/$name" "$@" 2> >(grep -v -e 'plugin does not support' -e 'XDG_RUNTIME_DIR' >&2) \
            | tee >(grep '^SCALE' >>"$lines") | grep -v '^SCALE' | sed 's/^/   /'; then
        echo "   (failed)"
    fi
    echo "   [$((SECONDS - t0)) s]"
}

for rows in 300 1000 3000; do
    conds=$((rows / 3))
    run bench_procedures --only tobuffer,recalc,check --rows "$rows" --branches 1 --conditions "$conds" --reps 9
done
for branches in 200 2000 10000; do
    run bench_procedures --only sum --rows 100 --branches "$branches" --reps 5
done
for rows in 300 1000 3000; do
    run bench_repdata_open --rows "$rows" --rounds 7
done
for entries in 200000 1000000; do
    run bench_dataaccess --entries "$entries" --reps 3
done
for rows in 2000 10000; do
    run bench_print --rows "$rows"
done
run bench_startup --rounds 5
for sections in 1000 10000 40000; do
    run bench_errorrules --sections "$sections" --reps 5
done
for n in 25000 50000 100000; do
    run bench_readers --rows "$n" --keys "$((n * 2))" --values "$((n * 4 / 5))" --exchange-mb 20
done
# Many users at once: on a private Firebird server of the benchmark's own, stopped afterwards.
if [[ -x "$build/bin/bench_throughput" ]]; then
    server_dir="$build/fb-bench-server"
    if server_env="$("$root/scripts/test-server.sh" start "$server_dir")"; then
        (eval "$server_env"; run bench_throughput --clients 1,4,16,32 --seconds 6)
        "$root/scripts/test-server.sh" stop "$server_dir" || true
    else
        echo "-- bench_throughput skipped: the private server did not start"
    fi
fi

echo
echo "Tables (ratio = time / floor; per unit = time / units of work; '-' = no floor)"
awk -F'\t' '
    { ops[$2] = ops[$2] ? ops[$2] : ++n; order[n] = $2; rows[$2] = rows[$2] sprintf("  %-34s %11s %11s %7s %6s  %-4s %10s  %-15s %s\n", $3, $4, ($5 > 0 ? $5 : "-"), ($5 > 0 ? $6 : "-"), ($7 > 0 ? $7 : "-"), $8, $9, $10, $11) }
    END {
        for (i = 1; i <= n; ++i) {
            op = order[i]
            if (done[op]++) continue
            printf "\n%s\n  %-34s %11s %11s %7s %6s  %-4s %10s  %-15s %s\n", op, "size", "time, ms", "floor, ms", "ratio", "aim", "", "per unit", "unit (µs per)", "notes"
            printf "%s", rows[op]
        }
    }' "$lines"
echo
echo "--scale took $((SECONDS - started)) s"
