/*
 * A watchdog thread, started only when mkfifo succeeds, wakes every grace period and briefly opens
 * the FIFO for writing. It runs until the destructor sets ending under the mutex and notifies it.
 */
#include "support/UnwrittenFifo.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::chrono::seconds gracePeriod(10);

} // namespace

UnwrittenFifo::UnwrittenFifo(const QString& path)
    : fifoPath(path)
{
    made = mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (made)
        watchdog = std::thread([this] { releaseWaitingReaders(); });
}

UnwrittenFifo::~UnwrittenFifo()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so the watchdog's wait predicate sees it; the notify then wakes it
        // at once instead of after up to ten seconds.
        ending = true;
    }
    finished.notify_all();
    if (watchdog.joinable())
        watchdog.join();
    if (made)
        QFile::remove(fifoPath);
}

void UnwrittenFifo::releaseWaitingReaders()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, gracePeriod, [this] { return ending; })) {
        // Without a reader waiting, a non-blocking open for writing fails at once and changes nothing.
        const int writer = ::open(QFile::encodeName(fifoPath).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
}
