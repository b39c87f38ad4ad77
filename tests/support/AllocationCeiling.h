#pragma once

#include <sys/resource.h>

// Lets the process take at most the given number of bytes of new memory while it lives
// (RLIMIT_DATA above what is in use now). A reader that sizes its arrays from a hostile file
// before checking it then meets std::bad_alloc instead of quietly taking gigabytes.
class AllocationCeiling
{
public:
    explicit AllocationCeiling(long long headroomBytes);
    ~AllocationCeiling();
    AllocationCeiling(const AllocationCeiling&) = delete;
    AllocationCeiling& operator=(const AllocationCeiling&) = delete;

private:
    rlimit previous{};
};
