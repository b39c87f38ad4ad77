#pragma once

#include <QIODevice>
#include <QString>

class QFileDevice;

// Passes writes on to a file and holds the file to every byte. A write the file takes only in
// part is retried for the rest, and a failure is kept with the system's reason. Streams such as
// QTextStream drop what a short write leaves over and say nothing, so a save that ran into a full
// disk could end as a truncated file reported as saved.
class CheckedWriteDevice : public QIODevice
{
public:
    // The file must be open for writing; this device is opened write-only at its position.
    explicit CheckedWriteDevice(QFileDevice& file);

    bool failed() const { return !reason.isEmpty(); }
    QString failure() const { return reason; }
    bool seek(qint64 position) override;
    qint64 size() const override;

    // Why the file's last write or flush failed, in the system's words where Qt has none.
    static QString reasonOf(QFileDevice& file);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 length) override;

private:
    QFileDevice& file;
    QString reason;
};
