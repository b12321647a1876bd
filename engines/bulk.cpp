// Finding an engine's bulk table, in the engine table, from the scalar slots of its record.
#include "engines/bulk.h"

#include "engines/engine_table.h"

namespace qv {

BulkMethod bulk_method_for(const RngMethod& method) {
  for (const EngineEntry& engine : kEngineTable) {
    const BulkMethod* bulk = engine.bulk;
    if (bulk->uniform == method.uniform && bulk->next32 == method.next32 && bulk->next64 == method.next64)
      return *bulk;
  }
  return BulkMethod{};
}

}  // namespace qv
