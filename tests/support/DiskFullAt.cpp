/*
 * Ignores SIGXFSZ and sets the soft RLIMIT_FSIZE to the given bytes, restoring the old limit and
 * handler on destruction.
 */
#include "support/DiskFullAt.h"

#include <csignal>

DiskFullAt::DiskFullAt(rlim_t fileBytes)
{
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit limit = previousLimit;
    limit.rlim_cur = fileBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

DiskFullAt::~DiskFullAt()
{
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
}
