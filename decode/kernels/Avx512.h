// The AVX-512 tier's table (x86-64 only).
#pragma once

#include "decode/kernels/RowKernels.h"

namespace vantrel::kernels {

#if VANTREL_X86_64
extern const RowKernels avx512Kernels;
#endif

}  // namespace vantrel::kernels
