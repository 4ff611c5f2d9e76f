// The plane turn of RowKernels with AVX2 and GFNI (x86-64 only), built in a
// file of its own for that instruction set; the AVX2 tier's GFNI table uses it.
#pragma once

#include "decode/kernels/RowKernels.h"

namespace vantrel::kernels {

#if VANTREL_X86_64
void avx2GfniPlanesToChunky(const std::uint8_t* plane0, std::size_t stride, unsigned planes, std::uint32_t groups,
                            std::uint32_t planeRowBytes, std::uint8_t* out);
#endif

}  // namespace vantrel::kernels
