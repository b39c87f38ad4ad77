#pragma once

#include <sys/resource.h>

// While it lives, the process may grow files to the given size only, as when the disk fills up:
// a write stores the bytes that fit and fails with EFBIG instead of raising SIGXFSZ. Works for
// root too, whom folder permissions do not stop.
class DiskFullAt
{
public:
    explicit DiskFullAt(rlim_t fileBytes);
    ~DiskFullAt();
    DiskFullAt(const DiskFullAt&) = delete;
    DiskFullAt& operator=(const DiskFullAt&) = delete;

private:
    rlimit previousLimit{};
    void (*previousHandler)(int) = nullptr;
};
