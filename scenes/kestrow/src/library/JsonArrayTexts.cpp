/*
 * Reads the elements of a JSON array as their raw bytes and writes an indented array back from
 * such texts. split walks the document once, skipping strings and counting bracket depth so that
 * only top-level commas cut elements; join puts each text on its own indented line between
 * brackets; indentedElement shapes a QJsonObject for that slot, with the line end lineEndOf finds.
 */
#include "library/JsonArrayTexts.h"

#include <QJsonDocument>

namespace {

// One nesting level of QJsonDocument's indented form, put before each element and before each
// continued line of it.
const QByteArray elementIndent("    ");

bool isJsonSpace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

// The position after the string that opens at `position`.
int endOfString(const QByteArray& text, int position)
{
    // Starts past the opening quote; a backslash skips the next character, so an escaped quote
    // stays inside. An unclosed string returns the text's size, which ends split's loop.
    for (++position; position < text.size(); ++position) {
        if (text[position] == '\\')
            ++position;
        else if (text[position] == '"')
            return position + 1;
    }
    return position;
}

QByteArray trimmed(const QByteArray& text, int begin, int end)
{
    while (begin < end && isJsonSpace(text[begin]))
        ++begin;
    while (end > begin && isJsonSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QList<QByteArray> JsonArrayTexts::split(const QByteArray& document)
{
    QList<QByteArray> elements;
    const int open = document.indexOf('[');
    if (open < 0)
        return elements;
    int depth = 0;
    int elementBegin = open + 1;
    for (int position = open + 1; position < document.size();) {
        const char character = document[position];
        if (character == '"') {
            position = endOfString(document, position);
            continue;
        }
        if (character == '[' || character == '{') {
            ++depth;
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && (character == ',' || character == ']')) {
            const QByteArray element = trimmed(document, elementBegin, position);
            // Skips empty slices, so "[ ]" gives no elements.
            if (!element.isEmpty())
                elements.append(element);
            if (character == ']')
                break;
            elementBegin = position + 1;
        }
        ++position;
    }
    return elements;
}

QByteArray JsonArrayTexts::lineEndOf(const QByteArray& document)
{
    const int lineEnd = document.indexOf('\n');
    return lineEnd > 0 && document[lineEnd - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

QByteArray JsonArrayTexts::indentedElement(const QJsonObject& object, const QByteArray& lineEnd)
{
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // Drops the final newline that toJson writes.
    text.chop(1);
    // JSON strings hold no raw line ends, so every one of them starts a line of the layout.
    return text.replace('\n', lineEnd + elementIndent);
}

QByteArray JsonArrayTexts::join(const QList<QByteArray>& elementTexts, const QByteArray& lineEnd)
{
    QByteArray document = "[" + lineEnd;
    for (int index = 0; index < elementTexts.size(); ++index)
        document += elementIndent + elementTexts[index] + (index + 1 < elementTexts.size() ? "," : "") + lineEnd;
    return document + "]" + lineEnd;
}
