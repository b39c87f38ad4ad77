#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

// A FIFO that no one writes, for readers that must refuse it rather than wait on it. Should a
// reader wait after all, the FIFO is opened for writing and closed again after a grace period,
// which ends the wait with an empty read: the test then fails on what was read instead of hanging.
class UnwrittenFifo
{
public:
    explicit UnwrittenFifo(const QString& path);
    ~UnwrittenFifo();
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    // False when the FIFO could not be made (the test is then skipped).
    bool isMade() const { return made; }
    QString path() const { return fifoPath; }

private:
    void releaseWaitingReaders();

    QString fifoPath;
    bool made = false;
    std::mutex mutex;
    std::condition_variable finished;
    bool ending = false;
    std::thread watchdog;
};
