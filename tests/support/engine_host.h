// A reference host installed as the module's host context for the duration of one test.
#pragma once

#include "support/hosted_test.h"

using HostTest = qvtest::HostedTest;
