#pragma once

// One instruction step: the pictures of its elements by name. The pictures belong to the
// InstructionsManager that built the step.

#include <QImage>
#include <QMap>
#include <QString>

class InstructionStep
{
public:
    QMap<QString, QImage*> getImages() const { return images; }
    // The picture of the i-th name in name order, or null past the end.
    QImage* getImage(int i) const;
    QImage* getImage(QString key) const { return images.value(key, nullptr); }
    void addImage(QString key, QImage* image) { images.insert(key, image); }

private:
    QMap<QString, QImage*> images;
};
