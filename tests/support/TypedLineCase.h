#pragma once

#include <QString>
#include <ostream>

class CommandLineWidget;
class MessageCapture;

// A line typed on the console and the one warning it must give: the rows of the tables that check
// which typed lines are warned about.
struct TypedLineCase
{
    const char* name;
    QString typed;
    // The one warning the line gives, or empty when it must give none.
    QString warning;
};

void PrintTo(const TypedLineCase& row, std::ostream* out);

// Types the row's line into the console as a pasted line, so that the console reacts to its text
// whichever window has the focus, and expects exactly the row's warning among what the capture
// (cleared first) collects meanwhile.
void expectWarningOfTypedLine(CommandLineWidget& console, const TypedLineCase& row, MessageCapture& capture);
