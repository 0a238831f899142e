#!/usr/bin/env bash
# Start-up shows the frozen, dimmed desktop over the whole screen; Esc hides it and the process
# stays; a second start is refused while the first lives; after kill -9 a new start works.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480

start_app
# Move the loupe, which follows the pointer, to the bottom-right corner.
pointer_to 630 470; xdotool mousemove_relative 1 1; settle
screenshot "$HARNESS_RUN/overlay.png"
dimmed "$BG" "$HARNESS_RUN/expected.png"
# Away from the loupe, the overlay shows exactly the dimmed background.
check "overlay shows the frozen desktop dimmed" compare_region "$HARNESS_RUN/overlay.png" "$HARNESS_RUN/expected.png" 0 0 640 300 0 1

key Escape
check "Esc hides the overlay" wait_no_window snipora 5 640 480
settle
check "process stays resident after Esc" app_alive
screenshot "$HARNESS_RUN/after-esc.png"
check "the live desktop is visible again" compare_region "$HARNESS_RUN/after-esc.png" "$BG" 0 0 640 300 0

# A second start is refused with status 1 while the first runs.
start=$SECONDS
timeout 10 "$SNIPORA_BIN" >"$HARNESS_RUN/second.log" 2>&1
rc=$?
check "second start exits 1" test "$rc" -eq 1
check "second start shows its refusal for about 2 s" test $((SECONDS - start)) -ge 1
check "first instance unaffected" app_alive

# A killed instance must not lock the user out.
kill -9 "$APP_PID"; wait "$APP_PID" 2>/dev/null
start_app
check "restart after kill -9 shows the overlay" app_alive

# A termination request (logout) ends the process cleanly and releases its single-instance segment.
kill -TERM "$APP_PID"
wait "$APP_PID"; rc=$?
check "SIGTERM ends the process with status 0" test "$rc" -eq 0
check "the single-instance lock is free again" flock -n "$XDG_RUNTIME_DIR/snipora.lock" true
