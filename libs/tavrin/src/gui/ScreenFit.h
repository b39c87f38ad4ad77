#pragma once

class QMainWindow;
class QScrollArea;
class QWidget;

// Tool windows (rule editor, hierarchy window) open no larger than the free area of their
// screen; what does not fit there scrolls.
class ScreenFit
{
public:
    // A frameless scroll area that holds the content and resizes it to its own size where it can.
    static QScrollArea* scrollArea(QWidget* content);
    // Puts the window's central widget into a scroll area, so that the window can be made lower
    // and narrower than its content.
    static void scrollCentralWidget(QMainWindow* window);
    // Shows the window shrunk, frame included, to the available geometry of its screen and moved
    // inside that area.
    static void showFitted(QWidget* window);
    // As showFitted, for a window whose central widget scrolls (scrollCentralWidget): it opens as
    // wide as its content needs, with room for the vertical scroll bar where the content scrolls
    // down, as far as the screen has room, rather than cut at the side.
    static void showFittedToContent(QMainWindow* window);

private:
    static void fitToScreen(QWidget* window);
    static void widenToContent(QMainWindow* window);
};
