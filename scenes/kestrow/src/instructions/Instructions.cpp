/*
 * Turns the ordered steps into one HTML page. saveHtml builds a DOM tree of html, head, body and
 * one container div. stepElement adds a numbered block for each step, with each picture embedded
 * as a PNG data URI followed by its name. The tree is written out as UTF-8 through FileSaver.
 */
#include "instructions/Instructions.h"

#include "core/FileSaver.h"
#include "instructions/InstructionStep.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>

namespace {

// The pictures are PNG bytes, so the data URI says so.
const QString pictureUriPrefix = "data:image/png;base64,";

QDomElement stepElement(QDomDocument& document, const InstructionStep* step, int number)
{
    QDomElement stepDiv = document.createElement("div");
    stepDiv.setAttribute("class", "step");
    stepDiv.appendChild(document.createTextNode(QString("%1. step").arg(number)));

    QDomElement pictures = document.createElement("div");
    pictures.setAttribute("class", "step");
    stepDiv.appendChild(pictures);

    // QMap keys come in sorted order, the same order getImage(i) counts in, so picture i and label
    // names[i] belong to the same element.
    const QStringList names = step->getImages().keys();
    for (int i = 0; i < names.size(); ++i) {
        QDomElement innerStep = document.createElement("div");
        innerStep.setAttribute("class", "inner-step");
        QDomElement img = document.createElement("img");
        img.setAttribute("src", pictureUriPrefix + Instructions::imageToBase64(*step->getImage(i)));
        innerStep.appendChild(img);
        pictures.appendChild(innerStep);
        pictures.appendChild(document.createTextNode(names[i]));
    }
    return stepDiv;
}

} // namespace

Instructions::~Instructions()
{
    qDeleteAll(steps);
}

void Instructions::saveHtml(QString fileName) const
{
    QDomDocument document("html");
    QDomElement html = document.createElement("html");
    document.appendChild(html);
    html.appendChild(document.createElement("head"));
    QDomElement body = document.createElement("body");
    html.appendChild(body);
    QDomElement container = document.createElement("div");
    body.appendChild(container);

    // Steps are numbered from 1 in list order, so the third step reads "3. step".
    int number = 1;
    for (const InstructionStep* step : steps)
        container.appendChild(stepElement(document, step, number++));

    // toString(1) indents each nested element by one space.
    FileSaver::save(fileName, QStringLiteral("the instructions"), document.toString(1).toUtf8());
}

QString Instructions::imageToBase64(QImage image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer collects the encoded PNG in memory. Base64 output is plain ASCII, so decoding it
    // as Latin-1 keeps it unchanged.
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}
