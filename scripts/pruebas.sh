#!/usr/bin/env bash
# Builds everything and runs the whole test suite (unit and end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/compilar.sh
ctest --preset release -j "$(nproc)" "$@"
