#pragma once
#include <cstddef>

// Counts global operator new calls made while a scope is open, on any thread.
// Linking torva_testsupport replaces the global allocator with a counting one.
namespace testsupport {

std::size_t AllocationCount();

class AllocationScope {
public:
    AllocationScope();
    std::size_t Allocations() const { return AllocationCount() - start_; }
private:
    std::size_t start_;
};

} // namespace testsupport
