#include "HeapCounter.h"

// The program's allocator is glibc's own: nothing is counted.
namespace HeapCounter {

bool counting()
{
    return false;
}

std::int64_t live()
{
    return 0;
}

std::int64_t peak()
{
    return 0;
}

void resetPeak()
{}

} // namespace HeapCounter
