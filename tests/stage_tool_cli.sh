#!/usr/bin/env bash
# The stage tool from its command line: bad input gets a clear message and
# exit 1, a hopeless stage exit 2, and on a shipped stage dump, build, solve
# and rate (also after a replay of the stage before), preview and curve do
# their job.
#
#   stage_tool_cli.sh KELVARO_STAGE DATA_DIR
set -u
tool=$1
data=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2

fail() {
  echo "FAIL: $*"
  [ -s err ] && echo "stderr: $(cat err)"
  exit 1
}

# expect CODE COMMAND...: runs it with stdout to out, stderr to err.
expect() {
  local code=$1
  shift
  "$@" >out 2>err
  local got=$?
  [ "$got" -eq "$code" ] || fail "exit $got, not $code: $*"
}

said() { grep -q -- "$1" "$2" || fail "'$1' not in $2: $(cat "$2")"; }

# Bad input: a message that says what is wrong, exit 1, nothing written.
expect 1 "$tool"
expect 1 "$tool" fly
said "unknown command 'fly'" err
expect 1 "$tool" dump missing.txt
said "missing.txt" err
head -c 100 /dev/zero >short.txt
expect 1 "$tool" dump short.txt
said "I/O error 100" err
mkdir folder.txt
expect 1 "$tool" dump folder.txt
said "folder.txt" err
printf 'planet 0 1 2 3 1\nplanet 1 x 2 3 1\ngoal 1 2 3\n' >bad.stage
expect 1 "$tool" build bad.stage bad.txt
said "bad.stage: line 2: x 'x' is not a whole number" err
[ ! -e bad.txt ] || fail "a stage file was written from bad text"
expect 1 "$tool" solve "$data/St2.txt" --gap 0
said "--gap takes a whole number" err
expect 1 "$tool" solve "$data/St2.txt" --frames 9
said "unknown option --frames" err
expect 1 "$tool" solve "$data/St2.txt" --threads 0
said "--threads takes a whole number from 1 to 1024" err
expect 1 "$tool" preview "$data/St2.txt"
said "-o OUT.png" err

# A stage no press can clear: proven so, exit 2, no replay.
printf 'planet 0 200 200 20 1\ngoal 380 20 10\n' >hopeless.stage
expect 0 "$tool" build hopeless.stage hopeless.txt
expect 2 "$tool" solve hopeless.txt
said "proven unwinnable" out
grep -q "^press" out && fail "a replay for a stage that cannot be cleared"

# A shipped stage: text and back, the same bytes.
expect 0 "$tool" dump "$data/St2.txt"
cp out st2.stage
expect 0 "$tool" build st2.stage st2.txt
cmp -s st2.txt "$data/St2.txt" || fail "dump and build changed St2.txt"

# Its replay, played through the game form by the tool, then the next stage's
# after it, and a preview of that one.
expect 0 "$tool" solve "$data/St2.txt" -o stage1.replay
said "^expect state gsComplete" stage1.replay
said "^expect stage 0" stage1.replay
said "played through the game form" stage1.replay
expect 0 "$tool" solve --after stage1.replay -o stage2.replay
said "^expect stage 1" stage2.replay
said "played through the game form" stage2.replay
# With stderr in a file, only the closing figures: no progress line.
[ "$(wc -l <err)" -eq 1 ] && said "searched in" err || fail "solve wrote more than its figures to a file: $(cat err)"
# The replay before is played beside the search: one that does not end as it
# says gets no replay after it; one that says nothing of its end is played
# first, to the same replay.
sed 's/^frames .*/frames 40/' stage1.replay >short.replay
expect 1 "$tool" solve --after short.replay -o after-short.replay
said "ends in gsPlay, not with a cleared stage (gsComplete)" err
sed 's/^expect stage 0/expect stage 3/' stage1.replay >lying.replay
expect 1 "$tool" solve --after lying.replay -o after-lying.replay
said "clears stage index 0, not 3 as it expects" err
[ ! -e after-short.replay ] && [ ! -e after-lying.replay ] || fail "a replay after one that does not clear the stage before"
grep -v '^expect' stage1.replay >silent.replay
expect 0 "$tool" solve --after silent.replay -o after-silent.replay
cmp -s stage2.replay after-silent.replay || fail "after a replay that does not say where it ends, another replay"
# The same replay with any number of threads; the progress only on a terminal.
expect 0 "$tool" solve --after stage1.replay --threads 3 -o stage2-threads.replay
cmp -s stage2.replay stage2-threads.replay || fail "three threads made another replay"
if command -v script >/dev/null; then
  script -qec "'$tool' solve --after stage1.replay --threads 2 -o stage2-terminal.replay" terminal.log >/dev/null
  grep -q "presses, frame [0-9]*; [0-9]* frames and .* million states searched, .* million stored; [0-9]* MB" terminal.log ||
    fail "no progress on a terminal: $(cat terminal.log)"
  cmp -s stage2.replay stage2-terminal.replay || fail "the replay made on a terminal differs"
fi
expect 0 "$tool" preview "$data/St3.txt" --replay stage2.replay -o stage2.png
[ "$(head -c 8 stage2.png | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "stage2.png is not a PNG"
mkdir nobk
cp "$data/St2.txt" nobk/
printf 'data .\npress 0 200 200\nframes 60\n' >nobk/title.replay
expect 1 "$tool" preview "$data/St2.txt" --replay nobk/title.replay -o nobk.png
said "the replay shows an error box" err
expect 1 "$tool" finish stage2.replay
said "does not end with the last stage cleared" err

# The most forgiving plan, rated and played through the game form, and the
# next stage's after it, started from the plan of a replay as well.
expect 0 "$tool" rate "$data/St2.txt" -o rated1.replay
said "^# chance of clearing at ±1 frame: 100.00 % (exact: 3 of 3 landings)" rated1.replay
said "^# narrowest window" rated1.replay
said "played through the game form" rated1.replay
said "^expect stage 0" rated1.replay
expect 0 "$tool" rate "$data/St2.txt" --threads 3 -o rated1-threads.replay
cmp -s rated1.replay rated1-threads.replay || fail "rating on three threads made another replay"
expect 1 "$tool" rate "$data/St2.txt" --threads 0
said "--threads takes a whole number from 1 to 1024" err
expect 0 "$tool" rate --after rated1.replay --from stage2.replay -o rated2.replay
said "from the fewest-press plan and the plan of stage2.replay" rated2.replay
said "^expect stage 1" rated2.replay
expect 2 "$tool" rate hopeless.txt
said "proven unwinnable" out
expect 1 "$tool" rate "$data/St2.txt" --fewest maybe
said "--fewest takes yes or no" err
expect 1 "$tool" rate "$data/St2.txt" --from missing.replay
said "missing.replay" err
expect 1 "$tool" rate "$data/St2.txt" --from nobk/title.replay
said "names no press of a plan" err
expect 1 "$tool" rate "$data/St2.txt" --fewest no --from stage2.replay
said "no plan to start from clears the stage" err
expect 1 "$tool" rate "$data/St2.txt" --samples 0
said "--samples takes a whole number" err
# A novice hand first, then a practised one: both figures, in that order.
expect 0 "$tool" rate "$data/St2.txt" --jitter 2,1 -o rated1-novice.replay
said "^# plans are ranked by the chance at ±2 frames, then at ±1 frame" rated1-novice.replay
[ "$(grep -c '^# chance of clearing' rated1-novice.replay)" -eq 2 ] &&
  [ "$(grep '^# chance of clearing' rated1-novice.replay | head -1)" = "# chance of clearing at ±2 frames: 100.00 % (exact: 5 of 5 landings)" ] ||
  fail "not the novice figure and then the practised one: $(grep '^# chance' rated1-novice.replay)"
for bad in 0 11 2,2 x 2, ""; do
  expect 1 "$tool" rate "$data/St2.txt" --jitter "$bad"
  said "--jitter takes frames from 1 to 10, or several apart by commas" err
done

# A link's part after '#' for two stages; none for no stage or twelve.
expect 0 "$tool" link "$data/St2.txt" "$data/St3.txt"
grep -qE '^kelvaro1\.[A-Za-z0-9_-]+$' out || fail "link wrote $(cat out)"
expect 1 "$tool" link
said "link takes 1 to 11 stage files" err
expect 1 "$tool" link "$data/St2.txt" short.txt
said "I/O error 100" err

# The difficulty curves: a PNG of the chances given, nothing for bad ones.
expect 0 "$tool" curve 2:100,85,61.5 1:100,92.5,80 -o curve.png
[ "$(head -c 8 curve.png | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "curve.png is not a PNG"
expect 1 "$tool" curve 1:100,120 -o bad.png
said "not '120'" err
expect 1 "$tool" curve 1:100,-5 -o bad.png
said "not '-5'" err
expect 1 "$tool" curve 1:100,,80 -o bad.png
said "not ''" err
for word in 100 0:100 11:100 x:100 :100; do
  expect 1 "$tool" curve "$word" -o bad.png
  said "a curve is J:P,P,... with J from 1 to 10 frames" err
done
expect 1 "$tool" curve 1:1 2:1 3:1 4:1 5:1 -o bad.png
said "at most 4 curves" err
expect 1 "$tool" curve -o bad.png
said "curve takes the chance of each stage for each hand" err
[ ! -e bad.png ] || fail "a curve was drawn from bad chances"
echo "the stage tool's command line works"
