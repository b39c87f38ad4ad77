#pragma once

// Builds instruction steps from the rules of a modeling model, one step per element name the
// rules use, and keeps the pictures of the elements by name.

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class Instructions;
class SceneRuleElement;
class SkeletalModel;

class InstructionsManager : public QObject
{
    Q_OBJECT
public:
    InstructionsManager() = default;

    // Steps for the names used by the first model's rules, sorted, empty names dropped; each step
    // points at the stored picture of its name, if any. Null when there is no model. The caller
    // owns the result.
    Instructions* getInstructions(const QList<SkeletalModel*>& models);
    void setImage(QString key, QImage image) { images.insert(key, image); }

signals:
    void renderRequest(QString key, QList<SceneRuleElement*> elements);

private:
    QMap<QString, QImage> images;
};
