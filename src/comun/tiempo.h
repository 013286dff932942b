// Local time stamps and the paced waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace comun {

using Reloj = std::chrono::system_clock;
using Instante = Reloj::time_point;

// The local calendar date and wall-clock time of an instant (whole seconds).
std::tm tiempo_local(Instante t);

// "%Y-%m-%d %H:%M:%S": inside records.
std::string marca_registro(Instante t = Reloj::now());
// "%Y-%m-%d_%H-%M-%S": inside file names.
std::string marca_archivo(Instante t = Reloj::now());
// ISO 8601 with "T" and whole seconds ("2026-03-02T13:30:00"): the automation state.
std::string marca_iso(Instante t = Reloj::now());
// "%Y-%m-%d": a local calendar day.
std::string fecha_local(Instante t = Reloj::now());
// "%H:%M:%S": a local wall-clock time.
std::string hora_local(Instante t = Reloj::now());

// Parses local "%Y-%m-%d %H:%M:%S" or ISO 8601 "%Y-%m-%dT%H:%M:%S" (fractional
// seconds allowed and dropped); nothing when the text is not such a time.
std::optional<Instante> leer_marca_local(std::string_view texto);

// A fixed pause of the portal dialogue, multiplied by the wait scale. A stop
// of the task (comun/detencion.h) ends it at once with TareaDetenida, also
// one asked before it: what the pause let settle must not be taken as settled.
void esperar_ms(int ms);

// The same pause on a task's way out (the last screen left in view before the
// browser closes): a stop cuts it short, without a throw.
void esperar_ms_salvo_detencion(int ms);

// The milliseconds this thread has slept in esperar_ms so far: what a
// measurement subtracts to get the engine's own time beyond the fixed pauses.
std::int64_t ms_esperados_en_este_hilo();

// The scaled length of a fixed pause, in milliseconds.
int ms_escalados(int ms);

// A time-out for the browser to do something (open a tab, start a download,
// show an element, load a page): scaled like the pauses but never below 2 s
// nor below a third of itself (never above itself either), since Chrome needs
// its time whatever the scale.
int tiempo_limite_navegador_ms(int ms);

}  // namespace comun
