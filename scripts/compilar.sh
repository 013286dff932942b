#!/usr/bin/env bash
# Installs what is missing, then configures and builds the optimised tree
# (build/release). Shared by the demo and the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar_dependencias.sh
if [ ! -f build/release/build.ninja ]; then
  cmake --preset release >/dev/null
fi
cmake --build --preset release -- -j "$(nproc)"
