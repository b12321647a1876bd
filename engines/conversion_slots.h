// The uniform conversion slots of RngMethod by their names, for tools that pick a slot at run time.
#pragma once

#include <string_view>

#include "engines/rng_method.h"

namespace qv {

using ConversionSlot = UniformFn RngMethod::*;

struct NamedConversionSlot {
  std::string_view name;
  ConversionSlot slot;
};

inline constexpr NamedConversionSlot kConversionSlots[] = {
    {"uniform", &RngMethod::uniform},
    {"uniform_native32", &RngMethod::uniform_native32},
    {"uniform_scaled", &RngMethod::uniform_scaled},
    {"u32_redraw", &RngMethod::u32_redraw},
    {"u32_mid", &RngMethod::u32_mid},
    {"u32_oc", &RngMethod::u32_oc},
    {"u32_co", &RngMethod::u32_co},
    {"u32_cc", &RngMethod::u32_cc},
    {"u53_redraw", &RngMethod::u53_redraw},
    {"u53_odd", &RngMethod::u53_odd},
    {"u53_oc", &RngMethod::u53_oc},
    {"u53_co", &RngMethod::u53_co},
    {"u53_cc", &RngMethod::u53_cc},
    {"u64_redraw", &RngMethod::u64_redraw},
    {"u64_odd", &RngMethod::u64_odd},
    {"u64_oc", &RngMethod::u64_oc},
    {"u64_co", &RngMethod::u64_co},
    {"u64_cc", &RngMethod::u64_cc},
    {"uniform_full", &RngMethod::uniform_full},
};

// The slot of that name, or null for a name that is no conversion slot.
inline ConversionSlot find_conversion_slot(std::string_view name) {
  for (const NamedConversionSlot& entry : kConversionSlots)
    if (entry.name == name) return entry.slot;
  return nullptr;
}

}  // namespace qv
