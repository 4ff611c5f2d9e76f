// The one table of row kernels per tier, as the decoder chooses it.
#pragma once

#include "decode/Simd.h"
#include "decode/kernels/RowKernels.h"

namespace vantrel {

// The table of a tier; a tier this build has no kernels for (another
// architecture's) gives the baseline table.
const RowKernels& rowKernels(SimdLevel level);

}  // namespace vantrel
