/*
 * Builds an Escenario from JSON found by name, by path or already in memory, and checks it. A
 * fixture is first merged over the chain of bases it names in "basado_en"; parsear then reads the
 * merged object section by section, mostly through small functions that take a Lector and return
 * one struct, passing that struct's initial values as the defaults. The order of sections matters:
 * case files register documents, causes look up case files, and the initial list of the
 * consultation borrows from case files that causes may have titled. Cross-reference checks and the
 * completion of document titles and sizes come at the end.
 */
#include "portal_simulado/escenario.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "comun/archivos.h"
#include "comun/texto.h"
#include "portal_simulado/documentos.h"
#include "portal_simulado/etapas.h"
#include "portal_simulado/lector_json.h"

namespace portal_simulado {

using detalle::Lector;

namespace {

// A chain of "basado_en" longer than this is taken for a cycle.
constexpr int kProfundidadBase = 8;

// The order counts: jurisdiccion_desde_texto numbers the options by position, so an entry inserted
// in the middle shifts the number of those after it.
const std::vector<std::string>& jurisdicciones_por_defecto() {
  static const std::vector<std::string> lista = {
      "CSJ - CORTE SUPREMA DE JUSTICIA DE LA NACION",
      "CIV - CAMARA NACIONAL DE APELACIONES EN LO CIVIL",
      "CAF - CAMARA NACIONAL DE APELACIONES EN LO CONTENCIOSO ADMINISTRATIVO FEDERAL",
      "CCF - CAMARA NACIONAL DE APELACIONES EN LO CIVIL Y COMERCIAL FEDERAL",
      "CNE - CAMARA NACIONAL ELECTORAL",
      "CSS - CAMARA FEDERAL DE LA SEGURIDAD SOCIAL",
      "CPE - CAMARA NACIONAL DE APELACIONES EN LO PENAL ECONOMICO",
      "CNT - CAMARA NACIONAL DE APELACIONES DEL TRABAJO",
      "CFP - CAMARA CRIMINAL Y CORRECCIONAL FEDERAL",
      "CCC - CAMARA NACIONAL DE APELACIONES EN LO CRIMINAL Y CORRECCIONAL",
      "CC - CAMARA DE APELACIONES EN LO CIVIL Y COMERCIAL",
      "COM - CAMARA NACIONAL DE APELACIONES EN LO COMERCIAL",
      "CPN - CAMARA FEDERAL DE CASACION PENAL",
      "FSM - JUSTICIA FEDERAL DE SAN MARTIN",
      "FLP - JUSTICIA FEDERAL DE LA PLATA",
  };
  return lista;
}

bool es_clave_valida(const std::string& clave) {
  // The lambda takes unsigned char because std::isalnum is undefined for negative values, which a
  // plain char can hold for the bytes of an accented letter. An empty key is refused first, since
  // all_of is true on an empty range.
  return !clave.empty() && std::all_of(clave.begin(), clave.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
}

void exigir_clave(const Lector& lector, const char* campo, const std::string& clave) {
  if (!es_clave_valida(clave)) {
    lector.fallar(campo, "'" + clave + "' no sirve como identificador (letras, dígitos, '_', '-', '.')");
  }
}

// ---- Sections -----------------------------------------------------------------

Login leer_login(Lector l) {
  Login x;
  x.campos = l.opcion("campos", x.campos,
                      {{"etiquetas", CamposLogin::etiquetas},
                       {"etiquetas_sin_acento", CamposLogin::etiquetas_sin_acento},
                       {"placeholder", CamposLogin::placeholder},
                       {"sin_etiquetas", CamposLogin::sin_etiquetas}});
  x.boton = l.opcion("boton", x.boton,
                     {{"ingresar", BotonLogin::ingresar},
                      {"submit_sin_texto", BotonLogin::submit_sin_texto},
                      {"enlace_ingresar", BotonLogin::enlace_ingresar}});
  x.texto_extra = l.booleano("texto_extra", x.texto_extra);
  x.aviso = l.opcion("aviso", x.aviso,
                     {{"alerta", AvisoLogin::alerta},
                      {"aria_live", AvisoLogin::aria_live},
                      {"clase", AvisoLogin::clase},
                      {"ninguno", AvisoLogin::ninguno}});
  x.aviso_previo = l.texto("aviso_previo", x.aviso_previo);
  x.reingreso_propio = l.booleano("reingreso_propio", x.reingreso_propio);
  x.demora_ms = static_cast<int>(l.entero("demora_ms", x.demora_ms));
  l.terminar();
  return x;
}

Inicio leer_inicio(Lector l) {
  Inicio x;
  x.consultas = l.opcion("consultas", x.consultas,
                         {{"enlace_nueva_pestana", AperturaConsultas::enlace_nueva_pestana},
                          {"window_open", AperturaConsultas::window_open}});
  l.terminar();
  return x;
}

Resultado leer_resultado(Lector l) {
  Resultado x;
  // Fields left empty here are not final: completar_resultado later fills them from the case file
  // that "expediente" names.
  x.expediente = l.texto("expediente");
  x.texto_expediente = l.texto("texto_expediente");
  x.dependencia = l.texto("dependencia");
  x.caratula = l.texto("caratula");
  x.situacion = l.texto("situacion");
  x.ultima_actuacion = l.texto("ultima_actuacion");
  for (Lector p : l.objetos("partes")) {
    x.partes.push_back({p.texto("rol"), p.texto("nombre")});
    p.terminar();
  }
  x.apertura = l.opcion("apertura", x.apertura,
                        {{"ojo", Apertura::ojo},
                         {"ojo_y_descargar", Apertura::ojo_y_descargar},
                         {"ver", Apertura::ver},
                         {"abrir", Apertura::abrir},
                         {"sin_pistas", Apertura::sin_pistas},
                         {"ninguna", Apertura::ninguna}});
  l.terminar();
  return x;
}

Jurisdiccion jurisdiccion_desde_texto(const std::string& texto, std::size_t indice) {
  // The code is the text before the first " - ", trimmed and upper-cased, and the last value is
  // the position counted from 1. The second default, "CIV - CAMARA NACIONAL...", gives "CIV" and
  // "2". Without a separator, find returns npos and substr keeps the whole text as the code. Upper
  // case matters because verificar compares codes exactly with those of the causes, which
  // leer_causa also upper-cases.
  const auto guion = texto.find(" - ");
  return {texto, comun::a_mayusculas(comun::recortar(texto.substr(0, guion))), std::to_string(indice + 1)};
}

Consulta leer_consulta(Lector l) {
  Consulta x;
  x.pantalla = l.opcion("pantalla", x.pantalla, {{"formulario", Pantalla::formulario}, {"lista", Pantalla::lista}});
  x.personalizar = l.opcion("personalizar", x.personalizar,
                            {{"enlace_rol", Personalizar::enlace_rol},
                             {"a", Personalizar::a},
                             {"button", Personalizar::button},
                             {"collapse", Personalizar::collapse},
                             {"btn_filter", Personalizar::btn_filter}});
  x.desplegado = l.booleano("desplegado", x.desplegado);
  x.despliega = l.booleano("despliega", x.despliega);
  x.requiere_ver_todos = l.booleano("requiere_ver_todos", x.requiere_ver_todos);
  x.ver_todos_marcado = l.booleano("ver_todos_marcado", x.ver_todos_marcado);
  x.select_previo_unica_opcion = l.booleano("select_previo_unica_opcion", x.select_previo_unica_opcion);
  x.demora_envio_ms = static_cast<int>(l.entero("demora_envio_ms", x.demora_envio_ms));
  x.demora_apertura_ms = static_cast<int>(l.entero("demora_apertura_ms", x.demora_apertura_ms));
  for (Lector c : l.objetos("campos_extra")) {
    CampoExtra campo{c.texto("etiqueta"), c.texto("valor"), true};
    // A field with no "posicion" is placed before; the true given in the initialiser above is only
    // a placeholder for this value.
    campo.antes = c.opcion("posicion", true, {{"antes", true}, {"despues", false}});
    c.terminar();
    x.campos_extra.push_back(campo);
  }
  x.numero_inicial = l.texto("numero_inicial");
  x.anio_inicial = l.texto("anio_inicial");
  std::vector<std::string> textos = l.textos("jurisdicciones");
  // A missing list and an empty one are treated alike: both give the default jurisdictions, so the
  // consultation has options to offer in either case.
  if (textos.empty()) textos = jurisdicciones_por_defecto();
  for (std::size_t i = 0; i < textos.size(); ++i) x.jurisdicciones.push_back(jurisdiccion_desde_texto(textos[i], i));
  for (Lector r : l.objetos("lista_inicial")) x.lista_inicial.push_back(leer_resultado(r));
  l.terminar();
  return x;
}

Paginacion leer_paginacion(Lector l) {
  Paginacion x;
  x.filas_por_pagina = static_cast<int>(l.entero("filas_por_pagina", x.filas_por_pagina));
  // Expediente::paginas divides by this number, so zero must not get through.
  if (x.filas_por_pagina < 1) l.fallar("filas_por_pagina", "debe ser al menos 1");
  x.numeros = l.booleano("numeros", x.numeros);
  x.ventana = static_cast<int>(l.entero("ventana", x.ventana));
  x.numeros_inertes = l.booleano("numeros_inertes", x.numeros_inertes);
  x.numeros_redibujan = l.booleano("numeros_redibujan", x.numeros_redibujan);
  x.flecha = l.opcion("flecha", x.flecha,
                      {{"ninguna", Flecha::ninguna},
                       {"siguiente", Flecha::siguiente},
                       {"next", Flecha::next},
                       {"mayor", Flecha::mayor},
                       {"angulo", Flecha::angulo},
                       {"doble", Flecha::doble},
                       {"vacia", Flecha::vacia},
                       {"padding", Flecha::padding}});
  x.anterior = l.booleano("anterior", x.anterior);
  x.posicion = l.opcion("posicion", x.posicion,
                        {{"abajo", Posicion::abajo}, {"arriba", Posicion::arriba}, {"ambas", Posicion::ambas}});
  x.en_ultima = l.opcion("en_ultima", x.en_ultima,
                         {{"oculta", EnUltima::oculta},
                          {"deshabilitada", EnUltima::deshabilitada},
                          {"inerte", EnUltima::inerte},
                          {"recarga", EnUltima::recarga}});
  x.ultima = l.booleano("ultima", x.ultima);
  x.mecanica = l.opcion("mecanica", x.mecanica, {{"enlaces", Mecanica::enlaces}, {"js", Mecanica::js}});
  x.demora_ms = static_cast<int>(l.entero("demora_ms", x.demora_ms));
  x.filas_despues_ms = static_cast<int>(l.entero("filas_despues_ms", x.filas_despues_ms));
  x.filas_de_a_una_ms = static_cast<int>(l.entero("filas_de_a_una_ms", x.filas_de_a_una_ms));
  if (x.filas_despues_ms < 0 || x.filas_de_a_una_ms < 0) l.fallar("filas_despues_ms", "las demoras de las filas no pueden ser negativas");
  l.terminar();
  return x;
}

PerdidaSesion leer_perdida(Lector l) {
  PerdidaSesion x;
  x.pagina = static_cast<int>(l.entero("pagina", x.pagina));
  // The key is only stored here; verificar checks that the case file exists once all of them have
  // been read.
  x.expediente = l.texto("expediente");
  x.forma = l.opcion("forma", x.forma,
                     {{"redireccion_login", FormaPerdida::redireccion_login},
                      {"consulta_publica_direccion", FormaPerdida::consulta_publica_direccion},
                      {"consulta_publica_titulo", FormaPerdida::consulta_publica_titulo}});
  x.demora_ms = static_cast<int>(l.entero("demora_ms", x.demora_ms));
  x.veces = static_cast<int>(l.entero("veces", x.veces));
  x.documentos_siguen = l.booleano("documentos_siguen", x.documentos_siguen);
  l.terminar();
  return x;
}

RespuestaLenta leer_respuesta_lenta(Lector l) {
  RespuestaLenta x;
  x.de = l.opcion("de", x.de,
                  {{"pagina_expediente", RespuestaDe::pagina_expediente},
                   {"pagina_notificaciones", RespuestaDe::pagina_notificaciones},
                   {"documento", RespuestaDe::documento},
                   {"busqueda", RespuestaDe::busqueda}});
  x.pagina = static_cast<int>(l.entero("pagina", x.pagina));
  x.clave = l.texto("clave");
  x.ms = static_cast<int>(l.entero("ms", x.ms));
  x.veces = static_cast<int>(l.entero("veces", x.veces));
  if (x.ms <= 0) l.fallar("ms", "una respuesta lenta necesita una demora mayor que cero");
  l.terminar();
  return x;
}

Documento leer_documento(Lector l, const std::string& id) {
  Documento x;
  // The id comes from the caller because it is not always written inside the object: in the
  // "documentos" section it is the key, and in a row it may be a default built from the case
  // file's key.
  x.id = id;
  x.tipo = l.texto("tipo", x.tipo);
  x.tamano = l.tamano("tamano", x.tamano);
  x.nombre = l.texto("nombre");
  x.nombre_extendido = l.booleano("nombre_extendido", x.nombre_extendido);
  x.disposicion = l.opcion("disposicion", x.disposicion,
                           {{"adjunto", Disposicion::adjunto},
                            {"en_linea", Disposicion::en_linea},
                            {"ninguna", Disposicion::ninguna}});
  x.status = static_cast<int>(l.entero("status", x.status));
  x.cortar_en = l.tamano_opcional("cortar_en");
  x.demora_inicial_ms = static_cast<int>(l.entero("demora_inicial_ms", x.demora_inicial_ms));
  x.bytes_por_segundo = l.tamano("bytes_por_segundo", x.bytes_por_segundo);
  x.sin_fin = l.booleano("sin_fin", x.sin_fin);
  x.vacio = l.booleano("vacio", x.vacio);
  x.goteo_cabeceras_ms = static_cast<int>(l.entero("goteo_cabeceras_ms", x.goteo_cabeceras_ms));
  x.redirigir_a = l.texto("redirigir_a");
  x.titulo = l.texto("titulo");
  l.terminar();
  return x;
}

// ---- Generated proceedings (long case files for benchmarks) ----------------

// Days since 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
std::int64_t dias_desde_civil(std::int64_t a, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the previous one. The leap day
  // then falls at the end of the year and does not shift the months after it.
  a -= m <= 2;
  // Integer division truncates towards zero, so negative years are moved down by 399 first to land
  // in the right 400-year era.
  const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
  const auto ade = static_cast<unsigned>(a - era * 400);
  // Day of the March-based year, from 0. The expression (153 * month + 2) / 5 gives the days
  // before each month, with March as 0: April is 155 / 5 = 31 and May 308 / 5 = 61.
  const unsigned dda = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned dde = ade * 365 + ade / 4 - ade / 100 + dda;
  // An era of 400 years has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
  // For 28/02/2025 the shifted year is 2024, so era 5, year 24 of it and day 364 of that year; dde
  // is 8760 + 6 + 364 = 9130 and the result is 730485 + 9130 - 719468 = 20147.
  return era * 146097 + static_cast<std::int64_t>(dde) - 719468;
}

std::string civil_desde_dias(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto dde = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365. The last term matters only on
  // the final day of an era: for dde 146096 the result is 145999 / 365 = 399, where without it the
  // division would give a year 400 that the era does not have.
  const unsigned ade = (dde - dde / 1460 + dde / 36524 - dde / 146096) / 365;
  const unsigned dda = dde - (365 * ade + ade / 4 - ade / 100);
  const unsigned mp = (5 * dda + 2) / 153;
  const unsigned d = dda - (153 * mp + 2) / 5 + 1;
  // Back from March-based months to calendar ones: 0 to 9 are March to December, 10 and 11 are
  // January and February. These last two belong to the next calendar year, hence the (m <= 2)
  // added to the year below. Day 20147 gives month 11, which is February, and comes out as
  // "28/02/2025".
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t a = static_cast<std::int64_t>(ade) + era * 400 + (m <= 2);
  char texto[48];
  std::snprintf(texto, sizeof texto, "%02u/%02u/%04lld", d, m, static_cast<long long>(a));
  return texto;
}

std::int64_t dias_de_fecha(const Lector& l, const std::string& fecha) {
  unsigned d = 0, m = 0;
  int a = 0;
  // All three numbers must be present. The date becomes a day count so that generar_actuaciones
  // can step back by plain subtraction, leaving month and year ends to civil_desde_dias.
  if (std::sscanf(fecha.c_str(), "%u/%u/%d", &d, &m, &a) != 3) l.fallar("fecha_inicial", "se esperaba dd/mm/aaaa");
  return dias_desde_civil(a, m, d);
}

void generar_actuaciones(Lector g, Expediente& exp, std::map<std::string, Documento>& documentos) {
  static const std::vector<std::string> kTipos = {"DESPACHO", "ESCRITO AGREGADO", "CEDULA ELECTRONICA", "PROVEIDO"};
  // A count of zero, the default, or a negative one generates no rows, as the loop below never
  // starts.
  const auto cantidad = g.entero("cantidad", 0);
  const std::uint64_t tamano = g.tamano("tamano", 4096);
  std::vector<std::string> tipos = g.textos("tipos");
  if (tipos.empty()) tipos = {"application/pdf"};
  const std::int64_t primer_dia = dias_de_fecha(g, g.texto("fecha_inicial", "28/02/2025"));
  const std::string oficina = g.texto("oficina", "SECRETARIA N. 1");
  g.terminar();
  for (std::int64_t i = 0; i < cantidad; ++i) {
    Documento doc;
    // The "g" keeps generated ids apart from the default ids of listed rows: the first generated
    // document of case file "a" is "a-g1", while the first listed row would use "a-1".
    doc.id = exp.clave + "-g" + std::to_string(i + 1);
    // Document types and row types each cycle through their own list with the same index. With two
    // document types and the four row types, row 4 (counting from 0) takes the first of both
    // again.
    doc.tipo = tipos[static_cast<std::size_t>(i) % tipos.size()];
    doc.tamano = tamano;
    Actuacion a;
    // Rows go from newest to oldest, one day apart: starting at 28/02/2025, row 1 is 27/02/2025
    // and row 28 is 31/01/2025. The number in the detail falls in the same direction, so with
    // three rows they read 3, 2, 1.
    a.fecha = civil_desde_dias(primer_dia - i);
    a.oficina = oficina;
    a.tipo = kTipos[static_cast<std::size_t>(i) % kTipos.size()];
    a.detalle = "Actuación número " + std::to_string(cantidad - i);
    a.documento = doc.id;
    // The view option is offered only for PDFs; the type is lower-cased so that its spelling in
    // the scenario does not matter.
    a.ver = comun::contiene(comun::a_minusculas(doc.tipo), "pdf");
    exp.actuaciones.push_back(a);
    // The row holds only the id; the document itself goes into the scenario's shared map, where
    // completar_documentos and Escenario::documento look it up.
    documentos[doc.id] = doc;
  }
}

// ---- Case files ---------------------------------------------------------------

std::string leer_documento_de_actuacion(Lector& l, const std::string& id_defecto,
                                        std::map<std::string, Documento>& documentos) {
  // A row's document has three forms. Absent, the row has none and gets an empty id. As a text, it
  // is a reference to a document defined elsewhere. As an object, it is defined in place and
  // registered in the shared map.
  const comun::Registro* v = l.valor("documento");
  if (!v) return "";
  // The reference is not checked here, because the document may be defined in a row that has not
  // been read yet; verificar does it when the map is complete.
  if (v->is_string()) return v->get<std::string>();
  Lector doc(*v, l.donde() + ".documento");
  std::string id = doc.texto("id", id_defecto);
  exigir_clave(doc, "id", id);
  // Assignment replaces whatever the map already held under this id, so an inline document wins
  // over one of the "documentos" section with the same id.
  documentos[id] = leer_documento(doc, id);
  return id;
}

Actuacion leer_actuacion(Lector l, const std::string& id_defecto, std::map<std::string, Documento>& documentos) {
  Actuacion x;
  x.fecha = l.texto("fecha");
  x.oficina = l.texto("oficina");
  x.tipo = l.texto("tipo");
  x.detalle = l.texto("detalle");
  x.firmante = l.texto("firmante");
  x.con_detalle = l.booleano("con_detalle", x.con_detalle);
  x.documento = leer_documento_de_actuacion(l, id_defecto, documentos);
  x.ver = l.booleano("ver", x.ver);
  x.descargar = l.booleano("descargar", x.descargar);
  x.href_descargar = l.texto("href_descargar");
  l.terminar();
  return x;
}

Expediente leer_expediente(Lector l, const std::string& clave, const comun::Registro& paginacion_general,
                           std::map<std::string, Documento>& documentos) {
  Expediente x;
  x.clave = clave;
  x.titulo = l.texto("titulo");
  x.caratula = l.texto("caratula");
  x.dependencia = l.texto("dependencia");
  x.situacion = l.texto("situacion");
  const comun::Registro* propia = l.valor("paginacion");
  // The case file's own pagination is laid over the general one before reading, so it needs to
  // name only what differs. An empty object stands in when it has none.
  const comun::Registro paginacion = detalle::fusionar(paginacion_general, propia ? *propia : comun::Registro::object());
  x.paginacion = leer_paginacion(Lector(paginacion, l.donde() + ".paginacion"));
  const auto filas = l.objetos("actuaciones");
  for (std::size_t i = 0; i < filas.size(); ++i) {
    // The default id uses the row's position from 1, so an inline document without an id in the
    // third row of case file "a" is "a-3". Moving rows therefore renames such documents.
    x.actuaciones.push_back(leer_actuacion(filas[i], clave + "-" + std::to_string(i + 1), documentos));
  }
  // Generated rows are appended after the listed ones, so a listed first row still supplies the
  // latest date that completar_resultado takes.
  if (auto g = l.objeto("generar")) generar_actuaciones(*g, x, documentos);
  l.terminar();
  return x;
}

// ---- Causes and what they take from their case files ------------------------

void completar_resultado(Resultado& r, const Escenario& e, const std::string& texto_por_defecto) {
  // Values written in the scenario win, as only empty fields are filled. For the text, the
  // caller's default comes next and the case file's title last; the title is reached only when the
  // caller passes an empty default, as parsear does for the initial list.
  if (r.texto_expediente.empty()) r.texto_expediente = texto_por_defecto;
  if (r.expediente.empty()) return;
  // Throws ErrorEscenario on an unknown key. For the initial list this is where a wrong case file
  // is detected; leer_causa checks its own results beforehand.
  const Expediente& exp = e.expediente(r.expediente);
  if (r.texto_expediente.empty()) r.texto_expediente = exp.titulo;
  if (r.dependencia.empty()) r.dependencia = exp.dependencia;
  if (r.caratula.empty()) r.caratula = exp.caratula;
  if (r.situacion.empty()) r.situacion = exp.situacion;
  // The first row is taken as the latest one, so rows are expected newest first. The emptiness
  // check protects front(), which is undefined on an empty vector.
  if (r.ultima_actuacion.empty() && !exp.actuaciones.empty()) r.ultima_actuacion = exp.actuaciones.front().fecha;
}

Causa leer_causa(Lector l, Escenario& e) {
  Causa x;
  x.jurisdiccion = comun::a_mayusculas(l.texto("jurisdiccion"));
  x.numero = l.texto_o_numero("numero");
  x.anio = l.texto_o_numero("anio");
  x.ingreso_directo = l.texto("ingreso_directo");
  x.falla_busqueda = l.booleano("falla_busqueda", x.falla_busqueda);
  const std::string unico = l.texto("expediente");
  for (Lector r : l.objetos("resultados")) x.resultados.push_back(leer_resultado(r));
  // "expediente" is a short form for a single result. When both forms are given, it goes ahead of
  // those listed in "resultados", and its empty fields are filled below like the others.
  if (!unico.empty()) {
    Resultado r;
    r.expediente = unico;
    x.resultados.insert(x.resultados.begin(), r);
  }
  if (x.jurisdiccion.empty() || x.numero.empty() || x.anio.empty()) {
    l.fallar("jurisdiccion", "una causa necesita jurisdiccion, numero y anio");
  }
  // The number is padded here only for display; x.numero keeps the digits as the scenario wrote
  // them.
  const std::string texto = texto_causa(x.jurisdiccion, x.numero, x.anio);
  for (const std::string& clave : {x.ingreso_directo, unico}) {
    if (clave.empty()) continue;
    // The check uses count because operator[], used on the next line, would silently create an
    // empty case file for an unknown key.
    if (!e.expedientes.count(clave)) l.fallar("expediente", "no existe el expediente '" + clave + "'");
    // An untitled case file takes the cause's text, for example "CIV 000123/2024". If several
    // causes name it, the first one read gives the title, since later ones find it filled.
    if (e.expedientes[clave].titulo.empty()) e.expedientes[clave].titulo = texto;
  }
  for (Resultado& r : x.resultados) {
    // A result may name no case file at all; it then keeps its own fields and receives only the
    // cause's text.
    if (!r.expediente.empty() && !e.expedientes.count(r.expediente)) {
      l.fallar("resultados", "no existe el expediente '" + r.expediente + "'");
    }
    completar_resultado(r, e, texto);
  }
  l.terminar();
  return x;
}

// A PDF without a title of its own shows the proceeding it belongs to; then
// every size is raised to the smallest valid file of its type, so that the
// scenario tells the size the portal really serves.
void completar_documentos(Escenario& e) {
  for (const auto& [clave, exp] : e.expedientes) {
    for (const Actuacion& a : exp.actuaciones) {
      const auto it = e.documentos.find(a.documento);
      // Rows without a document end here too, because no document is registered under an empty id.
      // When several rows share a document, the first one with a type or a detail gives the title.
      if (it == e.documentos.end() || !it->second.titulo.empty()) continue;
      // With both parts the title reads like "DESPACHO - Actuación número 3"; with one of them
      // empty, the other stands alone without the dash.
      it->second.titulo = a.tipo.empty() ? a.detalle : a.detalle.empty() ? a.tipo : a.tipo + " - " + a.detalle;
    }
  }
  // Must follow the titles: a PDF's smallest size includes its title text, so sizes computed
  // earlier could be too small. The result is the larger of the declared size and that minimum, so
  // a size is never lowered.
  for (auto& [id, d] : e.documentos) d.tamano = ContenidoDocumento(d).tamano();
}

// Checks what a single section cannot know by itself, namely references between sections, so it
// runs after all of them are read. It throws ErrorEscenario at the first problem found.
void verificar(const Escenario& e) {
  const auto falla = [&](const std::string& motivo) { throw ErrorEscenario("Escenario '" + e.nombre + "': " + motivo); };
  if (e.credenciales.usuario.empty() || e.credenciales.contrasena.empty()) falla("faltan las credenciales");
  for (const auto& [clave, exp] : e.expedientes) {
    for (const Actuacion& a : exp.actuaciones) {
      if (!a.documento.empty() && !e.documentos.count(a.documento)) {
        falla("el expediente '" + clave + "' usa el documento inexistente '" + a.documento + "'");
      }
    }
  }
  for (const Causa& c : e.causas) {
    // Codes must match exactly; both sides were upper-cased on reading. A scenario with its own
    // jurisdiction list must therefore include the code of every cause it defines.
    const bool ofrecida = std::any_of(e.consulta.jurisdicciones.begin(), e.consulta.jurisdicciones.end(),
                                      [&](const Jurisdiccion& j) { return j.codigo == c.jurisdiccion; });
    if (!ofrecida) falla("la jurisdicción " + c.jurisdiccion + " no está entre las opciones de la consulta");
  }
  if (!e.perdida_sesion.expediente.empty() && !e.expedientes.count(e.perdida_sesion.expediente)) {
    falla("perdida_sesion nombra el expediente inexistente '" + e.perdida_sesion.expediente + "'");
  }
}

Escenario parsear(const comun::Registro& datos, const std::string& nombre_defecto) {
  Lector l(datos, nombre_defecto.empty() ? "escenario" : nombre_defecto);
  Escenario e;
  e.nombre = l.texto("nombre", nombre_defecto);
  e.descripcion = l.texto("descripcion");
  if (auto c = l.objeto("credenciales")) {
    e.credenciales = {c->texto("usuario"), c->texto("contrasena")};
    c->terminar();
  }
  if (auto s = l.objeto("login")) e.login = leer_login(*s);
  if (auto s = l.objeto("inicio")) e.inicio = leer_inicio(*s);
  if (auto s = l.objeto("perdida_sesion")) e.perdida_sesion = leer_perdida(*s);
  e.globales_redefinidos = l.booleano("globales_redefinidos", false);
  if (auto s = l.objeto("documentos")) {
    // The keys are taken from the raw JSON, as they are ids chosen by the scenario and not fixed
    // names; the Lector then opens each one. at() finds the section because objeto has just
    // returned it.
    for (const auto& [id, v] : datos.at("documentos").items()) {
      exigir_clave(*s, "documentos", id);
      e.documentos[id] = leer_documento(*s->objeto(id.c_str()), id);
    }
    s->terminar();
  }
  const comun::Registro* paginacion = l.valor("paginacion");
  const comun::Registro paginacion_general = paginacion ? *paginacion : comun::Registro::object();
  // The result is dropped on purpose; each case file reads its own merged copy later.
  leer_paginacion(Lector(paginacion_general, "paginacion"));  // its mistakes show even without case files
  if (auto s = l.objeto("expedientes")) {
    for (const auto& [clave, v] : datos.at("expedientes").items()) {
      exigir_clave(*s, "expedientes", clave);
      // The document map is passed along because inline and generated documents are added to it,
      // so the "documentos" section has to be read before this point.
      e.expedientes[clave] = leer_expediente(*s->objeto(clave.c_str()), clave, paginacion_general, e.documentos);
    }
    s->terminar();
  }
  // Causes need the case files above: they check their keys against them and may give them a
  // title.
  for (Lector c : l.objetos("causas")) e.causas.push_back(leer_causa(c, e));
  if (auto s = l.objeto("consulta")) {
    e.consulta = leer_consulta(*s);
  } else {
    // An absent section still goes through leer_consulta, because that function is what fills in
    // the default jurisdictions; verificar would otherwise find no option matching the causes.
    e.consulta = leer_consulta(Lector(comun::Registro::object(), "consulta"));
  }
  // Done after the causes, so that a case file titled by its cause passes that title on to the
  // list.
  for (Resultado& r : e.consulta.lista_inicial) completar_resultado(r, e, "");
  if (auto s = l.objeto("notificaciones")) e.notificaciones = detalle::leer_notificaciones(*s);
  for (Lector r : l.objetos("respuestas_lentas")) e.respuestas_lentas.push_back(leer_respuesta_lenta(r));
  e.conversaciones = l.opcion("conversaciones", e.conversaciones,
                              {{"ninguna", ModoConversacion::ninguna},
                               {"por_apertura", ModoConversacion::por_apertura},
                               {"una_por_sesion", ModoConversacion::una_por_sesion}});
  if (auto s = l.objeto("demoras_aleatorias")) e.demoras_aleatorias = detalle::leer_demoras_aleatorias(*s);
  e.etapas = detalle::leer_etapas(datos, l.valor("etapas"), e.nombre);
  l.terminar();
  // References are verified before documents are completed, since completar_documentos silently
  // skips a row whose document is missing. The stages are checked last, against titles and sizes
  // that are already final.
  verificar(e);
  completar_documentos(e);
  detalle::verificar_etapas(e);
  return e;
}

// ---- Files and "basado_en" --------------------------------------------------------

bool es_ruta(std::string_view nombre) {
  // Anything with a slash, a backslash or the ending ".json" is a path; the rest is a bare name.
  // So "basico" is looked up in the scenarios folder, while "basico.json" is opened as a file.
  return nombre.find('/') != std::string_view::npos || nombre.find('\\') != std::string_view::npos ||
         comun::termina_con(nombre, ".json");
}

std::string ruta_de(std::string_view nombre_o_ruta, const std::string& carpeta_relativa) {
  if (!es_ruta(nombre_o_ruta)) return comun::unir_ruta(carpeta_escenarios(), std::string(nombre_o_ruta) + ".json");
  const std::filesystem::path p = comun::ruta(nombre_o_ruta);
  // An absolute path is used as it stands. So is a relative one when there is no folder to start
  // from, in which case it is resolved against the working directory; a base named by a fixture
  // starts from that fixture's folder.
  if (p.is_absolute() || carpeta_relativa.empty()) return std::string(nombre_o_ruta);
  return comun::unir_ruta(carpeta_relativa, nombre_o_ruta);
}

// Declared ahead because the two functions call each other: reading a fixture resolves its base,
// and resolving a base reads another fixture.
comun::Registro resolver_bases(comun::Registro datos, const std::string& carpeta, int profundidad);

comun::Registro leer_fixture(const std::string& ruta, int profundidad) {
  // The depth starts at 0 and grows by one per base, so up to eight bases can be chained and the
  // ninth throws. This is what ends the recursion when two fixtures name each other.
  if (profundidad > kProfundidadBase) throw ErrorEscenario("Escenario inválido: 'basado_en' forma un ciclo en " + ruta);
  comun::Registro datos;
  try {
    datos = comun::leer_json(ruta);
  } catch (const std::exception& e) {
    // Only the reading is inside the try, so an error in a base further down keeps its own message
    // and is not wrapped again at each level.
    throw ErrorEscenario("No pude leer el escenario " + ruta + ": " + e.what());
  }
  return resolver_bases(std::move(datos), comun::texto_de_ruta(comun::ruta(ruta).parent_path()), profundidad);
}

comun::Registro resolver_bases(comun::Registro datos, const std::string& carpeta, int profundidad) {
  // Data that is not an object is returned untouched, and this is also where the recursion ends
  // for a fixture without a base.
  if (!datos.is_object() || !datos.contains("basado_en")) return datos;
  if (!datos["basado_en"].is_string()) throw ErrorEscenario("Escenario inválido: 'basado_en' debe ser un texto");
  const std::string base = datos["basado_en"].get<std::string>();
  // Removed before merging so that the key does not reach parsear; the base has already lost its
  // own in the nested call.
  datos.erase("basado_en");
  // The base goes first and the fixture's own data is laid over it. The base arrives with its own
  // bases already merged, so the nearest fixture has the last word.
  comun::Registro fusion = detalle::fusionar(leer_fixture(ruta_de(base, carpeta), profundidad + 1), datos);
  // The base's own name and description do not pass to the fixture built on it.
  if (!datos.contains("nombre")) fusion.erase("nombre");
  if (!datos.contains("descripcion")) fusion.erase("descripcion");
  return fusion;
}

}  // namespace

int Expediente::paginas() const {
  const auto n = static_cast<int>(actuaciones.size());
  // Division rounded up: 25 rows at 10 per page give 34 / 10 = 3 pages. A case file without rows
  // still has one page, the empty one.
  return std::max(1, (n + paginacion.filas_por_pagina - 1) / paginacion.filas_por_pagina);
}

// The reference points into the scenario's own map, so it is valid only while the scenario lives
// and the entry is not removed.
const Expediente& Escenario::expediente(const std::string& clave) const {
  const auto it = expedientes.find(clave);
  if (it == expedientes.end()) throw ErrorEscenario("Escenario '" + nombre + "': no existe el expediente '" + clave + "'");
  return it->second;
}

const Documento& Escenario::documento(const std::string& id) const {
  const auto it = documentos.find(id);
  if (it == documentos.end()) throw ErrorEscenario("Escenario '" + nombre + "': no existe el documento '" + id + "'");
  return it->second;
}

std::string carpeta_escenarios() {
  constexpr int kCarpetasHaciaArriba = 3;
  const std::string programa = comun::carpeta_del_programa();
  std::filesystem::path carpeta = comun::ruta(programa);
  // Looks in the program's folder and then in up to three parents, four places in all, and the
  // nearest match wins. If the program's folder is unknown the loop is skipped and the error below
  // is thrown.
  for (int nivel = 0; !programa.empty() && nivel <= kCarpetasHaciaArriba; ++nivel) {
    const std::filesystem::path candidata = carpeta / comun::ruta(PORTAL_SIMULADO_ESCENARIOS_RELATIVA);
    std::error_code ec;
    // The overload with an error code makes a folder that cannot be examined count as absent, so
    // the search goes on upwards without an exception.
    if (std::filesystem::is_directory(candidata, ec)) return comun::texto_de_ruta(candidata);
    carpeta = carpeta.parent_path();
  }
  throw ErrorEscenario("No encontré la carpeta de escenarios (" PORTAL_SIMULADO_ESCENARIOS_RELATIVA
                       ") junto al programa, en " + programa + " ni más arriba");
}

std::vector<std::string> escenarios_disponibles() {
  std::vector<std::string> nombres;
  for (const auto& entrada : std::filesystem::directory_iterator(comun::ruta(carpeta_escenarios()))) {
    if (entrada.path().extension() == ".json") nombres.push_back(comun::texto_de_ruta(entrada.path().stem()));
  }
  // Directory iteration has no defined order, so sorting makes the list the same on each run. The
  // names carry no extension, which is the form ruta_de expects for a bare name.
  std::sort(nombres.begin(), nombres.end());
  return nombres;
}

Escenario cargar_escenario(std::string_view nombre_o_ruta) {
  const std::string ruta = ruta_de(nombre_o_ruta, "");
  // The file's name without extension serves as the scenario's name when the JSON gives none.
  // resolver_bases drops an inherited name for this reason, so a derived fixture is not shown
  // under its base's name.
  return parsear(leer_fixture(ruta, 0), comun::texto_de_ruta(comun::ruta(ruta).stem()));
}

Escenario escenario_desde_json(const comun::Registro& datos) {
  // Data in memory has no folder of its own, so relative bases start from the scenarios folder.
  // That folder is located before the data is examined, so it must exist even when there is no
  // "basado_en".
  return parsear(resolver_bases(datos, carpeta_escenarios(), 0), "");
}

std::string texto_causa(const std::string& jurisdiccion, const std::string& numero, const std::string& anio) {
  // Pads the number to six digits: "civ", "123" and "2024" give "CIV 000123/2024". A number of six
  // or more characters is left whole, and the size test also keeps the unsigned subtraction from
  // wrapping around.
  const std::string n = numero.size() < 6 ? std::string(6 - numero.size(), '0') + numero : numero;
  return comun::a_mayusculas(jurisdiccion) + " " + n + "/" + anio;
}

}  // namespace portal_simulado
