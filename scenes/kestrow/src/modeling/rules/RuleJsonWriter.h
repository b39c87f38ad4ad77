#pragma once

// Writers of the rule documents: vector and rotation objects, relation documents, rule documents,
// rules files and the one-line text of a rule. Members are added in a fixed order; optional
// relation members are left out when they hold their neutral value.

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

QJsonObject quaternionToJson(QQuaternion rotation);
QJsonObject vector3DToJson(QVector3D vector);
QJsonObject vector4DToJson(QVector4D vector);
// One document per non-null record, in list order.
QJsonArray relationsToJson(QList<ModelingRuleRelation*> relations);
QJsonArray rulesToJson(QSet<ModelingRule*> rules);
// The compact JSON text of the rule's document.
QString ruleToJsonText(ModelingRule* rule);
// An indented array of rule documents; a file that cannot be written is logged.
void saveRulesFile(QString path, QSet<ModelingRule*> rules);
