#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

// The program's malloc, free and their kin count what they hand out, then
// leave the work to glibc's own allocator. malloc itself is replaced, not
// operator new: Qt's strings, lists and variants take their memory with
// malloc, and libstdc++'s operator new comes here too. The executable's
// definitions take the place of glibc's for every library of the process.
// Sizes are the usable sizes of the blocks, so that a free subtracts what
// its allocation added; that is what the allocator holds for them, a few per
// cent above the sizes asked for (heaptrack, which counts those, agrees to
// within that).

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
void __libc_free(void *block);
}

namespace {

std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void *counted(void *block)
{
    if (block) {
        const auto now = liveBytes.fetch_add(std::int64_t(malloc_usable_size(block)),
                                             std::memory_order_relaxed) +
                         std::int64_t(malloc_usable_size(block));
        auto high = peakBytes.load(std::memory_order_relaxed);
        while (now > high &&
               !peakBytes.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
        }
    }
    return block;
}

void uncount(void *block)
{
    if (block)
        liveBytes.fetch_sub(std::int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
}

} // namespace

namespace HeapCounter {

bool counting()
{
    return true;
}

std::int64_t live()
{
    return liveBytes.load(std::memory_order_relaxed);
}

std::int64_t peak()
{
    return peakBytes.load(std::memory_order_relaxed);
}

void resetPeak()
{
    peakBytes.store(live(), std::memory_order_relaxed);
}

} // namespace HeapCounter

extern "C" {

void *malloc(size_t size) noexcept
{
    return counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size) noexcept
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *block, size_t size) noexcept
{
    uncount(block);
    void *moved = __libc_realloc(block, size);
    // A failed realloc keeps the old block; a zero size frees it.
    if (!moved && size != 0)
        return counted(block);
    return counted(moved);
}

void free(void *block) noexcept
{
    uncount(block);
    __libc_free(block);
}

void *memalign(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **result, size_t alignment, size_t size) noexcept
{
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *block = counted(__libc_memalign(alignment, size));
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

void *valloc(size_t size) noexcept
{
    return counted(__libc_valloc(size));
}

void *pvalloc(size_t size) noexcept
{
    return counted(__libc_pvalloc(size));
}

} // extern "C"
