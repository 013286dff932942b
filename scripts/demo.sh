#!/usr/bin/env bash
# The main job, against the simulated portal: starts the portal with a sample
# case file of several pages and runs the console download of a sample cause
# (CCC 16351/2025) into a demo profile that is never the user's real one.
# Headless when there is no display. Ends by printing where the files are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/compilar.sh

perfil="$PWD/build/demo/perfil"
rm -rf "$perfil"
mkdir -p "$perfil"

salida_portal="$PWD/build/demo/portal.txt"
./build/release/portal_simulado/portal_simulado demo >"$salida_portal" 2>&1 &
portal=$!
trap 'kill $portal 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -s "$salida_portal" ] && break
  sleep 0.1
done
lex_url=$(head -n 1 "$salida_portal")
echo "Portal simulado en: $lex_url"

headless=0
[ -z "${DISPLAY:-}" ] && headless=1

# The answers a lawyer would type: menu option 1, user and password, the cause,
# notices included, no watch-list add, and leave.
printf '1\ndemo\ndemo\nn\nCCC\n16351\n2025\nn\nn\n0\n' |
  HOME="$perfil" LOCALAPPDATA="$perfil/AppData/Local" \
  QUELVO_LEX_URL="$lex_url" QUELVO_HEADLESS="${QUELVO_HEADLESS:-$headless}" \
  QUELVO_ESCALA_ESPERAS="${QUELVO_ESCALA_ESPERAS:-0.2}" \
  ./build/release/src/apps/tramelio

echo
echo "Documentos descargados en: $perfil/Documents/Quelvo/descargas/seguimiento"
ls -1 "$perfil/Documents/Quelvo/descargas/seguimiento"/* 2>/dev/null || true
