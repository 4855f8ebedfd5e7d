#!/usr/bin/env bash
# Makes the README's picture: runs the program's full run (connect the generated medium,
# pick a day, Play) under Xvfb and saves the window as docs/korvelle.png. For the picture the
# test adds the rest of a day of recordings to its medium, so that the timeline shows them
# (generating it takes a minute or two).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export KORVELLE_SCREENSHOT="$PWD/docs/korvelle.png"
xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/korvelle_program_tests \
  --gtest_filter='ProgramRunTest.ConnectPickADayPlayShowsTheRightFrame'
[ -s "$KORVELLE_SCREENSHOT" ] && echo "Saved $KORVELLE_SCREENSHOT"
