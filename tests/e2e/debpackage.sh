#!/usr/bin/env bash
# cpack -G DEB builds a package with the right dependencies; unpacked into a throw-away root it
# ships the binary, a valid desktop entry with its actions, hicolor icons, valid AppStream
# metadata and a man page, and the shipped binary runs.
source "$(dirname "$0")/common.sh"
BUILD=$(cd "$(dirname "$SNIPORA_BIN")/.." && pwd)
PKG="$HARNESS_RUN/pkg"
ROOT="$HARNESS_RUN/root"
mkdir -p "$PKG" "$ROOT"

check "cpack builds a .deb" cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$PKG" >"$HARNESS_RUN/cpack.log" 2>&1
DEB=$(ls "$PKG"/*.deb 2>/dev/null | head -n1)
check "one package file" test -f "$DEB"
depends=$(dpkg-deb -f "$DEB" Depends)
hlog "Depends: $depends"
for lib in libc6 libstdc++6 libqt5core5a libqt5gui5 libqt5widgets5 libqt5network5 libqt5x11extras5 libx11-6 libxi6 \
  libtesseract5 libzxing2 tesseract-ocr-eng tesseract-ocr-chi-sim; do
  check "it depends on $lib" grep -q "\b$lib\b" <<<"$depends"
done
recommends=$(dpkg-deb -f "$DEB" Recommends)
check "it recommends libqt5svg5 for SVG pictures" grep -q '\blibqt5svg5\b' <<<"$recommends"
check "it is for this architecture" test "$(dpkg-deb -f "$DEB" Architecture)" = "$(dpkg --print-architecture)"
check "its version is the project's" test "$(dpkg-deb -f "$DEB" Version)" = "$("$SNIPORA_BIN" --version | cut -d' ' -f2)"

check "it unpacks" dpkg-deb -x "$DEB" "$ROOT"
APPS="$ROOT/usr/share/applications/org.snipora.Snipora.desktop"
check "the binary is in /usr/bin" test -x "$ROOT/usr/bin/snipora"
check "the desktop entry validates" desktop-file-validate "$APPS"
check "it has the region action" grep -qx 'Exec=snipora gui' "$APPS"
check "it has the full-screen action" grep -q '^Exec=snipora full' "$APPS"
check "its actions are declared" grep -qx 'Actions=Region;FullScreen;' "$APPS"
check "the AppStream metadata validates" appstreamcli validate --no-net "$ROOT/usr/share/metainfo/org.snipora.Snipora.metainfo.xml"
for s in 16 22 24 32 48 64 128 256; do
  icon="$ROOT/usr/share/icons/hicolor/${s}x${s}/apps/snipora.png"
  check "the ${s}x${s} icon is ${s}x${s}" test "$(identify -format '%wx%h' "$icon")" = "${s}x${s}"
done
check "the scalable icon is there" test -s "$ROOT/usr/share/icons/hicolor/scalable/apps/snipora.svg"
check "the man page is there" bash -c "zcat '$ROOT/usr/share/man/man1/snipora.1.gz' | grep -q '^.TH SNIPORA 1'"
check "the copyright file is there, uncompressed" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$ROOT/usr/share/doc/snipora/copyright"
check "the copyright file names the GPL" grep -q "^License: GPL-3.0-or-later" "$ROOT/usr/share/doc/snipora/copyright"
check "the man page lists the hotkeys" bash -c "zcat '$ROOT/usr/share/man/man1/snipora.1.gz' | grep -q '^.SH HOTKEYS'"
check "the shipped binary runs" bash -c "'$ROOT/usr/bin/snipora' --version | grep -qx 'snipora [0-9.]*'"
check "nothing is shipped outside /usr" test "$(ls "$ROOT")" = usr
