#include "comun/tiempo.h"

#include <ctime>

#include <gtest/gtest.h>

namespace {

comun::Instante instante_local(int anio, int mes, int dia, int h, int m, int s) {
  std::tm tm{};
  tm.tm_year = anio - 1900;
  tm.tm_mon = mes - 1;
  tm.tm_mday = dia;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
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
