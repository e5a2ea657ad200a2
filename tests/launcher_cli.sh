#!/usr/bin/env bash
# The launcher's command line, one table of argument lists: --help (or -h)
# and --version answer and exit 0, -- ends the options, and any other
# argument, before or after --, is refused with status 2, a line naming it
# and the usage line, before the game is started. Each list is tried with
# PATH unset and with PATH empty: the launcher needs nothing from PATH. It
# runs from a scratch copy of the install's layout, with a stand-in game
# that says in which folder it was started.
#
#   launcher_cli.sh BUILD_DIR
set -u
build=$1
launcher=$build/desktop/kelvaro
scratch=$(readlink -f "$(mktemp -d)")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

[ -f "$launcher" ] || fail "the launcher is not configured: $launcher"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
usage_line='Usage: kelvaro [--help | --version]'

# The install's layout, as the launcher was configured with it.
data_from_bin=$(sed -n 's|^data=\$here/||p' "$launcher")
game_from_bin=$(sed -n 's|^game=\$here/||p' "$launcher")
[ -n "$data_from_bin" ] && [ -n "$game_from_bin" ] || fail "no data or game folder in the launcher"
mkdir -p "$scratch/root/bin" "$scratch/root/bin/$data_from_bin" "$(dirname "$scratch/root/bin/$game_from_bin")"
cp "$launcher" "$scratch/root/bin/kelvaro"
data=$(cd "$scratch/root/bin/$data_from_bin" && pwd -P)
printf '#!/bin/sh\necho "game in $PWD"\n' >"$scratch/root/bin/$game_from_bin"
chmod +x "$scratch/root/bin/kelvaro" "$scratch/root/bin/$game_from_bin"
ln -s "$scratch/root/bin/kelvaro" "$scratch/link"

# run ENVIRONMENT ARGS...: the launcher through the symbolic link, from the
# scratch folder; sets status, out and err.
run() {
  local environment=$1
  shift
  status=0
  (cd "$scratch" && eval "env -i $environment /bin/sh ./link \"\$@\"") >"$scratch/out" 2>"$scratch/err" || status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}

# arguments (shell words) ; status ; first line of standard output ; standard error's first line
while IFS=';' read -r words expected_status expected_out expected_err; do
  eval "arguments=($words)"
  for environment in "" "PATH="; do
    what="kelvaro $words (${environment:-PATH unset})"
    run "$environment" "${arguments[@]}"
    [ "$status" -eq "$expected_status" ] || fail "$what: exit $status, not $expected_status; stderr: $err"
    [ "$(head -n1 <<<"$out")" == "$expected_out" ] || fail "$what: standard output '$out', not '$expected_out'"
    if [ "$expected_status" -eq 2 ]; then
      [ "$err" == "$expected_err"$'\n'"$usage_line" ] || fail "$what: standard error '$err'"
    else
      [ -z "$err" ] || fail "$what: standard error '$err'"
    fi
  done
done <<EOF
;0;game in $data;
--;0;game in $data;
--help;0;$usage_line;
-h;0;$usage_line;
--version;0;kelvaro $version;
--help --version;0;$usage_line;
--version --help;0;kelvaro $version;
--version --;0;kelvaro $version;
--version extra;2;;kelvaro: unexpected argument 'extra'
extra --version;2;;kelvaro: unexpected argument 'extra'
-- --help;2;;kelvaro: unexpected argument '--help'
-- --;2;;kelvaro: unexpected argument '--'
'';2;;kelvaro: unexpected argument ''
'' '';2;;kelvaro: unexpected argument ''
--fullscreen;2;;kelvaro: unknown option '--fullscreen'
--help=yes;2;;kelvaro: unknown option '--help=yes'
-;2;;kelvaro: unknown option '-'
-- '';2;;kelvaro: unexpected argument ''
EOF

# A data folder that is gone: one line saying so, status 1, no game.
rm -rf "$data"
run "PATH="
[ "$status" -eq 1 ] && [ -z "$out" ] && [ "$err" == "kelvaro: cannot enter the data folder $scratch/root/bin/$data_from_bin" ] ||
  fail "without the data folder: exit $status, stdout '$out', stderr '$err'"
echo "ok: the launcher's arguments, with PATH unset and empty, and a data folder that is gone"
