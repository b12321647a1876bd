// Loading the module the way a host kernel does, on Linux (dlopen) and Windows (LoadLibraryW).
#include <cstring>

#include "host/reference_host.h"
#include "host/unicode.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace qvhost {
namespace {

// A module that writes more than its record into the copy cannot reach past this buffer.
union VersionCopy {
  // The module writes through record; room overlaps it from the same address and only gives the
  // union its size.
  VersionControlRecord record;
  uint8_t room[2 * sizeof(VersionControlRecord)];
};

#ifdef _WIN32
// wchar_t has 16 bits on Windows, so each UTF-16 unit becomes one wide character unchanged.
std::wstring wide_path(const std::string& path) {
  const std::u16string units = utf16(path);
  return std::wstring(units.begin(), units.end());
}

// GetLastError holds the calling thread's latest error, so this has to run before another API call
// can replace it.
std::string last_error_text() {
  return "error code " + std::to_string(static_cast<unsigned long>(GetLastError()));
}

void* open_library(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryW(wide_path(path).c_str());
  if (library == nullptr) error = "cannot load " + path + ": " + last_error_text();
  return reinterpret_cast<void*>(library);
}

void* find_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void close_library(void* library) {
  FreeLibrary(reinterpret_cast<HMODULE>(library));
}
#else
void* open_library(const std::string& path, std::string& error) {
  // RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load and
  // not a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its state when read, so it is called once and the result kept; it may be
    // null.
    const char* reason = dlerror();
    error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown reason");
  }
  return library;
}

void* find_symbol(void* library, const char* name) {
  return dlsym(library, name);
}

void close_library(void* library) {
  dlclose(library);
}
#endif

// Copies the address bit by bit into a function pointer, which avoids a cast between object and
// function pointers. A missing symbol comes out as null, which load() tests for.
template <class Function>
Function symbol(void* library, const char* name) {
  void* address = find_symbol(library, name);
  Function function;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

}  // namespace

ModuleLoader::~ModuleLoader() {
  unload();
}

// Goes from library to entry points to version to instance and stops at the first failure, with
// the reason in error_. A failure after the entry points are found leaves the library open and
// major_ and minor_ filled in; the next load() or the destructor closes it.
bool ModuleLoader::load(const std::string& library_path, ReferenceHost& host) {
  unload();
  error_.clear();
  library_ = open_library(library_path, error_);
  if (library_ == nullptr) return false;
  extent_ = symbol<QvExtentFn>(library_, "qvextent");
  extver_ = symbol<QvExtverFn>(library_, "qvextver");
  vercn1_ = symbol<QvVercn1Fn>(library_, "qvvercn1");
  alea_ = symbol<QvAleaFn>(library_, "qvalea");
  // Names the first gap in this order: without qvextver and qvalea, the error speaks of qvextver.
  const char* missing = extent_ == nullptr   ? "qvextent"
                        : extver_ == nullptr ? "qvextver"
                        : vercn1_ == nullptr ? "qvvercn1"
                        : alea_ == nullptr   ? "qvalea"
                                             : nullptr;
  if (missing != nullptr) {
    error_ = std::string("the module has no entry point ") + missing;
    unload();
    return false;
  }
  // The version is asked for before qvalea runs, so no instance of a differing interface is
  // created or read.
  const int64_t result = extver_(host.context(), &major_, &minor_);
  if (result != 0) {
    error_ = "qvextver failed with " + std::to_string(result);
    return false;
  }
  // Both numbers must match exactly; a higher minor version is refused too.
  if (major_ != QV_INTERFACE_MAJOR || minor_ != QV_INTERFACE_MINOR) {
    error_ = "the module has interface version " + std::to_string(major_) + "." + std::to_string(minor_) +
             ", this host needs " + std::to_string(QV_INTERFACE_MAJOR) + "." +
             std::to_string(QV_INTERFACE_MINOR);
    return false;
  }
  // The instance receives the host's own records, so the host has to stay alive until unload() has
  // destroyed the instance.
  instance_ = alea_(host.parent(), host.messages());
  if (instance_ == nullptr) {
    error_ = "the module did not create an instance (qvalea returned null)";
    return false;
  }
  if (instance_->catalogue == nullptr) {
    error_ = "the module's instance has no routine catalogue";
    return false;
  }
  return true;
}

const RoutineCatalogue* ModuleLoader::catalogue() const {
  return instance_ != nullptr ? instance_->catalogue : nullptr;
}

// The whole union is zeroed first, so without a loaded module the result is a record of zero
// bytes.
VersionControlRecord ModuleLoader::version_record() const {
  VersionCopy copy;
  std::memset(&copy, 0, sizeof copy);
  if (vercn1_ != nullptr) vercn1_(&copy.record);
  return copy.record;
}

std::vector<std::u16string> ModuleLoader::routine_names() const {
  std::vector<std::u16string> names;
  const RoutineCatalogue* routines = catalogue();
  if (routines == nullptr || routines->registrations == nullptr) return names;
  for (uint64_t i = 0; i < routines->routine_count; ++i) {
    const QvChar16* name = routines->registrations[i].name;
    // A null name becomes an empty text, so that positions in the result still match the
    // catalogue's indices.
    names.emplace_back(name != nullptr ? name : u"");
  }
  return names;
}

// registrations and routines run in parallel: the index where the name matches picks the entry.
// The first of equal names wins, and null means not found.
RoutineEntry ModuleLoader::find_routine(std::u16string_view name) const {
  const RoutineCatalogue* routines = catalogue();
  if (routines == nullptr || routines->registrations == nullptr || routines->routines == nullptr)
    return nullptr;
  for (uint64_t i = 0; i < routines->routine_count; ++i) {
    const QvChar16* candidate = routines->registrations[i].name;
    if (candidate != nullptr && name == candidate) return routines->routines[i];
  }
  return nullptr;
}

// The instance goes before the library, because instance_destroy is code inside it. Everything is
// then nulled, so a repeated call does nothing; catalogue and routine pointers obtained earlier
// are dead afterwards.
void ModuleLoader::unload() {
  if (instance_ != nullptr && instance_->instance_destroy != nullptr)
    instance_->instance_destroy(instance_, 0, 0, 0);
  instance_ = nullptr;
  if (library_ != nullptr) close_library(library_);
  library_ = nullptr;
  extent_ = nullptr;
  extver_ = nullptr;
  vercn1_ = nullptr;
  alea_ = nullptr;
  major_ = 0;
  minor_ = 0;
}

std::string default_module_path() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "qvalea.dll";
    // A length equal to the buffer size means the path was cut, so the buffer doubles (260, 520,
    // ...) and the call is repeated.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring directory = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
  return utf8(std::u16string(directory.begin(), directory.end())) + "qvalea.dll";
#else
  char path[PATH_MAX + 1];
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  // Without a known directory the bare name is returned, which dlopen looks up in its usual search
  // path.
  if (length <= 0) return "libqvalea.so";
  // readlink writes no terminator, so the length it returned bounds the text.
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  // The slash is kept: /opt/app/host gives /opt/app/ and so /opt/app/libqvalea.so.
  const std::string directory = slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
  return directory + "libqvalea.so";
#endif
}

}  // namespace qvhost
