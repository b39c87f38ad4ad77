// The console widget.
//   - construction and the tool strip handlers (clear, type filter, search, history size)
//   - typed lines: the command grammar
//   - entries and the view (append, rebuild)
#include "commands/CommandLineWidget.h"

#include "commands/CommandLine.h"
#include "core/Util.h"
#include "ui_CommandLineWidget.h"

#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const int maxInlineListItems = 10;

// Characters that QTextDocument::toPlainText turns into a line break.
bool isLineBreak(QChar character)
{
    return character == QChar::ParagraphSeparator || character == QChar::LineSeparator
        || character == QLatin1Char('\n') || character.unicode() == 0xfdd0 || character.unicode() == 0xfdd1;
}

} // namespace

CommandLineWidget::CommandLineWidget(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , ui(std::make_unique<Ui::CommandLineWidget>())
{
    ui->setupUi(this);
    // Every entry used to reset the undo history; keeping it would let Ctrl+Z eat the log.
    ui->textEdit->document()->setUndoRedoEnabled(false);
    showAtLeastLines(minimumVisibleLines);

    connect(ui->clearButton, &QPushButton::clicked, this, &CommandLineWidget::clearHistory);
    connect(ui->textEdit, &QTextEdit::textChanged, this, &CommandLineWidget::textAreaChanged);
    connect(ui->textEdit->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) { noteContentsChange(position); });

    ui->messageType->addItems({"All", "Debug", "Warning", "Critical", "Fatal", "Command"});
    connect(ui->messageType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CommandLineWidget::typeFilterChosen);
    ui->historySize->addItems({"All", "50", "100", "200"});
    // Show the limit that is in force from the start.
    ui->historySize->setCurrentIndex(ui->historySize->findText(QString::number(historyLimit)));
    connect(ui->historySize, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CommandLineWidget::historySizeChosen);
    connect(ui->search, &QLineEdit::textChanged, this, &CommandLineWidget::searchTextEdited);
}

CommandLineWidget::~CommandLineWidget() = default;

// The text area never gets so low that fewer lines than these show: a console of three lines
// is no place to read answers in.
void CommandLineWidget::showAtLeastLines(int lines)
{
    QTextEdit* text = ui->textEdit;
    const int margins = 2 * (text->frameWidth() + int(std::ceil(text->document()->documentMargin())));
    text->setMinimumHeight(lines * text->fontMetrics().lineSpacing() + margins);
}

// ---------------------------------------------------------------------------------------------
// Tool strip. Filter, search and size react to the user only (their control has the focus).

void CommandLineWidget::clearHistory()
{
    history.clear();
    viewText.clear();
    showWholeView();
}

void CommandLineWidget::typeFilterChosen(int index)
{
    if (!ui->messageType->hasFocus())
        return;
    const QString text = ui->messageType->itemText(index);
    filterChanged = text != typeFilter;
    typeFilter = text;
    refreshView();
}

void CommandLineWidget::searchTextEdited(const QString& text)
{
    if (!ui->search->hasFocus())
        return;
    filterChanged = text != searchText;
    searchText = text;
    refreshView();
}

void CommandLineWidget::historySizeChosen(int index)
{
    if (!ui->historySize->hasFocus())
        return;
    const QString text = ui->historySize->itemText(index);
    const int limit = text == "All" ? 0 : text.toInt();
    filterChanged = limit != historyLimit;
    historyLimit = limit;
    refreshView();
}

// ---------------------------------------------------------------------------------------------
// Typed lines

void CommandLineWidget::textAreaChanged()
{
    if (writingView)
        return;
    // Only Enter at the very end runs a line; check the last character before copying the text.
    const QTextDocument* document = ui->textEdit->document();
    const int lastCharacter = document->characterCount() - 2;
    if (lastCharacter < 0 || !isLineBreak(document->characterAt(lastCharacter)))
        return;
    runTypedLine(ui->textEdit->toPlainText());
}

void CommandLineWidget::runTypedLine(const QString& text)
{
    if (!text.endsWith(QLatin1Char('\n')))
        return;
    const QString whole = text.trimmed();
    const QString line = whole.mid(whole.lastIndexOf(QLatin1Char('\n')) + 1).trimmed();
    // Every line of the view holds " > ", so reading the view back never runs anything.
    if (line.contains(QLatin1Char('>')))
        return;

    // The line just run is not kept as pending input: the entries of its dispatch replace it.
    runningTypedLine = true;
    const QVariant answer = emit sendCommand(parseLine(line));
    if (!answer.isNull())
        newCommandMessage(answer);
    runningTypedLine = false;
}

// verb [receiver] {key=value | key}. A value is everything after the key's first "=", so a
// line the console echoed (vector values such as x=1;y=2;z=3 included) does what the command did.
// Double quotes group blanks into one word, so quoted names may hold spaces; they are removed
// from values.
Command CommandLineWidget::parseLine(const QString& line)
{
    const QStringList words = splitWords(line);
    QMap<QString, QVariant> args;
    for (int i = 2; i < words.size(); ++i) {
        const QString& word = words[i];
        const int equals = word.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            QString value = word.mid(equals + 1);
            args.insert(word.left(equals).trimmed(), value.remove(QLatin1Char('"')).trimmed());
        } else {
            args.insert(word, QVariant());
        }
    }
    return Command(this, words.value(0), words.value(1), args);
}

// Splits at blanks outside double quotes. Outside quotes a run of n blanks counts as ceil(n/2)
// separators: two blanks act as one, and longer runs leave empty words (an empty receiver).
// Right after the verb two or more blanks always leave the receiver empty: that is how a command
// for every receiver is echoed ("action  selectTypeId=..."), and typed back it must go to all.
QStringList CommandLineWidget::splitWords(const QString& line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar character = line.at(i);
        if (character == QLatin1Char(' ') && !quoted) {
            int runEnd = i;
            while (runEnd < line.size() && line.at(runEnd) == QLatin1Char(' '))
                ++runEnd;
            const int blanks = runEnd - i;
            const bool afterVerb = words.isEmpty();
            const int separators = afterVerb && blanks >= 2 ? std::max(2, (blanks + 1) / 2) : (blanks + 1) / 2;
            for (int separator = 0; separator < separators; ++separator) {
                words.append(word);
                word.clear();
            }
            i = runEnd - 1;
            continue;
        }
        if (character == QLatin1Char('"'))
            quoted = !quoted;
        word.append(character);
    }
    words.append(word);
    return words;
}

// ---------------------------------------------------------------------------------------------
// Entries and the view

void CommandLineWidget::invokeMessage(const QString& compmessage)
{
    const int bar = compmessage.indexOf(QLatin1Char('|'));
    if (bar < 0)
        addEntry(compmessage, QString());
    else
        addEntry(compmessage.left(bar), compmessage.mid(bar + 1));
}

void CommandLineWidget::newMessage(QtMsgType type, const QString& message)
{
    addEntry(CommandLine::messageTypeToName(type), message);
}

void CommandLineWidget::newCommandMessage(const QVariant& message)
{
    const int type = message.userType();
    if (type != QMetaType::QVariantList && type != QMetaType::QStringList) {
        addEntry("Command", message.toString());
        return;
    }
    const QVariantList items = message.toList();
    QStringList texts;
    for (const QVariant& item : items)
        texts << item.toString();
    if (items.size() > maxInlineListItems)
        addEntry("Command", texts.join("\r\n").trimmed());
    else if (!items.isEmpty())
        addEntry("Command", "[" + texts.join(", ") + "]");
    else
        addEntry("Command", message.toString());
}

// The history outlives the plug-in that answered: an answer may share the characters of a literal
// in a library that is unloaded when the plug-in is replaced.
void CommandLineWidget::addEntry(const QString& type, const QString& message)
{
    history.emplace_back(Util::ownedCopy(type), Util::ownedCopy(message));
    refreshView();
}

QString CommandLineWidget::formatMessage(const CmdMessage& message) const
{
    if (message.type.isEmpty())
        return QString("%1 > %2").arg(message.time, message.message);
    return QString("%1 > [%3] %2").arg(message.time, message.message, message.type);
}

std::vector<CmdMessage> CommandLineWidget::filteredMessages() const
{
    std::vector<CmdMessage> kept;
    for (const CmdMessage& message : history) {
        if (typeFilter != "All" && message.type != typeFilter)
            continue;
        if (!searchText.isEmpty() && !message.message.contains(searchText, Qt::CaseSensitive))
            continue;
        kept.push_back(message);
    }
    if (historyLimit > 0 && kept.size() > size_t(historyLimit))
        kept.erase(kept.begin(), kept.end() - historyLimit);
    return kept;
}

// A change of filter, search or size rebuilds the view from the history; otherwise the newest
// entry is appended as it is, whatever the filter.
void CommandLineWidget::refreshView()
{
    if (filterChanged) {
        viewText.clear();
        for (const CmdMessage& message : filteredMessages())
            viewText += formatMessage(message) + "\n";
        filterChanged = false;
        showWholeView();
    } else if (!history.empty()) {
        const QString line = formatMessage(history.back()) + "\n";
        viewText += line;
        appendToView(line);
    } else {
        showWholeView();
    }
    moveCursorToEnd();
}

void CommandLineWidget::showWholeView()
{
    writingView = true;
    if (viewText.isEmpty())
        ui->textEdit->clear();
    else
        ui->textEdit->setPlainText(viewText);
    writingView = false;
    viewLength = ui->textEdit->document()->characterCount() - 1;
    viewEdited = false;
}

void CommandLineWidget::appendToView(const QString& line)
{
    QTextDocument* document = ui->textEdit->document();
    if (viewEdited || viewLength > document->characterCount() - 1) {
        showWholeView();
        return;
    }
    writingView = true;
    QTextCursor cursor(document);
    cursor.setPosition(viewLength);
    if (runningTypedLine)
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(line);
    writingView = false;
    viewLength = cursor.position();
}

// The user edited the shown lines themselves: the next entry writes the whole view again.
void CommandLineWidget::noteContentsChange(int position)
{
    if (!writingView && position < viewLength)
        viewEdited = true;
}

void CommandLineWidget::moveCursorToEnd()
{
    QTextCursor cursor = ui->textEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    ui->textEdit->setTextCursor(cursor);
}
