# shellcheck shell=bash
# A private Wayland session for tests and benchmarks: headless sway with a known background
# picture, a session bus, pipewire and the desktop portal (with its wlroots backend), all run as
# an unprivileged user made for this run (sway refuses root). Source after harness.sh; call
# start_wayland_session WIDTH HEIGHT SNIPORA_BINARY. Needs root. With WL_NO_PORTAL=1 the bus has
# no portal, for a test that brings its own. WL_SECOND_OUTPUT="WxH SCALE" adds a second output
# of that mode (device pixels) and scale right of the first, with a background of its own (BG2);
# WL_SIZE is then the layout's logical size.
# Debian packages: sway swaybg grim wtype wl-clipboard qtwayland5 jq dbus-daemon libglib2.0-bin
#                  pipewire pipewire-bin xdg-desktop-portal xdg-desktop-portal-wlr
#                  xdg-desktop-portal-gtk imagemagick
#
# After the call: APP (the binary, copied where the user can run it), BG (the background, the
# size of the output), OUT (a folder the user may write), RUNTIME, SWAYSOCK; as_user CMD runs CMD
# in the session. wayland_session_end (installed as the EXIT trap) ends everything and removes
# the user.

skip() { echo "SKIP: $*" >&2; exit 77; }

# wayland_session_missing: prints what is missing to run a session here; empty when nothing is.
wayland_session_missing() {
  local tool
  for tool in sway swaybg grim wtype wl-paste swaymsg jq gdbus setpriv useradd userdel pkill pgrep \
    dbus-daemon pipewire convert compare identify; do
    command -v "$tool" >/dev/null || { echo "$tool"; return; }
  done
  [ -x /usr/libexec/xdg-desktop-portal ] || { echo xdg-desktop-portal; return; }
  [ -x /usr/libexec/xdg-desktop-portal-wlr ] || { echo xdg-desktop-portal-wlr; return; }
  compgen -G "/usr/lib/*/qt5/plugins/platforms/libqwayland-generic.so" >/dev/null || echo qtwayland5
}

WL_USER=
wayland_session_end() {
  local rc=$? i
  for ((i = ${#HARNESS_PIDS[@]} - 1; i >= 0; i--)); do _stop_pid "${HARNESS_PIDS[i]}"; done
  # Whatever the user still runs (helpers started by D-Bus activation) ends with the user.
  if [ -n "$WL_USER" ]; then
    pkill -KILL -U "$WL_USER" 2>/dev/null
    for i in $(seq 50); do pgrep -U "$WL_USER" >/dev/null || break; sleep 0.1; done
    userdel "$WL_USER" 2>/dev/null
  fi
  # The portal mounts its document store (FUSE) in the runtime folder.
  if [ -n "${RUNTIME:-}" ] && grep -q " $RUNTIME/doc " /proc/mounts; then umount -l "$RUNTIME/doc"; fi
  if [ "$rc" -ne 0 ] && [ -n "${KEEP_RUN:-}" ]; then hlog "run kept in $HARNESS_RUN"; else rm -rf "$HARNESS_RUN"; fi
  exit "$rc"
}

# as_user CMD...: runs CMD as the session's user in the session's environment. It execs, so the
# PID of a backgrounded as_user is the program's own.
as_user() {
  setpriv --reuid="$WL_USER" --regid="$WL_USER" --init-groups -- \
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$WL_HOME" USER="$WL_USER" LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$RUNTIME" XDG_CONFIG_HOME="$WL_HOME/.config" XDG_DATA_HOME="$WL_HOME/.local/share" \
    XDG_CACHE_HOME="$WL_HOME/.cache" TMPDIR="$HARNESS_RUN/tmp" \
    WAYLAND_DISPLAY=wayland-1 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway:GNOME \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$RUNTIME/bus" SWAYSOCK="${SWAYSOCK:-}" \
    QT_QPA_PLATFORM=wayland SNIPORA_TEST_SYNC=1 ${SNIPORA_WAYLAND_GRAB:+SNIPORA_WAYLAND_GRAB=$SNIPORA_WAYLAND_GRAB} "$@"
}
sway_ipc() { as_user swaymsg "$@"; }

# pixel_at X Y: the output's pixel at X,Y as RRGGBB.
pixel_at() { as_user grim -g "$1,$2 1x1" - 2>/dev/null | convert png:- -format '%[hex:p{0,0}]' info: 2>/dev/null; }

start_wayland_session() {
  local w=$1 h=$2 bin=$3 missing
  [ "$(id -u)" -eq 0 ] || skip "needs root (to make the session's user)"
  missing=$(wayland_session_missing)
  [ -z "$missing" ] || skip "$missing is missing (scripts/install-deps.sh --test installs the packages)"
  HARNESS_RUN=$(mktemp -d /tmp/snipora-wayland.XXXXXX)
  chmod 755 "$HARNESS_RUN"
  trap wayland_session_end EXIT
  WL_USER="snwl$$"
  useradd --no-create-home --home-dir "$HARNESS_RUN/home" --shell /usr/sbin/nologin --user-group "$WL_USER" ||
    { WL_USER=; skip "cannot add a user for the compositor"; }
  WL_HOME="$HARNESS_RUN/home"
  RUNTIME="$HARNESS_RUN/xdg"
  OUT="$HARNESS_RUN/out"
  mkdir -p "$WL_HOME" "$RUNTIME" "$OUT" "$HARNESS_RUN/bin" "$HARNESS_RUN/tmp"
  # The binary may live where the user cannot reach it (a root-only checkout).
  cp "$bin" "$HARNESS_RUN/bin/"
  APP="$HARNESS_RUN/bin/$(basename "$bin")"
  chown -R "$WL_USER:$WL_USER" "$WL_HOME" "$RUNTIME" "$OUT" "$HARNESS_RUN/tmp"
  chmod 700 "$RUNTIME"

  # Blocks of colour and a one-pixel grid, so that an offset of one pixel or scaling shows.
  BG="$HARNESS_RUN/bg.png"
  local x y vlines="" hlines=""
  for ((x = 3; x < w; x += 7)); do vlines+="M $x,0 L $x,$h "; done
  for ((y = 2; y < h; y += 5)); do hlines+="M 0,$y L $w,$y "; done
  convert -size "${w}x${h}" xc:'#3a6ea5' \
    -fill '#d04040' -draw "rectangle 100,80 399,279" \
    -fill '#40c060' -draw "rectangle 500,300 799,599" \
    -fill none -stroke '#f0f0f0' -draw "path '$vlines'" -stroke '#202020' -draw "path '$hlines'" \
    -alpha off "PNG24:$BG"
  chmod 644 "$BG"
  cat >"$HARNESS_RUN/sway.conf" <<EOF
output HEADLESS-1 resolution ${w}x${h} position 0 0 bg $BG center #000000
default_border none
EOF
  local mode2="" scale2=1
  if [ -n "${WL_SECOND_OUTPUT:-}" ]; then
    read -r mode2 scale2 <<<"$WL_SECOND_OUTPUT"
    BG2="$HARNESS_RUN/bg2.png"
    convert -size "$mode2" xc:'#a5803a' -fill '#2050c0' -draw "rectangle 60,40 459,339" \
      -fill none -stroke '#101010' -draw "path '$vlines'" -alpha off "PNG24:$BG2"
    chmod 644 "$BG2"
    echo "output HEADLESS-2 resolution $mode2 position $w 0 scale $scale2 bg $BG2 fill #000000" >>"$HARNESS_RUN/sway.conf"
  fi
  chmod 644 "$HARNESS_RUN/sway.conf"

  setpriv --reuid="$WL_USER" --regid="$WL_USER" --init-groups -- \
    env -i PATH=/usr/bin:/bin HOME="$WL_HOME" XDG_RUNTIME_DIR="$RUNTIME" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway ${SWAY_DEBUG:+-d} --config "$HARNESS_RUN/sway.conf" >"$HARNESS_RUN/sway.log" 2>&1 &
  HARNESS_PIDS+=("$!")
  _poll 20 test -S "$RUNTIME/wayland-1" || { tail -20 "$HARNESS_RUN/sway.log" >&2; return 1; }
  _poll 10 compgen -G "$RUNTIME/sway-ipc.*.sock" >/dev/null || { hlog "sway has no IPC socket"; return 1; }
  SWAYSOCK=$(compgen -G "$RUNTIME/sway-ipc.*.sock" | head -n1)
  # swaybg draws the background some time after sway starts.
  _bg_shown() { [ "$(pixel_at 100 80)" = D04040 ]; }
  _poll 20 _bg_shown || { hlog "the background never appeared"; return 1; }
  WL_SIZE="$w $h"
  if [ -n "$mode2" ]; then
    sway_ipc create_output >/dev/null || { hlog "sway made no second output"; return 1; }
    _two_outputs() { [ "$(sway_ipc -t get_outputs -r | jq '[.[] | select(.active)] | length')" = 2 ]; }
    _poll 10 _two_outputs || { hlog "the second output never became active"; return 1; }
    local w2=${mode2%x*} h2=${mode2#*x}
    w2=$((w2 / scale2)) h2=$((h2 / scale2))
    WL_SIZE="$((w + w2)) $((h > h2 ? h : h2))"
  fi

  # The headless backend has no input devices: a virtual pointer of our own gives the seat one.
  local pointer_tool="${WL_VIRTUAL_POINTER:-$(dirname "$bin")/../tests/e2e/wl_virtual_pointer}"
  [ -x "$pointer_tool" ] || { hlog "no $pointer_tool (built with the tests)"; return 1; }
  cp "$pointer_tool" "$HARNESS_RUN/bin/"
  coproc POINTER { as_user "$HARNESS_RUN/bin/wl_virtual_pointer" 2>"$HARNESS_RUN/pointer.log"; }
  HARNESS_PIDS+=("$POINTER_PID")
  local answer
  read -r -t 10 answer <&"${POINTER[0]}" && [ "$answer" = ready ] ||
    { cat "$HARNESS_RUN/pointer.log" >&2; hlog "no virtual pointer"; return 1; }

  # Likewise a keyboard that stays: each wtype brings its own device, and a client hears about a
  # seat's first keyboard too late for that wtype's keys.
  as_user wtype -s 86400000 >"$HARNESS_RUN/keyboard.log" 2>&1 &
  HARNESS_PIDS+=("$!")
  _seat_has_keyboard() { sway_ipc -t get_seats -r | jq -e '(.[0].capabilities / 2 | floor) % 2 == 1' >/dev/null; }
  _poll 10 _seat_has_keyboard || { cat "$HARNESS_RUN/keyboard.log" >&2; hlog "the seat has no keyboard"; return 1; }

  as_user dbus-daemon --session --nofork --address="unix:path=$RUNTIME/bus" >"$HARNESS_RUN/dbus.log" 2>&1 &
  HARNESS_PIDS+=("$!")
  _poll 10 test -S "$RUNTIME/bus" || { hlog "no session bus"; return 1; }
  [ -z "${WL_NO_PORTAL:-}" ] || return 0
  # The portal's wlroots backend exits at start without pipewire.
  as_user pipewire >"$HARNESS_RUN/pipewire.log" 2>&1 &
  HARNESS_PIDS+=("$!")
  _poll 10 test -S "$RUNTIME/pipewire-0" || { hlog "pipewire did not start"; return 1; }
  as_user /usr/libexec/xdg-desktop-portal-wlr >"$HARNESS_RUN/xdpw.log" 2>&1 &
  HARNESS_PIDS+=("$!")
  as_user /usr/libexec/xdg-desktop-portal >"$HARNESS_RUN/xdp.log" 2>&1 &
  HARNESS_PIDS+=("$!")
  _portal_ready() {
    as_user gdbus call --session --dest org.freedesktop.portal.Desktop \
      --object-path /org/freedesktop/portal/desktop --method org.freedesktop.DBus.Properties.Get \
      org.freedesktop.portal.Screenshot version >/dev/null 2>&1
  }
  _poll 20 _portal_ready || { tail -5 "$HARNESS_RUN"/xd*.log >&2; hlog "the portal offers no Screenshot"; return 1; }
}

# pointer move X Y | press N | release N: drives the virtual pointer and waits until the
# compositor has handled it.
pointer() {
  local answer
  case $1 in
    move) echo "move $2 $3 $WL_SIZE" >&"${POINTER[1]}" ;;
    *) echo "$1 $2" >&"${POINTER[1]}" ;;
  esac
  read -r -t 10 answer <&"${POINTER[0]}" && [ "$answer" = ok ]
}

# has_window REGEX: one of our visible windows matches "APP_ID WxH+X+Y".
has_window() { app_windows | grep -Eq "$1"; }
# drag X1 Y1 X2 Y2: the left button held from one point to the other, in five steps.
drag() {
  local i
  pointer move "$1" "$2"
  pointer press 1
  for i in 1 2 3 4 5; do pointer move $(($1 + ($3 - $1) * i / 5)) $(($2 + ($4 - $2) * i / 5)); done
  pointer release 1
}
# clipboard_png FILE: the clipboard's PNG picture into FILE; false when it holds none.
clipboard_png() { as_user wl-paste --no-newline --type image/png >"$1" 2>/dev/null && [ -s "$1" ]; }
# same_as REF FILE X Y W H: FILE holds exactly REF's W x H at X,Y.
same_as() {
  local part="$HARNESS_RUN/part-$RANDOM.png" size diff
  size=$(identify -format '%wx%h' "$2" 2>/dev/null)
  [ "$size" = "${5}x${6}" ] || { hlog "size $size, want ${5}x${6}"; return 1; }
  convert "$1" -crop "${5}x${6}+${3}+${4}" +repage "$part"
  diff=$(compare -metric AE "$2" "$part" null: 2>&1)
  hlog "differing pixels: $diff"
  [ "$diff" = 0 ]
}
# same_as_background FILE X Y W H: FILE holds exactly the background's W x H at X,Y.
same_as_background() { same_as "$BG" "$@"; }

# app_windows: sway's view of the visible windows of every client: "APP_ID WxH+X+Y" each.
app_windows() {
  sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and .visible == true)
    | "\(.app_id) \(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y)"'
}
