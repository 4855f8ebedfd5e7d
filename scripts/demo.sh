#!/usr/bin/env bash
# Installs what is needed, builds, generates a demo backup medium and starts Korvelle on it:
# the medium is the "External HDD" entry of the media list; saved and exported frames go to
# build/demo-exports.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
medium="${KORVELLE_DEMO_MEDIUM:-$PWD/build/demo-medium}"
[ -f "$medium/medium.ini" ] || build/bin/kvmediagen demo "$medium"
echo "Demo medium: $medium"
# The demo keeps its settings apart from the user's own.
export KORVELLE_REGISTRY="${KORVELLE_REGISTRY:-$PWD/build/demo-registry.ini}"
build/bin/kvdemosettings "$medium" "$PWD/build/demo-exports"
exec build/bin/korvelle
