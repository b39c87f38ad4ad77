#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

// The elements of a JSON array document as the file spells them, and an indented array written
// from element texts. A library entry the program refuses is written back from its own bytes, so
// that a save neither drops it nor reorders its members or respells its numbers. The layout's own
// line ends are those of the file ("\n", or "\r\n" for a file edited on Windows), so a file that
// is saved unchanged keeps its bytes.
class JsonArrayTexts
{
public:
    // The text of each element of a document that parses as a JSON array, from its first to its
    // last character, in order. Strings are followed through their escapes, so brackets and
    // commas inside them do not count.
    static QList<QByteArray> split(const QByteArray& document);
    // "\r\n" when the document's first line ends so, otherwise "\n".
    static QByteArray lineEndOf(const QByteArray& document);
    // An object as QJsonDocument's indented form writes it as an element of an array, with the
    // given line end.
    static QByteArray indentedElement(const QJsonObject& object, const QByteArray& lineEnd = "\n");
    // The indented array of the given element texts, byte for byte what QJsonDocument writes for
    // the same elements when each text is an indentedElement (with "\n" for every line end).
    static QByteArray join(const QList<QByteArray>& elementTexts, const QByteArray& lineEnd = "\n");
};
