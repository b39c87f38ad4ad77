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
    // Side mask bits shared with the panel and the selection manager. The switches keep their
    // half-plane names, but the selection manager reads each bit as a quadrant of the X-Z plane:
    // zNeg x >= 0, z >= 0; zPos x >= 0, z < 0; xNeg x < 0, z < 0; xPos x < 0, z >= 0. The tool tips
    // name the quadrant each switch shows.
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
