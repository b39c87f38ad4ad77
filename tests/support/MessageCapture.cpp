/*
 * Sends Qt messages into the capture made last, through a file-level pointer, storing type and
 * text under a mutex so that another thread's messages can be appended while a test reads. Every
 * query works on a locked copy of the list, so the comparing itself runs without the lock.
 */
#include "support/MessageCapture.h"

#include <QMutexLocker>

namespace {
MessageCapture* activeCapture = nullptr;
}

MessageCapture::MessageCapture()
{
    activeCapture = this;
    previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous);
    activeCapture = nullptr;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // With no capture active the message is dropped.
    if (!activeCapture)
        return;
    QMutexLocker lock(&activeCapture->mutex);
    activeCapture->captured.append({type, message});
}

QList<MessageCapture::Message> MessageCapture::messages() const
{
    QMutexLocker lock(&mutex);
    return captured;
}

QStringList MessageCapture::texts() const
{
    QStringList result;
    for (const Message& message : messages())
        result << message.text;
    return result;
}

bool MessageCapture::contains(const QString& text) const
{
    return count(text) > 0;
}

int MessageCapture::count(const QString& text) const
{
    // Only whole-text matches count; a message that merely contains the text does not.
    return texts().count(text);
}

int MessageCapture::countContaining(QtMsgType type, const QString& part) const
{
    int result = 0;
    for (const Message& message : messages())
        result += message.type == type && message.text.contains(part) ? 1 : 0;
    return result;
}

void MessageCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}
