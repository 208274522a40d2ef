#!/usr/bin/env bash
# Runs a Windows test program under wine64, in a wine prefix of its own inside the build folder,
# on the test display when it is up (see tests/support/test-display.sh).
#
#   run-under-wine.sh <wine folder> <display state folder> <program.exe> [arguments...]
#   run-under-wine.sh <wine folder> --prepare     creates the prefix when it is missing or
#                                                 out of date and keeps its wine server running
#   run-under-wine.sh <wine folder> --stop        ends every wine process of the prefix
set -euo pipefail

folder=$(mkdir -p "$1" && cd "$1" && pwd)
shift

# Nothing of wine's reaches the real user's folders: its home is in the build folder too.
export HOME="$folder/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export WINEPREFIX="$folder/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko install prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The tests talk only to servers of their own on 127.0.0.1, never through a proxy.
unset http_proxy https_proxy ftp_proxy all_proxy HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY
# Wine's web browser in the prefix only records the addresses it is given, one line per start.
browser="$folder/browser"
export SOSTRA_BROWSER_RECORD="Z:$folder/browser-record.txt"
# Made again when what the prefix holds changes.
prefix_layout=2
if [ -x /usr/lib/wine/wine64 ]; then
    export WINELOADER=/usr/lib/wine/wine64
else
    WINELOADER=$(command -v wine64 || command -v wine)
    export WINELOADER
fi

prepare() {
    mkdir -p "$HOME"
    exec 9> "$folder/prefix.lock"
    flock 9
    if [ "$(cat "$WINEPREFIX/.ready" 2> /dev/null)" != "$prefix_layout" ]; then
        wineserver -k 2> /dev/null || true
        rm -rf "$WINEPREFIX"
        unset DISPLAY
        "$WINELOADER" wineboot --init > /dev/null 2>&1
        # No debugger on a crash: the process ends with the exception's code as its exit code.
        "$WINELOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
            /v Debugger /t REG_SZ /d '' /f > /dev/null 2>&1
        # No test ever opens a real browser.
        printf '#!/bin/sh\nprintf "%%s|" "$#" "$@" >> "%s"\necho >> "%s"\n' \
            "$folder/browser-record.txt" "$folder/browser-record.txt" > "$browser"
        chmod +x "$browser"
        "$WINELOADER" reg add 'HKCU\Software\Wine\WineBrowser' \
            /v Browsers /t REG_SZ /d "\"$browser\"" /f > /dev/null 2>&1
        wineserver -w
        echo "$prefix_layout" > "$WINEPREFIX/.ready"
    fi
    exec 9>&-
}

case "${1:-}" in
    --prepare)
        prepare
        # One wine server for the whole run: no server start and shut-down around every test.
        # A server still running (from a build's test discovery or an aborted run) ends first.
        wineserver -k 2> /dev/null || true
        wineserver -w
        wineserver -p < /dev/null > /dev/null 2>&1
        ;;
    --stop)
        if [ -d "$WINEPREFIX" ]; then
            wineserver -k 2> /dev/null || true
        fi
        ;;
    *)
        display_state=$1
        shift
        prepare

        # Wine's session processes (the desktop window's explorer.exe above all) outlive the
        # program and inherit its output: they must not hold the caller's pipe open, so the
        # output goes through a file that is followed until the program ends.
        log=$(mktemp "$folder/output.XXXXXX")
        trap 'rm -f "$log"' EXIT
        "$(dirname "${BASH_SOURCE[0]}")/../support/test-display.sh" run "$display_state" \
            "$WINELOADER" "$@" > "$log" 2>&1 < /dev/null &
        program=$!
        tail -s 0.1 -n +1 -f --pid="$program" "$log" &
        follower=$!
        status=0
        wait "$program" || status=$?
        wait "$follower" || true
        exit "$status"
        ;;
esac
