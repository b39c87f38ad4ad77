#include "commands/CommandValueKind.h"

#include <QColor>
#include <cmath>

namespace {

bool isTextOrNumber(const QVariant& value)
{
    return value.userType() == QMetaType::QString || value.canConvert<double>();
}

} // namespace

CommandValueKind::CommandValueKind(Form form, const QStringList& words, Qt::CaseSensitivity sensitivity,
                                   bool numberedWords)
    : kindForm(form)
    , words(words)
    , sensitivity(sensitivity)
    , numberedWords(numberedWords)
{
}

CommandValueKind::CommandValueKind()
    : CommandValueKind(Form::Text, {}, Qt::CaseSensitive, false)
{
}

CommandValueKind CommandValueKind::text()
{
    return CommandValueKind(Form::Text, {}, Qt::CaseSensitive, false);
}

CommandValueKind CommandValueKind::toggle()
{
    return CommandValueKind(Form::Switch, {QStringLiteral("true"), QStringLiteral("false")}, Qt::CaseInsensitive,
                            false);
}

CommandValueKind CommandValueKind::number()
{
    return CommandValueKind(Form::Number, {}, Qt::CaseSensitive, false);
}

CommandValueKind CommandValueKind::wholeNumber(int minimum, int maximum)
{
    CommandValueKind kind(Form::WholeNumber, {}, Qt::CaseSensitive, false);
    kind.rangeMinimum = minimum;
    kind.rangeMaximum = maximum;
    return kind;
}

CommandValueKind CommandValueKind::choice(const QStringList& words, Qt::CaseSensitivity sensitivity,
                                          bool numberedWords)
{
    return CommandValueKind(Form::Choice, words, sensitivity, numberedWords);
}

CommandValueKind CommandValueKind::color()
{
    return CommandValueKind(Form::Color, {}, Qt::CaseSensitive, false);
}

// A missing value (a bare key) is read as false, 0 or the empty word: of these kinds only a
// list holding the empty word takes it.
bool CommandValueKind::accepts(const QVariant& value) const
{
    if (kindForm == Form::Text)
        return true;
    if (!value.isValid() || value.isNull())
        return kindForm == Form::Choice && words.contains(QString());
    if (!isTextOrNumber(value))
        return false;
    const QString text = value.toString().trimmed();
    switch (kindForm) {
    case Form::Switch:
        return value.userType() == QMetaType::Bool || words.contains(text, sensitivity) || text == "1" || text == "0";
    case Form::Number: {
        bool isNumber = false;
        const double number = text.toDouble(&isNumber);
        return isNumber && std::isfinite(number);
    }
    case Form::WholeNumber:
        return isWholeNumberInRange(value, text);
    case Form::Choice:
        return isWordOrItsNumber(text);
    case Form::Color:
        // Untrimmed: the colour is read from the value as it is.
        return QColor::isValidColor(value.toString());
    case Form::Text:
        break;
    }
    return true;
}

// A list that is empty (a combo box without items) shows the empty text, and takes it back.
bool CommandValueKind::isWordOrItsNumber(const QString& text) const
{
    if (words.isEmpty())
        return text.isEmpty();
    if (words.contains(text, sensitivity))
        return true;
    bool isNumber = false;
    const int position = text.toInt(&isNumber, 10);
    return numberedWords && isNumber && position >= 0 && position < words.size();
}

// Typed text must be written as a whole number: the controls read text with QString::toInt, which
// reads "7.0" as 0. A number from a form is whole when it has no fraction.
bool CommandValueKind::isWholeNumberInRange(const QVariant& value, const QString& text) const
{
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float) {
        const double number = value.toDouble();
        return std::isfinite(number) && std::trunc(number) == number && number >= rangeMinimum
            && number <= rangeMaximum;
    }
    bool isWhole = false;
    // Wider than int, so that a typed 99999999999 is out of the range rather than unreadable.
    const qlonglong number = text.toLongLong(&isWhole, 10);
    return isWhole && number >= rangeMinimum && number <= rangeMaximum;
}

QString CommandValueKind::expectation() const
{
    switch (kindForm) {
    case Form::Switch:
        return QStringLiteral("a switch (true or false)");
    case Form::Number:
        return QStringLiteral("a number");
    case Form::WholeNumber:
        return QStringLiteral("a whole number from %1 to %2").arg(rangeMinimum).arg(rangeMaximum);
    case Form::Choice: {
        // A form whose list is still empty (no meshes in the folder) takes only the empty text.
        if (words.isEmpty())
            return QStringLiteral("a word of its list, which is empty");
        QStringList quoted;
        for (const QString& word : words)
            quoted << QStringLiteral("\"%1\"").arg(word);
        const QString list = QStringLiteral("one of %1").arg(quoted.join(QStringLiteral(", ")));
        return numberedWords
            ? QStringLiteral("%1 (or its number, 0 to %2)").arg(list).arg(words.size() - 1)
            : list;
    }
    case Form::Color:
        return QStringLiteral("a colour (\"#rrggbb\" or a name such as \"white\")");
    case Form::Text:
        break;
    }
    return QStringLiteral("any text");
}
