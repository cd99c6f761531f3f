#!/usr/bin/env bash
# start PREFIX: creates the throw-away Wine prefix once (null graphics driver, no crash dialog),
#   then starts a persistent server and warms it up.
# stop PREFIX: stops that server.
# All Wine output goes to /dev/null: its background processes would keep CTest's pipes open.
set -euo pipefail
action="$1"
export WINEPREFIX="$2"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
quiet() { "$@" </dev/null >/dev/null 2>&1; }

case "$action" in
start)
  if [ ! -f "$WINEPREFIX/.kolvaro-ready" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    quiet wineboot -i
    quiet wineserver -w
    # No X server: the null driver still lets CreateWindowExW and RegisterDragDrop work.
    quiet wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
    # A crash would otherwise wait behind an invisible dialog.
    quiet wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    quiet wineserver -w
    touch "$WINEPREFIX/.kolvaro-ready"
  fi
  quiet wineserver -p60
  quiet wine cmd /c exit
  ;;
stop)
  quiet wineserver -k || true
  ;;
*)
  echo "usage: $0 start|stop PREFIX" >&2
  exit 2
  ;;
esac
