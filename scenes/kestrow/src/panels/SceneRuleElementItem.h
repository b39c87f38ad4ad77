#pragma once

// One row of the scene element tree: shows a placed element with an icon by its kind and the
// label "#id name [sub-element count]". A skeletal model's row follows the model: when the model
// gains a sub-element the count refreshes and, while the row is collapsed, a placeholder "..."
// child appears so the view offers to expand it. Renaming a model's row renames the model.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStandardItem>
#include <QString>
#include <QVariant>

class SceneRuleElement;
class SceneRuleElementsModel;

class SceneRuleElementItem : public QObject, public QStandardItem
{
    Q_OBJECT
public:
    explicit SceneRuleElementItem(SceneRuleElement* element);
    ~SceneRuleElementItem() override;

    // Null once the element has been destroyed.
    SceneRuleElement* getElement() const;
    static QString getLabel(SceneRuleElement* element);
    void updateText();
    void createPlaceholder();
    void clearChildren();

    // The edit role on a model's row renames the model; every other case is the standard one.
    void setData(const QVariant& value, int role = Qt::UserRole + 1) override;

    // The text of the lazy-loading child row.
    static const QString placeholderText;

signals:
    void removeElementItem(SceneRuleElementItem* item);

private:
    friend class SceneRuleElementsModel;

    void subelementAddedHandler(SceneRuleElement* added);
    void renameModel(const QString& editText);
    QString nameFromEditText(const QString& editText) const;

    // The element is not owned. The model keys its entries by the address, which stays valid as a
    // key after the element is gone; the guard keeps a destroyed element from being read.
    SceneRuleElement* const elementKey;
    QPointer<SceneRuleElement> element;
    QMetaObject::Connection subelementAddedConnection;
};
