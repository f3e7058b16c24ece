// Heap allocation counting for audio-thread tests. Under AddressSanitizer the sanitizer's
// malloc hook sees every allocation (operator new included); elsewhere the global
// allocation functions are replaced.
#include "tests/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
 #define QLTEST_ASAN 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QLTEST_ASAN 1
 #endif
#endif

namespace
{
// Only ever grows. Each counter works from a difference against it, so nested counters don't
// disturb one another.
std::atomic<long> allocations { 0 };
// A depth per thread, not a flag: when an inner counter ends, the outer one goes on counting, and
// threads without a counter add nothing.
thread_local int countingDepth = 0;

void noteAllocation()
{
    if (countingDepth > 0)
        allocations.fetch_add (1, std::memory_order_relaxed);
}
}

#ifdef QLTEST_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
namespace
{
void mallocHook (const volatile void*, std::size_t) { noteAllocation(); }
void freeHook (const volatile void*) {}

// Initialising this constant is what installs the hooks.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook) != 0;
}
#else
namespace
{
// Zero bytes are requested as one, because malloc (0) may return null, which would be taken here
// for a failure and throw. The attempt is noted before malloc, so a failed one counts too.
void* countedAllocate (std::size_t size)
{
    noteAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
}

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
// Reports failure by returning null, so it can't go through countedAllocate, which throws.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
// The replaced operator new takes its memory from malloc, so every form of delete must hand it to
// free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
#endif

namespace qltest
{
ScopedAllocationCounter::ScopedAllocationCounter()
    : start (allocations.load())
{
    ++countingDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --countingDepth;
}

// With a total of 5 at construction and 8 now, this gives 3. Reading doesn't reset anything.
long ScopedAllocationCounter::count() const
{
    return allocations.load() - start;
}
}
