#pragma once

namespace qltest
{
// Counts the heap allocations made on the calling thread while it is alive.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    long count() const;

private:
    long start;
};
}
