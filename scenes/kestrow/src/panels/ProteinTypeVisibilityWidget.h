#pragma once

// One row of the visibility panel: four side switches, the type's name and a colour button.

#include <QColor>
#include <QVector4D>
#include <QWidget>

class SceneRuleElement;

namespace Ui {
class ProteinTypeVisibilityWidget;
}

class ProteinTypeVisibilityWidget : public QWidget
{
    Q_OBJECT
public:
    // Side mask bits shared with the panel and the selection manager.
    static constexpr int zNegBit = 1;
    static constexpr int zPosBit = 2;
    static constexpr int xNegBit = 4;
    static constexpr int xPosBit = 8;

    explicit ProteinTypeVisibilityWidget(QWidget* parent = nullptr);
    ~ProteinTypeVisibilityWidget() override;

    void setType(SceneRuleElement* type);
    void setColor(QVector4D color);
    QColor getColor() const { return color; }
    int getVisibility() const;
    bool isInverse() const;
    void setVisibility(int mask);
    void setVisibility(int xPos, int xNeg, int yPos, int yNeg, int zPos, int zNeg);

signals:
    void proteinTypeColorChanged(int typeId, QVector4D color);
    void visibilityChanged(int typeId, int state, bool inverse);

private:
    void chooseColor();
    void switchChanged();
    int typeId() const;

    Ui::ProteinTypeVisibilityWidget* ui;
    SceneRuleElement* type = nullptr;
    QColor color{255, 255, 255};
};
