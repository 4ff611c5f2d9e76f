// Reference counting as the objects that may pass between threads do it: the
// object's own count and the module's count, both interlocked (WIC hands
// decoders and frames between threads; COM may share a class factory).
#pragma once

#include <cstddef>

#include "com/ObjectCount.h"

namespace vantrel {

inline ULONG addReference(volatile LONG& count) {
    InterlockedIncrement(&moduleObjectCount);
    return static_cast<ULONG>(InterlockedIncrement(&count));
}

// Lowers the object's count and, when it reaches zero, calls destroy(object).
// The module's count falls last, without touching the object again.
template <class Object>
ULONG dropReference(Object* object, void (*destroy)(Object*)) {
    const LONG count = InterlockedDecrement(&object->referenceCount);
    if (count == 0) destroy(object);
    InterlockedDecrement(&moduleObjectCount);
    return static_cast<ULONG>(count);
}

// A new object of the process heap with count 1, counted in the module.
template <class Object>
Object* newObject() {
    auto* object = static_cast<Object*>(allocFromProcessHeap(GetProcessHeap(), sizeof(Object)));
    if (object == nullptr) return nullptr;
    object->referenceCount = 1;
    InterlockedIncrement(&moduleObjectCount);
    return object;
}

// The object behind an interface pointer that is the address of its table
// field at the given offset.
template <class Object, std::size_t offset, class Pointer>
Object* objectAt(Pointer pointer) {
    return reinterpret_cast<Object*>(reinterpret_cast<unsigned char*>(pointer) - offset);
}

}  // namespace vantrel
