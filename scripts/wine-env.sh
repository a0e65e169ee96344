# Sourced by the entry scripts: a private Wine prefix per build folder, one persistent
# wineserver for the run and an X display (Xvfb when there is none), stopped on exit.
wine_env_start() {
  # Absolute: Wine refuses a relative prefix, and tests run in folders of their own.
  local build_dir
  build_dir=$(cd "$1" && pwd) || return 1
  export GLAS_BUILD_DIR=$build_dir
  export WINEPREFIX="$build_dir/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINESERVER=/usr/lib/wine/wineserver64
  WINE_ENV_XVFB_PID=
  if [[ -z "${DISPLAY:-}" ]]; then
    # Xvfb takes the first free display number itself and tells it through a file, so
    # that several runs starting at once never share or steal a display.
    local numfile
    numfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
    WINE_ENV_XVFB_PID=$!
    for _ in $(seq 100); do [[ -s "$numfile" ]] && break; sleep 0.1; done
    local n
    n=$(tr -dc '0-9' <"$numfile")
    rm -f "$numfile"
    if [[ -z "$n" ]]; then
      echo "Xvfb did not start" >&2
      return 1
    fi
    export DISPLAY=":$n"
  fi
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "creating Wine prefix in $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
  fi
  # Wine lists the fonts of its data folder only on some installations: without them every
  # program but the tests (which register them privately) draws in a wider stand-in face.
  local font
  for font in tahoma.ttf tahomabd.ttf ms_sans_serif.ttf sserife.fon; do
    if [[ -f "/usr/share/wine/fonts/$font" && ! -f "$WINEPREFIX/drive_c/windows/Fonts/$font" ]]; then
      mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
      cp "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
  done
  "$WINESERVER" -p >/dev/null 2>&1 </dev/null &
  trap wine_env_stop EXIT
  # Start Wine's own services now, detached from our output: a service started by the
  # first test would inherit the test's output pipe and keep CTest waiting for it.
  /usr/lib/wine/wine64 wineboot -r </dev/null >/dev/null 2>&1 || true
  # A program that crashes prints its backtrace and ends: the crash dialog would wait for a
  # click that never comes on the test display and hold the test's output open.
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    </dev/null >/dev/null 2>&1 || true
  # The desktop process starts with the first program that needs a window, keeps that
  # program's output open and lives as long as any program uses the desktop: the first
  # windowed test would keep CTest waiting until the run is over. It is brought up here,
  # detached, and kept up for the whole run.
  local keeper="$build_dir/tests/glas_desktop_keeper.exe"
  if [[ -f "$keeper" ]]; then
    local ready="$build_dir/desktop-ready"
    rm -f "$ready"
    /usr/lib/wine/wine64 "$keeper" "Z:$ready" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 200); do [[ -f "$ready" ]] && break; sleep 0.1; done
    rm -f "$ready"
  fi
}

wine_env_stop() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  if [[ -n "${WINE_ENV_XVFB_PID:-}" ]]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
  fi
}
