// The AVX2 tier's tables (x86-64 only): one for processors without GFNI, and
// the same with the plane turn of Avx2Gfni.cpp for those that have it.
#pragma once

#include "decode/kernels/RowKernels.h"

namespace vantrel::kernels {

#if VANTREL_X86_64
extern const RowKernels avx2Kernels;
extern const RowKernels avx2GfniKernels;
#endif

}  // namespace vantrel::kernels
