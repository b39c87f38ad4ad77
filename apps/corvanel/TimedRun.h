#pragma once

#include <QObject>
#include <QString>

class Canvas;
class QMainWindow;

// An unattended run, asked for through the environment: after CORVANEL_RUN_MS milliseconds
// (default 4000) the window is saved to the file CORVANEL_SCREENSHOT names, if any, and
// Escape is pressed on the canvas, which closes the window as a user would.
class TimedRun : public QObject
{
    Q_OBJECT
public:
    TimedRun(QMainWindow* window, Canvas* canvas);

    // Starts the run when the environment asks for one; returns whether it did.
    bool startFromEnvironment();

    static constexpr int defaultRunMs = 4000;

private slots:
    void finish();

private:
    void saveScreenshot();
    void pressEscape();

    QMainWindow* window;
    Canvas* canvas;
    QString screenshotFile;
};
