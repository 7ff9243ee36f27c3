#!/bin/sh
# Paints resources/artwork/ again: the window's picture and the program's icon.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
cmake --build build --target make-artwork
build/tools/artwork/make-artwork resources/artwork
