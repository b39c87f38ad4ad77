/*
 * Lowers only the soft file size limit while the object lives; the destructor restores the saved
 * limit and SIGXFSZ handler.
 */
#include "support/FileSizeCeiling.h"

FileSizeCeiling::FileSizeCeiling(rlim_t bytesAllowed)
{
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit limited = previousLimit;
    // The hard limit stays as it was, so the destructor may raise the soft one back without
    // privileges.
    limited.rlim_cur = bytesAllowed;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeCeiling::~FileSizeCeiling()
{
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
}
