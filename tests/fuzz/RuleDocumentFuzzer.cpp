// Rule documents (JSON).
#include "FuzzSupport.h"

#include "modeling/ModelingRule.h"
#include "modeling/rules/RuleJsonReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::Nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every rule the file yields is deleted here, so with leak detection on, any leak reported
    // belongs to the reader.
    const QSet<ModelingRule*> rules = loadRulesFile(FuzzSupport::writeInput(data, size, QStringLiteral("rules.json")));
    qDeleteAll(rules);
    return 0;
}
