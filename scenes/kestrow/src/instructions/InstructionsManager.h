#pragma once

// Builds instruction steps from the rules of the rules manager's first model, one step per element
// name the rules use, and keeps the pictures of the elements by name.

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class Instructions;
class RulesManager;
class SceneRuleElement;
class SkeletalModel;

class InstructionsManager : public QObject
{
    Q_OBJECT
public:
    // The rules manager is not owned.
    explicit InstructionsManager(RulesManager* rulesManager);

    // The steps of the rules manager's first model; null when it holds no model. The caller owns
    // the result.
    Instructions* getInstructions();
    // Steps for the names used by the model's rules, sorted, empty names dropped; each step points
    // at the stored picture of its name, if any. Null for a null model.
    Instructions* getInstructionsForModel(const SkeletalModel* model);
    void setImage(QString key, QImage image) { images.insert(key, image); }

signals:
    void renderRequest(QString key, QList<SceneRuleElement*> elements);

private:
    RulesManager* rulesManager;
    QMap<QString, QImage> images;
};
