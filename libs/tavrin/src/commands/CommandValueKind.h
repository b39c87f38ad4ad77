#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// What a command key's value must read as: a switch, a number, a whole number in a range, one word
// of a list, a colour, or any text.
// Receivers name it beside each key they take, so that a typed value of the wrong kind can be
// refused before it is read leniently (any text but "false" reads as a true switch, any text
// that is no number as 0, "2.5" as 0 for a whole number, an unknown word as the last choice, an
// unknown colour as black).
class CommandValueKind
{
public:
    enum class Form { Text, Switch, Number, WholeNumber, Choice, Color };

    // Any text, as text() gives.
    CommandValueKind();

    // Any value, including none; also the kind of keys whose value is not read.
    static CommandValueKind text();
    // true or false (in any letter case), 1 or 0: what a check box sends and QVariant reads.
    static CommandValueKind toggle();
    // A finite decimal number.
    static CommandValueKind number();
    // A whole number from minimum to maximum, written as one (what a spin box or a slider holds):
    // "7.0", "1e3" and numbers outside the range are refused rather than read as 0 or clamped.
    static CommandValueKind wholeNumber(int minimum, int maximum);
    // One of the words, compared with the given case sensitivity; with numberedWords also the
    // position 0 .. n-1 of a word, which combo boxes take in place of the item text.
    static CommandValueKind choice(const QStringList& words, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive,
                                   bool numberedWords = false);
    // A colour as GuiHelper::parseColor reads it: "#rgb", "#rrggbb" (and Qt's longer hexadecimal
    // forms) or a colour name Qt knows ("white", "transparent").
    static CommandValueKind color();

    Form form() const { return kindForm; }
    // The range of a whole number; 0 for the other kinds.
    int minimum() const { return rangeMinimum; }
    int maximum() const { return rangeMaximum; }
    bool accepts(const QVariant& value) const;
    // What an accepted value looks like, for a warning: "a switch (true or false)".
    QString expectation() const;

private:
    CommandValueKind(Form form, const QStringList& words, Qt::CaseSensitivity sensitivity, bool numberedWords);
    bool isWordOrItsNumber(const QString& text) const;
    bool isWholeNumberInRange(const QVariant& value, const QString& text) const;

    Form kindForm;
    QStringList words;
    Qt::CaseSensitivity sensitivity;
    bool numberedWords;
    int rangeMinimum = 0;
    int rangeMaximum = 0;
};
