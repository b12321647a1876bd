// Exported entry points and the library entry of the Windows build.
#include "module/entry_points.h"

#include <cstring>

#include "core/host_context.h"
#include "module/instance.h"

#ifdef _WIN32
#include <windows.h>
#endif

extern "C" {

QV_EXPORT int64_t qvextent(HostContext* context) {
  qv::host_context = context;
  return 0;
}

QV_EXPORT int64_t qvextver(HostContext* context, uint64_t* major, uint64_t* minor) {
  if (major != nullptr) *major = QV_INTERFACE_MAJOR;
  if (minor != nullptr) *minor = QV_INTERFACE_MINOR;
  qv::host_context = context;
  return 0;
}

QV_EXPORT int64_t qvvercn1(VersionControlRecord* out) {
  if (out == nullptr) return 1;  // nothing to copy into
  std::memcpy(out, &qv::routine_catalogue.version, sizeof(VersionControlRecord));
  return 0;
}

QV_EXPORT ExtensionInstance* qvalea(HostParent* parent, MessageService* messages) {
  return qv::instance_create(parent, messages);
}

#ifdef _WIN32
// Load and unload need no work: the host hands over everything through the entry points.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
#endif

}  // extern "C"
