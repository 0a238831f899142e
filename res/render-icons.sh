#!/usr/bin/env bash
# Renders the compiled-in pictures of res/ from Fluent System Icons.
#
# Not part of the build: the PNG/ICO files it writes are committed. Run it by
# hand after changing the table below.
#
#   mkdir -p /tmp/icon-src && cd /tmp/icon-src && npm install @fluentui/svg-icons
#   res/render-icons.sh [ICON_DIR]
#
# ICON_DIR (or $FLUENT_ICONS) is the package's icons/ folder.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick (convert, identify).
set -euo pipefail

ICON_DIR=${1:-${FLUENT_ICONS:-/tmp/icon-src/node_modules/@fluentui/svg-icons/icons}}
OUT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

GLYPH="#212121" # toolbar/menu glyph colour
ACCENT="#0078D4" # logo tile
SIZE=200

# resource name   source icon (file name in ICON_DIR without .svg)
ICONS=(
  "about          info_24_regular"
  "arrow          arrow_up_right_24_regular"
  "close          dismiss_24_regular"
  "copy           copy_24_regular"
  "ellipse        circle_24_regular"
  "eraser         eraser_24_regular"
  "exit           sign_out_24_regular"
  "freeShot       lasso_24_regular"
  "hide           eye_off_24_regular"
  "label          number_circle_1_24_regular"
  "longshot       arrow_autofit_down_24_regular"
  "magnify        zoom_in_24_regular"
  "mosaic         transparency_square_24_regular"
  "move           arrow_move_24_regular"
  "nail           pin_24_regular"
  "ocr            scan_text_24_regular"
  "palette        color_24_regular"
  "paste          clipboard_paste_24_regular"
  "pen            pen_24_regular"
  "polygon        pentagon_32_regular"
  "rect           rectangle_landscape_24_regular"
  "redo           arrow_redo_24_regular"
  "save           save_24_regular"
  "setting        settings_24_regular"
  "text           text_font_24_regular"
  "translate      translate_24_regular"
  "undo           arrow_undo_24_regular"
)
LOGO_GLYPH="cut_24_filled" # white on the accent tile

[[ -d "$ICON_DIR" ]] || {
  echo "icon folder not found: $ICON_DIR" >&2
  exit 1
}
for tool in rsvg-convert convert identify; do
  command -v "$tool" >/dev/null || {
    echo "missing tool: $tool" >&2
    exit 1
  }
done

source_svg() {
  local f="$ICON_DIR/$1.svg"
  [[ -f "$f" ]] || {
    echo "missing source icon: $f" >&2
    exit 1
  }
  echo "$f"
}

# The sources carry no fill, so the root fill colours every path.
render_glyph() { # name source
  local src
  src=$(source_svg "$2")
  sed "s/<svg /<svg fill=\"$GLYPH\" /" "$src" |
    rsvg-convert -w "$SIZE" -h "$SIZE" -f png -o "$OUT_DIR/$1.png"
}

for row in "${ICONS[@]}"; do
  read -r name src <<<"$row"
  render_glyph "$name" "$src"
done

# Logo: the glyph's paths in white, centred on a rounded accent tile.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
logo_src=$(source_svg "$LOGO_GLYPH")
viewbox=$(sed -n 's/.*viewBox="0 0 \([0-9]*\) [0-9]*".*/\1/p' "$logo_src")
inner=$(sed -e 's/^<svg[^>]*>//' -e 's#</svg>\s*$##' "$logo_src")
scale=$(awk -v v="$viewbox" 'BEGIN { printf "%.4f", 132 / v }')
cat >"$tmp/logo.svg" <<EOF
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
  <rect x="8" y="8" width="184" height="184" rx="40" fill="$ACCENT"/>
  <g fill="#ffffff" transform="translate(34 34) scale($scale)">$inner</g>
</svg>
EOF
rsvg-convert -w "$SIZE" -h "$SIZE" -f png -o "$OUT_DIR/logo.png" "$tmp/logo.svg"

# Program icon: one layer per size, each rendered from vector for sharpness.
for s in 16 32 48 256; do
  rsvg-convert -w "$s" -h "$s" -f png -o "$tmp/logo-$s.png" "$tmp/logo.svg"
done
convert "$tmp/logo-16.png" "$tmp/logo-32.png" "$tmp/logo-48.png" "$tmp/logo-256.png" "$OUT_DIR/logo.ico"

# Installed application icon (hicolor theme): the same logo as SVG and at the usual sizes.
mkdir -p "$OUT_DIR/icons"
cp "$tmp/logo.svg" "$OUT_DIR/icons/snipora.svg"
for s in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$s" -h "$s" -f png -o "$OUT_DIR/icons/snipora-$s.png" "$tmp/logo.svg"
done

# Capture cursor: arrow pointer whose tip is pixel (0,0), the hot spot.
# Dark fill with a wide white rim so it stays visible on any screen and
# survives the unsmoothed scaling down to about 25 px.
cat >"$tmp/mouse.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="182" height="182" viewBox="0 0 182 182">
  <defs>
    <path id="arrow" d="M0 0 V150 L38 114 L64 170 L98 155 L72 100 H118 Z"/>
    <clipPath id="inside"><use href="#arrow"/></clipPath>
  </defs>
  <use href="#arrow" fill="#1b1b1b" stroke="#ffffff" stroke-width="18"
       stroke-linejoin="round" clip-path="url(#inside)"/>
</svg>
EOF
rsvg-convert -w 182 -h 182 -f png -o "$OUT_DIR/mouse.png" "$tmp/mouse.svg"

identify "$OUT_DIR"/*.png "$OUT_DIR"/logo.ico
