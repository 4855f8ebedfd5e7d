#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run Korvelle. Idempotent.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # user interface, OpenGL, printing
  qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri fonts-liberation2
  # media graph, decoders, audio
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-libav
  # the stream source's benchmark reference (mpeg4videoparse)
  gstreamer1.0-plugins-bad
  # JPEG, XviD, and libavcodec for the media generator
  libjpeg62-turbo-dev libxvidcore-dev libavcodec-dev libavutil-dev
  # tests
  libgtest-dev libgmock-dev xvfb xauth
  # the program driven by pointer input (XTEST)
  libxcb-xtest0-dev
  # the real-time benchmark's unmapped windows
  xdotool
  # the printed page read back (pdftoppm, pdftotext, pdfinfo)
  poppler-utils
  # the file manager's FAT32 and exFAT media (images made and mounted by the tests and bench)
  dosfstools exfatprogs exfat-fuse
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
