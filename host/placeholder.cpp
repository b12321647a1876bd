// Placeholder until the reference host exists; removed by the real sources.
#include "host/reference_host.h"
