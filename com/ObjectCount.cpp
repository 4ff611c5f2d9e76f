/*
 * Defines the module's shared object count and heap allocation routine.
 */
#include "com/ObjectCount.h"

namespace vantrel {

volatile LONG moduleObjectCount = 0;

void* allocFromProcessHeap(HANDLE heap, SIZE_T byteCount) { return HeapAlloc(heap, 0, byteCount); }

}  // namespace vantrel
