#!/usr/bin/env bash
# A private X display with a window manager for tests that open real windows.
#
#   test-display.sh start <state folder>    starts Xvfb on a free display and openbox on it
#   test-display.sh stop <state folder>     stops both (by the process ids it recorded)
#   test-display.sh run <state folder> <program> [arguments...]
#                                           runs the program on the display when it is up,
#                                           without one otherwise
#   test-display.sh run-without-glx <state folder> <program> [arguments...]
#                                           runs the program on a display of its own that
#                                           offers no GLX (no OpenGL), stopped afterwards
set -euo pipefail

command=$1
state=$2
shift 2

alive() {
    [ -f "$state/$1.pid" ] && kill -0 "$(cat "$state/$1.pid")" 2>/dev/null
}

stop() {
    rm -f "$state/display"
    for process in openbox xvfb; do
        if alive "$process"; then
            kill "$(cat "$state/$process.pid")" 2>/dev/null || true
        fi
        rm -f "$state/$process.pid"
    done
}

# Waits up to 20 s for a command to succeed.
await() {
    for _ in $(seq 200); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

case "$command" in
    start)
        mkdir -p "$state"
        stop
        : > "$state/display-number"

        # Xvfb picks a free display itself and writes its number once it accepts clients.
        setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
            3> "$state/display-number" < /dev/null > "$state/xvfb.log" 2>&1 &
        echo $! > "$state/xvfb.pid"
        if ! await grep -q '[0-9]' "$state/display-number"; then
            echo "Xvfb did not start:" >&2
            cat "$state/xvfb.log" >&2
            stop
            exit 1
        fi
        display=":$(tr -dc '0-9' < "$state/display-number")"

        DISPLAY=$display setsid openbox --sm-disable < /dev/null > "$state/openbox.log" 2>&1 &
        echo $! > "$state/openbox.pid"
        if ! await sh -c "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"; then
            echo "openbox did not start:" >&2
            cat "$state/openbox.log" >&2
            stop
            exit 1
        fi

        echo "$display" > "$state/display"
        echo "Test display $display"
        ;;
    stop)
        stop
        ;;
    run-without-glx)
        # Xvfb and openbox of its own, as on the shared display, stopped by their process ids.
        mkdir -p "$state"
        numberFile="$state/display-number-without-glx"
        : > "$numberFile"
        setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -extension GLX \
            3> "$numberFile" < /dev/null > "$state/xvfb-without-glx.log" 2>&1 &
        server=$!
        manager=""
        trap 'kill $manager "$server" 2>/dev/null || true' EXIT
        if ! await grep -q '[0-9]' "$numberFile"; then
            echo "Xvfb without GLX did not start:" >&2
            cat "$state/xvfb-without-glx.log" >&2
            exit 1
        fi
        display=":$(tr -dc '0-9' < "$numberFile")"

        DISPLAY=$display setsid openbox --sm-disable < /dev/null > "$state/openbox-without-glx.log" 2>&1 &
        manager=$!
        if ! await sh -c "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"; then
            echo "openbox did not start on the display without GLX:" >&2
            cat "$state/openbox-without-glx.log" >&2
            exit 1
        fi

        DISPLAY=$display "$@"
        ;;
    run)
        if [ -f "$state/display" ] && alive xvfb; then
            export DISPLAY
            DISPLAY=$(cat "$state/display")
        else
            unset DISPLAY
        fi
        exec "$@"
        ;;
    *)
        echo "Unknown command: $command" >&2
        exit 2
        ;;
esac
