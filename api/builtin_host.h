// The reference host that qvalea::Stream uses when the program installs none: its store holds the
// settings (qvalea::configure), its messages go to the message handler. For programs of this repository
// that hand a whole list of settings to it at once, as qvrand does with its --set options.
#pragma once

#include "host/reference_host.h"

namespace qvalea {

qvhost::ReferenceHost& builtin_reference_host();

}  // namespace qvalea
