// Finding an engine's bulk table from the scalar slots of its record.
#include "engines/bulk.h"

namespace qv {
namespace {

constexpr const BulkMethod* kBulkMethods[] = {
    &kBulkXor64,   &kBulkXor128,  &kBulkXor1024, &kBulkXor4096,  &kBulkXorgens,  &kBulkFry2x32,
    &kBulkFry2x64, &kBulkFry4x64, &kBulkRdrand,  &kBulkSubkey32, &kBulkSubkey64, &kBulkRanuni,
    &kBulkPcg32i,  &kBulkPcg64i,  &kBulkMh3,     &kBulkMt32,     &kBulkMt64,
};

}  // namespace

BulkMethod bulk_method_for(const RngMethod& method) {
  for (const BulkMethod* bulk : kBulkMethods) {
    if (bulk->uniform == method.uniform && bulk->next32 == method.next32 && bulk->next64 == method.next64)
      return *bulk;
  }
  return BulkMethod{};
}

}  // namespace qv
