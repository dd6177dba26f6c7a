#!/usr/bin/env bash
# Installs what Quillmere needs on Debian 12, by purpose: each make target asks only for the
# groups it uses (make run: build, and headless without a display; make test: all). Idempotent:
# a package that is already installed is left alone, and `apt-get update` runs at most once,
# only when something is missing. A run that finds everything prints nothing and takes well
# under a second.
#
# Usage: scripts/install-deps.sh [GROUP...]     (as root, or as a user with sudo)
#   build     compile and run the program: compiler, CMake, Ninja, pkg-config, Qt 6 Widgets,
#             libxcb's headers, Qt's Wayland platform and translations, CJK fonts
#   headless  run it without a display (scripts/run-headless.sh): Xvfb, openbox, the tools
#             that drive the window and take the screenshot
#   test      what the tests add (the Linux suites, end-to-end runs, sanitizer trees)
#   bench     what the benchmarks add
#   format    clang-format (make format)
#   package   the packages: the Debian package's tools, NSIS for the Windows installer, and
#             what makes them the same from build to build
#   windows   the Windows tree: MinGW-w64 and GoogleTest's sources
#   wine      running the Windows build: Wine, xvfb-run, unzip, the locales
#   all       every group (the default when no group is given)
# Environment:
#   QM_EXTRA_PACKAGES  more packages, e.g. the fuzzers' clang: QM_EXTRA_PACKAGES="clang-14 llvm"
#   QM_DEPS_LOCK_WAIT  seconds to wait for another package manager's lock (default 600)
#   QM_DEPS_VERBOSE=1  also say when everything is already there
set -euo pipefail

declare -A GROUP_PACKAGES=(
  # The compiler, CMake, Ninja, pkg-config; Qt 6 Widgets (and the OpenGL headers its CMake
  # package asks for); libxcb, asked at start whether an X display answers and used for the
  # clipboard's hand-off to the desktop's clipboard manager; Qt's Wayland platform and its
  # translations; CJK fonts, so Chinese text renders
  [build]="build-essential g++ cmake ninja-build pkg-config
           qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
           qt6-wayland qt6-translations-l10n fonts-wqy-zenhei fonts-noto-cjk"
  # A private X server with a window manager; xdotool drives the window, xclip reads the
  # clipboard, xprop and xwininfo (x11-utils) find the window, ImageMagick's import takes the
  # screenshot
  [headless]="xvfb openbox xdotool xclip x11-utils imagemagick"
  # GoogleTest, and OpenSSL as a reference digest; python3 runs the build's own checks;
  # localedef and the locale sources; xvfb-run's xauth; weston and Xwayland for the Wayland
  # runs; D-Bus, the accessibility bus and a client of it for the screen-reader test; a
  # clipboard manager of the freedesktop protocol (xfsettingsd) for the clipboard test; the
  # checks of the desktop entry, the metainfo and the manual page (groff), fc-scan for the
  # fonts; git for the reproducibility test's copies of the checkout
  [test]="libgtest-dev libgmock-dev libssl-dev python3 clang-format locales xauth
          weston xwayland dbus dbus-daemon at-spi2-core python3-pyatspi xfce4-settings
          desktop-file-utils appstream groff-base fontconfig git"
  # OpenSSL, the reference the engine is measured against
  [bench]="libssl-dev"
  [format]="clang-format"
  # dpkg-shlibdeps computes the package's library dependencies, file finds the binaries;
  # NSIS makes the Windows installer; strip-nondeterminism sets what CPack cannot make the
  # same from build to build (a .deb's ar headers, a zip's local times) to the commit's
  [package]="dpkg-dev file nsis strip-nondeterminism"
  # MinGW-w64 (POSIX threads) with its binutils (windres); GoogleTest's sources, built with it
  [windows]="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest"
  # Wine (64-bit) runs the Windows tests and benchmark rows in xvfb-run; unzip checks the
  # zip; the locales of an English and a Chinese system
  [wine]="wine64 wine xvfb xauth unzip locales"
)
GROUP_ORDER=(build headless test bench format package windows wine)
# Groups whose runs need the locales below.
LOCALE_GROUPS=" test wine "

# Locales the tests use: "name as `locale -a` lists it|input|charmap|name to create".
LOCALES=(
  "en_US.utf8|en_US|UTF-8|en_US.UTF-8"
  "zh_CN.gb18030|zh_CN|GB18030|zh_CN.GB18030"
  "zh_CN.gbk|zh_CN|GBK|zh_CN.GBK"
  "zh_CN.utf8|zh_CN|UTF-8|zh_CN.UTF-8"
)

# The package manager's locks: apt-get and dpkg (and unattended-upgrades through them) hold
# them with fcntl while they work.
APT_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
           /var/cache/apt/archives/lock)
lock_wait="${QM_DEPS_LOCK_WAIT:-600}"

say() { printf 'install-deps: %s\n' "$*"; }
# "10 min", or "45 s" below two minutes.
duration() { if [ "$1" -ge 120 ]; then echo "$(($1 / 60)) min"; else echo "$1 s"; fi; }
die() { say "$*" >&2; exit 1; }

# --- the groups asked for ----------------------------------------------------
groups=("$@")
[ "${#groups[@]}" -gt 0 ] || groups=(all)
wanted=()
for group in "${groups[@]}"; do
  if [ "$group" = all ]; then
    wanted+=("${GROUP_ORDER[@]}")
  elif [ -n "${GROUP_PACKAGES[$group]+set}" ]; then
    wanted+=("$group")
  else
    die "unknown group '$group' (groups: ${GROUP_ORDER[*]} all)"
  fi
done
declare -A seen=()
chosen=()
PACKAGES=()
need_locales=0
for group in "${wanted[@]}"; do
  [ -z "${seen[$group]:-}" ] || continue
  seen[$group]=1
  chosen+=("$group")
  read -r -a list <<<"$(tr -s '[:space:]' ' ' <<<"${GROUP_PACKAGES[$group]}")"
  PACKAGES+=("${list[@]}")
  [[ "$LOCALE_GROUPS" != *" $group "* ]] || need_locales=1
done
read -r -a extra <<<"${QM_EXTRA_PACKAGES:-}"
PACKAGES+=("${extra[@]}")

# Runs a command as root: directly when we are root, through sudo otherwise.
# Only asked for when something is missing, so a user without sudo can still
# run the script on a machine that already has everything.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    die "not root and sudo is not available: run this script as root"
  fi
}

# --- waiting for another package manager ---------------------------------------
# Prints the process id that holds a lock on the file, or nothing when none does (or it
# cannot be told: then apt-get's own lock timeout still waits). F_GETLK asks without taking
# the lock; the struct is glibc's on 64-bit Linux.
lock_holder() {
  [ -e "$1" ] || return 0
  # shellcheck disable=SC2016  # perl's variables, not the shell's
  as_root perl -MFcntl -MConfig -e '
    exit 0 unless $Config{ptrsize} == 8 && $Config{lseeksize} == 8 && $^O eq "linux";
    open(my $fh, "<", $ARGV[0]) or exit 0;
    my $fl = pack("s s x4 q q i x4", F_WRLCK, 0, 0, 0, 0);
    fcntl($fh, F_GETLK, $fl) or exit 0;
    my ($type, $whence, $start, $len, $pid) = unpack("s s x4 q q i x4", $fl);
    print "$pid\n" if $type != F_UNLCK;' "$1" 2>/dev/null || true
}

# Sets held_lock and held_by to the first lock someone holds; returns 1 when none is held.
find_held_lock() {
  local lock pid
  for lock in "${APT_LOCKS[@]}"; do
    pid="$(lock_holder "$lock")"
    if [ -n "$pid" ]; then
      held_lock="$lock"
      held_by="process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo unknown))"
      return 0
    fi
  done
  return 1
}

deadline=0
waited=0
wait_for_package_manager() {
  local held_lock held_by
  while find_held_lock; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      die "the package manager's lock $held_lock is still held by $held_by after" \
          "$(duration "$lock_wait"): let it finish (or stop it), then run this again"
    fi
    if [ "$waited" = 0 ]; then
      say "another package manager is running ($held_by holds $held_lock):" \
          "waiting up to $(duration "$lock_wait") for it to finish"
      waited=1
    fi
    sleep 2
  done
}

# apt-get, once no one else holds the package manager's locks. apt-get also waits itself for
# the dpkg lock (DPkg::Lock::Timeout), for one that comes between the check and its start;
# a run that failed while another took a lock is tried again, until the deadline.
apt_get() {
  local rc held_lock held_by
  deadline=$((SECONDS + lock_wait))
  waited=0
  while :; do
    wait_for_package_manager
    rc=0
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -q \
      -o DPkg::Lock::Timeout="$((deadline > SECONDS ? deadline - SECONDS : 1))" "$@" || rc=$?
    [ "$rc" -ne 0 ] || return 0
    if [ "$SECONDS" -lt "$deadline" ] && find_held_lock; then
      continue
    fi
    return "$rc"
  done
}

# --- Debian packages -------------------------------------------------------
declare -A status=()
while read -r name state; do
  [ -n "$name" ] && status["$name"]="$state"
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
declare -A listed=()
for pkg in "${PACKAGES[@]}"; do
  if [ "${status[$pkg]:-}" != "installed" ] && [ -z "${listed[$pkg]:-}" ]; then
    missing+=("$pkg")
    listed[$pkg]=1
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  say "installing for ${chosen[*]}: ${missing[*]}"
  apt_get update
  apt_get install -y -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
    "${missing[@]}"
fi

# --- Locales ---------------------------------------------------------------
if [ "$need_locales" = 1 ]; then
  have_locales="$(locale -a 2>/dev/null || true)"
  for entry in "${LOCALES[@]}"; do
    IFS='|' read -r listed_name input charmap name <<<"$entry"
    if ! grep -qixF "$listed_name" <<<"$have_locales"; then
      say "generating locale $name"
      # localedef exits 1 when it only warned (GB18030 has such warnings); the
      # check below decides whether the locale is really there.
      as_root localedef -i "$input" -f "$charmap" "$name" >/dev/null 2>&1 || true
      if ! locale -a 2>/dev/null | grep -qixF "$listed_name"; then
        die "could not generate locale $name (localedef -i $input -f $charmap $name)"
      fi
    fi
  done
fi

if [ "${QM_DEPS_VERBOSE:-0}" = 1 ] && [ "${#missing[@]}" -eq 0 ]; then
  say "everything for ${groups[*]} is already installed"
fi
