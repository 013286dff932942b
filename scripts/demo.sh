#!/usr/bin/env bash
# The main job, against the simulated portal: starts the portal with a sample
# case file of several pages and opens the desktop window pointed at it, with
# the demo's user and cause (CCC 16351/2025) already in its fields; pressing
# "Descargar expediente" downloads the whole case file into a demo profile that
# is never the user's real one.
#
# With no display the same download runs on a virtual one (Xvfb): the window
# presses the button itself, says yes to the watch list, saves a screenshot of
# the finished window, and the script says where the documents are.
#
#   bash scripts/demo.sh             the window
#   bash scripts/demo.sh --consola   the console program, with the answers a lawyer would type
set -euo pipefail
cd "$(dirname "$0")/.."

modo=ventana
case "${1:-}" in
  "") ;;
  --consola) modo=consola ;;
  *) echo "Uso: bash scripts/demo.sh [--consola]" >&2; exit 2 ;;
esac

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

export HOME="$perfil" LOCALAPPDATA="$perfil/AppData/Local"
export QUELVO_LEX_URL="$lex_url" QUELVO_HEADLESS="${QUELVO_HEADLESS:-$headless}"
export QUELVO_ESCALA_ESPERAS="${QUELVO_ESCALA_ESPERAS:-0.2}"

if [ "$modo" = consola ]; then
  # Menu option 1, user and password, the cause, notices included, no
  # watch-list add, and leave.
  printf '1\ndemo\ndemo\nn\nCCC\n16351\n2025\nn\nn\n0\n' | ./build/release/src/apps/tramelio
elif [ -n "${DISPLAY:-}" ]; then
  echo "Se abre la ventana de Quelvo: presioná \"Descargar expediente\" (usuario y contraseña: demo)."
  ./build/release/src/apps/quelvo_demo
else
  captura="$PWD/build/demo/ventana.png"
  echo "No hay pantalla: la ventana corre en una pantalla virtual y presiona \"Descargar expediente\" sola."
  xvfb-run -a -s "-screen 0 1400x900x24" ./build/release/src/apps/quelvo_demo --automatico --captura "$captura"
  echo "Captura de la ventana al terminar: $captura"
fi

echo
echo "Documentos descargados en: $perfil/Documents/Quelvo/descargas/seguimiento"
ls -1 "$perfil/Documents/Quelvo/descargas/seguimiento"/* 2>/dev/null || true
