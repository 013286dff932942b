#!/usr/bin/env bash
# The main job: the console program, on a demo profile that is never the
# user's real one (build/demo/perfil).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/compilar.sh
perfil="$PWD/build/demo/perfil"
mkdir -p "$perfil"
HOME="$perfil" LOCALAPPDATA="$perfil/AppData/Local" ./build/release/src/apps/tramelio "$@"
echo "Perfil de demostración: $perfil"
