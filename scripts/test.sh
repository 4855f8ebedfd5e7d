#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (the OpenGL ones on a virtual X server).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j"$(nproc)" --output-on-failure --timeout 600
