#pragma once

// Driving and reading back the painted rule editors without a window system: mouse, wheel and key
// events sent straight to the widget, and pixel tests on a grab() of the widget.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSize>
#include <QWheelEvent>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "support/ModalScript.h"

namespace plotwidget {

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, QPoint pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonPress, pos, button, button);
}

inline void moveHolding(QWidget* widget, QPoint pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, button);
}

inline void release(QWidget* widget, QPoint pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

inline void drag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button)
{
    press(widget, from, button);
    moveHolding(widget, to, button);
    release(widget, to, button);
}

inline void doubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonDblClick, pos, button, button);
}

inline void sendKey(QWidget* widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void turnWheel(QWidget* widget, int delta)
{
    QWheelEvent event(QPointF(10, 10), QPointF(widget->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Presses Delete on the editor and answers its confirmation, which must be the one question asked,
// titled "Confirmation", about the selected point, with No as its default.
inline void deleteSelectedPointAnswering(QWidget* editor, QMessageBox::StandardButton answer)
{
    ModalScript user;
    user.play([editor] { sendKey(editor, Qt::Key_Delete); }, {modal::answerQuestion(answer)});
    EXPECT_EQ(user.unexpectedWindows(), QStringList());
    ASSERT_EQ(user.windows().size(), 1u);
    EXPECT_EQ(user.windows()[0].title, QStringLiteral("Confirmation"));
    EXPECT_EQ(user.windows()[0].text, QStringLiteral("Do you really want to remove selected point?"));
    EXPECT_EQ(user.windows()[0].defaultButton, QMessageBox::No);
}

// Antialiased one-pixel lines at integer coordinates cover two pixels at half strength.
inline bool isDark(QRgb pixel)
{
    return qGray(pixel) < 200;
}

inline bool isRed(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

inline bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

// Runs of dark pixels along a row from x = begin to end (exclusive).
inline int darkRunsInRow(const QImage& image, int y, int begin, int end)
{
    int runs = 0;
    bool inRun = false;
    for (int x = begin; x < end; ++x) {
        const bool dark = isDark(image.pixel(x, y));
        if (dark && !inRun)
            ++runs;
        inRun = dark;
    }
    return runs;
}

inline int darkRunsInColumn(const QImage& image, int x, int begin, int end)
{
    int runs = 0;
    bool inRun = false;
    for (int y = begin; y < end; ++y) {
        const bool dark = isDark(image.pixel(x, y));
        if (dark && !inRun)
            ++runs;
        inRun = dark;
    }
    return runs;
}

// A rule with the relation records the tests give it; the rule owns them, and those the editors add.
struct RuleWithRelations
{
    struct Values
    {
        float distance;
        float standardDeviation;
        float probability;
    };

    explicit RuleWithRelations(const std::vector<Values>& values)
        : rule(QStringLiteral("P"), QStringLiteral("C"), ModelingRule::parentChildDistance)
    {
        for (const Values& value : values) {
            records.push_back(new ModelingRuleRelation());
            records.back()->setDistance(value.distance);
            records.back()->setStandardDeviation(value.standardDeviation);
            records.back()->setProbability(value.probability);
            rule.addRelation(records.back());
        }
    }

    ModelingRuleRelation* relation(int index) { return records[size_t(index)]; }

    ModelingRule rule;
    std::vector<ModelingRuleRelation*> records;
};

// A painted rule editor (AngleWidget or DistanceWidget) of the given size showing a rule built
// from the values. The caller grabs the first paint with repaint() once its own settings are in.
template <typename Widget>
struct PlotEditor
{
    PlotEditor(const std::vector<RuleWithRelations::Values>& values, QSize size)
        : rule(values)
    {
        qRegisterMetaType<ModelingRule*>();
        widget.resize(size);
        widget.setRule(&rule.rule);
    }

    void repaint() { image = widget.grab().toImage(); }

    QPoint pointPixel(int index) const { return widget.getPoints()[index]->getPosition().toPoint(); }

    RuleWithRelations rule;
    Widget widget;
    QImage image;
};

} // namespace plotwidget
