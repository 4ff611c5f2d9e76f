// The baseline tier's table: SSE2 on x86-64, plain C++ elsewhere.
#pragma once

#include "decode/kernels/RowKernels.h"

namespace vantrel::kernels {

extern const RowKernels baselineKernels;

}  // namespace vantrel::kernels
