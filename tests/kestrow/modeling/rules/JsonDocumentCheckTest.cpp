// The checks a JSON document passes before it is read: the edges of a float and of a count, texts
// in counts left to Qt's rules, and the path that names where the value sits.
#include "modeling/rules/JsonDocumentCheck.h"

#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// An array document becomes an array value and anything else an object value. Text Qt cannot parse
// gives a null document, whose object is empty.
QJsonValue parse(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// nonFiniteNumber returns an empty string when every number fits in a float. Otherwise it returns
// a message naming the value's path, with object keys joined by dots and array indices in
// brackets, as in "[1].b[2]".
TEST(JsonDocumentCheck, NumbersAFloatCannotHoldAreNamedByTheirPath)
{
    const struct
    {
        const char* name;
        const char* document;
        QString problem;
    } cases[] = {
        {"largest float", R"({"X": 3.4028234663852886e38, "Y": -3.4028234663852886e38})", QString()},
        {"just past the largest float", R"({"X": 3.5e38})", R"(key "X": 3.5e+38 is not a finite number)"},
        {"smallest subnormal double reads as 0", R"({"X": 5e-324})", QString()},
        {"nested member", R"({"Skeleton": {"Params": {"X": 0.05, "Y": -1e300}}})",
         R"(key "Skeleton.Params.Y": -1e+300 is not a finite number)"},
        {"array element", R"([{"a": 1}, {"b": [0, 2, 1e39]}])", R"(key "[1].b[2]": 1e+39 is not a finite number)"},
        {"texts and booleans are no numbers", R"({"X": "1e300", "Y": true, "Z": null})", QString()},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        EXPECT_EQ(check.problem, JsonDocumentCheck::nonFiniteNumber(parse(check.document)));
    }
}

// ruleProblem checks MaxCount and MaxErrors of each rule and names the rule as
// GroupName(ParentName)+(ChildName), which reads "()+()" when all three are empty. A fraction is
// reported as not whole even inside the range, such as 2147483646.5. A whole number outside 0 to
// 2147483647, such as -1, 2147483648 or 1e300, is reported as out of range.
TEST(JsonDocumentCheck, RuleCountsAreWholeNumbersFromZeroToTheLargestInt)
{
    const struct
    {
        const char* name;
        const char* rules;
        QString problem;
    } cases[] = {
        {"edges", R"([{"MaxCount": 0, "MaxErrors": 2147483647}])", QString()},
        {"one past the largest int", R"([{"ParentName": "P", "ChildName": "C", "MaxCount": 2147483648}])",
         R"x(rule "(P)+(C)" key "MaxCount": 2147483648 is not a count from 0 to 2147483647)x"},
        {"negative", R"([{"GroupName": "g", "ChildName": "C", "MaxErrors": -1}])",
         R"x(rule "g()+(C)" key "MaxErrors": -1 is not a count from 0 to 2147483647)x"},
        {"fraction", R"([{"MaxCount": 2.5}])", R"x(rule "()+()" key "MaxCount": 2.5 is not a whole number)x"},
        {"negative fraction", R"([{"MaxErrors": -0.5}])",
         R"x(rule "()+()" key "MaxErrors": -0.5 is not a whole number)x"},
        {"fraction just below the largest int", R"([{"MaxCount": 2147483646.5}])",
         R"x(rule "()+()" key "MaxCount": 2147483646.5 is not a whole number)x"},
        {"whole number far out of range", R"([{"MaxCount": 1e300}])",
         R"x(rule "()+()" key "MaxCount": 1e+300 is not a count from 0 to 2147483647)x"},
        {"text in a count reads as 0 as it always did", R"([{"MaxCount": "7", "MaxErrors": null}])", QString()},
        {"second rule, non-finite relation",
         R"([{"MaxCount": 3}, {"ChildName": "C", "Relations": [{"Distance": 1e300}]}])",
         R"x(rule "()+(C)" key "Relations[0].Distance": 1e+300 is not a finite number)x"},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        EXPECT_EQ(check.problem, JsonDocumentCheck::ruleProblem(parse(check.rules).toArray()));
    }
}

// negativeRadius checks a parameter only where paramsNames names it "Radius", pairing the names in
// order with X, Y, Z and W. That value must lie from 0 to 1000000, and the message joins the given
// prefix and the key with a dot.
TEST(JsonDocumentCheck, ParametersTheSkeletonNamesRadiusAreNotNegative)
{
    const QStringList icosahedron{"Radius", "[not-used]", "[not-used]", "[not-used]"};
    const QStringList box{"Size X", "Size Y", "Size Z", "[not-used]"};
    const struct
    {
        const char* name;
        const char* params;
        QStringList paramsNames;
        QString problem;
    } cases[] = {
        {"negative radius", R"({"X": -99.99, "Y": 0, "Z": 0, "W": 0})", icosahedron,
         R"(key "Skeleton.Params.X": -99.99 is not a radius from 0 to 1000000)"},
        {"zero and the far edge", R"({"X": 0})", icosahedron, QString()},
        {"negative zero", R"({"X": -0.0})", icosahedron, QString()},
        {"largest radius", R"({"X": 1e6})", icosahedron, QString()},
        {"a member named radius elsewhere", R"({"X": 1, "W": -3})", {"Length", "[not-used]", "[not-used]", "Radius"},
         R"(key "Skeleton.Params.W": -3 is not a radius from 0 to 1000000)"},
        {"negative parameters that are no radius", R"({"X": -1, "Y": -2, "Z": -3, "W": -4})", box, QString()},
        {"text in a radius reads as 0 as it always did", R"({"X": "-1"})", icosahedron, QString()},
        {"missing radius", R"({"Y": -1})", icosahedron, QString()},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        EXPECT_EQ(check.problem, JsonDocumentCheck::negativeRadius(parse(check.params).toObject(), check.paramsNames,
                                                                   QStringLiteral("Skeleton.Params")));
    }
}

} // namespace
