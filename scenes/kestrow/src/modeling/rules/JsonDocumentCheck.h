#pragma once

// Checks a parsed JSON document before it is read. Qt's readers turn a number that a float cannot
// hold (1e300) into infinity and an integer beyond int (2147483648) into 0, without a word: an
// infinite distance puts instances at infinite or NaN positions, and a count read as 0 means "no
// limit" or "stop at once". The readers refuse such documents with the place of the value instead.
// Each function returns an empty text when it finds nothing, otherwise the first problem.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace JsonDocumentCheck {

// A number anywhere in the value that is not finite as a float: key "<path>": <number> is not a
// finite number. keyPath is the path of the value itself (empty for a document's top level); the
// path names members by key, joined with ".", and array elements by "[index]"; so do the others.
QString nonFiniteNumber(const QJsonValue& value, const QString& keyPath = QString());
// A number anywhere in the value beyond the scene's reach (SceneReach): key "<path>": <number> is
// not a number from -1000000 to 1000000. A float holds 3e38, but a skeleton of that size or a child
// at that distance is placed at infinity or NaN.
QString beyondSceneReach(const QJsonValue& value, const QString& keyPath = QString());
// A skeleton's parameters ("Params", an object of X, Y, Z and W) that the skeleton names "Radius"
// in paramsNames (in that order) and that are below 0: key "<path>.X": <number> is not a radius
// from 0 to 1000000. A radius is a length, and no skeleton is built for one below 0: an
// icosahedron of negative radius comes out mirrored through its centre, its faces facing inward.
QString negativeRadius(const QJsonObject& params, const QStringList& paramsNames, const QString& keyPath);
// Rule documents: counts ("MaxCount", "MaxErrors") that are numbers but no whole number from 0 to
// 2147483647, then non-finite numbers, then weights ("Probability" of the rule and of its relations
// and positions) that are no number from 0 to 1000000, and other numbers beyond the scene's reach,
// each named by the rule: rule "<display name>" key "<path>": ...
QString ruleProblem(const QJsonArray& rules);

} // namespace JsonDocumentCheck
