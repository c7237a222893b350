#pragma once

#include <cstddef>

namespace Kitrestore::Testing
{

/** Counts heap allocations made on the calling thread while an instance is alive. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    [[nodiscard]] std::size_t count() const;
};

} // namespace Kitrestore::Testing
