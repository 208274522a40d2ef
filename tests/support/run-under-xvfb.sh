#!/usr/bin/env bash
# Runs a command on a private X server with a window manager (JUCE's windows need one), both
# started here on a free display and stopped by their process ids. HOME and the XDG folders
# point at a fresh temporary folder.
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/sostra-xvfb.XXXXXX")
xvfb_pid=""
wm_pid=""
watchdog_pid=""

stop() {
    local pid=$1
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}

cleanup() {
    stop "$watchdog_pid"
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for() {   # wait_for <seconds> <test command...>
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        if [ $SECONDS -ge $deadline ]; then return 1; fi
        sleep 0.05
    done
}

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

server_answered() {   # ready, or gone
    grep -q '[0-9]' "$work/display" || ! kill -0 "$xvfb_pid" 2>/dev/null
}

# A display number clear of the usual :0 and its neighbours; Xvfb writes the number to fd 3
# once it accepts clients and exits at once when another server holds it.
display=""
for n in $(seq 90 189); do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi

    : >"$work/display"
    Xvfb ":$n" -displayfd 3 -screen 0 2048x1536x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!

    wait_for 20 server_answered || true
    if grep -q '[0-9]' "$work/display"; then
        display=":$n"
        break
    fi

    stop "$xvfb_pid"
    xvfb_pid=""
done

if [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1
fi
export DISPLAY="$display"

openbox --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm_pid=$!

if ! wait_for 20 test -e "$work/wm-ready"; then
    echo "The window manager did not start:" >&2; cat "$work/wm.log" >&2; exit 1
fi

# Stops the servers should this script be killed without running its trap.
( while kill -0 $$ 2>/dev/null; do sleep 1; done; kill "$wm_pid" "$xvfb_pid" 2>/dev/null ) &
watchdog_pid=$!

"$@"
