// Lines typed on the console: each input line is typed and run.
#include "FuzzSupport.h"

#include "commands/Command.h"
#include "commands/CommandLineWidget.h"

#include <QTextEdit>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::Nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once for the whole run and never deleted; the connected lambda answers every
    // sendCommand with an empty QVariant, so typed commands reach no receiver.
    static CommandLineWidget* const widget = [] {
        auto* made = new CommandLineWidget();
        QObject::connect(made, &CommandLineWidget::sendCommand, made, [](const Command&) { return QVariant(); });
        return made;
    }();
    QTextEdit* textEdit = widget->findChild<QTextEdit*>(QStringLiteral("textEdit"));
    // Each line is typed at the end of the text with its newline restored, which is what runs it;
    // a trailing newline adds an empty line, and that is typed too.
    for (const QByteArray& line : FuzzSupport::bytes(data, size).split(0x0a)) {
        textEdit->moveCursor(QTextCursor::End);
        textEdit->insertPlainText(QString::fromUtf8(line) + QLatin1Char(0x0a));
    }
    return 0;
}
