#pragma once

#include <cstdint>

// Live heap bytes of the whole process and their highest mark, kept by the
// allocator that HeapCounter.cpp puts in place of malloc and its kin, on
// every thread (the tunnel's included). A program linked with
// NoHeapCounter.cpp instead keeps glibc's allocator untouched, and counts
// nothing.
namespace HeapCounter {

// Whether this program counts at all.
bool counting();

std::int64_t live();
std::int64_t peak();
// Starts a new highest mark at the bytes live now.
void resetPeak();

} // namespace HeapCounter
