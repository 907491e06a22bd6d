#!/usr/bin/env bash
# Play tests through a real window: the game executable under Xvfb, driven
# by real X pointer and key events (xdotool), SDL's virtual joystick for the
# gamepad and fingers put into SDL's event queue for the touch screen. Each
# step checks what the screen shows (ImageMagick's compare on screenshots of
# the window) and the game's state: controls are found by name through the
# game's debug query (GORVANE_DEBUG_QUERY), never at fixed pixels.
#   tests/play/play_test.sh GAME     GAME: the gorvane executable
# Prints one line per step; exits 1 at the first failed check.
set -euo pipefail

game=${1:?usage: play_test.sh path/to/gorvane}
work=$(mktemp -d)
xvfb=""
gamepid=""
started=$SECONDS
step_name=""

cleanup() {
    [ -n "$gamepid" ] && kill "$gamepid" 2>/dev/null && wait "$gamepid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $step_name: $*" >&2
    [ -f "$work/answer" ] && { echo "--- last answer:" >&2; grep -v '^text' "$work/answer" | head -60 >&2; }
    [ -f "$work/err" ] && { echo "--- game's stderr:" >&2; tail -20 "$work/err" >&2; }
    exit 1
}
step() {
    step_name=$1
    echo "== $step_name ($((SECONDS - started)) s)"
}

# ---- the display ----
for n in $(seq 91 160); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
Xvfb ":$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"

# ---- the game ----
data="$work/data"
mkdir -p "$data"
# Small and plain: software GL draws it fast enough for real-time play.
width=640 height=360
window=""
# start_game [options]: a fresh run of the game on the shared data folder.
start_game() {
    rm -rf "$work/q" && mkdir -p "$work/q"
    GORVANE_DEBUG_QUERY="$work/q" "$game" --data-dir "$data" --width $width --height $height --quality 0 "$@" \
        >"$work/out" 2>"$work/err" &
    gamepid=$!
    window=""
    for _ in $(seq 200); do
        window=$(xdotool search --pid "$gamepid" 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        kill -0 "$gamepid" 2>/dev/null || fail "the game ended at once"
        sleep 0.05
    done
    [ -n "$window" ] || fail "no window"
    for _ in $(seq 40); do xdotool windowfocus --sync "$window" 2>/dev/null && break; sleep 0.05; done
}
# The game's end: its exit code must be 0 within a few seconds.
expect_exit() {
    for _ in $(seq 100); do kill -0 "$gamepid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$gamepid" 2>/dev/null && fail "the game did not end"
    local code=0
    wait "$gamepid" || code=$?
    gamepid=""
    [ "$code" = 0 ] || fail "the game ended with code $code"
}

qid=0
# ask [command...]: the game's answer to a query (in $work/answer).
ask() {
    qid=$((qid + 1))
    { echo "id $qid"; for c in "$@"; do echo "$c"; done; } >"$work/q/query.part"
    mv "$work/q/query.part" "$work/q/query"
    for _ in $(seq 250); do
        if [ -f "$work/q/answer" ] && [ "$(head -1 "$work/q/answer")" = "id $qid" ]; then
            cp "$work/q/answer" "$work/answer"
            grep -q '^error' "$work/answer" && fail "the game refused: $(grep '^error' "$work/answer")"
            return 0
        fi
        kill -0 "$gamepid" 2>/dev/null || fail "the game ended"
        sleep 0.02
    done
    fail "no answer to query $qid"
}
fact() { awk -F'\t' -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }' "$work/answer"; }
field() { awk -F'\t' -v k="$1" -v n="$2" '$1 == k { print $n; exit }' "$work/answer"; }
# The control line whose path is NAME or ends with /NAME.
control() {
    awk -F'\t' -v n="$1" '$1 == "control" && ($2 == n || substr($2, length($2) - length(n)) == "/" n) { print; exit }' \
        "$work/answer"
}
text_of() {
    awk -F'\t' -v n="$1" '$1 == "text" && ($2 == n || substr($2, length($2) - length(n)) == "/" n) { print $3; exit }' \
        "$work/answer"
}
# wait_for SECONDS CONDITION...: asks until the shell condition holds.
wait_for() {
    local seconds=$1
    shift
    local until=$((SECONDS + seconds)) from=$SECONDS
    while :; do
        ask
        if eval "$*"; then
            [ -n "${PLAY_TIMES:-}" ] && echo "   $((SECONDS - from)) s: $*"
            return 0
        fi
        [ "$SECONDS" -ge "$until" ] && fail "waited $seconds s for: $*"
        sleep 0.05
    done
}
has_control() { [ -n "$(control "$1")" ]; }
# click NAME: a real left click at the middle of the named control.
click() {
    ask
    local line
    line=$(control "$1")
    [ -n "$line" ] || fail "no control '$1' on screen"
    [ "$(cut -f8 <<<"$line")" = 1 ] || fail "'$1' is covered by something else"
    xdotool mousemove --window "$window" "$(cut -f3 <<<"$line")" "$(cut -f4 <<<"$line")" click 1
}
value_of() { control "$1" | cut -f7; }
# Numbers compared in awk (the shell has only integers).
check() { awk "BEGIN { exit !($1) }" || fail "${2:-$1}"; }

# shot NAME: the picture the window shows, as the game drew it (asking
# the X server for it takes a second or two under load); differs A B:
# compare -metric AE counts the px that differ by more than the fuzz.
shot() {
    ask "screenshot $work/$1.png"
    ask  # a later frame: the picture is written
    [ -s "$work/$1.png" ] || fail "no screenshot $1"
}
# (compare's exit code is 1 when the pictures differ.)
changed_px() { { compare -metric AE -fuzz 8% "$work/$1.png" "$work/$2.png" null: 2>&1 || true; } | awk '{ printf "%d", $1 }'; }
differs() {
    local n
    n=$(changed_px "$1" "$2")
    check "$n > $width * $height * ${3:-0.02}" "the screen did not change from $1 to $2 ($n px)"
}
player() { field player "$1"; }
# on_the_ground: waits until the player stands, and takes its height as y0.
on_the_ground() {
    wait_for 2 '[ "$(player 8)" = 1 ]'
    y0=$(player 3)
}
# expect_rise WHAT: the player's feet rise 0.3 m above $y0 within the next
# 40 frames (a jump's top comes after about 20). The game reports the
# highest the feet were since the previous answer, so a top between two
# answers of a slow machine is not missed.
expect_rise() {
    ask
    local until=$(($(fact frame) + 40)) heights="" y
    while :; do
        y=$(player 9)
        heights="$heights $y"
        awk -v y="$y" -v y0="$y0" 'BEGIN { exit !(y > y0 + 0.3) }' && return 0
        [ "$(fact frame)" -ge "$until" ] && fail "$1 did not jump: heights$heights from $y0; while held: $held"
        sleep 0.02
        ask
    done
}
press_key() { xdotool key --delay 30 "$@"; }
# tap_key KEY: a short press that the game sees held for a frame at least
# (software GL runs at 20 to 30 frames a second, with hitches).
tap_key() {
    xdotool keydown "$1"
    ask
    ask
    held=$(grep -E '^(frame|button.Jump|player)' "$work/answer" | tr '\n\t' '  ')
    xdotool keyup "$1"
}
held=""
hold_key() {
    local key=$1 seconds=$2
    xdotool keydown "$key"
    sleep "$seconds"
    xdotool keyup "$key"
}

# ======================================================================
step "the splash, then the menu"
start_game
wait_for 5 '[ "$(fact scene)" = Startup ]'
shot splash
wait_for 8 '[ "$(fact scene)" = MainMenu ] && has_control Play'
sleep 0.3
shot menu
differs splash menu 0.05
grep -q 'ALSA lib' "$work/err" && fail "ALSA's own error lines on stderr"
[ "$(grep -c 'audio:' "$work/err")" = 1 ] || fail "not one audio line"
[ "$(fact cursor)" = free ] || fail "the menu's cursor is captured"

step "play: a level and a difficulty, then start"
click Play
wait_for 3 'has_control "The Lobby"'
# The quality row shows the level in use: the run's --quality 0.
check "$(value_of Quality/Low) == 1 && $(fact quality) == 0" "the row shows $(value_of Quality/Low) for Low at quality $(fact quality)"
shot levels
differs menu levels
click "The Lobby"
click Easy
wait_for 2 '[ "$(value_of Easy)" = 1 ]'
click Start
wait_for 15 '[ "$(fact scene)" = "The Lobby" ] && [ -n "$(fact player)" ] && [ "$(fact cursor)" = locked ]'
sleep 0.5

step "walk, look, jump, crouch, sprint"
ask
x0=$(player 2); z0=$(player 4); yaw0=$(player 5); y0=$(player 3); cam0=$(player 7)
shot standing
hold_key w 0.6
ask
x1=$(player 2); z1=$(player 4)
walked=$(awk -v a="$x0" -v b="$z0" -v c="$x1" -v d="$z1" 'BEGIN { print sqrt((c-a)^2 + (d-b)^2) }')
check "$walked > 0.5" "walking 0.6 s moved $walked m"
xdotool mousemove_relative -- 300 0
sleep 0.4
ask
yaw1=$(player 5)
check "($yaw1 - $yaw0) > 5 || ($yaw0 - $yaw1) > 5" "the mouse did not turn the view ($yaw0 -> $yaw1)"
shot turned
differs standing turned 0.05
on_the_ground
tap_key space
expect_rise "space"
sleep 0.6
xdotool keydown ctrl
sleep 0.6
ask
crouched=$(player 7)
xdotool keyup ctrl
check "$crouched < $cam0 - 0.3" "crouching left the camera at $crouched (standing $cam0)"
sleep 0.6
ask
x0=$(player 2); z0=$(player 4)
xdotool keydown shift
hold_key w 0.6
xdotool keyup shift
ask
sprinted=$(awk -v a="$x0" -v b="$z0" -v c="$(player 2)" -v d="$(player 4)" 'BEGIN { print sqrt((c-a)^2 + (d-b)^2) }')
check "$sprinted > $walked * 1.2" "sprinting 0.6 s moved $sprinted m, walking $walked m"
hold_key s 0.3  # back from the wall the sprint may end at

step "a power-up's key: 4 asks for the full heal's video, which heals"
ask "damage 30"
wait_for 2 'awk -v l="$(fact life)" "BEGIN { exit !(l < 100) }"'
shot hurt
press_key 4
wait_for 3 'has_control Skip && [ "$(fact paused)" = 1 ]'
shot powerup_video
differs hurt powerup_video 0.5
wait_for 10 '! has_control Skip && [ "$(fact life)" = 100.0 ] && [ "$(fact paused)" = 0 ] && [ "$(fact cursor)" = locked ]'

step "pause: sensitivity, quality, the comfort screen and a key rebound, back, resume"
shot playing
press_key Escape
wait_for 3 '[ "$(fact paused)" = 1 ] && has_control "Settings Panel/Restart" && [ "$(fact cursor)" = free ]'
shot paused
differs playing paused 0.1
# The HUD under the panel takes no click: a click on a power-up opens no
# advertisement over the panel.
check "$(control "Full Heal" | cut -f8) == 0" "Full Heal can be clicked behind the settings panel"
line=$(control "Full Heal")
xdotool mousemove --window "$window" "$(cut -f3 <<<"$line")" "$(cut -f4 <<<"$line")" click 1
sleep 0.3
ask
check "$(has_control Skip && echo 1 || echo 0) == 0" "Full Heal opened an advertisement over the settings panel"
press_key 4
sleep 0.3
ask
check "$(has_control Skip && echo 1 || echo 0) == 0" "Full Heal's key opened an advertisement over the settings panel"
line=$(control "Settings Panel/Sensitivity")
sx=$(cut -f3 <<<"$line"); sy=$(cut -f4 <<<"$line"); sw=$(cut -f5 <<<"$line")
before=$(value_of "Settings Panel/Sensitivity")
xdotool mousemove --window "$window" "$sx" "$sy" mousedown 1
xdotool mousemove --window "$window" $((sx + sw / 3)) "$sy"
sleep 0.1
xdotool mouseup 1
wait_for 2 'awk -v a="$(value_of "Settings Panel/Sensitivity")" -v b="$before" "BEGIN { exit !(a > b + 0.3) }"'
check "$(value_of "Settings Panel/Quality/Low") == 1" "the settings panel's row does not show the quality in use"
click "Settings Panel/Quality/High"
wait_for 2 '[ "$(fact quality)" = 2 ]'
click "Settings Panel/Comfort"
wait_for 3 'has_control "Comfort Screen/Panel/Keys"'
click "Comfort Screen/Panel/Keys"
# The rows are alike: an action's keyboard slot is the first "Key" after the
# action's name, and its label the text that follows it.
key_slot() {
    awk -F'\t' -v action="$1" -v want="$2" '
        $1 == "text" && $2 ~ /\/Keys\/Action$/ { row = ($3 == action) }
        row && $1 == "control" && $2 ~ /\/Keys\/Key$/ && want == "control" { print $3 "\t" $4; exit }
        row && $1 == "text" && $2 ~ /\/Keys\/Key\/Label$/ && want == "label" { print $3; exit }' "$work/answer"
}
jump_slot() { key_slot Jump "$1"; }
wait_for 2 '[ "$(jump_slot label)" = Space ]'
# A mouse button by its name.
check "$(key_slot Fire label | grep -c '^Left mouse button$') == 1" "Fire's key reads '$(key_slot Fire label)'"
slot=$(jump_slot control)
xdotool mousemove --window "$window" "$(cut -f1 <<<"$slot")" "$(cut -f2 <<<"$slot")" click 1
sleep 0.2
press_key k
wait_for 2 '[ "$(jump_slot label)" = K ]'
shot comfort
differs paused comfort 0.05
# A 30 fps cap, chosen on the display page (stored: later runs keep it), for
# the quick tap below: the frame cap's row is the choice showing "Unlimited".
click "Comfort Screen/Panel/Display"
display_choice() {
    awk -F'\t' -v want="$1" '
        $1 == "control" && $2 ~ /\/Display\/Choice$/ { at = $3 "\t" $4 }
        $1 == "text" && $2 ~ /\/Display\/Choice\/Label$/ && $3 == want { print at; exit }' "$work/answer"
}
wait_for 2 '[ -n "$(display_choice Unlimited)" ]'
slot=$(display_choice Unlimited)
xdotool mousemove --window "$window" "$(cut -f1 <<<"$slot")" "$(cut -f2 <<<"$slot")" click 1
wait_for 2 '[ -n "$(display_choice 30)" ]'
press_key Escape
wait_for 2 'has_control "Settings Panel/Restart" && ! grep -q "^control	[^	]*Comfort Screen/" "$work/answer"'
press_key Escape
wait_for 2 '[ "$(fact paused)" = 0 ] && [ "$(fact cursor)" = locked ]'
on_the_ground
tap_key k  # the new jump key
expect_rise "the rebound key K"

step "a tap shorter than a frame at a 30 fps cap"
ask
f0=$(fact frame); t0=$(date +%s%N)
sleep 1
ask
rate=$(awk -v f="$(($(fact frame) - f0))" -v ns="$(($(date +%s%N) - t0))" 'BEGIN { printf "%.1f", f / (ns / 1e9) }')
check "$rate <= 32" "at a 30 fps cap the game drew $rate frames a second"
sleep 0.6
on_the_ground
# Down and up back to back: both reach the game between two frames.
xdotool keydown k keyup k
held="(a tap between two frames)"
expect_rise "a tap between two frames"
echo "   $rate frames a second"

step "F11: borderless fullscreen and back, stored and shown on the display page"
# (Xvfb has no window manager, which is what resizes a window for
# fullscreen: the X window keeps its size while the game takes the
# desktop's, so clicks are made while windowed and F11 is pressed with the
# page open.)
press_key Escape
wait_for 3 '[ "$(fact paused)" = 1 ] && has_control "Settings Panel/Comfort"'
click "Settings Panel/Comfort"
wait_for 3 'has_control "Comfort Screen/Panel/Display"'
click "Comfort Screen/Panel/Display"
wait_for 2 '[ -n "$(display_choice Windowed)" ]'
press_key F11
wait_for 3 '[ -n "$(display_choice "Borderless fullscreen")" ]'
press_key F11
wait_for 3 '[ -n "$(display_choice Windowed)" ]'
press_key Escape
wait_for 2 'has_control "Settings Panel/Restart" && ! grep -q "^control	[^	]*Comfort Screen/" "$work/answer"'
press_key Escape
wait_for 2 '[ "$(fact paused)" = 0 ] && [ "$(fact cursor)" = locked ]'

step "die, then play again"
shot alive
ask "damage 1000"
wait_for 3 'has_control "Game Over Panel/Play Again" && [ "$(fact cursor)" = free ]'
[ "$(text_of "Game Over Panel/Title")" = "The Gorvane got you" ] || fail "the game-over panel does not say what happened"
shot dead
differs alive dead 0.1
frame=$(fact frame)
click "Game Over Panel/Play Again"
wait_for 10 '[ "$(fact scene)" = "The Lobby" ] && [ "$(fact life)" = 100.0 ] && [ "$(fact paused)" = 0 ] && ! has_control "Play Again"'

step "main menu, options, a language, back, play"
press_key Escape
wait_for 3 'has_control "Settings Panel/Main Menu"'
click "Settings Panel/Main Menu"
wait_for 10 '[ "$(fact scene)" = MainMenu ] && has_control Options && [ "$(fact cursor)" = free ]'
click Options
wait_for 2 'has_control Spanish'
click Spanish
wait_for 2 '[ "$(fact language)" = Spanish ] && [ "$(text_of "Options Panel/Title")" != Options ]'
# The options cover the menu: none of its buttons is on screen under them.
check "$(has_control Quit && echo 1 || echo 0) == 0" "Quit can be clicked under the options"
shot spanish
differs menu spanish
# Escape goes back, as the Close button and the pad's B do; from the level
# selection too.
press_key Escape
wait_for 2 '! has_control Spanish && [ "$(text_of "Main Panel/Play/Label")" = Jugar ]'
click Play
wait_for 2 'has_control Start'
press_key Escape
wait_for 2 '! has_control Start && has_control Play'
click Play
wait_for 2 'has_control Start'

step "a level finished through its exit"
click Start
wait_for 15 '[ "$(fact scene)" = "The Lobby" ] && [ -n "$(fact player)" ]'
ask "goto Next Level Trigger"
wait_for 15 '[ "$(fact scene)" = "Habitable Zone" ] && [ -n "$(fact player)" ]'

step "quit from the menu"
press_key Escape
wait_for 3 'has_control "Settings Panel/Main Menu"'
click "Settings Panel/Main Menu"
wait_for 10 '[ "$(fact scene)" = MainMenu ] && has_control Quit'
click Quit
expect_exit

step "rate us with no browser: the message line says so, xdg-open's words only in the log"
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
PATH="$work/bin:$PATH" start_game --scene MainMenu
wait_for 8 '[ "$(fact scene)" = MainMenu ] && has_control "Rate Us"'
click "Rate Us"
wait_for 3 '[ -n "$(text_of Menu/Message)" ]'
# Spanish since the language step.
[ "$(text_of Menu/Message)" = "No se pudo abrir un navegador web para la página del juego." ] ||
    fail "the message line says: $(text_of Menu/Message)"
grep -q '^xdg-open: no method' "$work/err" && fail "xdg-open's own words on the game's stderr"
grep -q '^\[warning\] cannot open .*status 3: xdg-open: no method' "$work/err" || fail "no log line quoting xdg-open"
click Quit
expect_exit

# ======================================================================
step "the gamepad alone"
start_game --scene MainMenu
wait_for 8 '[ "$(fact scene)" = MainMenu ] && has_control Play'
ask pad-attach
sleep 0.3
pad() {  # pad BUTTON: a press and a release of an SDL game controller button
    ask "pad-button $1 1"
    sleep 0.08
    ask "pad-button $1 0"
    sleep 0.08
}
A=0 B=1 BACK=4 START=6 DOWN=12 UP=11 LEFT=13 RIGHT=14
pad $DOWN
wait_for 2 '[ "$(control Play | cut -f9)" = 1 ] && [ "$(fact device)" = gamepad ]'
pad $A
wait_for 2 'has_control "The Lobby"'
pad $DOWN
wait_for 2 '[ "$(control "The Lobby" | cut -f9)" = 1 ]'
pad $A
# Up and down go by rows as on screen: up from the top row round to the
# bottom one (Back), Start beside it.
pad $UP
wait_for 2 '[ "$(control "Level Selection Panel/Back" | cut -f9)" = 1 ]'
pad $RIGHT
wait_for 2 '[ "$(control Start | cut -f9)" = 1 ]'
pad $A
wait_for 15 '[ "$(fact scene)" = "The Lobby" ] && [ -n "$(fact player)" ]'
sleep 0.5
shot pad_start
ask
x0=$(player 2); z0=$(player 4); y0=$(player 3); yaw0=$(player 5)
ask "pad-axis 1 -32767"  # left stick forward
sleep 0.6
ask "pad-axis 1 0" "pad-axis 2 30000"  # and the right stick turns
sleep 0.3
ask "pad-axis 2 0"
ask
moved=$(awk -v a="$x0" -v b="$z0" -v c="$(player 2)" -v d="$(player 4)" 'BEGIN { print sqrt((c-a)^2 + (d-b)^2) }')
check "$moved > 0.5" "the left stick moved the player $moved m"
check "($(player 5) - $yaw0) > 5 || ($yaw0 - $(player 5)) > 5" "the right stick did not turn the view"
shot pad_moved
differs pad_start pad_moved 0.05
sleep 0.4
on_the_ground
ask "pad-button $A 1"
expect_rise "A"
ask "pad-button $A 0"
pad $START
wait_for 2 '[ "$(fact paused)" = 1 ] && has_control "Settings Panel/Restart"'
# The comfort screen by the pad: one highlight on screen, its own; right
# walks the tabs to Keys; B goes back to the panel's highlight.
focused() { awk -F'\t' '$1 == "control" && $9 == 1 { print $2 }' "$work/answer"; }
# only_focus NAME: one highlight on screen, on the control whose path ends with /NAME.
only_focus() { [ "$(focused | wc -l)" = 1 ] && focused | grep -q "/$1\$"; }
pad $UP
wait_for 2 '[ "$(control "Settings Panel/Restart" | cut -f9)" = 1 ]'
pad $UP
wait_for 2 '[ "$(control "Settings Panel/Comfort" | cut -f9)" = 1 ]'
pad $A
wait_for 2 'has_control "Comfort Screen/Panel/Keys"'
pad $DOWN
for _ in 1 2 3; do pad $RIGHT; done
wait_for 2 'only_focus "Comfort Screen/Panel/Keys"'
pad $A
wait_for 2 'has_control "Comfort Screen/Panel/Keys/Key"'
shot pad_keys
pad $B
wait_for 2 'only_focus "Settings Panel/Comfort"'
# An advertisement takes every press: A under the video does not press the
# highlighted Main menu, whose highlight waits for the video's end; B, then,
# closes the interstitial once its X shows, and the game stays paused.
pad $DOWN
pad $RIGHT
wait_for 2 '[ "$(control "Settings Panel/Main Menu" | cut -f9)" = 1 ]'
ask "damage 30"
ask "advertisement rewarded"
wait_for 3 'has_control Rewarded/Skip && [ -z "$(focused)" ]'
pad $A
shot pad_video
wait_for 20 '! has_control Rewarded/Skip'
wait_for 2 '[ "$(fact scene)" = "The Lobby" ] && [ "$(fact life)" = 100.0 ] && only_focus "Settings Panel/Main Menu"'
ask "advertisement interstitial"
wait_for 3 '[ "$(text_of Interstitial/Title)" = GORVANE ]'
pad $B
wait_for 8 'has_control Interstitial/Close'
shot pad_interstitial
pad $B
wait_for 2 '! has_control Interstitial/Close && [ -z "$(text_of Interstitial/Title)" ]'
wait_for 2 '[ "$(fact paused)" = 1 ] && has_control "Settings Panel/Restart" && [ "$(fact scene)" = "The Lobby" ]'
pad $B  # B goes back: to play
wait_for 2 '[ "$(fact paused)" = 0 ]'
# Full heal's pad button, Back, as its key.
ask "damage 30"
wait_for 2 'awk -v l="$(fact life)" "BEGIN { exit !(l < 100) }"'
pad $BACK
wait_for 3 'has_control Skip'
wait_for 10 '! has_control Skip && [ "$(fact life)" = 100.0 ] && [ "$(fact paused)" = 0 ]'
kill -TERM "$gamepid"  # as a desktop's session end does: SDL's quit
expect_exit

# ======================================================================
step "a touch screen: the on-screen controls appear and answer"
start_game --scene "The Lobby"
wait_for 15 '[ "$(fact scene)" = "The Lobby" ] && [ -n "$(fact player)" ]'
sleep 0.5
shot untouched
ask "finger down 1 $((width * 3 / 4)) $((height / 3))"
sleep 0.1
ask "finger up 1 $((width * 3 / 4)) $((height / 3))"
wait_for 2 '[ "$(fact touch)" = 1 ] && has_control touch/Jump && has_control "touch/Pick Up"'
sleep 0.2
shot touched
differs untouched touched 0.005
ask
x0=$(player 2); z0=$(player 4); y0=$(player 3)
ask "finger down 2 $((width / 8)) $((height * 3 / 4))" "finger move 2 $((width / 8)) $((height / 2))"
sleep 0.6
ask "finger up 2 $((width / 8)) $((height / 2))"
ask
moved=$(awk -v a="$x0" -v b="$z0" -v c="$(player 2)" -v d="$(player 4)" 'BEGIN { print sqrt((c-a)^2 + (d-b)^2) }')
check "$moved > 0.5" "the move stick moved the player $moved m"
sleep 0.5
on_the_ground
line=$(control touch/Jump)
jx=$(cut -f3 <<<"$line"); jy=$(cut -f4 <<<"$line")
ask "finger down 3 $jx $jy"
expect_rise "the on-screen jump"
ask "finger up 3 $jx $jy"
# The on-screen pause opens the settings panel; a tap on its close button
# goes back to play (a finger has no pause key).
tap() { ask "finger down 4 $1 $2"; sleep 0.1; ask "finger up 4 $1 $2"; }
line=$(control touch/Pause)
[ -n "$line" ] || fail "no on-screen pause button"
tap "$(cut -f3 <<<"$line")" "$(cut -f4 <<<"$line")"
wait_for 3 '[ "$(fact paused)" = 1 ] && has_control "Settings Panel/Close"'
line=$(control "Settings Panel/Close")
tap "$(cut -f3 <<<"$line")" "$(cut -f4 <<<"$line")"
wait_for 3 '[ "$(fact paused)" = 0 ] && ! has_control "Settings Panel/Close" && has_control touch/Pause'
step "the end of the session ends the game"
# (Xvfb has no window manager to send a window's close; SIGTERM reaches the
# same SDL_QUIT as closing the last window does.)
kill -TERM "$gamepid"
expect_exit
grep -q 'preferences:' "$work/err" && fail "the preferences had trouble: $(grep 'preferences:' "$work/err")"

echo "play tests passed in $((SECONDS - started)) s"
