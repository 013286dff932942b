#include "comun/tiempo.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include "comun/detencion.h"

namespace {

comun::Instante instante_local(int anio, int mes, int dia, int h, int m, int s) {
  std::tm tm{};
  tm.tm_year = anio - 1900;
  tm.tm_mon = mes - 1;
  tm.tm_mday = dia;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  // -1 makes mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  return comun::Reloj::from_time_t(std::mktime(&tm));
}

TEST(Tiempo, LosTresFormatosDeMarca) {
  const auto t = instante_local(2025, 3, 5, 8, 7, 6);
  EXPECT_EQ(comun::marca_registro(t), "2025-03-05 08:07:06");
  EXPECT_EQ(comun::marca_archivo(t), "2025-03-05_08-07-06");
  EXPECT_EQ(comun::marca_iso(t), "2025-03-05T08:07:06");
  EXPECT_EQ(comun::fecha_local(t), "2025-03-05");
}

TEST(Tiempo, LecturaDeMarcasLocales) {
  const auto t = instante_local(2025, 3, 5, 13, 30, 0);
  EXPECT_EQ(comun::leer_marca_local("2025-03-05T13:30:00"), t);
  EXPECT_EQ(comun::leer_marca_local("2025-03-05 13:30:00"), t);
  EXPECT_EQ(comun::leer_marca_local("2025-03-05T13:30:00.123456"), t);
  EXPECT_FALSE(comun::leer_marca_local("ayer"));
  EXPECT_FALSE(comun::leer_marca_local("2025-03-05T13:30:00zz"));
  // A year the clock cannot hold is no time, rather than one wrapped into the past.
  EXPECT_FALSE(comun::leer_marca_local("9999-12-31T23:59:59"));
  EXPECT_EQ(comun::leer_marca_local("2200-01-01 00:00:00"), instante_local(2200, 1, 1, 0, 0, 0));
}

}  // namespace

namespace {

// Asks the stop from another thread once `tras` has passed, as the window does.
class DetencionDesdeOtroHilo {
 public:
  explicit DetencionDesdeOtroHilo(std::chrono::milliseconds tras)
      : hilo_([tras] {
          std::this_thread::sleep_for(tras);
          comun::pedir_detencion();
        }) {}
  ~DetencionDesdeOtroHilo() {
    hilo_.join();
    comun::olvidar_detencion();
  }

 private:
  std::thread hilo_;
};

// Far longer than any test may take: only a stop ends it.
constexpr int kPausaLarguisima = 600000;

}  // namespace

TEST(Pausas, UnaDetencionCortaLaPausaYLaTareaSeEntera) {
  ASSERT_GT(comun::ms_escalados(kPausaLarguisima), 1000);
  {
    const DetencionDesdeOtroHilo detencion(std::chrono::milliseconds(100));
    EXPECT_THROW(comun::esperar_ms(kPausaLarguisima), comun::TareaDetenida);
  }
  {
    // On the way out (the browser about to close) the stop only shortens it.
    const DetencionDesdeOtroHilo detencion(std::chrono::milliseconds(100));
    EXPECT_NO_THROW(comun::esperar_ms_salvo_detencion(kPausaLarguisima));
  }
}

TEST(Pausas, UnaDetencionPedidaAntesSeVeEnLaPausaSiguienteYOlvidadaYaNo) {
  comun::pedir_detencion();
  EXPECT_THROW(comun::esperar_ms(kPausaLarguisima), comun::TareaDetenida);
  EXPECT_THROW(comun::esperar_ms(0), comun::TareaDetenida);
  EXPECT_THROW(comun::detener_si_se_pidio(), comun::TareaDetenida);
  comun::olvidar_detencion();
  EXPECT_NO_THROW(comun::detener_si_se_pidio());
  const std::int64_t antes = comun::ms_esperados_en_este_hilo();
  comun::esperar_ms(50);
  EXPECT_GE(comun::ms_esperados_en_este_hilo() - antes, comun::ms_escalados(50));
}
