/*
 * Redirects descriptor 2 into a temporary file and keeps a duplicate of the old one to put back.
 * restore acts once, from text or the destructor, whichever comes first.
 */
#include "support/StandardErrorCapture.h"

#include <cstdio>
#include <unistd.h>

StandardErrorCapture::StandardErrorCapture()
{
    // Flushing first keeps output already buffered out of the capture.
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    if (file.open())
        dup2(file.handle(), STDERR_FILENO);
}

StandardErrorCapture::~StandardErrorCapture()
{
    restore();
}

QString StandardErrorCapture::text()
{
    restore();
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}

void StandardErrorCapture::restore()
{
    if (saved < 0)
        return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    saved = -1;
}
