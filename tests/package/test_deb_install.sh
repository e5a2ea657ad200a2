#!/usr/bin/env bash
# Kelvaro's Debian package on a fresh Debian 12: the package installs into a
# new root made with debootstrap with `apt-get install ./kelvaro_*.deb`,
# which brings in everything it depends on, and the installed `kelvaro`,
# started by a player from their home folder, shows the title screen of
# stage 1 exactly as the game composes it headless.
#
#   tests/package/test_deb_install.sh DEB
#
# Needs root (debootstrap, chroot) and Debian's package archive. The bare
# root is made once and kept in $KELVARO_CACHE (default ~/.cache/kelvaro) as a
# tarball, and so are the packages apt downloads into it; each run unpacks
# the tarball into a new folder. The game in the root reaches the host's
# Xvfb through its abstract socket, which a chroot does not hide.
set -euo pipefail
deb=$(readlink -f "${1:?usage: test_deb_install.sh DEB}")
[ "$(id -u)" -eq 0 ] || { echo "test_deb_install: needs root for debootstrap and chroot" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() { echo "ok: $*"; }

suite=bookworm
mirror=http://deb.debian.org/debian
cache=${KELVARO_CACHE:-$HOME/.cache/kelvaro}/debian-root
bare=$cache/$suite-minbase.tar
mkdir -p "$cache/archives/partial"

if [ ! -f "$bare" ]; then
  echo "making a bare $suite root with debootstrap (once; kept in $cache)"
  made=$(mktemp -d "$cache/.debootstrap-XXXXXX")
  debootstrap --variant=minbase "$suite" "$made/root" "$mirror" >"$made/log" 2>&1 ||
    { tail -n 20 "$made/log" >&2; rm -rf "$made"; fail "debootstrap failed"; }
  tar -C "$made/root" -cf "$bare.part" .
  mv "$bare.part" "$bare"
  rm -rf "$made"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# Nothing is mounted into the fresh root, so removing it with $scratch can
# never reach the host's files.
root=$scratch/debian
mkdir "$root"
tar -C "$root" -xf "$bare"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
# The downloaded packages are kept between runs; apt in the root writes them
# where the cache is copied back from.
cp -a "$cache/archives/." "$root/var/cache/apt/archives/" 2>/dev/null || true
in_root apt-get -q update >"$scratch/apt-update.log" 2>&1 || fail "apt-get update in the root: $(tail -n 5 "$scratch/apt-update.log")"
in_root apt-get -q install -y "/tmp/$(basename "$deb")" >"$scratch/apt-install.log" 2>&1 ||
  fail "apt-get install of the package: $(tail -n 20 "$scratch/apt-install.log")"
cp -a "$root/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null || true
installed=$(in_root dpkg-query -W -f='${Version}' kelvaro)
pass "apt-get install ./$(basename "$deb") in a fresh $suite root: kelvaro $installed and its dependencies"

in_root useradd --create-home --shell /bin/sh player
launcher_version=$(in_root /usr/games/kelvaro --version)
[ "$launcher_version" == "kelvaro $installed" ] ||
  fail "the installed launcher's version: got '$launcher_version', expected 'kelvaro $installed'"

python3 "$here/../window/shows_title.py" "$root/usr/share/games/kelvaro" "the installed game's title screen" -- \
  sh -c 'exec chroot --userspec=player:player "$1" env -i HOME=/home/player PATH=/usr/bin:/bin:/usr/games \
    DISPLAY="$DISPLAY" sh -c "cd && exec kelvaro"' sh "$root"
pass "the installed kelvaro, started from the player's home, shows the title screen of stage 1"
