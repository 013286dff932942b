/*
 * Keeps a detached thread renewing the request until one fails, which it logs before ending.
 */
#include <windows.h>

#include <chrono>
#include <thread>

#include "interfaz_tramelio/plataforma/anti_sueno.h"

namespace interfaz_tramelio {
namespace {

constexpr auto kCada = std::chrono::seconds(30);

}  // namespace

void iniciar_anti_sueno(std::function<void(const std::string&)> log) {
  std::thread([log = std::move(log)] {
    for (;;) {
      // With ES_CONTINUOUS the request belongs to the calling thread, so it lasts only while this
      // loop lives; zero means failure.
      if (::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) == 0) {
        log("No pude mantener activa la computadora: SetThreadExecutionState falló (error " +
            std::to_string(::GetLastError()) + ")");
        return;
      }
      std::this_thread::sleep_for(kCada);
    }
  }).detach();
}

}  // namespace interfaz_tramelio
