#!/usr/bin/env bash
# Installs the Debian packages Snipora needs to build (and, with --test, to run its tests).
# Works as root and as a user with sudo; does nothing when everything is present.
set -euo pipefail

BUILD_PKGS=(cmake g++ clang libfuzzer-14-dev make pkg-config qtbase5-dev qtbase5-dev-tools libqt5x11extras5-dev libqt5svg5
            qttools5-dev qttools5-dev-tools qttranslations5-l10n
            libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim libzxing-dev
            libqrencode-dev
            libx11-dev libxext-dev libxi-dev libxdamage-dev libxcb1-dev libxcb-shm0-dev libxtst-dev libgl-dev libwayland-dev
            libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libavutil-dev)
TEST_PKGS=(xvfb xauth openbox xdotool xclip x11-utils x11-xserver-utils x11-xkb-utils imagemagick feh trayer
           fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core dbus-x11 xserver-xorg-core xserver-xorg-video-dummy procps
           dpkg-dev file desktop-file-utils appstream at-spi2-core tesseract-ocr
           sway swaybg grim wtype wl-clipboard qtwayland5 jq dbus-daemon libglib2.0-bin pipewire pipewire-bin
           xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk ffmpeg)

want=("${BUILD_PKGS[@]}")
[ "${1:-}" = --test ] && want+=("${TEST_PKGS[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
