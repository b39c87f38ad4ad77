#include "gui/ScreenFit.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

QScrollArea* ScreenFit::scrollArea(QWidget* content)
{
    auto* area = new QScrollArea();
    area->setObjectName(content->objectName() + "Scroll");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

void ScreenFit::scrollCentralWidget(QMainWindow* window)
{
    if (QWidget* content = window->takeCentralWidget())
        window->setCentralWidget(scrollArea(content));
}

// The frame of a window is known only once it is shown: it is fitted before, so that it never
// opens too large, and again after, with its frame.
void ScreenFit::showFitted(QWidget* window)
{
    fitToScreen(window);
    window->show();
    fitToScreen(window);
}

void ScreenFit::showFittedToContent(QMainWindow* window)
{
    showFitted(window);
    widenToContent(window);
    fitToScreen(window);
}

// Runs on the shown window, whose layout has given the scroll area its size.
void ScreenFit::widenToContent(QMainWindow* window)
{
    auto* area = qobject_cast<QScrollArea*>(window->centralWidget());
    const QWidget* content = area ? area->widget() : nullptr;
    if (!content)
        return;
    const QSize needed = content->minimumSizeHint().expandedTo(content->minimumSize());
    const QSize room = area->maximumViewportSize();
    const int bar = needed.height() > room.height() ? area->verticalScrollBar()->sizeHint().width() : 0;
    const int missing = needed.width() + bar - room.width();
    if (missing > 0)
        window->resize(window->width() + missing, window->height());
}

void ScreenFit::fitToScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize room = available.size() - frame;
    window->resize(window->size().boundedTo(room));
    const QRect placed = window->frameGeometry();
    const int left = std::max(available.left(), std::min(placed.left(), available.right() - placed.width() + 1));
    const int top = std::max(available.top(), std::min(placed.top(), available.bottom() - placed.height() + 1));
    window->move(left, top);
}
