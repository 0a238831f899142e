#!/usr/bin/env bash
# Installs the Debian packages Snipora needs to build (and, with --test, to run its tests; with
# --desktop, what a desktop usually has that changes what Qt loads, so tests meet a user's machine).
# Works as root and as a user with sudo; does nothing when everything is present.
set -euo pipefail

# What the program needs to build and run.
BUILD_PKGS=(cmake g++ make pkg-config qtbase5-dev qtbase5-dev-tools libqt5x11extras5-dev libqt5svg5
            qttools5-dev qttools5-dev-tools qttranslations5-l10n
            zlib1g-dev libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim libzxing-dev
            libjpeg-dev
            libx11-dev libxext-dev libxi-dev libxdamage-dev libxcb1-dev libxcb-shm0-dev libxtst-dev libgl-dev libwayland-dev
            libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libavutil-dev)
# The tests and benchmarks: the hardened build's clang and libFuzzer, QR codes for the OCR fixtures,
# then what the tests run.
TEST_PKGS=(clang libfuzzer-14-dev libqrencode-dev
           xvfb xauth openbox xdotool xclip x11-utils x11-xserver-utils x11-xkb-utils imagemagick feh trayer
           fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core dbus-x11 xserver-xorg-core xserver-xorg-video-dummy procps
           dpkg-dev file pngcheck desktop-file-utils appstream at-spi2-core tesseract-ocr
           sway swaybg grim wtype wl-clipboard qtwayland5 jq dbus-daemon libglib2.0-bin pipewire pipewire-bin
           xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk python3 iproute2 ffmpeg)

# Mesa's GLX and DRI, the SVG module, the image format plug-ins and the GTK platform theme.
DESKTOP_PKGS=(libglx-mesa0 libgl1-mesa-dri libqt5svg5 qt5-image-formats-plugins kimageformat-plugins
              qt5-gtk-platformtheme)

want=("${BUILD_PKGS[@]}")
for arg in "$@"; do
  case $arg in
    --test) want+=("${TEST_PKGS[@]}") ;;
    --desktop) want+=("${DESKTOP_PKGS[@]}") ;;
    *) echo "usage: $0 [--test] [--desktop]" >&2; exit 2 ;;
  esac
done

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
