# Sourced by the scripts that run against the simulated portal (demo.sh,
# capturas.sh), once the build is done: starts `portal_simulado demo` in the
# background, with its output in the file given, stops it when the script
# ends, and sets lex_url to its login address.
#
#   source scripts/portal_demo.sh; levantar_portal_demo build/demo/portal.txt
levantar_portal_demo() {
  local salida="$1"
  mkdir -p "$(dirname "$salida")"
  ./build/release/portal_simulado/portal_simulado demo >"$salida" 2>&1 &
  portal_demo=$!
  trap 'kill $portal_demo 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    [ -s "$salida" ] && break
    sleep 0.1
  done
  lex_url=$(head -n 1 "$salida")
}
