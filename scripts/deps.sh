# Shared by the scripts: makes sure the Debian packages they need are installed.
# Usage: need_packages PACKAGE...

need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]} ..."
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What every build needs; qt6-translations-l10n holds Qt's own German texts (dialog buttons),
# which the program loads at start-up and the tests check; strace records the system calls of a
# run for the test of their order (flushing before renaming).
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
                libbenchmark-dev qt6-translations-l10n strace)

# Makes sure the named locales exist (generating them with locale-gen from the locales package),
# for the tests of German texts. Usage: need_locales "de_DE.UTF-8 UTF-8" "de_DE ISO-8859-1" ...
# (the lines of /etc/locale.gen). Without root it says what to run and goes on; the tests that
# need a missing locale are then skipped and say so.
need_locales() {
  local missing=()
  local entry name charset have
  for entry in "$@"; do
    read -r name charset <<<"$entry"
    # locale -a writes de_DE.UTF-8 as de_DE.utf8 and a locale of the default charset bare.
    have="$(echo "${name%%.*}.${charset}" | tr '[:upper:]' '[:lower:]' | tr -d '-')"
    if ! locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qxF "$have"; then
      missing+=("$entry")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing locales: ${missing[*]}; add them to /etc/locale.gen and run locale-gen as root." >&2
    return 0
  fi
  need_packages locales
  echo "Generating the locales ${missing[*]} ..."
  (
    flock 9
    for entry in "${missing[@]}"; do
      if grep -qxF "# $entry" /etc/locale.gen; then
        sed -i "s/^# $entry\$/$entry/" /etc/locale.gen
      elif ! grep -qxF "$entry" /etc/locale.gen; then
        echo "$entry" >>/etc/locale.gen
      fi
    done
    locale-gen >/dev/null
  ) 9>/tmp/quorvelin-locale-gen.lock
}

# The locales the tests of German texts use.
TEST_LOCALES=("de_DE.UTF-8 UTF-8" "de_DE ISO-8859-1")

# What the Windows build (MinGW-w64 with posix threads) and its tests under Wine need;
# googletest brings the sources that the Windows build compiles GoogleTest from.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest)

# What making the packages needs besides: NSIS for the installer, zip, Debian's package tools and
# lintian, and Qt's German texts, which the Windows program carries too.
PACKAGE_PACKAGES=(nsis zip dpkg-dev lintian qt6-translations-l10n xz-utils)

# The Linux release program and the icon drawer for the packages and the Windows build, in
# build/package-linux (without tests and benchmarks).
build_linux_program() {
  cmake --preset release -B build/package-linux -Dquorvelin_BUILD_TESTS=OFF \
    -Dquorvelin_BUILD_BENCH=OFF >/dev/null
  cmake --build build/package-linux --target quorvelin quorvelin_icons
}

# Configures the Windows build with the window (preset windows-qt, in build/windows-qt) against
# the Qt for Windows of scripts/qt-windows, which it exports as QUORVELIN_QT_WINDOWS; the icons are
# drawn by the Linux build's quorvelin_make_icons (build_linux_program first).
configure_windows_qt() {
  QUORVELIN_QT_WINDOWS="$(scripts/qt-windows | tail -n 1)"
  export QUORVELIN_QT_WINDOWS
  cmake --preset windows-qt -Dquorvelin_HOST_MAKE_ICONS="$PWD/build/package-linux/quorvelin_make_icons" \
    >/dev/null
}

# Wine with a prefix of its own (the folder given; created on first use, which takes some
# seconds), quiet and without asking to install Mono or Gecko.
use_wine_prefix() {
  export WINEPREFIX="$1"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX ..."
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
  fi
}
