#pragma once

#include <QObject>
#include <QString>

class Canvas;
class QMainWindow;

// An unattended run, asked for through the environment: CORVANEL_RUN_MS milliseconds (default 4000)
// after the program is first ready (see SceneReadiness), the window is saved to the file
// CORVANEL_SCREENSHOT names, if any, and Escape is pressed on the canvas, which closes the window
// as a user would. Counting from readiness, not from start, keeps the run the same on a busy machine.
class TimedRun : public QObject
{
    Q_OBJECT
public:
    TimedRun(QMainWindow* window, Canvas* canvas);

    // Arms the run when the environment asks for one; returns whether it did.
    bool startFromEnvironment();

    static constexpr int defaultRunMs = 4000;

public slots:
    // Starts the count-down of an armed run; later calls change nothing.
    void programReady();

private slots:
    void finish();

private:
    void saveScreenshot();
    void pressEscape();

    QMainWindow* window;
    Canvas* canvas;
    QString screenshotFile;
    int runMs = 0;
};
