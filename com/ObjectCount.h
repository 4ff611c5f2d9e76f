// What every object of a COM module shares: the count that decides unloading
// and the heap routine that objects are allocated with. Each DLL that links
// this library has a count of its own.
#pragma once

#include "com/Platform.h"

namespace vantrel {

// References handed out by the module's objects plus server locks. The module
// may unload while it reads zero. Changed only by interlocked operations.
extern volatile LONG moduleObjectCount;

// HeapAlloc with flags 0: the block is not zeroed. Null when the heap is
// exhausted. Objects give their block back with HeapFree on the process heap.
void* allocFromProcessHeap(HANDLE heap, SIZE_T byteCount);

}  // namespace vantrel
