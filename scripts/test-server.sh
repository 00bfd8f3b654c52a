#!/usr/bin/env bash
# A private Firebird server on loopback for the tests that need a real server (wrong passwords,
# two users at once). It has its own configuration, security database, lock and temp folders,
# all inside DIR, and never touches the system's server or its security database.
#
#   eval "$(scripts/test-server.sh start DIR)"   # prints the export line below
#   scripts/test-server.sh stop DIR
#
# start prints: export KV_TEST_SERVER=127.0.0.1/PORT KV_TEST_SERVER_PASSWORD=... KV_TEST_SERVER_PID=...
# Running start again while the server is up prints the same line and starts nothing.
# Everything else the script says goes to stderr, so that eval sees only the export line.
set -euo pipefail

usage() {
    echo "usage: $0 start|stop|status DIR" >&2
    exit 2
}

[ "$#" -eq 2 ] || usage
cmd="$1"
dir="$2"

fb_server="${KV_FIREBIRD_SERVER:-/usr/sbin/firebird}"
fb_home_dist="/usr/lib/x86_64-linux-gnu/firebird/3.0"
if [ ! -d "$fb_home_dist" ]; then
    fb_home_dist="$(dirname "$(readlink -f "$(command -v isql-fb 2>/dev/null || echo /usr/bin/isql-fb)")")/../lib/firebird/3.0"
fi
security_sql="/usr/share/firebird/3.0/security.sql"
isql="$(command -v isql-fb || true)"

log() { echo "test-server: $*" >&2; }

mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
root="$dir/root"
pidfile="$dir/firebird.pid"
portfile="$dir/port"
pwfile="$dir/sysdba.password"
secdb="$dir/security3.fdb"

# The environment of every Firebird process of this instance: its own root (configuration),
# lock and temp folders.
fb_env=(env "FIREBIRD=$root" "FIREBIRD_LOCK=$dir/lock" "FIREBIRD_TMP=$dir/tmp")

running_pid() {
    local pid
    [ -f "$pidfile" ] || return 1
    pid="$(cat "$pidfile" 2>/dev/null || true)"
    [ -n "$pid" ] || return 1
    kill -0 "$pid" 2>/dev/null || return 1
    # The pid must still be our server, not a process that reused the number.
    [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null || true)" = "$(readlink -f "$fb_server")" ] || return 1
    echo "$pid"
}

port_busy() {
    # True when something listens on 127.0.0.1:$1.
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

print_exports() {
    printf 'export KV_TEST_SERVER=127.0.0.1/%s KV_TEST_SERVER_PASSWORD=%s KV_TEST_SERVER_PID=%s\n' \
        "$(cat "$portfile")" "$(cat "$pwfile")" "$1"
}

# Answers when a client can attach through the server with the instance's password.
probe() {
    local port="$1" password="$2"
    local probe_db="$dir/data/probe.fdb"
    local out
    if [ -f "$probe_db" ]; then
        out="$(printf 'SELECT 1 FROM RDB$DATABASE;\n' |
            "${fb_env[@]}" "$isql" -q -user SYSDBA -password "$password" "127.0.0.1/$port:$probe_db" 2>&1)" || return 1
    else
        out="$(printf "CREATE DATABASE '127.0.0.1/%s:%s' USER 'SYSDBA' PASSWORD '%s';\n" "$port" "$probe_db" "$password" |
            "${fb_env[@]}" "$isql" -q 2>&1)" || return 1
    fi
    case "$out" in *Statement\ failed*|*error*|*Error*) return 1 ;; esac
    return 0
}

make_root() {
    mkdir -p "$root" "$dir/lock" "$dir/tmp" "$dir/data"
    chmod 700 "$dir/lock" "$dir/tmp"
    local item
    # The character sets module is looked up through its configuration file's own folder,
    # which must be a real folder of this root (a link to the system's is not followed).
    if [ ! -d "$root/intl" ] || [ -L "$root/intl" ]; then
        rm -f "$root/intl"
        cp -rL "$fb_home_dist/intl" "$root/intl"
    fi
    for item in plugins lib UDF firebird.msg; do
        if [ -e "$fb_home_dist/$item" ] && [ ! -e "$root/$item" ]; then
            ln -s "$fb_home_dist/$item" "$root/$item"
        fi
    done
    cat >"$root/firebird.conf" <<EOF
# Private test instance; created by scripts/test-server.sh.
ServerMode = Super
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $secdb
AuthServer = Srp
AuthClient = Srp, Legacy_Auth
UserManager = Srp
WireCrypt = Enabled
TempDirectories = $dir/tmp
DefaultDbCachePages = 256
DatabaseAccess = Full
EOF
    cat >"$root/databases.conf" <<EOF
security.db = $secdb
EOF
    cat >"$root/plugins.conf" <<'EOF'
Plugin = UDR {
	Module = $(dir_plugins)/udr_engine
	Config = UDR_config
}

Config = UDR_config {
	path = $(dir_plugins)/udr
}
EOF
}

make_security_db() {
    local password="$1"
    rm -f "$secdb"
    # Embedded attachments need no password; the security database is ours alone.
    {
        printf "CREATE DATABASE '%s' USER 'SYSDBA';\n" "$secdb"
        printf "SET AUTODDL ON;\n"
        printf "INPUT '%s';\n" "$security_sql"
        printf "COMMIT;\n"
    } | "${fb_env[@]}" "$isql" -q >"$dir/security-create.log" 2>&1 || {
        log "creating the security database failed:"
        cat "$dir/security-create.log" >&2
        return 1
    }
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$password" |
        "${fb_env[@]}" "$isql" -q -user SYSDBA "$secdb" >"$dir/security-user.log" 2>&1 || {
        log "setting the SYSDBA password failed:"
        cat "$dir/security-user.log" >&2
        return 1
    }
    if grep -q -i "failed\|error" "$dir/security-user.log"; then
        log "setting the SYSDBA password failed:"
        cat "$dir/security-user.log" >&2
        return 1
    fi
}

start() {
    [ -x "$fb_server" ] || { log "no Firebird server at $fb_server"; exit 1; }
    [ -n "$isql" ] || { log "isql-fb is missing"; exit 1; }
    [ -f "$security_sql" ] || { log "missing $security_sql"; exit 1; }

    local pid
    if pid="$(running_pid)" && [ -f "$pwfile" ] && [ -f "$portfile" ]; then
        if probe "$(cat "$portfile")" "$(cat "$pwfile")"; then
            print_exports "$pid"
            return 0
        fi
        log "server $pid does not answer; restarting it"
        stop_server
    fi
    rm -f "$pidfile"

    # The port of the instance's last start when it is still free (a server started again comes
    # back at the same address), else a free port from 3051 up (the system's own server, if
    # any, keeps 3050).
    local port=3051
    if [ -s "$portfile" ] && ! port_busy "$(cat "$portfile")"; then
        port="$(cat "$portfile")"
    fi
    while port_busy "$port"; do
        port=$((port + 1))
        [ "$port" -lt 3151 ] || { log "no free port between 3051 and 3150"; exit 1; }
    done

    local password
    if [ -s "$pwfile" ] && [ -f "$secdb" ]; then
        password="$(cat "$pwfile")"
    else
        password="$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' | head -c 20)"
        (umask 077 && printf '%s' "$password" >"$pwfile")
    fi

    make_root "$port"
    printf '%s' "$port" >"$portfile"
    if [ ! -f "$secdb" ]; then
        make_security_db "$password"
    fi
    rm -f "$dir/data/probe.fdb"

    # setsid: the server outlives the calling shell's job control and is stopped by pid only.
    setsid "${fb_env[@]}" "$fb_server" >"$dir/firebird.out" 2>&1 </dev/null &
    pid=$!
    printf '%s' "$pid" >"$pidfile"

    local i
    for i in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            log "the server ended at start:"
            cat "$dir/firebird.out" >&2 || true
            rm -f "$pidfile"
            exit 1
        fi
        if port_busy "$port" && probe "$port" "$password"; then
            print_exports "$pid"
            return 0
        fi
        sleep 0.2
    done
    log "the server does not answer on 127.0.0.1:$port"
    cat "$dir/firebird.out" >&2 || true
    stop_server
    exit 1
}

stop_server() {
    local pid
    if pid="$(running_pid)"; then
        kill "$pid" 2>/dev/null || true
        local i
        for i in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            kill -9 "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$pidfile"
}

case "$cmd" in
start) start ;;
stop) stop_server ;;
status)
    if pid="$(running_pid)"; then
        print_exports "$pid"
    else
        echo "not running" >&2
        exit 1
    fi
    ;;
*) usage ;;
esac
