#!/usr/bin/env bash
# The command line against a running instance: full, screen, region and gui write exactly the
# desktop's pixels to files, standard output, the clipboard or a pin; --delay waits; Esc during
# gui exits 1; bad input exits 2 with one line and leaves the instance as it was.
source "$(dirname "$0")/common.sh"

RO_DIR=
undo_read_only() {
  [ -n "$RO_DIR" ] || return 0
  chattr -i "$RO_DIR" 2>/dev/null
  chmod 755 "$RO_DIR" 2>/dev/null
}
trap 'rc=$?; undo_read_only; (exit $rc); e2e_end' EXIT

e2e_begin 640 480
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT"

# snip NAME ARGS...: run a command; status in RC, output in $OUT/NAME.out and .err.
snip() {
  local name=$1; shift
  timeout 60 "$SNIPORA_BIN" "$@" >"$OUT/$name.out" 2>"$OUT/$name.err"
  RC=$?
}
pixels_are() { compare_region "$1" "$BG" "$2" "$3" "$4" "$5" 0 >/dev/null; }
windows_besides_launcher() {
  local id WINDOW X Y WIDTH HEIGHT SCREEN
  for id in $(xdotool search --onlyvisible --class snipora 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    (( WIDTH == 56 && HEIGHT == 56 )) || { hlog "window ${WIDTH}x${HEIGHT}"; return 0; }
  done
  return 1
}
# close_to OUT X Y W H MAX: OUT is within MAX normalised RMSE of the background's W x H at X,Y.
close_to() {
  local ref="$HARNESS_RUN/ref-$RANDOM.png" rmse
  convert "$BG" -crop "${4}x${5}+${2}+${3}" +repage "$ref"
  rmse=$(compare -metric RMSE "$1" "$ref" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  hlog "RMSE $rmse"
  awk -v r="$rmse" -v m="$6" 'BEGIN { exit !(r != "" && r + 0 <= m + 0) }'
}
size_is() { [ "$(identify -format '%m %wx%h' "$1")" = "$2" ]; }

start_app
key Escape
check "the first capture closes" wait_no_window snipora 5 640 480

snip full full --path "$OUT/full.png"
check "full exits 0" test "$RC" -eq 0
check "full prints the file it wrote" test "$(cat "$OUT/full.out")" = "$OUT/full.png"
check "full writes a 640x480 PNG" size_is "$OUT/full.png" "PNG 640x480"
check "full holds the desktop, without the launcher" pixels_are "$OUT/full.png" 0 0 640 480

snip region region 100,80,301,221 --path "$OUT"
written=$(cat "$OUT/region.out")
check "region into a folder exits 0" test "$RC" -eq 0
check "the folder gets the overlay's time-stamped name" \
  bash -c "[[ '$written' =~ ^$OUT/lumo_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.png\$ ]]"
check "region writes the selected pixels" pixels_are "$written" 100 80 301 221
check "region writes nothing else" test "$(identify -format '%wx%h' "$written")" = 301x221

snip region-jpg region 10,20,200,100 --path "$OUT/region.jpg"
check "a .jpg name gives a JPEG" size_is "$OUT/region.jpg" "JPEG 200x100"
check "the JPEG shows the region" close_to "$OUT/region.jpg" 10 20 200 100 0.06

"$SNIPORA_BIN" region 30,40,120,90 --raw | cat >"$OUT/piped.png"
check "--raw through a pipe exits 0" test "${PIPESTATUS[0]}" -eq 0
check "--raw gives the PNG on standard output" size_is "$OUT/piped.png" "PNG 120x90"
check "the piped PNG holds the region" pixels_are "$OUT/piped.png" 30 40 120 90

snip screen screen --number 0 --raw
mv "$OUT/screen.out" "$OUT/screen.png"
check "screen 0 is the whole screen" pixels_are "$OUT/screen.png" 0 0 640 480

clipboard_clear
snip clip region 200,100,150,120
check "without outputs the command exits 0" test "$RC" -eq 0
clipboard_png "$OUT/clip.png" >/dev/null || fail "no image on the clipboard"
check "without outputs the picture goes to the clipboard" pixels_are "$OUT/clip.png" 200 100 150 120

# --delay: the picture is taken after the wait, so it shows the desktop changed meanwhile.
BG2="$HARNESS_RUN/background2.png"
convert "$BG" -negate "PNG24:$BG2"
start=$(date +%s%N)
timeout 30 "$SNIPORA_BIN" full --delay 2500 --path "$OUT/delayed.png" >"$OUT/delayed.out" 2>&1 &
delayed=$!
feh --no-fehbg --no-xinerama --bg-center "$BG2"
changed=$(date +%s%N)
wait "$delayed"; RC=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
check "the delayed command exits 0" test "$RC" -eq 0
check "it took at least the delay (${took} ms)" test "$took" -ge 2500
if (( (changed - start) / 1000000 < 2000 )); then
  check "the delayed picture shows the desktop after the wait" \
    compare_region "$OUT/delayed.png" "$BG2" 0 0 640 480 0
fi
feh --no-fehbg --no-xinerama --bg-center "$BG"
back_to_bg() { screenshot "$OUT/restored.png" && compare_region "$OUT/restored.png" "$BG" 0 0 560 370 0 >/dev/null; }
check "the background is restored" _poll 5 back_to_bg

# gui: the user's copy also writes the file the command names, which it prints.
clipboard_clear
timeout 60 "$SNIPORA_BIN" gui --path "$OUT/gui.png" >"$OUT/gui.out" 2>"$OUT/gui.err" &
gui=$!
OVERLAY=$(wait_window snipora 15 640 480) || fail "gui opens no overlay"
settle
drag 100 80 400 300 10
settle
focus_window "$OVERLAY" || true
key ctrl+c
wait "$gui"; RC=$?
check "gui exits 0 after a copy" test "$RC" -eq 0
check "gui prints the file" test "$(cat "$OUT/gui.out")" = "$OUT/gui.png"
check "gui's file holds the selection" pixels_are "$OUT/gui.png" 100 80 301 221
clipboard_png "$OUT/gui-clip.png" >/dev/null || fail "gui copy left no clipboard image"
check "the copy itself still reaches the clipboard" pixels_are "$OUT/gui-clip.png" 100 80 301 221

# Esc during gui: exit 1 with one line.
timeout 60 "$SNIPORA_BIN" gui --freeform --path "$OUT/never.png" >"$OUT/esc.out" 2>"$OUT/esc.err" &
gui=$!
OVERLAY=$(wait_window snipora 15 640 480) || fail "second gui opens no overlay"
settle
focus_window "$OVERLAY" || true
key Escape
wait "$gui"; RC=$?
check "Esc during gui exits 1" test "$RC" -eq 1
check "with one line of reason" test "$(wc -l <"$OUT/esc.err")" -eq 1
check "that says it was cancelled" grep -q cancelled "$OUT/esc.err"
check "and writes no file" test ! -e "$OUT/never.png"
check "the overlay is gone" wait_no_window snipora 5 640 480

# Bad input: exit 2, one line on standard error, nothing on standard output, instance untouched.
RO_DIR="$HARNESS_RUN/readonly"
mkdir -p "$RO_DIR"; chmod 555 "$RO_DIR"
[ "$(id -u)" = 0 ] && chattr +i "$RO_DIR"
echo "not a picture" >"$OUT/text.png"
BAD="$HARNESS_RUN/bad"; mkdir -p "$BAD"
spawn marker bash -c 'printf untouched | xclip -selection clipboard -i -quiet'
_poll 5 clipboard_is untouched || fail "marker on the clipboard"
BAD_CASES=(
  "unknown command|fulll"
  "unknown option '--colour'|full --colour red"
  "is not a region|region 1,2,3"
  "is not a delay|full --delay soon"
  "is not a delay|full --delay -5"
  "not a screen number|screen --number x"
  "not on the desktop|region 600,400,100,100 --path $BAD"
  "not on the desktop|region -10,0,50,50 --path $BAD"
  "there is no screen 3|screen --number 3 --path $BAD"
  "does not exist|full --path $BAD/missing/x.png"
  "cannot write into the folder|full --path $RO_DIR/x.png"
  "cannot write into the folder|full --path $RO_DIR"
  "must end in .png|full --path $BAD/x.gif"
  "is not an image|pin $OUT/text.png"
  "does not exist|pin $BAD/missing.png"
  "unknown option '--raw' for 'gui'|gui --raw"
  "needs a value|region 0,0,10,10 --path"
)
for row in "${BAD_CASES[@]}"; do
  want=${row%%|*}
  read -r -a args <<<"${row#*|}"
  snip bad "${args[@]}"
  check "'${args[*]}' exits 2" test "$RC" -eq 2
  check "'${args[*]}' says one line: $want" bash -c "[ \$(wc -l <'$OUT/bad.err') -eq 1 ] && grep -qF -- \"$want\" '$OUT/bad.err'"
  check "'${args[*]}' prints nothing on standard output" test ! -s "$OUT/bad.out"
done
check "the instance still runs" app_alive
check "no overlay opened" not wait_window snipora 0 640 480
check "no pin opened" not windows_besides_launcher
check "nothing was written" test -z "$(ls -A "$BAD")"
check "the clipboard was left alone" clipboard_is untouched

# --help and --version work without an instance's help.
snip help full --help
check "full --help exits 0" test "$RC" -eq 0
check "full --help describes --raw" grep -q -- --raw "$OUT/help.out"
snip version --version
check "--version prints the version" grep -qx 'snipora [0-9.]*' "$OUT/version.out"

# pin FILE shows the image in a window of its size; --pin leaves the picture where it was taken.
convert -size 90x70 xc:'#12ab34' "PNG24:$OUT/green.png"
snip pinfile pin "$OUT/green.png"
check "pin exits 0" test "$RC" -eq 0
_poll 5 sized_window snipora 90 70 >/dev/null || fail "no 90x70 pin"
read -r pid_win px py < <(sized_window snipora 90 70)
screenshot "$OUT/pinned-file.png"
check "the pin shows the file" test "$(pixel "$OUT/pinned-file.png" $((px + 45)) $((py + 35)))" = "18,171,52"
xdotool mousemove $((px + 45)) $((py + 35)) click --repeat 2 1
check "a double click closes it" _poll 5 not sized_window snipora 90 70

# A see-through picture is shown on white: without a compositor it would show black.
convert -size 60x40 xc:none -fill '#12ab34' -draw 'rectangle 0,0 29,39' "PNG32:$OUT/half.png"
snip pinhalf pin "$OUT/half.png"
_poll 5 sized_window snipora 60 40 >/dev/null || fail "no 60x40 pin"
read -r pid_win px py < <(sized_window snipora 60 40)
screenshot "$OUT/pinned-half.png"
check "its opaque half is shown" test "$(pixel "$OUT/pinned-half.png" $((px + 15)) $((py + 20)))" = "18,171,52"
check "its see-through half is white" test "$(pixel "$OUT/pinned-half.png" $((px + 45)) $((py + 20)))" = "255,255,255"
xdotool mousemove $((px + 15)) $((py + 20)) click --repeat 2 1
check "a double click closes it too" _poll 5 not sized_window snipora 60 40

snip pinned region 300,200,160,100 --pin
check "region --pin exits 0" test "$RC" -eq 0
_poll 5 sized_window snipora 160 100 >/dev/null || fail "no 160x100 pin"
read -r pid_win px py < <(sized_window snipora 160 100)
check "the pin lies where the region was" test "$px,$py" = "300,200"
screenshot "$OUT/pinned-region.png"
convert "$OUT/pinned-region.png" -crop 158x98+301+201 +repage "$OUT/pinned-inside.png"
check "the pin shows the region" pixels_are "$OUT/pinned-inside.png" 301 201 158 98
check "the instance still runs at the end" app_alive
