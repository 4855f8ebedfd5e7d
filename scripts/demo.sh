#!/usr/bin/env bash
# Installs what is needed, builds, generates a demo backup medium and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
medium="${KORVELLE_DEMO_MEDIUM:-$PWD/build/demo-medium}"
if [ -x build/bin/kvmediagen ]; then
  [ -d "$medium" ] || build/bin/kvmediagen demo "$medium"
  echo "Demo medium: $medium"
fi
if [ -x build/bin/korvelle ]; then
  export KORVELLE_DEMO_MEDIUM="$medium"
  exec build/bin/korvelle
fi
echo "The player is not built yet; the demo medium above is ready for it."
