#!/usr/bin/env bash
# The game as an install puts it on a desktop: `cmake --install` into a
# scratch root gives the launcher, the game in its own folder, the data, the
# desktop entry, the icons, the metainfo and the manual page, each clean
# under its validator; the launcher answers --help and --version itself and
# starts the game in its data folder from anywhere, showing the title screen
# exactly as the game composes it headless, also without standard error.
# (tests/launcher_cli.sh holds the launcher's whole argument table.)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/game_lib.sh"

start_xvfb

root=$SCRATCH/root
DESTDIR=$root cmake --install "$KELVARO_BUILD_DIR" --prefix /usr >"$SCRATCH/install.log" ||
  fail "cmake --install failed: $(cat "$SCRATCH/install.log")"
usr=$root/usr
for file in bin/kelvaro libexec/kelvaro/Kelvaro share/kelvaro/Bk.bmp share/kelvaro/St2.txt \
  share/kelvaro/St11.txt share/applications/kelvaro.desktop \
  share/metainfo/example.quillmoor.kelvaro.metainfo.xml share/man/man6/kelvaro.6 \
  share/doc/kelvaro/LICENSE share/doc/kelvaro/licences.txt; do
  [ -f "$usr/$file" ] || fail "the install lacks /usr/$file"
done
for size in 16 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/kelvaro.png
  assert_eq "$(identify -format '%w %h' "$icon")" "$size $size" "the ${size}-pixel icon's size"
done
assert_eq "$(find "$usr/share/kelvaro" -name 'St*.txt' | wc -l)" 11 "stage files installed"
pass "the install tree"

# Scaled by whole factors: every 2 x 2 block of the 64-pixel icon is one
# pixel of the 32-pixel one.
halved=$SCRATCH/halved.png
convert "$usr/share/icons/hicolor/64x64/apps/kelvaro.png" -sample 50% "$halved"
assert_eq "$(compare -metric AE "$halved" "$usr/share/icons/hicolor/32x32/apps/kelvaro.png" null: 2>&1)" 0 \
  "64-pixel icon against the 32-pixel one"
pass "icons scaled with nearest-neighbour pixels"

desktop-file-validate "$usr/share/applications/kelvaro.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/example.quillmoor.kelvaro.metainfo.xml" >"$SCRATCH/as.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$SCRATCH/as.log")"
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -E UTF-8 -l -Tutf8 -Z "$usr/share/man/man6/kelvaro.6" 2>&1 >/dev/null)
assert_eq "$man_warnings" "" "warnings of the manual page"
pass "desktop entry, metainfo and manual page validate"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$KELVARO_BUILD_DIR/CMakeCache.txt")
assert_eq "$("$usr/bin/kelvaro" --version)" "kelvaro $version" "kelvaro --version"
"$usr/bin/kelvaro" --help | grep -q '^Usage: kelvaro' || fail "kelvaro --help prints no usage"
status=0
"$usr/bin/kelvaro" --fullscreen 2>"$SCRATCH/bogus.err" || status=$?
assert_eq "$status" 2 "exit status for an unknown option"
grep -q "unknown option '--fullscreen'" "$SCRATCH/bogus.err" || fail "no line naming the unknown option"
pass "the launcher's own options"

# Started from an empty folder through a symbolic link, as a menu or a
# PATH entry may start it.
mkdir "$SCRATCH/home"
ln -s "$usr/bin/kelvaro" "$SCRATCH/kelvaro-link"
title=$(reference title "$usr/share/kelvaro" 'frames 3')
start_program installed env -C "$SCRATCH/home" "$SCRATCH/kelvaro-link"
wid=$(wait_window Kelvaro)
wait_picture "$wid" "$title" "the title screen of the installed game" >/dev/null
# A dock matches the window to the desktop entry by the class of WM_CLASS.
class=$(xprop -id "$wid" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
assert_eq "$class" "$(sed -n 's/^StartupWMClass=//p' "$usr/share/applications/kelvaro.desktop")" \
  "the window's class against the desktop entry's StartupWMClass"
[ -z "$(ls -A "$SCRATCH/home")" ] || fail "the game wrote into the folder it was started from"
stop_program "$PROGRAM_PID"
pass "the installed game starts from any folder on the title screen"

# Without standard error, under a font configuration that fontconfig warns
# about (an old <blank> element): the game still shows its title.
write_warned_font_config "$SCRATCH/blank.conf"
start_program closed sh -c 'exec "$@" 2>&-' sh env -C "$SCRATCH/home" FONTCONFIG_FILE="$SCRATCH/blank.conf" \
  "$SCRATCH/kelvaro-link"
wid=$(wait_window Kelvaro)
wait_picture "$wid" "$title" "the title screen of the installed game without standard error" >/dev/null
stop_program "$PROGRAM_PID"
assert_eq "$EXIT_STATUS" 0 "exit status of the installed game without standard error"
pass "the installed game started without standard error shows its title and ends on SIGTERM"
