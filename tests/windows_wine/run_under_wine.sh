#!/usr/bin/env bash
# Runs one Windows test program under Wine, headless, in the build's private Wine prefix.
# usage: run_under_wine.sh WINE WINESERVER PREFIX FAKE_TASKLIST PROGRAM [ARGS...]
# With PROGRAM "--prepare" it only makes the prefix ready.
set -euo pipefail
wine=$1 wineserver=$2 prefix=$3 fake_tasklist=$4
shift 4

export WINEPREFIX=$prefix WINEDEBUG=-all
# Our stand-in tasklist.exe instead of Wine's stub; no Mono or Gecko installer at prefix set-up.
export WINEDLLOVERRIDES="tasklist.exe=n;mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

stop_server() { timeout 30 "$wineserver" -k >/dev/null 2>&1 || true; }

if [ "$1" = "--prepare" ]; then
  stop_server
  rm -rf "$prefix"
  mkdir -p "$prefix"
  timeout 180 "$wine" wineboot -i >/dev/null 2>&1
  timeout 60 "$wineserver" -w
  test -d "$prefix/drive_c/windows/system32" || {
    echo "run_under_wine: no Wine prefix was made in $prefix" >&2
    exit 1
  }
  exit 0
fi

cp -f "$fake_tasklist" "$prefix/drive_c/windows/system32/tasklist.exe"
status=0
timeout 120 "$wine" "$@" || status=$?
# Also ends any child a failed case left behind.
stop_server
if [ "$status" -eq 124 ]; then echo "run_under_wine: $1 did not end within 120 s" >&2; fi
exit "$status"
