/*
 * Exercises the file layer against real files in temporary folders, plus a few system paths whose
 * operations are bound to fail. Threads and forked processes are used to check that locking,
 * appending and replacing hold under contention, and to obtain the process ids that decide whether
 * a temporary file is abandoned. The disk-step tests install an observer that collects steps in
 * one static list, which is emptied when each recording starts. The last tests pin the exact
 * Spanish wording of errors. The umask and that observer belong to the whole process, so the code
 * that changes them puts them back.
 */
#include "comun/archivos.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos_plataforma.h"
#include "comun/json.h"
#include "soporte/perfil_temporal.h"

namespace {

// With the umask at 0 the kernel strips no permission bits, so a result of 0600 can only come from
// the mode the write itself asks for. A stricter umask could hide a file created too open.
TEST(Archivos, EscrituraPrivadaQuedaSoloParaElDueno) {
  const std::string archivo = comun::unir_ruta(pruebas::carpeta_temporal_nueva("priv"), "secreto");
  const mode_t anterior = ::umask(0);  // even with a permissive umask
  comun::escribir_archivo_atomico(archivo, "x", comun::Permisos::solo_propietario);
  ::umask(anterior);
  struct stat st {};
  ASSERT_EQ(::stat(archivo.c_str(), &st), 0);
  // The mask drops the file type bits that stat also reports: a regular file's 0100600 becomes
  // 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Files that hold page texts or case data (the window's log, diagnostic
// snapshots) are the owner's alone, whoever wrote them first and whatever
// the umask.
TEST(Archivos, LoQueEsSoloDelDuenoQuedaParaElDuenoPorCualquierCamino) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("solo-dueno");
  const struct {
    const char* etiqueta;
    const char* nombre;
    bool ya_existia;  // first written readable by all
    // The lambdas below capture nothing, so they convert to this plain function pointer; the path
    // has to arrive as an argument.
    void (*escribir)(const std::string& ruta);
  } casos[] = {
      {"creado sólo si no existe", "foto.html", false,
       [](const std::string& r) { comun::crear_archivo_si_no_existe(r, "<html>", comun::Permisos::solo_propietario); }},
      {"agregado a uno nuevo", "log_nuevo.txt", false,
       [](const std::string& r) { comun::agregar_a_archivo(r, "línea\n", comun::Permisos::solo_propietario); }},
      {"agregado a uno de antes", "log_viejo.txt", true,
       [](const std::string& r) { comun::agregar_a_archivo(r, "línea\n", comun::Permisos::solo_propietario); }},
  };
  const mode_t anterior = ::umask(0);
  for (const auto& c : casos) {
    const std::string ruta = comun::unir_ruta(carpeta, c.nombre);
    // Created here with the default permissions under umask 0, so the append that follows has to
    // tighten a file that already exists, not just create a new one well.
    if (c.ya_existia) comun::agregar_a_archivo(ruta, "de antes\n");
    c.escribir(ruta);
    struct stat st {};
    ASSERT_EQ(::stat(ruta.c_str(), &st), 0) << c.etiqueta;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.etiqueta;
  }
  ::umask(anterior);
  // A device is no file of ours: its mode stays, even for root.
  struct stat antes {};
  ASSERT_EQ(::stat("/dev/full", &antes), 0);
  // Opening /dev/full works but writing to it fails with "no space", so the append throws. The
  // full st_mode is compared afterwards, type bits included, to show that the attempt did not
  // change the device.
  EXPECT_THROW(comun::agregar_a_archivo("/dev/full", "x", comun::Permisos::solo_propietario), comun::ErrorArchivo);
  struct stat despues {};
  ASSERT_EQ(::stat("/dev/full", &despues), 0);
  EXPECT_EQ(despues.st_mode, antes.st_mode);
}

// The result tells whether this call created the file. On a taken name it is false, the new text
// is dropped and no exception is thrown.
TEST(Archivos, CrearSiNoExisteNoTocaLoQueHay) {
  const std::string archivo = comun::unir_ruta(pruebas::carpeta_temporal_nueva("crear"), "a.json");
  EXPECT_TRUE(comun::crear_archivo_si_no_existe(archivo, "[]"));
  EXPECT_FALSE(comun::crear_archivo_si_no_existe(archivo, "otro"));
  EXPECT_EQ(comun::leer_archivo(archivo), "[]");
}

TEST(Archivos, MoverSinReemplazarRespetaElNombreOcupado) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("mover");
  const std::string a = comun::unir_ruta(carpeta, "a.tmp");
  const std::string b = comun::unir_ruta(carpeta, "b.pdf");
  comun::escribir_archivo_atomico(a, "nuevo");
  comun::escribir_archivo_atomico(b, "viejo");
  // A refused move reports false and leaves both files in place, so the caller still has its data
  // in the source and can try another name.
  EXPECT_FALSE(comun::mover_sin_reemplazar(a, b));
  EXPECT_EQ(comun::leer_archivo(b), "viejo");
  EXPECT_TRUE(comun::existe(a));
  comun::borrar_archivo(b);
  EXPECT_TRUE(comun::mover_sin_reemplazar(a, b));
  EXPECT_EQ(comun::leer_archivo(b), "nuevo");
  EXPECT_FALSE(comun::existe(a));
}

TEST(Archivos, CrearCarpetasFallaSiHayUnArchivoEnElCamino) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("camino");
  const std::string archivo = comun::unir_ruta(carpeta, "archivo");
  comun::escribir_archivo_atomico(archivo, "x");
  // Two different obstacles: first the file stands in the middle of the path, then it is the very
  // name asked for. A folder that already exists, below, is no error.
  EXPECT_THROW(comun::crear_carpetas(comun::unir_ruta(archivo, "sub")), std::exception);
  EXPECT_THROW(comun::crear_carpetas(archivo), std::exception);
  EXPECT_NO_THROW(comun::crear_carpetas(carpeta));
}

// Appends from several threads and a second process: every block stays whole.
TEST(Archivos, AgregadosConcurrentesNoSeMezclan) {
  const std::string archivo = comun::unir_ruta(pruebas::carpeta_temporal_nueva("agregar"), "log.txt");
  const auto escribir = [&](char letra) {
    // Each block is 3001 bytes: 3000 equal letters and a line end. The equal letters make a
    // foreign byte inside a block visible.
    const std::string bloque = std::string(3000, letra) + "\n";
    for (int i = 0; i < 50; ++i) comun::agregar_a_archivo(archivo, bloque);
  };
  // The fork comes before any thread is started, because a child inherits only the calling thread
  // and could find a mutex locked for good by one that was not copied.
  const pid_t hijo = ::fork();
  // The child must leave through _exit: returning would run the rest of the tests a second time,
  // and a normal exit would run the parent's exit handlers and flush its copied buffers.
  if (hijo == 0) {
    escribir('z');
    ::_exit(0);
  }
  std::vector<std::thread> hilos;
  for (char c : {'a', 'b', 'c'}) hilos.emplace_back(escribir, c);
  for (auto& h : hilos) h.join();
  // The child has to be waited for as well as the threads; reading earlier could miss some of its
  // blocks.
  int estado = 0;
  ::waitpid(hijo, &estado, 0);

  const std::string contenido = comun::leer_archivo(archivo);
  // Four writers (the child and three threads) times 50 blocks of 3001 bytes make 600200. A lost
  // append shows here, and the loop below relies on this size.
  ASSERT_EQ(contenido.size(), 4u * 50u * 3001u);
  for (std::size_t i = 0; i < contenido.size(); i += 3001) {
    // Each block is compared with its own first letter, so the writers may take turns in any order
    // but may not split a block.
    EXPECT_EQ(contenido.substr(i, 3000), std::string(3000, contenido[i])) << "bloque en " << i;
  }
}

// A reader of a state file (the desktop reading the watch list while a check
// saves it) sees the old content or the new one, never an empty or cut file.
TEST(Archivos, UnArchivoQueSeReemplazaSeLeeSiempreEntero) {
  const std::string archivo = comun::unir_ruta(pruebas::carpeta_temporal_nueva("reemplazo"), "estado.json");
  // Large enough that a write in place would be seen half done.
  const comun::Registro a = comun::Registro::array({std::string(256 * 1024, 'a')});
  // A different letter and a different length from the first value, so a cut file or a mix of both
  // matches neither text.
  const comun::Registro b = comun::Registro::array({std::string(300 * 1024, 'b')});
  const std::string texto_a = comun::a_texto_json(a);
  const std::string texto_b = comun::a_texto_json(b);
  comun::guardar_json(archivo, a);
  std::atomic<bool> escribiendo{true};
  std::thread escritor([&] {
    // The file already holds a, so the even rounds, starting with the first, write b and every
    // save changes the content.
    for (int i = 0; i < 100; ++i) comun::guardar_json(archivo, i % 2 == 0 ? b : a);
    escribiendo = false;
  });
  int lecturas = 0;
  int incompletas = 0;
  while (escribiendo) {
    const std::string leido = comun::leer_archivo(archivo);
    // Adds 1 when the text read is neither of the two whole versions, and 0 otherwise.
    incompletas += leido != texto_a && leido != texto_b;
    ++lecturas;
  }
  escritor.join();
  EXPECT_EQ(incompletas, 0) << "de " << lecturas << " lecturas";
}

// An append waits while someone else holds the file's lock, so it never lands
// in the middle of what that holder writes.
TEST(Archivos, AgregarEsperaMientrasOtroTieneElBloqueo) {
  const std::string archivo = comun::unir_ruta(pruebas::carpeta_temporal_nueva("espera"), "pendientes.txt");
  // Kept behind a pointer so that the lock can be released in the middle of the test, by reset,
  // and not at the end of the scope.
  auto otro = std::make_unique<comun::BloqueoArchivo>(archivo);
  std::atomic<bool> agregado{false};
  std::thread t([&] {
    comun::agregar_a_archivo(archivo, "entrada\n");
    agregado = true;
  });
  // Ample time for an append that did not wait to have happened.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(agregado);
  // Reading does not wait for the lock. Empty text, where a missing file would throw, shows that
  // the file exists but the entry has not been written.
  EXPECT_EQ(comun::leer_archivo(archivo), "");
  otro.reset();
  t.join();
  EXPECT_EQ(comun::leer_archivo(archivo), "entrada\n");
}

// What a killed writer left half written goes; a live writer's and any other file stay.
TEST(Archivos, TemporalesDeProcesosMuertosSeBorran) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("temporales");
  // A child that exits at once gives an id that was real and is now free. The wait below matters:
  // until it is reaped, a finished child still occupies its id.
  const pid_t muerto = ::fork();
  if (muerto == 0) ::_exit(0);
  ::waitpid(muerto, nullptr, 0);
  const std::string de_muerto = ".a.pdf.tmp-" + std::to_string(muerto) + "-3";
  // The parent of the test process is alive and is not this process, so its file must be spared
  // for being a live writer's and not for being our own.
  const std::string de_vivo = ".b.pdf.tmp-" + std::to_string(::getppid()) + "-0";
  const std::string propio = comun::ruta_temporal_para(comun::unir_ruta(carpeta, "c.pdf"));
  // The last two names each miss part of the pattern: ".oculto" has the leading dot but no process
  // id, and "x.tmp-1-2" has the ids but no leading dot.
  for (const std::string& nombre : {de_muerto, de_vivo, std::string(".oculto"), std::string("x.tmp-1-2")}) {
    comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, nombre), "mitad");
  }
  comun::escribir_archivo_atomico(propio, "en curso");
  comun::borrar_temporales_abandonados(carpeta);
  EXPECT_FALSE(comun::existe(comun::unir_ruta(carpeta, de_muerto)));
  for (const std::string& nombre : {de_vivo, std::string(".oculto"), std::string("x.tmp-1-2")}) {
    EXPECT_TRUE(comun::existe(comun::unir_ruta(carpeta, nombre))) << nombre;
  }
  EXPECT_TRUE(comun::existe(propio));
}

// Each thread builds its own lock object on the same path, so exclusion has to work between
// threads and not only between processes; POSIX record locks, for one, belong to the process and
// would let them all in.
TEST(Archivos, BloqueoSerializaHilosDelMismoProceso) {
  const std::string lock = comun::unir_ruta(pruebas::carpeta_temporal_nueva("lock"), "x.lock");
  int contador = 0;
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        comun::BloqueoArchivo b(lock);
        const int leido = contador;
        // Yielding between the read and the write invites another thread in. Without exclusion two
        // threads would read the same value and one increment would be lost, leaving less than 4 ×
        // 200 = 800.
        std::this_thread::yield();
        contador = leido + 1;
      }
    });
  }
  for (auto& h : hilos) h.join();
  EXPECT_EQ(contador, 800);
}

// ---- Process ids in the names of files in progress and profiles -----------

TEST(IdProceso, SoloUnNumeroDeProcesoPosible) {
  // Widened before adding 1, since the sum would overflow in pid_t itself. With a 32-bit pid_t
  // this gives 2147483648, which has as many digits as the maximum, so counting digits is not
  // enough to reject it.
  const std::string mayor_que_el_maximo =
      std::to_string(static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()) + 1);
  const struct {
    const char* etiqueta;
    std::string texto;
    std::optional<unsigned long> esperado;
  } kCasos[] = {
      {"uno", "1", 1},
      {"un id común", "31245", 31245},
      {"el mayor posible", std::to_string(std::numeric_limits<pid_t>::max()),
       static_cast<unsigned long>(std::numeric_limits<pid_t>::max())},
      {"uno más que el mayor", mayor_que_el_maximo, std::nullopt},
      {"más largo que cualquier entero", "184467440737095516160000", std::nullopt},
      {"diez dígitos", "9999999999", std::nullopt},
      {"cero", "0", std::nullopt},
      {"negativo", "-42", std::nullopt},
      {"con signo más", "+42", std::nullopt},
      {"vacío", "", std::nullopt},
      {"con letras detrás", "42abc", std::nullopt},
      {"nombre ajeno", "perfil", std::nullopt},
      {"con blanco delante", " 42", std::nullopt},
  };
  for (const auto& c : kCasos) {
    EXPECT_EQ(comun::leer_id_proceso(c.texto), c.esperado) << c.etiqueta;
  }
}

// A stray file whose id cannot be a process is somebody else's: it stays.
TEST(IdProceso, UnTemporalConUnIdImposibleNoSeToca) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("ajenos");
  // The names follow the temporary pattern except for the id: one overflows 64 bits, one fits in
  // 64 bits but not in a 32-bit pid_t, and one is zero.
  for (const char* nombre : {".a.tmp-99999999999999999999-1", ".b.tmp-3000000000-1", ".c.tmp-0-1"}) {
    comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, nombre), "x");
  }
  EXPECT_NO_THROW(comun::borrar_temporales_abandonados(carpeta));
  for (const char* nombre : {".a.tmp-99999999999999999999-1", ".b.tmp-3000000000-1", ".c.tmp-0-1"}) {
    EXPECT_TRUE(comun::existe(comun::unir_ruta(carpeta, nombre))) << nombre;
  }
}

// ---- The order of a write's steps on the disk -------------------------------------

using comun::plataforma::PasoDisco;

struct PasoVisto {
  PasoDisco paso;
  std::string ruta;
  // Memberwise equality lets whole vectors of steps be compared at once, order included.
  bool operator==(const PasoVisto&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// PasoVisto; without it a failure would print raw bytes.
void PrintTo(const PasoVisto& p, std::ostream* os) {
  // Indexed by the enumerator's integer value, so the names must follow the order in which
  // PasoDisco declares its steps.
  static const char* const kNombres[] = {"escribir", "sincronizar", "renombrar", "sincronizar_carpeta"};
  *os << kNombres[static_cast<int>(p.paso)] << " " << p.ruta;
}

// Records every step the file layer takes while it lives.
class PasosEnDisco {
 public:
  // The list is emptied before the observer is installed, so steps from an earlier recording do
  // not leak into this one.
  PasosEnDisco() {
    vistos().clear();
    comun::plataforma::observar_disco(&anotar);
  }
  ~PasosEnDisco() { comun::plataforma::observar_disco(nullptr); }
  // A copy's destructor would remove the observer while the original is still recording.
  PasosEnDisco(const PasosEnDisco&) = delete;
  PasosEnDisco& operator=(const PasosEnDisco&) = delete;
  // Refers to the shared static list, which the next recording clears; a caller that needs the
  // steps for longer must copy them.
  const std::vector<PasoVisto>& pasos() const { return vistos(); }

 private:
  // The observer is a plain function with no object passed to it, so the steps have to live in
  // static storage. Being local to the function, the list is built on first use.
  static std::vector<PasoVisto>& vistos() {
    static std::vector<PasoVisto> v;
    return v;
  }
  // Returns an empty error_code, meaning no error, so recording does not make a step fail.
  static std::error_code anotar(PasoDisco paso, const std::filesystem::path& ruta) {
    vistos().push_back({paso, comun::texto_de_ruta(ruta)});
    return {};
  }
};

// A state file replaced after a power cut holds the old content or the new,
// never nothing: its bytes reach the disk before the name does, and the name
// before the save returns.
TEST(EscrituraEnDisco, ElContenidoLlegaAlDiscoAntesQueElNombre) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("orden");
  const std::string destino = comun::unir_ruta(carpeta, "lista_seguimiento.json");
  comun::escribir_archivo_atomico(destino, "[]");  // an old content to replace
  const struct {
    const char* etiqueta;
    std::function<void()> guardar;
  } casos[] = {
      {"escritura atómica", [&] { comun::escribir_archivo_atomico(destino, "[1]"); }},
      {"sólo para el dueño", [&] { comun::escribir_archivo_atomico(destino, "[2]", comun::Permisos::solo_propietario); }},
      {"un JSON", [&] { comun::guardar_json(destino, comun::Registro::array({3})); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.etiqueta);
    std::vector<PasoVisto> pasos;
    {
      const PasosEnDisco registro;
      c.guardar();
      // Copied out while the recording lives, so the checks below run with the observer already
      // removed.
      pasos = registro.pasos();
    }
    // Fatal on purpose: the next line reads the first element, which must exist.
    ASSERT_EQ(pasos.size(), 4u) << ::testing::PrintToString(pasos);
    // The temporary name is not known beforehand, so it is taken from the first step and then
    // required to be the one synced. It must sit in the destination's folder, because a rename
    // cannot cross file systems.
    const std::string temporal = pasos[0].ruta;
    EXPECT_EQ(comun::texto_de_ruta(comun::ruta(temporal).parent_path()), carpeta);
    EXPECT_NE(temporal, destino);
    EXPECT_EQ(pasos, (std::vector<PasoVisto>{{PasoDisco::escribir, temporal},
                                             {PasoDisco::sincronizar, temporal},
                                             {PasoDisco::renombrar, destino},
                                             {PasoDisco::sincronizar_carpeta, carpeta}}));
  }
  // The third case saved last, so its JSON is what remains, and the observed saves really replaced
  // the file.
  EXPECT_EQ(comun::leer_archivo(destino), "[\n  3\n]");
}

// ---- Errors the lawyer reads ---------------------------------------------------

TEST(ErroresDeArchivo, CadaCausaDelSistemaEnCastellano) {
  const struct {
    std::errc codigo;
    const char* texto;
  } kCasos[] = {
      {std::errc::no_space_on_device, "no hay espacio en el disco"},
      {std::errc::permission_denied, "no hay permiso para hacerlo"},
      {std::errc::read_only_file_system, "el disco es de sólo lectura"},
      {std::errc::no_such_file_or_directory, "no existe"},
      {std::errc::not_a_directory, "una parte de la ruta no es una carpeta"},
      {std::errc::device_or_resource_busy, "está en uso por otro programa"},
      {std::errc::io_error, "el disco falló al leer o escribir"},
  };
  for (const auto& c : kCasos) {
    EXPECT_EQ(comun::explicar_error_sistema(std::make_error_code(c.codigo)), c.texto)
        << std::make_error_code(c.codigo).message();
    // The system's own numbering says the same.
    EXPECT_EQ(comun::explicar_error_sistema(std::error_code(static_cast<int>(c.codigo), std::system_category())),
              c.texto);
  }
  // Built from the errno value because std::errc has no enumerator for an exceeded disk quota.
  EXPECT_EQ(comun::explicar_error_sistema(std::error_code(EDQUOT, std::generic_category())),
            "se llegó al límite de espacio de tu usuario en el disco");
  // Stands for the codes without a sentence of their own: the message falls back to the number,
  // such as "falló con el error 8 del sistema" on Linux.
  EXPECT_EQ(comun::explicar_error_sistema(std::error_code(ENOEXEC, std::generic_category())),
            "falló con el error " + std::to_string(ENOEXEC) + " del sistema");
}

// What reaches the lawyer says in Spanish what failed and where; the
// library's English never does.
TEST(ErroresDeArchivo, LasFallasRealesNombranLaRutaEnCastellano) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("fallas");
  const std::string archivo = comun::unir_ruta(carpeta, "archivo");
  comun::escribir_archivo_atomico(archivo, "x");
  // Its parent is a regular file, so the system answers "not a directory" and not "does not
  // exist".
  const std::string bajo_archivo = comun::unir_ruta(archivo, "datos.json");
  const std::string ausente = comun::unir_ruta(carpeta, "no-esta.json");
  const struct {
    const char* etiqueta;
    std::function<void()> operacion;
    std::string mensaje;
  } kCasos[] = {
      {"escribir bajo un archivo", [&] { comun::escribir_archivo_atomico(bajo_archivo, "{}"); },
       "No pude escribir " + bajo_archivo + ": una parte de la ruta no es una carpeta."},
      {"carpeta bajo un archivo", [&] { comun::crear_carpetas(comun::unir_ruta(archivo, "sub")); },
       "No pude crear la carpeta " + comun::unir_ruta(archivo, "sub") + ": una parte de la ruta no es una carpeta."},
      {"carpeta donde hay un archivo", [&] { comun::crear_carpetas(archivo); },
       "No pude crear la carpeta " + archivo + ": ya hay un archivo con ese nombre."},
      {"leer lo que no está", [&] { comun::leer_archivo(ausente); }, "No pude leer " + ausente + ": no existe."},
      {"disco lleno", [&] { comun::agregar_a_archivo("/dev/full", "renglón\n"); },
       "No pude escribir /dev/full: no hay espacio en el disco."},
      // Refused even to root.
      {"carpeta sin permiso", [&] { comun::escribir_archivo_atomico("/sys/quelvo.json", "{}"); },
       "No pude escribir /sys/quelvo.json: no hay permiso para hacerlo."},
      {"bloqueo sin permiso", [&] { comun::BloqueoArchivo b("/sys/.quelvo.lock"); },
       "No pude bloquear /sys/.quelvo.lock: no hay permiso para hacerlo."},
  };
  for (const auto& c : kCasos) {
    try {
      c.operacion();
      // Reached only if nothing was thrown. It records the failure without stopping, so the
      // remaining cases still run.
      ADD_FAILURE() << c.etiqueta << ": debía fallar";
    } catch (const std::filesystem::filesystem_error& e) {
      // The whole text is compared because the standard filesystem_error composes its own what(),
      // with the library's wording around the message.
      EXPECT_EQ(std::string(e.what()), c.mensaje) << c.etiqueta;
    }
  }
}

}  // namespace
