// A reference host installed as the module's host context for one test, with its messages captured.
#pragma once

#include "support/hosted_test.h"

namespace engine_review {

using HostedTest = qvtest::HostedTest;

}  // namespace engine_review
