#!/usr/bin/env bash
# Kelvaro's Debian package the way a fresh Debian 12 meets it. In one bare
# root made with debootstrap, `./scripts/package` runs from a copy of the
# tree as a fresh clone has it: it installs what building needs from
# scripts/packages/ by apt, nothing from this machine, so a missing name
# there fails here (dpkg-checkbuilddeps, or the build itself). The package
# it builds is checked with lintian, built a second time from a copy of the
# tree in another folder to be the same byte for byte, and installed into a
# second bare root with `apt-get install ./kelvaro_*.deb`, which brings in
# everything it depends on; there the installed `kelvaro`, started by a
# player from their home folder, shows the title screen of stage 1 exactly
# as the game composes it headless.
#
#   tests/package/test_deb_install.sh       (KELVARO_BUILD_DIR: build/, for
#                                            the reference picture; the .deb
#                                            is left in its package/ folder)
#
# Needs root (debootstrap, chroot) and Debian's package archive. The bare
# root is made once and kept in $KELVARO_CACHE (default ~/.cache/kelvaro) as a
# tarball, and so are the packages apt downloads into the roots; each run
# unpacks the tarball into new folders. The game in the root reaches the
# host's Xvfb through its abstract socket, which a chroot does not hide.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "test_deb_install: needs root for debootstrap and chroot" >&2; exit 2; }
source "$here/../window/lib.sh"
source "$here/../window/game_lib.sh"

suite=bookworm
mirror=http://deb.debian.org/debian
cache=${KELVARO_CACHE:-$HOME/.cache/kelvaro}/debian-root
bare=$cache/$suite-minbase.tar
kept=${KELVARO_BUILD_DIR:?}/package
mkdir -p "$cache/archives/partial" "$kept"

if [ ! -f "$bare" ]; then
  echo "making a bare $suite root with debootstrap (once; kept in $cache)"
  made=$(mktemp -d "$cache/.debootstrap-XXXXXX")
  debootstrap --variant=minbase "$suite" "$made/root" "$mirror" >"$made/log" 2>&1 ||
    { tail -n 20 "$made/log" >&2; rm -rf "$made"; fail "debootstrap failed"; }
  tar -C "$made/root" -cf "$bare.part" .
  mv "$bare.part" "$bare"
  rm -rf "$made"
fi

# The build root has /proc, as any Debian has, so it lies outside $SCRATCH
# and is unmounted and removed before anything else starts (the window
# tests' clean-up then owns the EXIT trap). The install root has nothing
# mounted, so removing it with $SCRATCH can never reach the host's files.
new_root() { # FOLDER: a fresh root there, with the downloads kept so far
  mkdir -p "$1"
  tar -C "$1" -xf "$bare"
  cp /etc/resolv.conf "$1/etc/resolv.conf" 2>/dev/null || true
  cp -a "$cache/archives/." "$1/var/cache/apt/archives/" 2>/dev/null || true
  echo "$1"
}
in_root() { # ROOT CMD...: as root inside it, with a plain environment
  local root=$1
  shift
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}
keep_downloads() { cp -a "$1/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null || true; }
# The tree's files as a clone has them (no build folders, nothing untracked).
copy_tree() { # TO
  mkdir -p "$1"
  if git -C "$tree" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$tree" ls-files -z | tar -C "$tree" --null -T - -cf - | tar -C "$1" -xf -
  else
    tar -C "$tree" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$1" -xf -
  fi
}
package_in_root() { # ROOT FOLDER LOG: ./scripts/package from a copy in ROOT/FOLDER; prints the .deb
  copy_tree "$1/$2"
  in_root "$1" sh -c "cd /$2 && ./scripts/package" >"$3" 2>&1 ||
    fail "./scripts/package in a fresh $suite root: $(tail -n 30 "$3")"
  echo "$1$(tail -n 1 "$3")"
}
# --- Built in a fresh root --------------------------------------------------------
step=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-deb-build.XXXXXX")
remove_builder() {
  mountpoint -q "$work/root/proc" && umount "$work/root/proc"
  rm -rf --one-file-system "$work"
}
trap remove_builder EXIT
builder=$(new_root "$work/root")
mount -t proc proc "$builder/proc"
before=$(in_root "$builder" dpkg-query -W -f='${Status}\n' | grep -c ' installed$')
deb=$(package_in_root "$builder" src "$work/package.log")
keep_downloads "$builder"
after=$(in_root "$builder" dpkg-query -W -f='${Status}\n' | grep -c ' installed$')
[ -f "$deb" ] || fail "./scripts/package printed $deb, which does not exist"
cp "$deb" "$kept/"
deb=$kept/$(basename "$deb")
cp "$work/package.log" "$kept/package-in-root.log"
pass "./scripts/package in a fresh $suite root: $(basename "$deb"), $((after - before)) packages installed for it ($((SECONDS - step)) s)"

lintian --fail-on error --info "$deb" | tee "$kept/lintian.txt" || fail "lintian found errors in $(basename "$deb")"
pass "lintian: no errors"

# debhelper dates every file by the changelog's date and the build maps its
# folder away, so the folder and the time of the build leave no trace.
step=$SECONDS
again=$(package_in_root "$builder" elsewhere/kelvaro "$work/package-again.log")
cmp -s "$deb" "$again" || fail "two builds of one tree differ: $(cmp "$deb" "$again" || true)"
pass "a second build from another folder is the same package, byte for byte ($((SECONDS - step)) s)"
remove_builder
trap - EXIT

start_xvfb  # makes $SCRATCH, removed at exit

# --- Installed into another fresh root ----------------------------------------------
step=$SECONDS
root=$(new_root "$SCRATCH/install")
cp "$deb" "$root/tmp/"
in_root "$root" apt-get -q update >"$SCRATCH/apt-update.log" 2>&1 || fail "apt-get update in the root: $(tail -n 5 "$SCRATCH/apt-update.log")"
in_root "$root" apt-get -q install -y "/tmp/$(basename "$deb")" >"$SCRATCH/apt-install.log" 2>&1 ||
  fail "apt-get install of the package: $(tail -n 20 "$SCRATCH/apt-install.log")"
keep_downloads "$root"
installed=$(in_root "$root" dpkg-query -W -f='${Version}' kelvaro)
pass "apt-get install ./$(basename "$deb") in a fresh $suite root: kelvaro $installed and its dependencies ($((SECONDS - step)) s)"

in_root "$root" useradd --create-home --shell /bin/sh player
assert_eq "$(in_root "$root" /usr/games/kelvaro --version)" "kelvaro $installed" "the installed launcher's version"
# debhelper compresses the page, as every document over 4 kB.
zcat "$root/usr/share/doc/kelvaro/licences.txt.gz" | grep -q 'The FreeType Project LICENSE' ||
  fail "the package has no licences page with FreeType's licence"

title=$(reference title "$root/usr/share/games/kelvaro" 'frames 3')
start_program installed chroot --userspec=player:player "$root" \
  env -i HOME=/home/player PATH=/usr/bin:/bin:/usr/games DISPLAY="$DISPLAY" sh -c 'cd && exec kelvaro'
wid=$(wait_window Kelvaro 20)
wait_picture "$wid" "$title" "the installed game's title screen" 20 >/dev/null
stop_program "$PROGRAM_PID"
pass "the installed kelvaro, started from the player's home, shows the title screen of stage 1"
