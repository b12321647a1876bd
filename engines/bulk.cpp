// Finding an engine's bulk table, in the engine table, from the scalar slots of its record.
#include "engines/bulk.h"

#include "engines/engine_table.h"

namespace qv {

namespace {

bool reproduces(const BulkMethod& bulk, const RngMethod& method) {
  return bulk.uniform == method.uniform && bulk.next32 == method.next32 && bulk.next64 == method.next64;
}

}  // namespace

// The row the record names is tried first: a registered record's slots are its own row's. Rows whose
// tables reproduce the same slots share one table, so this is the table of the first such row.
BulkMethod bulk_method_for(const RngMethod& method) {
  if (const int32_t row = engine_row(method); row >= 0 && reproduces(*kEngineTable[row].bulk, method))
    return *kEngineTable[row].bulk;
  for (const EngineEntry& engine : kEngineTable) {
    if (reproduces(*engine.bulk, method)) return *engine.bulk;
  }
  return BulkMethod{};
}

}  // namespace qv
