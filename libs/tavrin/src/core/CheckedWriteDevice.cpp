#include "core/CheckedWriteDevice.h"

#include <QFile>

CheckedWriteDevice::CheckedWriteDevice(QFileDevice& file)
    : file(file)
{
    open(QIODevice::WriteOnly);
    QIODevice::seek(file.pos());
}

bool CheckedWriteDevice::seek(qint64 position)
{
    return file.seek(position) && QIODevice::seek(position);
}

qint64 CheckedWriteDevice::size() const
{
    return file.size();
}

qint64 CheckedWriteDevice::readData(char*, qint64)
{
    return -1;
}

qint64 CheckedWriteDevice::writeData(const char* data, qint64 length)
{
    if (failed())
        return -1;
    qint64 done = 0;
    while (done < length) {
        const qint64 written = file.write(data + done, length - done);
        if (written <= 0) {
            reason = written < 0 ? reasonOf(file) : QStringLiteral("the file took no more bytes");
            return -1;
        }
        done += written;
    }
    return length;
}

// Qt gives no reason ("Unknown error") for a write that stored part of its bytes before the disk
// filled up. The bytes still buffered are then written once more: the system says why they cannot
// be, which is what the user needs ("No space left on device"). The save has failed either way.
QString CheckedWriteDevice::reasonOf(QFileDevice& file)
{
    if (file.error() == QFileDevice::NoError)
        return QStringLiteral("the contents could not be written");
    const QString reason = file.errorString();
    if (reason != QFile().errorString())
        return reason;
    file.unsetError();
    if (!file.flush() && file.error() != QFileDevice::NoError && file.errorString() != reason)
        return file.errorString();
    return reason;
}
