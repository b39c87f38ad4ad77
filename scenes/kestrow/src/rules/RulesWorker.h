#pragma once

#include <QObject>

class ModelingRule;
class RulesManager;
class SceneRuleElement;

// The two requests of the rules engine that a worker thread would have to make of the GUI thread:
// to register an element and to get the template element a rule clones. Rule application runs on
// the GUI thread, so nothing creates, connects or emits the worker yet; it only fixes the shape of
// those requests.
class RulesWorker : public QObject
{
    Q_OBJECT
public:
    // The arguments are not used: the worker holds nothing of the engine.
    RulesWorker(RulesManager* manager, bool applyRules, SceneRuleElement* element);

signals:
    void registerElementRequest(SceneRuleElement* elem, bool applyRules);
    void getCandidateToCloneRequest(ModelingRule* rule);

public slots:
    void foo();

private:
    bool active;
};
