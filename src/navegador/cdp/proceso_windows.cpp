// Chrome on Windows: a child whose debugging pipe is two inherited anonymous
// pipe handles named on its command line (--remote-debugging-io-pipes), with
// only those handles (and its standard ones) inherited, inside a job object
// that kills Chrome and everything it started when we exit.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <filesystem>

#include "navegador/cdp/proceso.h"
#include "navegador/cdp/tipos.h"

namespace navegador::cdp {
namespace {

// Enough of Chrome's standard error to show why it did not start.
constexpr std::size_t kTamColaErrores = 8 * 1024;
// How long the tail may still take to arrive after the process is gone.
constexpr DWORD kEsperaFinErroresMs = 1000;
// How long a killed job takes to be gone.
constexpr DWORD kEsperaMuerteMs = 5000;

// Converts UTF-8 to UTF-16 in two passes: the first call only measures, the second fills a string
// of that size. The length is passed explicitly, so no terminator is counted: "año" is 4 bytes in
// and 3 units out. Empty text returns early because the system call rejects a length of zero.
std::wstring ancho(const std::string& texto) {
  if (texto.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), w.data(), n);
  return w;
}

std::string mensaje_sistema(DWORD codigo) {
  wchar_t* texto = nullptr;
  // With ALLOCATE_BUFFER the system reserves the text itself and stores its address through this
  // parameter, hence the cast of a pointer to a pointer. IGNORE_INSERTS leaves marks such as %1 as
  // they are, since no arguments are given for them.
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  if (!texto) return "error " + std::to_string(codigo);
  // Copied so that the system's buffer can be released at once. The line break and period it ends
  // with are then trimmed, because the message goes inside a longer sentence.
  std::wstring w(texto);
  LocalFree(texto);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.')) w.pop_back();
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Reads the thread's last error, so call it straight after the system call that failed, with no
// other call in between.
[[noreturn]] void fallar(const std::string& que) {
  throw ErrorLanzamiento(que + ": " + mensaje_sistema(GetLastError()));
}

// One argument as CommandLineToArgvW (and Chrome) reads it back.
std::wstring citar(const std::wstring& argumento) {
  // Backslashes alone need no quoting, as they are special only before a quote. An empty argument
  // does need it, or it would vanish from the command line.
  if (!argumento.empty() && argumento.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argumento;
  std::wstring citado = L"\"";
  // The loop has no end condition here because a run of backslashes at the very end must still be
  // handled; the break below is the way out.
  for (auto it = argumento.begin();; ++it) {
    std::size_t barras = 0;
    while (it != argumento.end() && *it == L'\\') {
      ++it;
      ++barras;
    }
    if (it == argumento.end()) {
      citado.append(barras * 2, L'\\');
      break;
    }
    // Before a quote, n backslashes become 2n+1: the pairs read back as n and the odd one escapes
    // the quote, so one backslash and a quote turn into three and a quote. Before other characters
    // they are copied unchanged.
    citado.append(*it == L'"' ? barras * 2 + 1 : barras, L'\\');
    citado.push_back(*it);
  }
  citado.push_back(L'"');
  return citado;
}

// Sole owner of a handle. It lets iniciar_chrome throw at an intermediate step without leaking
// what it had already opened; `soltar` passes the handle on to an owner that closes it itself.
class Manija {
 public:
  Manija() = default;
  explicit Manija(HANDLE h) : h_(h) {}
  ~Manija() { cerrar(); }
  Manija(const Manija&) = delete;
  Manija& operator=(const Manija&) = delete;
  HANDLE get() const { return h_; }
  // For system calls that return a handle through a pointer. It does not close a handle already
  // held, so use it on an empty object.
  HANDLE* dir() { return &h_; }
  HANDLE soltar() { return std::exchange(h_, nullptr); }
  void cerrar() {
    // Both "no handle" values are checked, since CreateFileW reports failure with
    // INVALID_HANDLE_VALUE and not null. Clearing the field makes a second call harmless.
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// A pipe whose end `hijo` is inheritable and whose other end is not.
struct Tuberia {
  Manija lectura;
  Manija escritura;
  explicit Tuberia(bool hijo_lee) {
    SECURITY_ATTRIBUTES heredable{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
    if (!CreatePipe(lectura.dir(), escritura.dir(), &heredable, 0)) fallar("No pude crear la tubería para Chrome");
    // CreatePipe gives both ends the same attributes, so inheritance is taken back from the end we
    // keep: the writing one when the child reads. A child holding the writing end of its own input
    // would never see that input end.
    if (!SetHandleInformation(hijo_lee ? escritura.get() : lectura.get(), HANDLE_FLAG_INHERIT, 0)) {
      fallar("No pude preparar la tubería para Chrome");
    }
  }
};

// Owns both handles. One thread may sit in `leer` while others write or close: the mutex guards
// only `escritura_`, and `lectura_` stays open until destruction, so `cerrar` never pulls the
// handle from under a blocked reader.
class CanalWindows final : public CanalBytes {
 public:
  CanalWindows(HANDLE lectura, HANDLE escritura) : lectura_(lectura), escritura_(escritura) {}
  ~CanalWindows() override {
    CloseHandle(lectura_);
    std::lock_guard<std::mutex> bloqueo(m_);
    if (escritura_) CloseHandle(escritura_);
  }

  std::size_t leer(char* destino, std::size_t capacidad) override {
    if (cerrado_) return 0;
    DWORD leidos = 0;
    const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(capacidad, MAXDWORD));
    if (!ReadFile(lectura_, destino, pedir, &leidos, nullptr)) return 0;  // broken pipe, or cancelled
    // Bytes that arrive while the channel is being closed are dropped, so after `cerrar` the
    // reader gets the same 0 as at the end of the pipe.
    return cerrado_ ? 0 : leidos;
  }

  bool escribir_todo(std::string_view bytes) override {
    std::lock_guard<std::mutex> bloqueo(m_);
    // Sizes are capped because WriteFile counts in a DWORD, and the loop sends the rest. The mutex
    // is held for the whole message, so two writers cannot interleave. Once closed, even an empty
    // message returns false.
    while (escritura_ && !bytes.empty()) {
      DWORD escritos = 0;
      const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
      if (!WriteFile(escritura_, bytes.data(), pedir, &escritos, nullptr)) return false;
      bytes.remove_prefix(escritos);
    }
    return escritura_ != nullptr;
  }

  void cerrar() override {
    cerrado_ = true;
    CancelIoEx(lectura_, nullptr);  // wakes a reader blocked in ReadFile
    // Waits for a write in progress, so its handle is not closed while in use. Closing our end of
    // the command pipe is also what tells Chrome to quit.
    std::lock_guard<std::mutex> bloqueo(m_);
    if (escritura_) CloseHandle(escritura_);
    escritura_ = nullptr;
  }

 private:
  HANDLE lectura_;
  HANDLE escritura_;
  std::mutex m_;
  std::atomic<bool> cerrado_{false};
};

// Owns the process, job and error-pipe handles it receives; `trabajo` may be null, and then only
// the browser process itself can be killed.
class ProcesoWindows final : public ProcesoChrome {
 public:
  ProcesoWindows(HANDLE proceso, DWORD pid, HANDLE trabajo, HANDLE errores)
      : proceso_(proceso), pid_(pid), trabajo_(trabajo), errores_(errores) {
    drenaje_ = std::thread([this] { drenar(); });
  }
  ~ProcesoWindows() override {
    // The order matters: killing Chrome closes its ends of the error pipe, the cancel ends a read
    // still pending, and the drain must be joined before the handle it reads from is closed.
    if (!salio_) matar();
    CancelIoEx(errores_, nullptr);
    drenaje_.join();
    CloseHandle(errores_);
    if (trabajo_) CloseHandle(trabajo_);
    CloseHandle(proceso_);
  }

  int pid() const override { return static_cast<int>(pid_); }

  bool esperar_salida(std::chrono::milliseconds tiempo) override {
    if (salio_) return true;
    if (WaitForSingleObject(proceso_, static_cast<DWORD>(tiempo.count())) != WAIT_OBJECT_0) return false;
    // Helpers that outlive the browser go with the job.
    if (trabajo_) TerminateJobObject(trabajo_, 1);
    // Set after the job is ended, because from here on `matar` and the destructor do nothing more
    // to the tree.
    salio_ = true;
    return true;
  }

  void matar() override {
    if (salio_) return;
    matar_sin_esperar();
    // Termination is only requested by the calls above, so the process may still hold its files
    // for a moment. The wait is bounded so that the caller is not blocked forever.
    WaitForSingleObject(proceso_, kEsperaMuerteMs);
    salio_ = true;
  }

  // Leaves `salio_` unset on purpose: the owner's `esperar_salida` or `matar` must still do the
  // waiting.
  void matar_sin_esperar() override {
    if (salio_) return;
    if (trabajo_) TerminateJobObject(trabajo_, 1);
    // Needed when there is no job; after a job was ended it has nothing left to do, and its result
    // is ignored.
    TerminateProcess(proceso_, 1);
  }

  std::string cola_errores() override {
    std::unique_lock<std::mutex> bloqueo(m_);
    // While Chrome runs, the tail so far is returned at once. After its exit, the wait releases
    // the mutex so that the drain can add the last output and announce the end.
    if (salio_) {
      drenado_.wait_for(bloqueo, std::chrono::milliseconds(kEsperaFinErroresMs), [this] { return fin_errores_; });
    }
    return cola_;
  }

 private:
  void drenar() {
    char trozo[4096];
    for (;;) {
      DWORD leidos = 0;
      // The read is done without the mutex, so a silent Chrome does not block `cola_errores`.
      const bool ok = ReadFile(errores_, trozo, sizeof trozo, &leidos, nullptr) && leidos > 0;
      std::lock_guard<std::mutex> bloqueo(m_);
      if (!ok) {
        fin_errores_ = true;
        drenado_.notify_all();
        return;
      }
      cola_.append(trozo, leidos);
      // Drops the oldest bytes: with 8000 held and 4096 more read, 12096 exceed 8192 and the first
      // 3904 go. The cut may fall in the middle of a line.
      if (cola_.size() > kTamColaErrores) cola_.erase(0, cola_.size() - kTamColaErrores);
    }
  }

  // Kept open until destruction, which also keeps the system from giving `pid_` to another
  // process.
  HANDLE proceso_;
  DWORD pid_;
  HANDLE trabajo_;
  HANDLE errores_;
  // Atomic because `matar_sin_esperar` may read it from any thread.
  std::atomic<bool> salio_{false};
  std::mutex m_;
  std::condition_variable drenado_;
  bool fin_errores_ = false;
  std::string cola_;
  std::thread drenaje_;
};

// A job that kills its processes when its last handle closes, that is, when
// we exit in any way.
HANDLE crear_trabajo() {
  // Without security attributes the handle is not inheritable. If Chrome held a copy, ours would
  // not be the last one and our exit would not end the job.
  HANDLE trabajo = CreateJobObjectW(nullptr, nullptr);
  if (!trabajo) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limites{};
  limites.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(trabajo, JobObjectExtendedLimitInformation, &limites, sizeof limites)) {
    CloseHandle(trabajo);
    return nullptr;
  }
  return trabajo;
}

std::string numero_manija(HANDLE h) { return std::to_string(reinterpret_cast<std::uintptr_t>(h)); }

std::string angosto(std::wstring_view texto) {
  if (texto.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Our environment changed as asked, as the block CreateProcessW takes:
// "NAME=value" entries, each ending in a NUL, and one more NUL at the end.
std::wstring bloque_de_entorno(const CambiosEntorno& cambios) {
  std::vector<std::string> actual;
  if (wchar_t* propio = GetEnvironmentStringsW()) {
    // The block is a run of NUL-terminated entries closed by an empty one, so each step skips an
    // entry and its NUL.
    for (const wchar_t* e = propio; *e != L'\0'; e += std::wcslen(e) + 1) actual.push_back(angosto(e));
    FreeEnvironmentStringsW(propio);
  }
  std::vector<std::wstring> entradas;
  for (const auto& entrada : entorno_del_hijo(actual, cambios, true)) entradas.push_back(ancho(entrada));
  // The system expects the block sorted by name, ignoring case.
  const auto clave = [](const std::wstring& e) {
    // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name itself
    // begins with an equals sign; from 0 that name would come out empty.
    std::wstring nombre = e.substr(0, e.find(L'=', 1));
    for (wchar_t& c : nombre) c = static_cast<wchar_t>(std::towupper(c));
    return nombre;
  };
  std::stable_sort(entradas.begin(), entradas.end(),
                   [&](const std::wstring& a, const std::wstring& b) { return clave(a) < clave(b); });
  std::wstring bloque;
  for (const auto& entrada : entradas) {
    bloque += entrada;
    bloque.push_back(L'\0');
  }
  bloque.push_back(L'\0');
  return bloque;
}

}  // namespace

ChromeIniciado iniciar_chrome(const std::string& ejecutable, const std::vector<std::string>& argumentos,
                              const CambiosEntorno& entorno) {
  Tuberia comandos(true);     // Chrome reads
  Tuberia respuestas(false);  // Chrome writes
  Tuberia errores(false);
  SECURITY_ATTRIBUTES heredable{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
  Manija nulo(
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &heredable, OPEN_EXISTING, 0, nullptr));
  if (nulo.get() == INVALID_HANDLE_VALUE) fallar("No pude abrir el dispositivo nulo para Chrome");

  // An inherited handle has the same value in the child, so our numbers can be named here. The
  // order is the one Chrome reads from, then the one it writes to: 612 and 620 give "=612,620".
  std::wstring linea = citar(ancho(ejecutable)) + L" --remote-debugging-pipe --remote-debugging-io-pipes=" +
                       ancho(numero_manija(comandos.lectura.get()) + "," + numero_manija(respuestas.escritura.get()));
  for (const auto& a : argumentos) linea += L" " + citar(ancho(a));

  // Only these handles reach Chrome, whatever else this process holds.
  HANDLE heredadas[] = {comandos.lectura.get(), respuestas.escritura.get(), errores.escritura.get(), nulo.get()};
  SIZE_T tam = 0;
  // This call is expected to fail; it only reports in `tam` how much memory the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &tam);
  std::vector<unsigned char> memoria(tam);
  auto* atributos = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoria.data());
  // The list keeps a pointer to `heredadas` and not a copy, so both the array and `memoria` must
  // live until the process is created and the list deleted.
  if (!InitializeProcThreadAttributeList(atributos, 1, 0, &tam) ||
      !UpdateProcThreadAttribute(atributos, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, heredadas, sizeof heredadas, nullptr,
                                 nullptr)) {
    fallar("No pude preparar el arranque de Chrome");
  }
  STARTUPINFOEXW inicio{};
  // The size must be that of the extended structure, matching EXTENDED_STARTUPINFO_PRESENT below;
  // otherwise the handle list would not be accepted.
  inicio.StartupInfo.cb = static_cast<DWORD>(sizeof inicio);
  inicio.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  inicio.StartupInfo.hStdInput = nulo.get();
  inicio.StartupInfo.hStdOutput = errores.escritura.get();
  inicio.StartupInfo.hStdError = errores.escritura.get();
  inicio.lpAttributeList = atributos;

  std::wstring variables = bloque_de_entorno(entorno);
  PROCESS_INFORMATION info{};
  // Created suspended so that Chrome cannot start a helper before it is in the job, where it would
  // escape the kill. Inheritance must be TRUE for the handle list to work, and the command line is
  // passed as writable memory because CreateProcessW may modify it.
  const BOOL creado = CreateProcessW(ancho(ejecutable).c_str(), linea.data(), nullptr, nullptr, TRUE,
                                     EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                                     variables.data(), nullptr, &inicio.StartupInfo, &info);
  // Saved at once, before deleting the list can change it.
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(atributos);
  if (!creado) {
    throw ErrorLanzamiento("No pude ejecutar Chrome (" + ejecutable + "): " + mensaje_sistema(error) + ".");
  }
  // Without a job (nesting refused), closing our pipe end still makes Chrome quit.
  HANDLE trabajo = crear_trabajo();
  if (trabajo && !AssignProcessToJobObject(trabajo, info.hProcess)) {
    CloseHandle(trabajo);
    trabajo = nullptr;
  }
  // Only now does Chrome run its first instruction; what it starts from here on is born inside the
  // job, if there is one.
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);

  // The child's ends stay with the child alone, so its death ends our reads.
  comandos.lectura.cerrar();
  respuestas.escritura.cerrar();
  errores.escritura.cerrar();
  ChromeIniciado iniciado;
  iniciado.proceso =
      std::make_unique<ProcesoWindows>(info.hProcess, info.dwProcessId, trabajo, errores.lectura.soltar());
  // Crossed on purpose: we read from the answers pipe and write to the commands pipe. `soltar`
  // leaves the local owners empty, so they do not close these handles on return.
  iniciado.canal = std::make_unique<CanalWindows>(respuestas.lectura.soltar(), comandos.escritura.soltar());
  return iniciado;
}

std::vector<std::string> ubicaciones_chrome() {
  std::vector<std::string> encontrados;
  for (const wchar_t* variable : {L"ProgramFiles", L"ProgramFiles(x86)", L"LOCALAPPDATA"}) {
    const wchar_t* const base = _wgetenv(variable);
    if (!base || *base == L'\0') continue;
    const std::wstring ruta = std::wstring(base) + L"\\Google\\Chrome\\Application\\chrome.exe";
    std::error_code ec;
    // The error_code form makes a path that cannot be examined count as absent instead of
    // throwing.
    if (std::filesystem::exists(std::filesystem::path(ruta), ec)) encontrados.push_back(angosto(ruta));
  }
  return encontrados;
}

bool es_superusuario() { return false; }

// comun has the same three for the engine's files; the CDP client takes
// nothing from the system's own layers, so it keeps its own.
unsigned long id_de_este_proceso() { return ::GetCurrentProcessId(); }

// Process ids are DWORDs here; a larger number cannot be one and would lose its upper bits in the
// 32-bit unsigned long `proceso_vivo` takes.
unsigned long long id_proceso_maximo() { return MAXDWORD; }

bool proceso_vivo(unsigned long pid) {
  HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return ::GetLastError() == ERROR_ACCESS_DENIED;  // it runs, under another user
  DWORD codigo = 0;
  // Opening it is not proof enough: an ended process can still be opened while someone holds a
  // handle to it, so its exit code is asked too.
  const bool vivo = ::GetExitCodeProcess(h, &codigo) && codigo == STILL_ACTIVE;
  ::CloseHandle(h);
  return vivo;
}

}  // namespace navegador::cdp
