// Element texts of a JSON array as the file spells them, and the indented array written from them.
#include "library/JsonArrayTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

TEST(JsonArrayTextsTest, ElementsAreCutWhereTheFileSeparatesThem)
{
    // Each case holds a raw document and the exact byte slices split must return, with each
    // element's own spacing and number spelling kept.
    const struct {
        const char* name;
        QByteArray document;
        QList<QByteArray> expected;
    } cases[] = {
        {"empty", "[ ]", {}},
        {"compact", R"([{"a":1},{"b":[2,3]}])", {R"({"a":1})", R"({"b":[2,3]})"}},
        {"brackets and commas in strings", "[\n  {\"n\": \"x], {y\"},\n  {\"n\": \"q\\\"]\"}\n]\n",
         {R"({"n": "x], {y"})", R"({"n": "q\"]"})"}},
        {"escaped backslash before a quote", R"([{"n": "dir\\"}, 7])", {R"({"n": "dir\\"})", "7"}},
        {"line ends kept inside", "[{\n  \"a\": 1.50\n}]", {"{\n  \"a\": 1.50\n}"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(JsonArrayTexts::split(testCase.document), testCase.expected);
        // Tying the count to Qt's own parse makes a cut inside a string show up as an extra or
        // missing element.
        EXPECT_EQ(JsonArrayTexts::split(testCase.document).size(),
                  QJsonDocument::fromJson(testCase.document).array().size());
    }
}

TEST(JsonArrayTextsTest, JoinedElementsAreWhatQtWritesForTheArray)
{
    const QJsonObject first{{"name", "Alpha"}, {"source", QJsonObject{{"pdb", "1abc"}}}, {"list", QJsonArray{1, 2}}};
    const QJsonObject second{{"empty", QJsonObject()}, {"text", "a\nb"}};
    // Arrays of zero, one and two objects; the empty one checks that joining no texts still gives
    // Qt's output for an empty array.
    for (const QJsonArray& array : {QJsonArray(), QJsonArray{first}, QJsonArray{first, second}}) {
        SCOPED_TRACE(array.size());
        QList<QByteArray> texts;
        for (const QJsonValue& value : array)
            texts.append(JsonArrayTexts::indentedElement(value.toObject()));
        const QByteArray expected = QJsonDocument(array).toJson(QJsonDocument::Indented);
        // join must rebuild byte for byte what Qt writes in Indented mode, and split of that
        // output must give back the same texts.
        EXPECT_EQ(JsonArrayTexts::join(texts), expected);
        EXPECT_EQ(JsonArrayTexts::split(expected), texts);

        // The same layout with the line ends of a file edited on Windows.
        QList<QByteArray> windowsTexts;
        for (const QJsonValue& value : array)
            windowsTexts.append(JsonArrayTexts::indentedElement(value.toObject(), "\r\n"));
        // Every "\n" becomes "\r\n", so the expected Windows text keeps Qt's layout with two-byte
        // line ends.
        const QByteArray windowsExpected = QByteArray(expected).replace("\n", "\r\n");
        EXPECT_EQ(JsonArrayTexts::join(windowsTexts, "\r\n"), windowsExpected);
        EXPECT_EQ(JsonArrayTexts::split(windowsExpected), windowsTexts);
        // lineEndOf reports the line end a text uses: "\r\n" for the converted text, "\n" for Qt's
        // own.
        EXPECT_EQ(QByteArray("\r\n"), JsonArrayTexts::lineEndOf(windowsExpected));
        EXPECT_EQ(QByteArray("\n"), JsonArrayTexts::lineEndOf(expected));
    }
}
