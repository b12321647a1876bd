// The module's exported entry points: the only symbols the shared library shows to a host.
#pragma once

#include "abi/qvalea_abi.h"

#if defined(_WIN32)
// cmake/qvalea.def names the exports of the Windows library.
#define QV_EXPORT
#else
#define QV_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Keeps the host's service record for every later host call; returns 0.
QV_EXPORT int64_t qvextent(HostContext* context);

// The same, and reports interface version 7.1 through major and minor.
QV_EXPORT int64_t qvextver(HostContext* context, uint64_t* major, uint64_t* minor);

// Copies the module's 208-byte version-control record into out.
QV_EXPORT int64_t qvvercn1(VersionControlRecord* out);

// Creates an extension instance with its own pool and journal; null when no memory could be had.
QV_EXPORT ExtensionInstance* qvalea(HostParent* parent, MessageService* messages);

}  // extern "C"
