#pragma once

// Readers of the rule documents. Conversions follow Qt's rules: a missing or mistyped number reads
// as 0, a boolean as false, a text as empty. Relation members and most rule members are applied only
// when present, so an absent member keeps the record's constructor value.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QQuaternion>
#include <QSet>
#include <QString>
#include <QVector3D>
#include <QVector4D>

class ModelingRule;
class ModelingRuleRelation;

// Every component is read without a test: {} is the zero quaternion, not the identity.
QQuaternion jsonToQuaternion(QJsonObject object);
QVector3D jsonToVector3D(QJsonObject object);
QVector4D jsonToVector4D(QJsonObject object);
// New records (the caller owns them), one per element; a non-object element gives a default record.
QList<ModelingRuleRelation*> jsonToRelations(QJsonArray array);
// New rules with new ids, one per element.
QSet<ModelingRule*> jsonToRules(QJsonArray array);
// The rules of a rules file; an unreadable file, invalid JSON, a top level that is not an array, a
// count out of range, a number that is not finite as a float, a negative weight or a number beyond
// the scene's reach give an empty set and a warning.
QSet<ModelingRule*> loadRulesFile(QString path);
