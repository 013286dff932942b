// The remembered credentials: a Fernet token in .cred_cache.
//
// Its key is kept in the system's secret store where there is one: a random
// key made at the first save, which nobody can compute from what is known
// about the machine. The key derived from the home folder, the platform and
// the label is what a machine without a store uses, and what older files were
// made with: they still open, and are sealed again under the stored key.
#include "comun/almacen_secretos.h"
#include "comun/archivos.h"
#include "comun/ajustes.h"
#include "comun/cripto.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

constexpr const char* kServicioAlmacen = "Quelvo";

// The key in the system's store; with `crear`, one is made when the store
// holds none. Nothing when there is no store to use.
std::optional<std::string> clave_del_almacen(bool crear) {
  const std::string& nombre = comun::ajustes().etiqueta_credenciales;
  try {
    if (std::optional<std::string> clave = comun::leer_secreto(kServicioAlmacen, nombre)) return clave;
    if (!crear) return std::nullopt;
    const std::string nueva = comun::nueva_clave_fernet();
    comun::guardar_secreto(kServicioAlmacen, nombre, nueva);
    return nueva;
  } catch (const comun::SinAlmacenSecretos&) {
    // No store (a machine without a desktop session): the derived key, and
    // the file being readable by its owner only, protect the token.
    return std::nullopt;
  }
}

struct TokenAbierto {
  comun::Registro registro;
  bool con_clave_derivada = false;
};

TokenAbierto abrir_token(const std::string& contenido) {
  if (const std::optional<std::string> clave = clave_del_almacen(false)) {
    try {
      return {comun::desde_texto_json(comun::fernet_descifrar(*clave, contenido)), false};
    } catch (const comun::TokenInvalido&) {
      // Made before the store held a key: it opens with the derived one.
    }
  }
  return {comun::desde_texto_json(comun::fernet_descifrar(obtener_clave_credenciales(), contenido)), true};
}

void escribir_cache(const comun::Registro& registro) {
  const comun::RutasQuelvo& r = comun::rutas();
  comun::crear_carpetas(r.DATA_DIR);
  comun::escribir_archivo_atomico(r.CREDENCIALES_GUI_FILE, encriptar_credenciales(registro),
                                  comun::Permisos::solo_propietario);
}

// A file sealed under the derived key is sealed again under the store's, once
// there is a store; if that fails, the old file stays and still opens.
void pasar_a_la_clave_del_almacen(const comun::Registro& registro) {
  if (!clave_del_almacen(true)) return;
  try {
    escribir_cache(registro);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("No pude volver a cifrar las credenciales guardadas: ") + e.what());
  }
}

}  // namespace

std::string obtener_clave_credenciales() {
  const std::string material =
      comun::carpeta_personal() + comun::identificador_plataforma() + comun::ajustes().etiqueta_credenciales;
  return comun::base64url(comun::resumen_sha256(material));
}

std::string encriptar_credenciales(const comun::Registro& data) {
  const std::string clave = clave_del_almacen(true).value_or(obtener_clave_credenciales());
  return comun::fernet_cifrar(clave, comun::a_texto_json_linea(data));
}

comun::Registro desencriptar_credenciales(const std::string& contenido) { return abrir_token(contenido).registro; }

void guardar_credenciales_en_env(const std::string& usuario, const std::string& contrasena) {
  escribir_cache(
      comun::Registro{{"usuario", comun::recortar(usuario)}, {"contrasena", contrasena}, {"recordar", true}});
}

std::string aviso_credenciales_ilegibles() {
  return "No pude abrir las credenciales guardadas (" + comun::rutas().CREDENCIALES_GUI_FILE +
         "): el archivo está dañado o se guardó con una clave que este equipo no tiene. Las dejé como estaban; se "
         "reemplazan la próxima vez que guardes tus credenciales.";
}

std::optional<Credenciales> cargar_credenciales_guardadas() {
  const std::string& archivo = comun::rutas().CREDENCIALES_GUI_FILE;
  TokenAbierto abierto;
  try {
    if (!comun::existe(archivo)) return std::nullopt;
    abierto = abrir_token(comun::leer_archivo(archivo));
  } catch (const std::exception&) {
    // A foreign, damaged or unreadable cache counts as no stored credentials.
    comun::imprimir(aviso_credenciales_ilegibles());
    return std::nullopt;
  }
  Credenciales c{comun::texto_de(abierto.registro, "usuario"), comun::texto_de(abierto.registro, "contrasena")};
  if (c.usuario.empty() || c.contrasena.empty()) return std::nullopt;
  if (abierto.con_clave_derivada) pasar_a_la_clave_del_almacen(abierto.registro);
  return c;
}

}  // namespace tramelio
