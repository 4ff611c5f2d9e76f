// The NEON tier's table (AArch64 only).
#pragma once

#include "decode/kernels/RowKernels.h"

namespace vantrel::kernels {

#if VANTREL_AARCH64
extern const RowKernels neonKernels;
#endif

}  // namespace vantrel::kernels
