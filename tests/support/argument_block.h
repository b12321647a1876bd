// The reference host's argument-block builder under the tests' names.
#pragma once

#include "host/argument_block.h"

namespace qvtest {

using qvhost::Arguments;
using qvhost::sorted;
using qvhost::Unit;

}  // namespace qvtest
