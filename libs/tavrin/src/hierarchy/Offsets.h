#pragma once

#include <cstdint>

namespace RIR {

// Where fibre and lipid types start among the type identifiers, and the instance id offsets a
// scene stores alongside. The two spare fields are carried along but never set.
struct Offsets
{
    int32_t lipidTypeOffset = 0;
    int32_t lipidInstanceIdOffset = 0;
    int32_t fiberTypeOffset = 0;
    int32_t fiberInstanceIdOffset = 0;
    int32_t spare0 = 0;
    int32_t spare1 = 0;
};

} // namespace RIR
