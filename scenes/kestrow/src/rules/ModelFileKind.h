#pragma once

#include <QString>

class QIODevice;

// What a file picked for Load Model is when it is one of the program's JSON documents rather than
// a text model. Export Rules writes model documents ("<name>.json") and "scene.json"; read as a
// text model such a file has no instance line, so the user is told once what the file is and
// where it is put into the scene, and nothing is added.
class ModelFileKind
{
public:
    // Empty when the device does not hold a JSON document (it is then read as a text model);
    // otherwise the log line that names the file, what it is and where it belongs. The device's
    // position is left as it was.
    static QString describeJsonDocument(QIODevice& device, const QString& path);
};
