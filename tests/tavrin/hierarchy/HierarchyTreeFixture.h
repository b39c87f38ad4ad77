/*
 * Builds small Type trees in memory for the hierarchy widget and window tests and delivers mouse
 * and wheel input to a widget synchronously through QApplication::sendEvent. TypeTree owns every
 * Type it makes, so the pointers it hands out stay valid as long as the TypeTree itself lives.
 */
#pragma once

// Builds small type trees for the hierarchy widget and window tests, and sends them input the way
// the window system would.

#include "scene/Type.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <vector>

class TypeTree
{
public:
    Type* add(const QString& name, int id, Type* parent = nullptr)
    {
        // The vector holds unique_ptrs, so growing it moves the pointers and never the Types, and
        // earlier Type pointers stay valid.
        types.push_back(std::make_unique<Type>());
        Type* type = types.back().get();
        type->name = name;
        type->id = id;
        type->parent = parent;
        if (parent) {
            parent->children.push_back(type);
            // A node with children stops being a leaf; every new node starts as one.
            parent->isLeaf = false;
        }
        type->isLeaf = true;
        return type;
    }

private:
    std::vector<std::unique_ptr<Type>> types;
};

inline void sendMouse(QWidget& widget, QEvent::Type kind, QPoint position, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    // The global position is mapped from the widget-local one, so both agree for the receiver.
    QMouseEvent event(kind, position, widget.mapToGlobal(position), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void pressLeft(QWidget& widget, QPoint position)
{
    sendMouse(widget, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton);
}

inline void sendWheel(QWidget& widget, int delta)
{
    const QPoint position(5, 5);
    // Sends a purely vertical angle delta at (5, 5) with no pixel delta, as a mouse wheel notch
    // would.
    QWheelEvent event(position, widget.mapToGlobal(position), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}
