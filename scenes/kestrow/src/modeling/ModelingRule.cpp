/*
 * Each new rule takes its id from a static counter shared by all rules. Every relation or position
 * record handed to a rule goes through adopt into an owning map before it enters its list, so
 * records outlive their removal from the lists. addRelation, both removals and both created-count
 * changes emit relationsChanged; setRelations, setPositions and addPosition do not. Names,
 * descriptions and element kinds are all derived from the group, parent and child names.
 */
#include "modeling/ModelingRule.h"

#include "modeling/ModelingRuleRelation.h"

namespace {

const QString compositeMarker = QStringLiteral("+");
const QString modelFileMarker = QStringLiteral(".json");

// A name with "+" or ".json" stands for a skeletal model (2), any other for a protein instance (1).
int elementTypeOfName(const QString& name)
{
    const bool composite = name.contains(compositeMarker, Qt::CaseSensitive)
        || name.contains(modelFileMarker, Qt::CaseSensitive);
    return composite ? 2 : 1;
}

} // namespace

// The first rule gets id 1, but after resetIdCounter the next rule gets id 0.
int ModelingRule::idCounter = 1;

ModelingRule::ModelingRule(QString parentName, QString childName, int type)
    : Id(idCounter++)
    , Type(type)
    , ParentName(parentName)
    , ChildName(childName)
{
}

ModelingRule::~ModelingRule() = default;

void ModelingRule::resetIdCounter()
{
    idCounter = 0;
}

void ModelingRule::adopt(ModelingRuleRelation* record)
{
    // A null record is ignored, and a pointer that is already owned is not wrapped again, since a
    // second unique_ptr would delete it twice; a list may still hold the same record more than
    // once.
    if (record && ownedRecords.find(record) == ownedRecords.end())
        ownedRecords.emplace(record, std::unique_ptr<ModelingRuleRelation>(record));
}

void ModelingRule::setRelations(QList<ModelingRuleRelation*> relations)
{
    for (ModelingRuleRelation* record : relations)
        adopt(record);
    Relations = relations;
}

void ModelingRule::setPositions(QList<ModelingRuleRelation*> positions)
{
    for (ModelingRuleRelation* record : positions)
        adopt(record);
    Positions = positions;
}

void ModelingRule::addRelation(ModelingRuleRelation* relation)
{
    adopt(relation);
    Relations.append(relation);
    emit relationsChanged();
}

void ModelingRule::addPosition(ModelingRuleRelation* position)
{
    adopt(position);
    Positions.append(position);
}

void ModelingRule::removeRelation(ModelingRuleRelation* relation)
{
    // removeAll drops every occurrence, but the record stays owned and alive.
    if (Relations.removeAll(relation) > 0)
        emit relationsChanged();
}

void ModelingRule::removePosition(ModelingRuleRelation* position)
{
    if (Positions.removeAll(position) > 0)
        emit relationsChanged();
}

void ModelingRule::addCreatedElement()
{
    ++createdCount;
    // sequenceIndex moves with createdCount, but resetCreatedCount leaves it unchanged.
    ++sequenceIndex;
    emit relationsChanged();
}

void ModelingRule::resetCreatedCount()
{
    createdCount = 0;
    emit relationsChanged();
}

QString ModelingRule::getName() const
{
    // Example: group "G", parent "A" and child "B" give "G(A)+(B)".
    return GroupName + QStringLiteral("(") + ParentName + QStringLiteral(")+(") + ChildName + QStringLiteral(")");
}

QString ModelingRule::getDescription() const
{
    // Example: "[G] G(A)+(B) [2] => 5 items"; with no group the text starts with a space.
    const QString groupPrefix = GroupName.isEmpty() ? QString() : QStringLiteral("[") + GroupName + QStringLiteral("]");
    // One multi-argument substitution: names holding "%3" or the like must not be filled in again.
    return QStringLiteral("%1 %2 [%3] => %4 items")
        .arg(groupPrefix, getName(), QString::number(Relations.size()), QString::number(createdCount));
}

int ModelingRule::getChildType() const
{
    return elementTypeOfName(ChildName);
}

int ModelingRule::getParentType() const
{
    return elementTypeOfName(ParentName);
}
