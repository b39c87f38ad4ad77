#include "modeling/rules/JsonDocumentCheck.h"

#include "modeling/SceneReach.h"

#include <QLocale>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

const char* const countKeys[] = {"MaxCount", "MaxErrors"};
// Rule members that are no coordinate, length or weight: the counts, the id the reader does not
// take, and a vertex index, which a large mesh may take beyond the scene's reach.
const char* const unboundedRuleKeys[] = {"MaxCount", "MaxErrors", "Id", "ClosestIndex"};
const QLatin1String weightKey("Probability");
const char* const parameterKeys[] = {"X", "Y", "Z", "W"};
const QLatin1String radiusName("Radius");

QString numberText(double number)
{
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString reachText()
{
    return QString::number(SceneReach::largest, 'f', 0);
}

QString memberPath(const QString& keyPath, const QString& key)
{
    return keyPath.isEmpty() ? key : keyPath + QLatin1Char('.') + key;
}

bool isFiniteAsFloat(double number)
{
    return std::isfinite(number) && std::fabs(number) <= double(FLT_MAX);
}

// Empty for a whole number from 0 to the largest int, else what is wrong with it.
QString countProblem(double number)
{
    if (std::floor(number) != number)
        return QStringLiteral("is not a whole number");
    if (number < 0.0 || number > double(INT_MAX))
        return QStringLiteral("is not a count from 0 to %1").arg(INT_MAX);
    return QString();
}

// The first number of the value, depth first in key order, of which problemOf(key, number) says
// something, as key "<path>": <number> <problem>. key is the member the number belongs to: its own
// key, or for an element of an array the array's key.
template <typename ProblemOf>
QString firstProblem(const QJsonValue& value, const QString& keyPath, const QString& key, ProblemOf problemOf)
{
    if (value.isDouble()) {
        const QString problem = problemOf(key, value.toDouble());
        if (problem.isEmpty())
            return QString();
        return QStringLiteral("key \"%1\": %2 %3").arg(keyPath, numberText(value.toDouble()), problem);
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (int index = 0; index < array.size(); ++index) {
            const QString problem =
                firstProblem(array.at(index), keyPath + QStringLiteral("[%1]").arg(index), key, problemOf);
            if (!problem.isEmpty())
                return problem;
        }
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            const QString problem =
                firstProblem(member.value(), memberPath(keyPath, member.key()), member.key(), problemOf);
            if (!problem.isEmpty())
                return problem;
        }
    }
    return QString();
}

QString nonFiniteProblem(const QString&, double number)
{
    return isFiniteAsFloat(number) ? QString() : QStringLiteral("is not a finite number");
}

QString reachProblem(const QString&, double number)
{
    return SceneReach::holds(number) ? QString()
                                     : QStringLiteral("is not a number from -%1 to %1").arg(reachText());
}

// Weights are shares of a draw among rules or relations; one below 0 has no share to give and
// upsets the draw of every rule or relation beside it.
QString ruleNumberProblem(const QString& key, double number)
{
    for (const char* unbounded : unboundedRuleKeys) {
        if (key == QLatin1String(unbounded))
            return QString();
    }
    if (key == weightKey && !(number >= 0.0 && SceneReach::holds(number)))
        return QStringLiteral("is not a weight from 0 to %1").arg(reachText());
    return reachProblem(key, number);
}

// The name the rule will have once read: group, then parent and child in parentheses.
QString ruleDisplayName(const QJsonObject& rule)
{
    return rule.value(QLatin1String("GroupName")).toString() + QLatin1Char('(')
        + rule.value(QLatin1String("ParentName")).toString() + QStringLiteral(")+(")
        + rule.value(QLatin1String("ChildName")).toString() + QLatin1Char(')');
}

// Texts and booleans in a count read as 0 by Qt's rules, as the rule documents have always done.
QString badCount(const QJsonObject& rule)
{
    for (const char* key : countKeys) {
        const QJsonValue value = rule.value(QLatin1String(key));
        const QString problem = value.isDouble() ? countProblem(value.toDouble()) : QString();
        if (!problem.isEmpty())
            return QStringLiteral("key \"%1\": %2 %3").arg(QLatin1String(key), numberText(value.toDouble()), problem);
    }
    return QString();
}

} // namespace

QString JsonDocumentCheck::nonFiniteNumber(const QJsonValue& value, const QString& keyPath)
{
    return firstProblem(value, keyPath, keyPath, nonFiniteProblem);
}

QString JsonDocumentCheck::beyondSceneReach(const QJsonValue& value, const QString& keyPath)
{
    return firstProblem(value, keyPath, keyPath, reachProblem);
}

QString JsonDocumentCheck::ruleProblem(const QJsonArray& rules)
{
    for (const QJsonValue& element : rules) {
        const QJsonObject rule = element.toObject();
        QString problem = badCount(rule);
        if (problem.isEmpty())
            problem = nonFiniteNumber(rule);
        if (problem.isEmpty())
            problem = firstProblem(rule, QString(), QString(), ruleNumberProblem);
        if (!problem.isEmpty())
            return QStringLiteral("rule \"%1\" %2").arg(ruleDisplayName(rule), problem);
    }
    return QString();
}

QString JsonDocumentCheck::negativeRadius(const QJsonObject& params, const QStringList& paramsNames,
                                          const QString& keyPath)
{
    for (int index = 0; index < paramsNames.size() && index < 4; ++index) {
        const QJsonValue value = params.value(QLatin1String(parameterKeys[index]));
        if (paramsNames.at(index) != radiusName || !value.isDouble() || value.toDouble() >= 0.0)
            continue;
        return QStringLiteral("key \"%1\": %2 is not a radius from 0 to %3")
            .arg(memberPath(keyPath, QLatin1String(parameterKeys[index])), numberText(value.toDouble()), reachText());
    }
    return QString();
}
