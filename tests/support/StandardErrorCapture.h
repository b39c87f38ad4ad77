#pragma once

#include <QString>
#include <QTemporaryFile>

// Collects what is written to the standard error stream while it lives (or until text() is asked).
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture and gives back what arrived.
    QString text();

private:
    void restore();

    QTemporaryFile file;
    int saved = -1;
};
