#pragma once

// Signals carry Type pointers, which the meta-object code needs complete.
#include "scene/Type.h"

#include <QList>
#include <QMainWindow>
#include <QVector4D>
#include <vector>

class HierarchyWidget;

namespace Ui {
class HierarchyWindow;
}

// The window of the ingredient type hierarchy: one "Hierarchy" tab with the tree widget. It
// forwards selection, path, colour, animation and root operations to the widget and relays the
// widget's selection signal as its own.
class HierarchyWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit HierarchyWindow(QWidget* parent = nullptr);
    ~HierarchyWindow() override;
    HierarchyWindow(const HierarchyWindow&) = delete;
    HierarchyWindow& operator=(const HierarchyWindow&) = delete;

    void setRoot(Type* root);
    void showWidget(Type* root);
    void setPath(QList<int> path);
    void setColors(std::vector<QVector4D> colors);
    void selectType(int typeId);
    void selectType(Type* type);
    void setAnimationProgress(float progress);
    void startAnimation(int targetId, int sourceId);
    void startAnimation(Type* target, Type* source);
    void markVisited(int typeId, int value);
    // The parent in the drawn tree of the first box with the type's name; null at the root or
    // when the type is not drawn.
    Type* getNodeParent(Type* type);

signals:
    void typeSelected(Type* node);

public slots:
    void typeSelectedHandler(Type* type);
    void closeButtonClickedHandler();

private:
    Ui::HierarchyWindow* ui = nullptr;
    HierarchyWidget* hierarchyWidget = nullptr;
};
