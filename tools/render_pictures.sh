#!/bin/sh
# Renders four of the door's screens to PNG in docs/ with ansilove, from the
# very bytes a caller receives: the title, the main menu, a vote list and a
# results screen. Each picture is one run of the door on a fresh demo node,
# the caller on the door's stdin and stdout typing a few keys and then
# hanging up. ansilove's own ANSI reader knows no erase-to-end-of-line, so
# the recording is first drawn into the screen it leaves (plscreen, with the
# kit's ANSI emulation) and ansilove renders that screen's cells.
#
#   ./tools/render_pictures.sh            # uses build/, builds what is missing
#   BUILD=build-door ./tools/render_pictures.sh
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BUILD:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac

command -v ansilove >/dev/null 2>&1 || { echo "render_pictures: ansilove is not installed" >&2; exit 1; }
if [ ! -x "$BUILD/bin/plark" ] || [ ! -x "$BUILD/bin/pldemo" ] || [ ! -x "$BUILD/tools/plscreen" ]; then
  cmake -S . -B "$BUILD" >/dev/null
  cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target plark pldemo plscreen
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
mkdir -p docs

# record NAME KEY...: each key is a printf format, sent after a short pause.
record() {
  name=$1
  shift
  rm -rf "$WORK/node"
  "$BUILD/bin/pldemo" "$WORK/node" >/dev/null
  # A remote call on COM1, which is the door's own stdin and stdout.
  printf 'Pollark Demo BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nDEMO\r\nCALLER\r\nSPRINGFIELD, USA\r\n1\r\n100\r\n60\r\n' \
    >"$WORK/node/DORINFO1.DEF"
  (
    sleep 0.5
    for key in "$@"; do
      printf "$key"
      sleep 0.4
    done
    sleep 0.3
  ) | (cd "$WORK/node" && env -u DORVIK_CONSOLE -u DORVIK_CLOCK_FILE DORVIK_COM1=stdio \
        DORVIK_SPEAKER=off "$BUILD/bin/plark" -P./ >"$WORK/$name.raw" 2>/dev/null) || true
  if [ ! -s "$WORK/$name.raw" ]; then
    echo "render_pictures: the door showed no $name screen" >&2
    exit 1
  fi
  "$BUILD/tools/plscreen" <"$WORK/$name.raw" >"$WORK/$name.bin"
  ansilove -q -c 80 -o "docs/$name.png" "$WORK/$name.bin" >/dev/null
  echo "docs/$name.png"
}

record title
record main_menu '\r'
record vote_list '\r' '\r'
record results '\r' '\r' 'n' '1\r' '2\r' 'y'
