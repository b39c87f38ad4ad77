#pragma once

#include <csignal>
#include <sys/resource.h>

// Holds the process's file size limit (RLIMIT_FSIZE) at the given bytes while it lives, as a disk
// with that much room left would: a write past it fails with EFBIG instead of raising SIGXFSZ,
// which would end the test process. Root is held to it too.
class FileSizeCeiling
{
public:
    explicit FileSizeCeiling(rlim_t bytesAllowed);
    ~FileSizeCeiling();
    FileSizeCeiling(const FileSizeCeiling&) = delete;
    FileSizeCeiling& operator=(const FileSizeCeiling&) = delete;

private:
    rlimit previousLimit{};
    void (*previousHandler)(int) = nullptr;
};
