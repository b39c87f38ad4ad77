#include "modeling/rules/JsonDocumentCheck.h"

#include <QLocale>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

const char* const countKeys[] = {"MaxCount", "MaxErrors"};

QString numberText(double number)
{
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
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
    if (value.isDouble()) {
        if (isFiniteAsFloat(value.toDouble()))
            return QString();
        return QStringLiteral("key \"%1\": %2 is not a finite number").arg(keyPath, numberText(value.toDouble()));
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (int index = 0; index < array.size(); ++index) {
            const QString problem = nonFiniteNumber(array.at(index), keyPath + QStringLiteral("[%1]").arg(index));
            if (!problem.isEmpty())
                return problem;
        }
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            const QString problem = nonFiniteNumber(member.value(), memberPath(keyPath, member.key()));
            if (!problem.isEmpty())
                return problem;
        }
    }
    return QString();
}

QString JsonDocumentCheck::ruleProblem(const QJsonArray& rules)
{
    for (const QJsonValue& element : rules) {
        const QJsonObject rule = element.toObject();
        QString problem = badCount(rule);
        if (problem.isEmpty())
            problem = nonFiniteNumber(rule);
        if (!problem.isEmpty())
            return QStringLiteral("rule \"%1\" %2").arg(ruleDisplayName(rule), problem);
    }
    return QString();
}
