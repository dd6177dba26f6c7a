#!/usr/bin/env bash
# Installs what Quillmere needs to build, test, benchmark and run headless on
# Debian 12. Idempotent: a package that is already installed is left alone, and
# `apt-get update` runs at most once, only when something is missing. A second
# run prints nothing and takes well under a second.
#
# Usage: scripts/install-deps.sh        (as root, or as a user with sudo)
#   QM_DEPS_VERBOSE=1  also say when everything is already there
set -euo pipefail

PACKAGES=(
  # Toolchain; clang-format keeps the sources in the house style (make format), python3 runs
  # the build's own checks
  build-essential g++ cmake ninja-build pkg-config clang-format python3
  # Qt 6 Widgets (and the OpenGL headers its CMake package asks for)
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  # Qt's Wayland platform; libxcb, asked at start whether an X display answers and used for
  # the clipboard's hand-off to the desktop's clipboard manager
  qt6-wayland libxcb1-dev
  # Tests and benchmarks; OpenSSL is only a reference digest in the tests
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  # Headless X session, window automation and screenshots
  xvfb xauth openbox xdotool xclip x11-utils imagemagick
  # A Wayland compositor nested in Xvfb, with and without Xwayland, for the Wayland runs
  weston xwayland
  # CJK fonts, so Chinese text renders
  fonts-wqy-zenhei fonts-noto-cjk
  # localedef and the locale sources
  locales
  # Checks of the desktop entry and the AppStream metainfo
  desktop-file-utils appstream
  # A session bus, the accessibility bus and a client of it, for the screen-reader test
  dbus dbus-daemon at-spi2-core python3-pyatspi
  # make package and its check: dpkg-shlibdeps computes the library dependencies, file
  # finds the binaries, fc-scan reads the font packages' families
  dpkg-dev file fontconfig
  # groff reads the manual page in the package check
  groff-base
  # What CPack cannot make the same from build to build in the packages (a .deb's ar headers, a
  # zip's local times), set to the commit's by Debian's own tool
  strip-nondeterminism
  # A clipboard manager of the freedesktop protocol (xfsettingsd), for the clipboard test
  xfce4-settings
  # The Windows build: MinGW-w64 (POSIX threads) with its binutils (windres), GoogleTest's
  # sources to build with it, Wine (64-bit) to run the tests, NSIS for the installer, unzip
  # for the check of the zip
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine64 wine nsis unzip
)
# Extra packages a target asks for, e.g. the fuzzers' clang: QM_EXTRA_PACKAGES="clang-14 ...".
read -r -a extra <<<"${QM_EXTRA_PACKAGES:-}"
PACKAGES+=("${extra[@]}")

# Locales the tests use: "name as `locale -a` lists it|input|charmap|name to create".
LOCALES=(
  "en_US.utf8|en_US|UTF-8|en_US.UTF-8"
  "zh_CN.gb18030|zh_CN|GB18030|zh_CN.GB18030"
  "zh_CN.gbk|zh_CN|GBK|zh_CN.GBK"
  "zh_CN.utf8|zh_CN|UTF-8|zh_CN.UTF-8"
)

say() { printf 'install-deps: %s\n' "$*"; }

# Runs a command as root: directly when we are root, through sudo otherwise.
# Only asked for when something is missing, so a user without sudo can still
# run the script on a machine that already has everything.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    say "not root and sudo is not available: run this script as root" >&2
    exit 1
  fi
}

# --- Debian packages -------------------------------------------------------
declare -A status=()
while read -r name state; do
  [ -n "$name" ] && status["$name"]="$state"
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if [ "${status[$pkg]:-}" != "installed" ]; then
    missing+=("$pkg")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  say "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
    "${missing[@]}"
fi

# --- Locales ---------------------------------------------------------------
have_locales="$(locale -a 2>/dev/null || true)"
for entry in "${LOCALES[@]}"; do
  IFS='|' read -r listed input charmap name <<<"$entry"
  if ! grep -qixF "$listed" <<<"$have_locales"; then
    say "generating locale $name"
    # localedef exits 1 when it only warned (GB18030 has such warnings); the
    # check below decides whether the locale is really there.
    as_root localedef -i "$input" -f "$charmap" "$name" >/dev/null 2>&1 || true
    if ! locale -a 2>/dev/null | grep -qixF "$listed"; then
      say "could not generate locale $name (localedef -i $input -f $charmap $name)" >&2
      exit 1
    fi
  fi
done

if [ "${QM_DEPS_VERBOSE:-0}" = 1 ] && [ "${#missing[@]}" -eq 0 ]; then
  say "everything is already installed"
fi
