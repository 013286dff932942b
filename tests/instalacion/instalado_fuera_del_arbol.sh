#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and runs the installed
# programs as a user would, from a folder of their own, with nothing of the
# build or source tree on their way: the simulated portal serves the demo
# from its installed scenarios and the installed tramelio downloads the
# demo's case file from it through Chromium.
#
#   instalado_fuera_del_arbol.sh BUILD_DIR SOURCE_DIR con_escritorio|sin_escritorio
set -euo pipefail
arbol=$(cd "$1" && pwd -P)
fuentes=$(cd "$2" && pwd -P)
escritorio=$3

trabajo=$(mktemp -d "${TMPDIR:-/tmp}/quelvo-instalado.XXXXXX")
portal=""
terminar() {
  [ -n "$portal" ] && kill "$portal" 2>/dev/null || true
  rm -rf "$trabajo"
}
trap terminar EXIT
prefijo="$trabajo/prefijo"
fallar() { echo "FALLA: $*" >&2; exit 1; }

cmake --install "$arbol" --prefix "$prefijo" --strip >"$trabajo/instalacion.txt"

# The layout the packages and the lawyers' machines rely on.
for f in bin/tramelio bin/automation_manager bin/portal_simulado \
         share/quelvo/portal_simulado/escenarios/demo.json share/doc/quelvo/README.md; do
  [ -e "$prefijo/$f" ] || fallar "falta $f en la instalación"
done
if [ "$escritorio" = con_escritorio ]; then
  for f in bin/quelvo share/applications/quelvo.desktop share/icons/hicolor/scalable/apps/quelvo.svg; do
    [ -e "$prefijo/$f" ] || fallar "falta $f en la instalación"
  done
fi

# No installed program names a folder of the build or the sources.
for programa in "$prefijo"/bin/*; do
  for carpeta in "$arbol" "$fuentes"; do
    if grep -qaF "$carpeta" "$programa"; then fallar "$programa nombra $carpeta"; fi
  done
done

# From elsewhere, with an environment that holds nothing of the build.
usuario="$trabajo/usuario"
mkdir -p "$usuario/otra_carpeta"
cd "$usuario/otra_carpeta"
entorno=(env -i "PATH=$prefijo/bin:/usr/local/bin:/usr/bin:/bin" "HOME=$usuario"
         "LOCALAPPDATA=$usuario/AppData/Local" "QUELVO_HEADLESS=1" "QUELVO_ESCALA_ESPERAS=0.2")

# Read whole first: grep -q leaving early would end the lister with SIGPIPE,
# and pipefail would take that for a failure.
escenarios=$("${entorno[@]}" portal_simulado --listar)
grep -qx demo <<<"$escenarios" || fallar "el portal instalado no lista sus escenarios"
"${entorno[@]}" portal_simulado demo >"$trabajo/portal.txt" 2>"$trabajo/portal_err.txt" &
portal=$!
for _ in $(seq 1 100); do
  [ -s "$trabajo/portal.txt" ] && break
  kill -0 "$portal" 2>/dev/null || fallar "el portal instalado no arrancó: $(cat "$trabajo/portal_err.txt")"
  sleep 0.1
done
lex_url=$(head -n 1 "$trabajo/portal.txt")
[ -n "$lex_url" ] || fallar "el portal instalado no dio su dirección"

# Option 1 with the demo's user, password and cause, as scripts/demo.sh answers.
if ! printf '1\ndemo\ndemo\nn\nCCC\n16351\n2025\nn\nn\n0\n' |
    "${entorno[@]}" "QUELVO_LEX_URL=$lex_url" tramelio >"$trabajo/tramelio.txt" 2>&1; then
  cat "$trabajo/tramelio.txt" >&2
  fallar "tramelio instalado terminó con error"
fi
causa="$usuario/Documents/Quelvo/descargas/seguimiento"
pdfs=$(find "$causa" -name '*.pdf' 2>/dev/null | wc -l)
if [ "$pdfs" -eq 0 ]; then
  cat "$trabajo/tramelio.txt" >&2
  fallar "tramelio instalado no bajó ningún documento en $causa"
fi

printf '0\n' | "${entorno[@]}" automation_manager >"$trabajo/automatizacion.txt" 2>&1 ||
  fallar "automation_manager instalado terminó con error: $(cat "$trabajo/automatizacion.txt")"
[ -s "$usuario/AppData/Local/Quelvo/data/config_automatizacion.json" ] ||
  fallar "automation_manager instalado no creó su configuración"

echo "Instalación en $prefijo: $pdfs documentos PDF bajados por tramelio instalado desde $usuario/otra_carpeta"
