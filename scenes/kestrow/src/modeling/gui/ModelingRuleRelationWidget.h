#pragma once

// The form of one relation of a rule, field by field. Lengths (distance, pivot distance,
// translation) are shown in display units. Only the editor that has keyboard focus writes, and it
// writes its own field alone: values the form puts into its editors, and values an editor shows
// clamped to its range, never reach the record unless the user edits that very field.

#include <QWidget>
#include <functional>
#include <memory>

class ModelingRuleRelation;
class QDoubleSpinBox;

namespace Ui {
class ModelingRuleRelationWidget;
}

class ModelingRuleRelationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ModelingRuleRelationWidget(QWidget* parent = nullptr);
    ~ModelingRuleRelationWidget() override;

    // A non-null relation becomes the edited one; then the editors are refilled from the edited
    // relation, if there is one.
    void setRelation(ModelingRuleRelation* relation);
    ModelingRuleRelation* getRelation() const { return relation; }

private:
    void bindEditors();
    void bindDoubleEditor(QDoubleSpinBox* editor, std::function<void(float)> write);
    void fillEditors();
    void setRotationComponent(int component, float value);
    void setTranslationComponent(int component, float displayValue);

    std::unique_ptr<Ui::ModelingRuleRelationWidget> ui;
    ModelingRuleRelation* relation = nullptr;
};
