/*
 * Defines a parentless worker whose constructor ignores its arguments and whose slot does nothing.
 */
#include "rules/RulesWorker.h"

RulesWorker::RulesWorker(RulesManager*, bool, SceneRuleElement*)
    : QObject(nullptr)
    , active(true)
{
}

void RulesWorker::foo()
{
}
