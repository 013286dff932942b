// The main window on the laptops lawyers have: where and how large it opens,
// what of it is remembered, and that every button shows its whole text.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "comun/archivos.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/ventana/geometria_ventana.h"
#include "interfaz_tramelio/ventana/preferencias_ventana.h"
#include "ventana_prueba.h"

namespace pruebas_ventana {
namespace {

using interfaz_tramelio::geometria_de_apertura;
using interfaz_tramelio::kTamanoPreferido;

// Available areas, in logical pixels.
const QRect kPortatil(0, 0, 1366, 728);      // 1366×768 less a 40-pixel taskbar
const QRect kPortatilEntero(0, 0, 1366, 768);
const QRect kEscalado(0, 0, 1280, 720);      // 1920×1080 at 150 %
// The same 1280×720 screen with 40 pixels of height taken off.
const QRect kEscaladoConBarra(0, 0, 1280, 680);
const QRect kGrande(0, 0, 1920, 1040);
// Starts at x = 1920, where kGrande ends, so the two areas touch without overlapping: a frame at x
// = 2000 lies wholly in this one.
const QRect kSegundoMonitor(1920, 0, 1600, 1000);

// One call to geometria_de_apertura and the answer it must give. An empty `recordada` stands for
// no remembered frame. `areas` needs at least one entry, because the test passes its first one as
// the third argument. `esperada` is the normal frame even in rows where `maximizada` is true.
struct CasoApertura {
  const char* nombre;
  std::optional<QRect> recordada;
  bool recordada_maximizada;
  QList<QRect> areas;
  QRect esperada;
  bool maximizada;
};

// gtest puts this into the test's name, so a `nombre` may hold just letters, digits and
// underscores, and may not repeat within the table.
std::string nombre_de(const ::testing::TestParamInfo<CasoApertura>& info) { return info.param.nombre; }

class GeometriaDeApertura : public ::testing::TestWithParam<CasoApertura> {};

// Checks the result twice: exactly against the row, then against the areas alone, so a row whose
// expected frame lay off the screen would fail as well.
TEST_P(GeometriaDeApertura, CabeEnElAreaYRespetaLoRecordadoQueSeVe) {
  const CasoApertura& c = GetParam();
  const interfaz_tramelio::Apertura abierta =
      geometria_de_apertura({.geometria = c.recordada, .maximizada = c.recordada_maximizada}, c.areas, c.areas.front());
  // In the 10×10 case, taking the frame's allowance from the screen leaves a negative size; the
  // expected 1×1 shows that the result must stop at one pixel.
  EXPECT_EQ(abierta.geometria, c.esperada);
  EXPECT_EQ(abierta.maximizada, c.maximizada);
  // A single area must hold the whole frame. A frame split between two touching monitors fails
  // here, even with all its pixels on some screen.
  bool en_alguna = false;
  for (const QRect& area : c.areas) en_alguna = en_alguna || area.contains(abierta.geometria);
  EXPECT_TRUE(en_alguna) << "la ventana se abre fuera de toda pantalla";
}

// The expected frames come from the area less 16 pixels of width and 48 of height. On kPortatil
// that leaves 1350×680, so 1200×760 shrinks to 1200×680, is centred at x = (1350 − 1200) / 2 = 75,
// y = 0, and opens maximized because it had to shrink. A remembered frame that shows enough is
// pushed in: 900×600 at (900, 300) goes to x = 1350 − 900 = 450, y = 680 − 600 = 80. With just 66
// pixels showing, at x = 1300, it is centred instead, at (225, 40).
INSTANTIATE_TEST_SUITE_P(
    VentanaAlAbrir, GeometriaDeApertura,
    ::testing::Values(
        CasoApertura{"SinRecuerdoEnPantallaGrande", std::nullopt, false, {kGrande}, QRect(352, 116, 1200, 760), false},
        CasoApertura{"SinRecuerdoEnMonitor1600", std::nullopt, false, {QRect(0, 0, 1600, 1000)},
                     QRect(192, 96, 1200, 760), false},
        CasoApertura{"SinRecuerdoEnPortatil", std::nullopt, false, {kPortatil}, QRect(75, 0, 1200, 680), true},
        CasoApertura{"SinRecuerdoEnPortatilSinBarraDeTareas", std::nullopt, false, {kPortatilEntero},
                     QRect(75, 0, 1200, 720), true},
        CasoApertura{"SinRecuerdoEscalado", std::nullopt, false, {kEscalado}, QRect(32, 0, 1200, 672), true},
        CasoApertura{"SinRecuerdoEscaladoConBarra", std::nullopt, false, {kEscaladoConBarra}, QRect(32, 0, 1200, 632),
                     true},
        CasoApertura{"RecordadaQueSeVe", QRect(100, 80, 1000, 700), false, {kGrande}, QRect(100, 80, 1000, 700), false},
        CasoApertura{"RecordadaMaximizada", QRect(100, 80, 1000, 700), true, {kGrande}, QRect(100, 80, 1000, 700), true},
        CasoApertura{"RecordadaEnElSegundoMonitor", QRect(2000, 50, 1400, 900), false, {kGrande, kSegundoMonitor},
                     QRect(2000, 50, 1400, 900), false},
        CasoApertura{"RecordadaEnUnMonitorQueYaNoEsta", QRect(2000, 50, 1000, 700), false, {kGrande},
                     QRect(452, 146, 1000, 700), false},
        CasoApertura{"RecordadaMuyLejos", QRect(-30000, -30000, 900, 600), false, {kPortatil}, QRect(225, 40, 900, 600),
                     false},
        CasoApertura{"RecordadaCasiFuera", QRect(1300, 100, 900, 600), false, {kPortatil}, QRect(225, 40, 900, 600),
                     false},
        CasoApertura{"RecordadaConLaCabezaArribaDeLaPantalla", QRect(200, -500, 900, 400), false, {kPortatil},
                     QRect(225, 140, 900, 400), false},
        CasoApertura{"RecordadaMasGrandeQueLaPantallaDeHoy", QRect(50, 40, 1600, 1000), false, {kPortatil},
                     QRect(0, 0, 1350, 680), true},
        CasoApertura{"RecordadaAsomadaSeMeteEntera", QRect(900, 300, 900, 600), false, {kPortatil},
                     QRect(450, 80, 900, 600), false},
        // A screen smaller than a title bar (a broken driver's): still a window on it.
        CasoApertura{"PantallaDiminuta", std::nullopt, false, {QRect(0, 0, 10, 10)}, QRect(0, 0, 1, 1), true}),
    nombre_de);

// ---- The real window at the sizes it opens in ------------------------------------

// True when every ancestor of `w` shows the whole of it, up to the window or
// the scrolling body's content: what scrolls out of view is shown once scrolled.
bool entero_a_la_vista(const QWidget* w) {
  // Climbs one parent at a time, because a widget can fit its direct parent and still be cut by a
  // container further up.
  for (const QWidget* padre = w->parentWidget(); padre != nullptr; padre = padre->parentWidget()) {
    // Has to come before the fit check: content below the fold lies outside the viewport's
    // rectangle and would be reported as cut. By this point the widget has been checked against
    // the scrolled content itself.
    if (qobject_cast<const QScrollArea*>(padre->parentWidget()) != nullptr) return true;  // the viewport
    // mapTo gives the corner of `w` in this ancestor's coordinates, so the rectangle compared is
    // that of the original widget and not of the ancestor below.
    if (!padre->rect().contains(QRect(w->mapTo(padre, QPoint(0, 0)), w->size()))) return false;
    if (padre->isWindow()) return true;
  }
  return true;
}

// Null when no screen has that name; Qt owns the screen that is returned.
QScreen* pantalla_llamada(const QString& nombre) {
  for (QScreen* p : QGuiApplication::screens()) {
    if (p->name() == nombre) return p;
  }
  return nullptr;
}

// Stands in for an earlier session's close by writing the preferences file directly. Call it
// before abrir(), so that the window finds the frame when it opens. Messages from the writer are
// dropped.
void recordar(const QRect& marco, bool maximizada = false) {
  interfaz_tramelio::guardar_preferencias_ventana({.geometria = marco, .maximizada = maximizada},
                                                  [](std::string_view) {});
}

// Each screen the test environment has, by its name.
class DisposicionVentana : public VentanaConMotorFalso, public ::testing::WithParamInterface<const char*> {};

TEST_P(DisposicionVentana, CabeYCadaBotonMuestraSuTextoEntero) {
  QScreen* pantalla = pantalla_llamada(GetParam());
  // An assertion that ends the test, since the next line dereferences the pointer.
  ASSERT_NE(pantalla, nullptr);
  const QRect area = pantalla->availableGeometry();
  // Last closed at the design's size in that screen's corner.
  recordar(QRect(area.topLeft(), kTamanoPreferido));
  AppTramelio& v = abrir();
  // Lets pending show, resize and layout events run; the sizes read below would otherwise be those
  // from before the layout settled.
  dejar_correr(std::chrono::milliseconds(50));

  EXPECT_EQ(v.screen(), pantalla);
  // A minimum larger than the area would stop the window from shrinking to the screen, whatever
  // frame was worked out for it.
  EXPECT_LE(v.minimumSize().width(), area.width());
  EXPECT_LE(v.minimumSize().height(), area.height());
  EXPECT_LE(v.minimumSizeHint().height(), area.height()) << "lo que no cabe tiene que desplazarse, no agrandar la ventana";
  EXPECT_LE(v.minimumSizeHint().width(), area.width());
  // Uses the outer frame rather than geometry(), so a title bar or border past the edge of the
  // screen also fails.
  const QRect marco = v.frameGeometry();
  EXPECT_TRUE(area.contains(marco)) << "abre en " << marco.x() << "," << marco.y() << " " << marco.width() << "×"
                                    << marco.height();

  int vistos = 0;
  for (QPushButton* b : v.findChildren<QPushButton*>()) {
    // Leaves out buttons that are hidden inside the window, such as those on a page not showing,
    // whose sizes may never have been laid out.
    if (!b->isVisibleTo(&v)) continue;
    ++vistos;
    const std::string texto = b->text().toStdString();
    // A button narrower than its size hint has less room than its text and padding ask for.
    EXPECT_GE(b->width(), b->sizeHint().width()) << texto;
    EXPECT_GE(b->height(), b->sizeHint().height()) << texto;
    EXPECT_TRUE(entero_a_la_vista(b)) << texto << ": lo que lo rodea lo corta";
  }
  // Without this, a window in which no button was found would pass, as the loop would have checked
  // nothing.
  EXPECT_GT(vistos, 0);
}

// These must match the screen names in the JSON of entorno_qt.cpp; a name missing there ends its
// test at the null check.
INSTANTIATE_TEST_SUITE_P(VentanaEnPortatiles, DisposicionVentana, ::testing::Values("monitor", "portatil", "portatil_escalado"),
                         [](const ::testing::TestParamInfo<const char*>& caso) { return std::string(caso.param); });

class VentanaRecordada : public VentanaConMotorFalso {};

// The extra space of a larger window has to reach the tracking list. Growing from 1200×760 to
// 1600×1000 adds 400×240 pixels, of which the list must gain more than 200 in width and 100 in
// height.
TEST_F(VentanaRecordada, LaListaDeSeguimientoTomaElLugarDeUnaVentanaMasGrande) {
  const QRect grande = pantalla_llamada("monitor")->availableGeometry();
  recordar(QRect(grande.topLeft(), QSize(1200, 760)));
  AppTramelio& v = abrir();
  // Fixes the starting size explicitly, so the comparison doesn't depend on the frame chosen at
  // opening.
  v.resize(1200, 760);
  dejar_correr(std::chrono::milliseconds(50));
  const QSize antes = v.vista_seguimiento().size();
  v.resize(1600, 1000);
  dejar_correr(std::chrono::milliseconds(50));
  EXPECT_GT(v.vista_seguimiento().height(), antes.height() + 100);
  EXPECT_GT(v.vista_seguimiento().width(), antes.width() + 200);
}

// A full round trip through the window itself: set a frame, close, open again and compare.
TEST_F(VentanaRecordada, VuelveConElTamanoYLaPosicionConQueSeCerro) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect marco(area.x() + 40, area.y() + 30, 1000, 650);
  AppTramelio& primera = abrir();
  // Leaves any maximized state first, so that the frame set next is the window's normal one.
  primera.showNormal();
  primera.setGeometry(marco);
  dejar_correr(std::chrono::milliseconds(50));
  cerrar();
  // Separates the two halves of the trip: if this fails, closing saved nothing and the comparison
  // below says little about reading.
  EXPECT_NE(leer_si_existe(interfaz_tramelio::ruta_preferencias_ventana()), "");

  EXPECT_EQ(abrir().geometry(), marco);
  EXPECT_FALSE(ventana->isMaximized());
}

// While maximized, the window covers the screen, yet the file must keep the 900×600 normal frame;
// saving the current geometry instead would lose the size to restore to.
TEST_F(VentanaRecordada, MaximizadaVuelveMaximizadaYConSuMarcoNormal) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect marco(area.x() + 60, area.y() + 50, 900, 600);
  recordar(marco, true);
  AppTramelio& v = abrir();
  dejar_correr(std::chrono::milliseconds(50));
  EXPECT_TRUE(v.isMaximized());
  cerrar();
  // Any complaint from the reader fails the test, so the file written on closing must parse
  // without a message.
  const interfaz_tramelio::PreferenciasVentana leidas =
      interfaz_tramelio::leer_preferencias_ventana([](std::string_view l) { ADD_FAILURE() << l; });
  EXPECT_TRUE(leidas.maximizada);
  EXPECT_EQ(leidas.geometria, marco);
}

TEST_F(VentanaRecordada, UnaPosicionFueraDeTodaPantallaSeIgnora) {
  // Far beyond the test screens, which end at x = 2966 + 1280 = 4246. The position is dropped but
  // the 900×600 size is kept.
  recordar(QRect(40000, 30000, 900, 600));
  AppTramelio& v = abrir();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(area.contains(v.geometry())) << v.x() << "," << v.y();
  EXPECT_EQ(v.size(), QSize(900, 600).boundedTo(area.size()));
}

TEST_F(VentanaRecordada, SinArchivoAbreConSuTamanoDeSiempre) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  AppTramelio& v = abrir();
  // normalGeometry() gives the unmaximized size, so the check also holds on a small screen where
  // the window opens maximized. On the 1600×1000 monitor the bound leaves 1200×760 untouched.
  EXPECT_EQ(v.normalGeometry().size(), kTamanoPreferido.boundedTo(area.size() - interfaz_tramelio::kReservaMarco));
  // A missing file is the ordinary first run and must not be logged, unlike the unreadable ones
  // tested below.
  EXPECT_EQ(consola().find("preferencias"), std::string::npos) << consola();
}

// Each parameter is the whole content of a preferences file, among them JSON cut off halfway and
// well-formed JSON whose top level is an array or a string.
class PreferenciasRotas : public VentanaConMotorFalso, public ::testing::WithParamInterface<const char*> {};

TEST_P(PreferenciasRotas, NoImpidenAbrirYSeDicenEnElLog) {
  // Must be in place before abrir(), which is when the window reads it.
  comun::escribir_archivo_atomico(interfaz_tramelio::ruta_preferencias_ventana(), GetParam());
  AppTramelio& v = abrir();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(v.normalGeometry().size(), kTamanoPreferido.boundedTo(area.size() - interfaz_tramelio::kReservaMarco));
  EXPECT_NE(consola().find("No pude leer las preferencias de la ventana"), std::string::npos) << consola();
  // The next close writes it anew, and the one after reads it.
  cerrar();
  // Opens from the file that cerrar() has just replaced; the message must be absent from this
  // window's console.
  abrir();
  EXPECT_EQ(consola().find("No pude leer las preferencias de la ventana"), std::string::npos) << consola();
}

INSTANTIATE_TEST_SUITE_P(VentanaConPreferencias, PreferenciasRotas,
                         ::testing::Values("{\"geometria\": {\"x\": 1", "", "[1, 2, 3]", "\"ventana\"",
                                           "\xff\xfe{}"));

// Frames that are no frames read as none, silently: the window opens as on its first day.
TEST_F(VentanaRecordada, UnMarcoQueNoEsDeCuatroEnterosSeIgnora) {
  // In turn: a string for a coordinate, a negative width, a width far beyond the range of int, and
  // an array in place of the object.
  for (const char* texto : {R"({"geometria": {"x": "a", "y": 0, "ancho": 900, "alto": 600}})",
                            R"({"geometria": {"x": 0, "y": 0, "ancho": -5, "alto": 600}})",
                            R"({"geometria": {"x": 0, "y": 0, "ancho": 1e300, "alto": 600}})",
                            R"({"geometria": [0, 0, 900, 600]})"}) {
    comun::escribir_archivo_atomico(interfaz_tramelio::ruta_preferencias_ventana(), texto);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(abrir().normalGeometry().size(), kTamanoPreferido.boundedTo(area.size() - interfaz_tramelio::kReservaMarco)) << texto;
    // Drops this window before the next text is written, so that each text is read by a window of
    // its own.
    ventana.reset();
  }
}

}  // namespace
}  // namespace pruebas_ventana
