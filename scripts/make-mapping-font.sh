#!/usr/bin/env bash
# Draws the drawing layer's bitmap font into Libraries/QoxLibCore/Resources/data
# (fonttest.fnt and its page fonttest_0.png). Run it again after changing the
# font; the files are kept in the tree. Needs the Debian package fonts-dejavu-core.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -fPIC -o "$work/make-mapping-font" "$root/scripts/make-mapping-font.cpp" \
  $(pkg-config --cflags --libs Qt5Gui zlib)
data="$root/Libraries/QoxLibCore/Resources/data"
QT_QPA_PLATFORM=offscreen "$work/make-mapping-font" "$data/fonttest_0.png" "$data/fonttest.fnt"
