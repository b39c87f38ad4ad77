/*
 * Drives one row of a typed-line table: the line is inserted into the console's text edit, and
 * only the Qt warnings captured meanwhile are compared with the row's expected warning.
 */
#include "support/TypedLineCase.h"

#include "commands/CommandLineWidget.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <QTextEdit>
#include <gtest/gtest.h>

void PrintTo(const TypedLineCase& row, std::ostream* out)
{
    *out << row.name;
}

void expectWarningOfTypedLine(CommandLineWidget& console, const TypedLineCase& row, MessageCapture& capture)
{
    capture.clear();
    console.findChild<QTextEdit*>("textEdit")->insertPlainText(row.typed + "\n");

    QStringList warnings;
    for (const MessageCapture::Message& message : capture.messages())
        if (message.type == QtWarningMsg)
            warnings << message.text;
    // An empty expected warning means no warning at all, not one empty warning.
    EXPECT_EQ(row.warning.isEmpty() ? QStringList() : QStringList({row.warning}), warnings);
}
