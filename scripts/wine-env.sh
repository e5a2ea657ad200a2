# The Wine set-up that runs the Windows build on Linux, sourced by the
# scripts that need it (scripts/test, the Windows tests, scripts/package-windows):
#
#   source scripts/wine-env.sh
#   wine_prepare_prefix     # once: the prefix, made and configured if needed
#   wine_start_server [S]   # a wineserver of its own, detached from our pipes
#   wine "$exe" ...         # as often as needed
#   wine_stop_server        # at the end
#
# The prefix lies in the third-party cache, keyed by Wine's version, and is
# made once (wineboot takes 8 to 15 s) and reused. It holds one setting of
# ours: Wine has no "MS PGothic", so a FontSubstitutes entry maps it to the
# IPAPGothic that fonts-ipafont-gothic installs (a fontconfig alias is not
# seen by Wine's font mapping).
#
# The server is started first with no tie to the caller's standard streams:
# one that a program starts itself inherits them, and a test runner that
# waits for the end of its test's output then waits for the server too.

WINE_CACHE=${KELVARO_CACHE:-$HOME/.cache/kelvaro}/wine
# KELVARO_WINE_DPI other than 96 names a prefix of its own whose screen has
# that many dots per inch (Windows' display scaling: 192 is 200 %), so the
# common prefix is never left scaled.
WINE_DPI=${KELVARO_WINE_DPI:-96}
WINEPREFIX=$WINE_CACHE/prefix-$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' '_')
[ "$WINE_DPI" = 96 ] || WINEPREFIX+=-dpi$WINE_DPI
export WINEPREFIX
export WINEARCH=win64
# Wine names files in the locale's character set: without UTF-8 (no LANG,
# as in a bare Debian root or a service) it cannot reach a folder whose name
# holds non-ASCII letters, so the programs run under C.UTF-8, which Debian's
# C library has built in.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
# No messages from Wine itself, no .NET or browser engine offered, no menu
# entries made on the host's desktop.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine_prepare_prefix() {
  mkdir -p "$WINE_CACHE"
  (
    flock 9
    [ -f "$WINEPREFIX/.kelvaro-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    DISPLAY= wineboot -i </dev/null >"$WINE_CACHE/wineboot.log" 2>&1 ||
      { cat "$WINE_CACHE/wineboot.log" >&2; exit 1; }
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
      /v 'MS PGothic' /t REG_SZ /d IPAPGothic /f </dev/null >/dev/null 2>&1
    if [ "$WINE_DPI" != 96 ]; then
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$WINE_DPI" /f </dev/null >/dev/null 2>&1
    fi
    wineserver -w  # the registry is on disk once the server has ended
    touch "$WINEPREFIX/.kelvaro-ready"
  ) 9>"$WINE_CACHE/.lock"
}

wine_start_server() { # [SECONDS]: how long it outlives its last program (default: until stopped)
  wineserver "-p${1:-}" </dev/null >/dev/null 2>&1 &
  disown 2>/dev/null || true
  local tries
  for tries in $(seq 50); do
    wine cmd /c exit </dev/null >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "wine-env: the Wine server did not start" >&2
  return 1
}

wine_stop_server() { wineserver -k >/dev/null 2>&1 || true; }
