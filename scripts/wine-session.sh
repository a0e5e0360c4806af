#!/usr/bin/env bash
# Runs a command inside Xvfb with a warm, persistent wineserver for the given
# Wine prefix, creating the prefix (with a virtual desktop) on first use.
#   wine-session.sh PREFIX COMMAND...
# Inside the session Wine must never see a desktop without a display, so the
# prefix is only ever booted here.
set -euo pipefail
prefix=$(realpath -m "$1"); shift
here=$(dirname "$(realpath "$0")")
if [[ $("$here/wine-arch.sh") != i686 ]]; then
  export PATH="$here/wine64-only:$PATH"
fi
# No debugger on a crash: a crashing test ends at once instead of holding
# CTest until its time-out.
export WINEPREFIX="$prefix" WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

if [[ -z "${VORLANE_IN_XVFB:-}" && -z "${VORLANE_USE_DISPLAY:-}" ]]; then
  export VORLANE_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$prefix" "$@"
fi

trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
if [[ ! -f "$prefix/system.reg" ]]; then
  mkdir -p "$prefix"
  wine wineboot -i >/dev/null 2>&1
  if [[ -n "${VORLANE_IN_XVFB:-}" ]]; then
    # A virtual desktop: without a window manager every hide or destroy of a
    # top-level window would otherwise wait seconds.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f >/dev/null 2>&1
  fi
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
fi
# Persistent and warm outside the callers' pipes, or CTest waits on Wine's
# helper processes.
wineserver -p
wine wineboot >/dev/null 2>&1 </dev/null
"$@"
