#!/usr/bin/env bash
# Builds everything and runs every benchmark program under bench/ (each one
# prints its figures beside its goals). Not part of the test command: the
# figures depend on the machine, and a slow machine fails no test.
# With a folder name (tramelio, navegador, portal_simulado) only that folder's run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/compilar.sh

carpetas=("$@")
if [ ${#carpetas[@]} -eq 0 ]; then
  carpetas=()
  for d in bench/*/; do carpetas+=("$(basename "$d")"); done
fi

fallidos=0
for carpeta in "${carpetas[@]}"; do
  [ -d "build/release/bench/$carpeta" ] || continue
  while IFS= read -r programa; do
    echo
    echo "======== $programa ========"
    if ! "$programa"; then
      echo "!! $programa terminó con error"
      fallidos=$((fallidos + 1))
    fi
  done < <(find "build/release/bench/$carpeta" -maxdepth 1 -type f -executable | sort)
done
if [ "$fallidos" -gt 0 ]; then
  echo
  echo "$fallidos benchmark(s) terminaron con error"
  exit 1
fi
