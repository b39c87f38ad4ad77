// The host program: log banner, splash screen, main window with the canvas, themes.

#include "Canvas.h"
#include "HeapPolicy.h"
#include "LogHandlers.h"
#include "MainWindow.h"
#include "SceneReadiness.h"
#include "SplashScreen.h"
#include "Themes.h"
#include "TimedRun.h"
#include "WindowSize.h"

#include <QApplication>
#include <QFile>

namespace {
void writeBanner()
{
    const QString rule(61, '=');
    logMessage(rule, 4, false);
    // The banner is written once logFile is set and before QApplication exists.
    logMessage("========================= tavrin ============================", 4, false);
    logMessage(rule, 4, false);
}

void styleSplash(SplashScreen* screen)
{
    // Exactly the splash-screen window type, without the flags QSplashScreen adds itself.
    screen->setWindowFlags(Qt::SplashScreen);

    QFont titleFont("Arial");
    titleFont.setBold(true);
    titleFont.setPixelSize(50);
    screen->setTitleFont(titleFont);
    // The title sits at the left, with the message just below it at y 485.
    screen->setTitleRect(QRect(40, 420, 800, 400), Qt::AlignLeft);
    screen->setTitle("tavrin", Qt::black);

    QFont messageFont("Arial");
    messageFont.setPixelSize(13);
    screen->setMessageFont(messageFont);
    screen->setMessageRect(QRect(45, 485, 800, 50), Qt::AlignLeft);

    QFont subtitleFont("Arial");
    subtitleFont.setPixelSize(20);
    subtitleFont.setWeight(75);
    screen->setSubtitleFont(subtitleFont);
    // The subtitle shares the message's row but is right-aligned, ending 15 pixels short of the
    // splash's right edge.
    screen->setSubtitleRect(QRect(0, 485, screen->geometry().width() - 15, 50), Qt::AlignRight);
}
}

int main(int argc, char** argv)
{
    HeapPolicy::keepLargeBlocksOutOfTheHeap();
    logFile = new QFile("log.txt");
    writeBanner();

    QApplication application(argc, argv);

    splash = new SplashScreen(QPixmap(":/images/splash.png"));
    styleSplash(splash);
    splash->show();
    // Letting events run paints the splash before the message is set, and the second pass shows
    // the message before the slow window construction.
    QCoreApplication::processEvents();
    splash->setMessage("Initializing...", Qt::black);
    QCoreApplication::processEvents();

    qInstallMessageHandler(splashMessageHandler);

    // Without window-size.txt the window opens at 2800x1250.
    const QSize windowSize = WindowSize::read("window-size.txt");
    MainWindow window(splash);
    window.setLogFile(logFile);
    window.resize(windowSize);
    window.show();

    // Created after QApplication, so the palette and style it keeps for Light are the ones the
    // application started with.
    Themes themes;
    window.addMenuActions(themes.actions());

    splash->finish(&window);
    delete splash;
    // The global is cleared after deletion, so it never points at the freed splash.
    splash = nullptr;

    auto* readiness = new SceneReadiness(window.getCanvas());
    TimedRun timedRun(&window, window.getCanvas());
    QObject::connect(readiness, &SceneReadiness::ready, &timedRun, &TimedRun::programReady);
    // TimedRun's slot does nothing unless startFromEnvironment armed it, so an ordinary run only
    // returns free pages on readiness.
    QObject::connect(readiness, &SceneReadiness::ready, &HeapPolicy::returnFreePages);
    timedRun.startFromEnvironment();

    // The timed run and the readiness signal both act from inside this event loop.
    return application.exec();
}
