/*
 * Maps a SIMD tier to its table of row kernels. The x86-64 and AArch64 tiers appear only in builds
 * for that architecture, so any tier without kernels here falls to the baseline table.
 */
#include "decode/kernels/Table.h"

#include "decode/kernels/Avx2.h"
#include "decode/kernels/Avx512.h"
#include "decode/kernels/Baseline.h"
#include "decode/kernels/Neon.h"

namespace vantrel {

const RowKernels& rowKernels(SimdLevel level) {
    switch (level) {
#if VANTREL_X86_64
        case SimdLevel::Avx2: return kernels::avx2Kernels;
        case SimdLevel::Avx2Gfni: return kernels::avx2GfniKernels;
        case SimdLevel::Avx512: return kernels::avx512Kernels;
#endif
#if VANTREL_AARCH64
        case SimdLevel::Neon: return kernels::neonKernels;
#endif
        default: return kernels::baselineKernels;
    }
}

}  // namespace vantrel
