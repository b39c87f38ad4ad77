#pragma once

#include "commands/CmdMessage.h"
#include "commands/Command.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

namespace Ui {
class CommandLineWidget;
}

// The console: the history of log messages and command answers, filtered by type, searched and
// limited on demand; a line typed at its end and closed with Enter becomes a command.
//
// The view grows by appending one line per entry; only a change of filter, search or size (or an
// edit of the shown lines by the user) writes the whole view again. Everything is plain text.
class CommandLineWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CommandLineWidget(QWidget* parent = nullptr);
    ~CommandLineWidget() override;

    // Adds an entry from a message logged on another thread: "type|message".
    Q_INVOKABLE void invokeMessage(const QString& compmessage);
    void newMessage(QtMsgType type, const QString& message);
    void newCommandMessage(const QVariant& message);

    void refreshView();
    std::vector<CmdMessage> filteredMessages() const;
    QString formatMessage(const CmdMessage& message) const;

    // Lines of text the console always has room for.
    static constexpr int minimumVisibleLines = 6;

signals:
    QVariant sendCommand(const Command& command);

private:
    void clearHistory();
    void typeFilterChosen(int index);
    void searchTextEdited(const QString& text);
    void historySizeChosen(int index);

    void textAreaChanged();
    void runTypedLine(const QString& text);
    Command parseLine(const QString& line);
    static QStringList splitWords(const QString& line);

    void showAtLeastLines(int lines);
    void addEntry(const QString& type, const QString& message);
    void showWholeView();
    void appendToView(const QString& line);
    void noteContentsChange(int position);
    void moveCursorToEnd();

    std::unique_ptr<Ui::CommandLineWidget> ui;
    int historyLimit = 50;
    QString typeFilter = "All";
    QString searchText;
    bool filterChanged = false;
    QString viewText;
    std::vector<CmdMessage> history;

    // Bookkeeping of the append path: the view occupies the first viewLength characters of the
    // document; text after it is the user's input, kept below new entries while it is being
    // typed and replaced by the entries of a line once that line runs.
    bool writingView = false;
    bool runningTypedLine = false;
    bool viewEdited = false;
    int viewLength = 0;
};
