#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt message sent while it lives, so tests can assert exact log texts.
// Installs itself as the message handler and puts the previous one back when destroyed.
class MessageCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString text;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QList<Message> messages() const;
    QStringList texts() const;
    bool contains(const QString& text) const;
    int count(const QString& text) const;
    // Messages of the type whose text contains the part anywhere.
    int countContaining(QtMsgType type, const QString& part) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex mutex;
    QList<Message> captured;
    QtMessageHandler previous = nullptr;
};
