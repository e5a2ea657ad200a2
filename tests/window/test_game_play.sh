#!/usr/bin/env bash
# Playing in a real window, with stages made here. A click leaves the title,
# the 30-frame countdown runs, the ball follows the pull of one attracting
# planet onto the goal, and the cleared stage stands still with the ball
# where the rules put it: every pixel as the game's own code composes it on
# the headless backend. In a stage whose ball never moves, presses on the
# planets flip their colours, with any button; a press on the band beside a
# planet flips nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/game_lib.sh"

start_xvfb

# --- From the title onto the goal -----------------------------------------------
# One attracting planet at (300, 300): from (2k, 2k) every step's terms are
# 3 * (300 - 2k) / round(sqrt(2) * (300 - 2k)), about 2.12, which round to 2,
# so the ball moves by (2, 2). The goal at (60, 60), radius 10, is touched
# when the rounded distance drops below 15: at (50, 50), 14, after 25 steps;
# at (48, 48) it is still 17.
mkdir "$SCRATCH/goal"
write_background "$SCRATCH/goal/Bk.bmp"
write_stage "$SCRATCH/goal/St2.txt" 60 60 10 300 300 30 1

title=$(reference title "$SCRATCH/goal" 'frames 2')
ready=$(reference ready "$SCRATCH/goal" 'press 0 200 200
frames 1
expect state gsReady')
# The ball's path: the headless game's picture after each step, made side by side.
jobs=()
for step in $(seq 1 25); do
  reference "step$step" "$SCRATCH/goal" "press 0 200 200
frames $((30 + step))
expect ball $((2 * step)) $((2 * step))" >/dev/null &
  jobs+=($!)
done
for job in "${jobs[@]}"; do wait "$job" || fail "no headless pictures of the ball's path"; done
assert_eq "$(cat "$SCRATCH/step24.outcome")" $'state gsPlay\nstage 0\nball 48 48' "headless game after 24 steps"
assert_eq "$(cat "$SCRATCH/step25.outcome")" $'state gsComplete\nstage 0\nball 50 50' "headless game after 25 steps"
complete=$(reference complete "$SCRATCH/goal" 'press 0 200 200
frames 60
expect state gsComplete
expect ball 50 50')

start_program goal env -C "$SCRATCH/goal" LC_ALL=C "$game"
wid=$(wait_window Kelvaro)
wait_picture "$wid" "$title" "the title screen" >/dev/null

# From the click on, every picture the window shows must be one that the
# headless game shows, in the game's order: the title until the click is
# taken, "Ready?", the ball on its path, then the cleared stage. A picture
# that is none of them (half a frame, a ball off its path) fails.
watch_pictures() { # WID SECONDS SINCE LABEL=FILE...; prints "LABEL SECONDS" as each is first seen
  python3 -c "$_PPM_READER"'
import subprocess, time
wid, seconds, since, shot = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
expected = [a.split("=", 1) for a in sys.argv[5:]]
index_of = {read_ppm(f)[2]: i for i, (_, f) in enumerate(expected)}
seen, last, deadline = [], 0, time.monotonic() + seconds
while time.monotonic() < deadline:
    subprocess.run(["import", "-window", wid, "-depth", "8", "ppm:" + shot], check=True, stderr=subprocess.DEVNULL)
    i = index_of.get(read_ppm(shot)[2])
    if i is None:
        sys.exit("after %s the window showed a picture of none of them (kept in %s)" % (" ".join(seen), shot))
    if i < last:
        sys.exit("%s came after %s" % (expected[i][0], expected[last][0]))
    if not seen or seen[-1] != expected[i][0]:
        seen.append(expected[i][0])
        print(expected[i][0], "%.3f" % (time.time() - since), flush=True)
    last = i
    if i == len(expected) - 1:
        sys.exit(0)
sys.exit("no %s within %s s; seen: %s" % (expected[-1][0], seconds, " ".join(seen)))
' "$1" "$2" "$3" "$SCRATCH/watched.ppm" "${@:4}"
}
labelled_path=()
for step in $(seq 1 25); do labelled_path+=("step$step=$SCRATCH/step$step.ref.ppm"); done
clicked=$EPOCHREALTIME
click "$wid" 225 225 1
watch_pictures "$wid" 20 "$clicked" "title=$title" "ready=$ready" "${labelled_path[@]}" "complete=$complete" \
  >"$SCRATCH/sightings" || fail "the pictures from the click to the cleared stage"
echo "pictures seen: $(cut -d' ' -f1 "$SCRATCH/sightings" | tr '\n' ' ')"

# The frames are the clock: step k shows (30 + k) frames after the click is
# taken, and every frame sleeps 50 ms first, so no step can be seen sooner
# than (30 + k) * 50 ms after the click, however the snapshots lag; a
# shorter countdown shows steps too soon. A snapshot comes at most a moment
# after its frame, so a step first seen more than a second after its time
# means a countdown far longer than 30 frames. The fitted line through the
# sightings is printed for the record only: under load the snapshots' lag
# moves it.
python3 - "$SCRATCH/sightings" <<'EOF2' || fail "the countdown in the real window"
import sys
sightings = dict((label, float(t)) for label, t in (line.split() for line in open(sys.argv[1])))
assert "ready" in sightings, "the countdown's Ready? screen never showed"
steps = sorted((int(label[4:]), t) for label, t in sightings.items() if label.startswith("step"))
assert len(steps) >= 3 and steps[-1][0] - steps[0][0] >= 10, "too few steps seen: %s" % steps
for k, t in steps:
    due = (30 + k) * 0.05
    assert t >= due - 0.001, "step %d seen %.3f s after the click, before its %.2f s: a countdown under 30 frames" % (k, t, due)
first_k, first_t = steps[0]
assert first_t <= (30 + first_k) * 0.05 + 1.0, "step %d seen only %.3f s after the click" % (first_k, first_t)
mean_k = sum(k for k, _ in steps) / len(steps)
mean_t = sum(t for _, t in steps) / len(steps)
frame = sum((k - mean_k) * (t - mean_t) for k, t in steps) / sum((k - mean_k) ** 2 for k, _ in steps)
print("fitted: a frame takes %.0f ms; from the click to step 0 %.1f frames" % (frame * 1000, (mean_t - frame * mean_k) / frame))
# 30 frames of "Ready?", 25 steps, one frame of "Complete!!", each sleeping 50 ms.
assert sightings["complete"] >= 56 * 0.05 - 0.05, "the cleared stage came %.2f s after the click" % sightings["complete"]
EOF2
pass "title, a countdown of some 30 frames, the ball's path and the cleared stage, each picture as headless"

# The cleared stage stands still; the ball shows only outside the goal.
sleep 0.5
shot=$(snapshot "$wid" frozen)
picture_diff "$shot" "$complete" || fail "the cleared stage did not stand still"
check_pixels "$shot" <<'EOF2'
70 75 0xFF0000
75 70 0xFF0000
75 75 0x000000
75 85 0xFF0000
85 75 0xFF0000
EOF2
python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
assert 0x00FFFF in [colour(image, x, y) for y in range(25, 65) for x in range(25, 225)], "no yellow Complete!!"
' "$shot" || fail "the cleared stage shows no Complete!! caption"
pass "the cleared stage stands still with the ball at (50, 50) by the goal, under Complete!!"
stop_program "$PROGRAM_PID"

# --- Flipping planets -----------------------------------------------------------
# Both planets lie in column 0, the ball's column, so neither pulls and the
# ball stays at (0, 0); each shows its right half, x 0 to 24.
mkdir "$SCRATCH/still"
write_background "$SCRATCH/still/Bk.bmp"
write_stage "$SCRATCH/still/St2.txt" 300 300 20 0 150 25 1 0 300 25 0

presses='press 0 200 200 right'
flip_step() { # PRESS_LINES EXPECTED_0 EXPECTED_1 WHAT: the picture after them, then the two planets' colours
  presses+=$'\n'"$1"
  local ref
  ref=$(reference "flip$((++flips))" "$SCRATCH/still" "$presses
frames 90
expect state gsPlay
expect ball 0 0")
  shot=$(wait_picture "$wid" "$ref" "$4")
  printf '49 175 %s\n49 325 %s\n' "$2" "$3" | check_pixels "$shot"
  pass "$4"
}
flips=0

start_program still env -C "$SCRATCH/still" LC_ALL=C "$game"
wid=$(wait_window Kelvaro)
wait_picture "$wid" "$(reference still_title "$SCRATCH/still" 'frames 2')" "the title screen" >/dev/null
click "$wid" 225 225 3
wait_picture "$wid" "$(reference still_ready "$SCRATCH/still" "$presses
frames 1")" "Ready? after a right-button click on the title" >/dev/null
wait_picture "$wid" "$(reference still_play "$SCRATCH/still" "$presses
frames 40")" "the stage in play" >/dev/null
pass "a right-button click leaves the title; the countdown ends in play"

click "$wid" 35 175 1
flip_step 'press 40 10 150' 0x00FF00 0x00FF00 "a left click flips the attracting planet to lime"

# The band at client (10, 325) is playfield (-15, 300), 15 from planet 1's
# centre: were it passed on, it would flip planet 1 too.
click "$wid" 10 325 1
click "$wid" 35 325 3
flip_step 'press 41 10 300 right' 0x00FF00 0x0000FF "a right click flips the repelling planet to red, a band click nothing"

click "$wid" 35 175 2
flip_step 'press 42 10 150 middle' 0x0000FF 0x0000FF "a middle click flips planet 0 back to red"

# A double click flips twice; one more click makes the count odd.
click "$wid" 35 325 1 2
click "$wid" 35 325 1
flip_step 'press 43 10 300
press 43 10 300
press 43 10 300' 0x0000FF 0x00FF00 "a double click and a click: three flips"
