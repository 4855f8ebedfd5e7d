#!/usr/bin/env bash
# Installs what is needed, builds, generates a demo backup medium and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
medium="${KORVELLE_DEMO_MEDIUM:-$PWD/build/demo-medium}"
[ -f "$medium/medium.ini" ] || build/bin/kvmediagen demo "$medium"
echo "Demo medium: $medium"
# The demo keeps its settings apart from the user's own.
export KORVELLE_REGISTRY="${KORVELLE_REGISTRY:-$PWD/build/demo-registry.ini}"
if [ -x build/bin/korvelle ]; then
  exec build/bin/korvelle
fi
# Until the main window exists: one channel of the medium in the single-channel viewer.
exec build/bin/kvplay "$medium" "${KORVELLE_DEMO_CHANNEL:-2}"
