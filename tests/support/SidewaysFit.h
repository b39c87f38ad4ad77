#pragma once

#include <QStringList>

class QWidget;

// Widgets of a panel or dock that stick out sideways from what it shows of them: beyond its own
// left or right edge, or beyond the viewport of a scroll area they sit in. Hidden widgets do not
// count; each line names the widget and both horizontal extents.
QStringList widgetsCutSideways(QWidget* root);
