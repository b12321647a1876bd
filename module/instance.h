// The extension instance that the host creates through qvalea, its operations, and the constant
// routine catalogue with the version-control record.
#pragma once

#include <cstdint>

#include "abi/qvalea_abi.h"

namespace qv {

// Interface version of the instance and of the base interface it extends.
inline constexpr uint64_t kInstanceVersion[3] = {7, 1, 1};
inline constexpr uint64_t kInstanceBaseVersion[3] = {7, 0, 0};

// Fixed-width label fields of the version-control record that a build step may overwrite in place.
inline constexpr int kLabelFieldSize = 96;
inline constexpr int kLabelTextLength = 65;

extern const RoutineCatalogue routine_catalogue;
extern char version_hotfix_label[kLabelFieldSize];
extern char version_image_label[kLabelFieldSize];

// Creates a pool "qvu pool", the instance record in it and a journal "qvfncwubit Jnl". Reports
// 0x803fc002 through messages (when given) and returns null when the pool or the record is missing.
ExtensionInstance* instance_create(HostParent* parent, MessageService* messages);

int64_t instance_version(ExtensionInstance* instance, uint64_t* a, uint64_t* b, uint64_t* c);
int64_t instance_base_version(ExtensionInstance* instance, uint64_t* a, uint64_t* b, uint64_t* c);

// Pre-closes (when the journal-close flag is set) and releases the journal, then destroys the pool,
// which holds the instance record itself.
int64_t instance_destroy(ExtensionInstance* instance, uint64_t x, uint64_t y, uint64_t z);

}  // namespace qv
