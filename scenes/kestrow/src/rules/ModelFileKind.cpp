#include "rules/ModelFileKind.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

constexpr qint64 largestJsonDocumentBytes = 64 * 1024 * 1024;

// Text models begin with a comment or an instance name; JSON documents with a bracket, after
// blanks or a byte order mark that an editor may have added.
bool beginsLikeJson(const QByteArray& start)
{
    int position = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (position < start.size() && QByteArray(" \t\r\n").contains(start[position]))
        ++position;
    return position < start.size() && (start[position] == '{' || start[position] == '[');
}

// What the document is, and whether it is one of those an export writes.
QString whatTheDocumentIs(const QJsonDocument& document, bool& exported)
{
    const QJsonObject object = document.object();
    exported = document.isObject()
               && (object.contains(QStringLiteral("Rules")) || object.contains(QStringLiteral("SubModels")));
    if (document.isObject() && object.contains(QStringLiteral("Rules")))
        return QStringLiteral("a model document with rules, as Export Rules writes it");
    if (exported)
        return QStringLiteral("the scene document of an Export Rules");
    return QStringLiteral("a JSON document");
}

} // namespace

QString ModelFileKind::describeJsonDocument(QIODevice& device, const QString& path)
{
    if (!beginsLikeJson(device.peek(256)))
        return QString();
    // peek leaves the position alone, so the text model reader still reads from the start. The
    // documents an export writes are small; a larger JSON file is left to the text model reader,
    // which refuses it line by line.
    const QByteArray bytes = device.peek(std::min<qint64>(device.size(), largestJsonDocumentBytes));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QString();
    bool exported = false;
    const QString kind = whatTheDocumentIs(document, exported);
    const QString whereItGoes = exported ? QStringLiteral("; model and scene documents in the library's model folder "
                                                          "are put into the scene from the Elements Library's "
                                                          "\"Models\" list")
                                         : QString();
    return QStringLiteral("modeling: %1 is %2, not a text model; nothing is loaded%3").arg(path, kind, whereItGoes);
}
