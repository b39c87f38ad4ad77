/*
 * Runs an unattended session in three steps: startFromEnvironment arms it and fixes the delay,
 * programReady starts a single-shot timer, and finish saves the screenshot if a file was named,
 * then posts Escape to the canvas. runMs is the state they share: a positive value means armed but
 * not yet counting, and zero means either never armed or already started.
 */
#include "TimedRun.h"

#include "Canvas.h"
#include "core/FileSaver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

TimedRun::TimedRun(QMainWindow* window, Canvas* canvas)
    : QObject(window)
    , window(window)
    , canvas(canvas)
{
}

bool TimedRun::startFromEnvironment()
{
    screenshotFile = qEnvironmentVariable("CORVANEL_SCREENSHOT");
    const QString runText = qEnvironmentVariable("CORVANEL_RUN_MS");
    // Either variable alone arms the run, so a screenshot-only run still waits the default delay.
    if (screenshotFile.isEmpty() && runText.isEmpty())
        return false;
    bool valid = false;
    runMs = runText.toInt(&valid);
    // A missing, non-numeric, zero or negative value such as "abc" or "-5" falls back to 4000 ms.
    if (!valid || runMs <= 0)
        runMs = defaultRunMs;
    return true;
}

void TimedRun::programReady()
{
    if (runMs <= 0)
        return;
    QTimer::singleShot(runMs, this, &TimedRun::finish);
    // Zeroing after the timer starts makes any later ready signal do nothing.
    runMs = 0;
}

void TimedRun::finish()
{
    if (!screenshotFile.isEmpty())
        saveScreenshot();
    pressEscape();
}

// The window's widgets are grabbed first; the canvas's picture is then taken from its frame
// buffer, which a widget grab does not always reach.
void TimedRun::saveScreenshot()
{
    QPixmap shot = window->grab();
    if (canvas) {
        QPainter painter(&shot);
        // Drawn at the canvas's offset inside the window, so the frame buffer image covers exactly
        // the canvas's area of the grab.
        painter.drawImage(canvas->mapTo(window, QPoint(0, 0)), canvas->grabFramebuffer());
    }
    if (FileSaver::saveImage(screenshotFile, QStringLiteral("the screenshot"), shot.toImage()))
        qDebug() << "Screenshot of" << window->windowTitle() << "saved to" << screenshotFile;
}

void TimedRun::pressEscape()
{
    if (!canvas)
        return;
    // A press and a release are both posted, so the canvas handles them from the event loop after
    // finish returns.
    QCoreApplication::postEvent(canvas, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(canvas, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
}
