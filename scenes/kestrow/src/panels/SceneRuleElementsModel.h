#pragma once

// The tree of the scene's elements that the selections panel shows: skeletal models at the top,
// under a model the elements placed on it. Children are built lazily: a row whose element has
// sub-elements holds a placeholder "..." until the view expands it, and collapsing drops the
// children again. Every element with a row has an entry (its item, the item its row hangs under);
// whenever rows go away, the entries of all elements below them go too.
//   - construction and view
//   - insertion
//   - lookup
//   - expansion and collapse
//   - removal, selection mirroring, labels, clearing

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStandardItemModel>

class SceneRuleElement;
class SceneRuleElementItem;

class SceneRuleElementsModel : public QStandardItemModel
{
    Q_OBJECT
public:
    using Entry = QPair<SceneRuleElementItem*, QStandardItem*>;

    SceneRuleElementsModel();

    // The view must already show this model; null detaches.
    void setView(QAbstractItemView* view);

    void insertElement(SceneRuleElement* element, SceneRuleElement* parent);
    Entry insertItem(QStandardItem* parentItem, SceneRuleElement* element);

    bool isCollapsed(SceneRuleElementItem* item) const;
    bool contains(SceneRuleElement* element) const;
    SceneRuleElementItem* getItem(SceneRuleElement* element) const;

    void expandItem(SceneRuleElementItem* item);
    void collapseItem(SceneRuleElementItem* item);

    void removeElements(QSet<SceneRuleElement*> elements);
    // Mirrors the scene's selection into the view, unless the view has keyboard focus (the
    // selection then comes from the tree itself).
    void selectElements(QList<SceneRuleElement*> elements);
    void updateTexts();
    // Empties selection, rows, header and entries.
    void clear();

signals:
    // An element was renamed through its row; the rules engine re-keys its by-name index.
    void elementRenamed(SceneRuleElement* element);

private:
    SceneRuleElementItem* createItem(SceneRuleElement* element) const;
    void dropEntriesOfRows(const QModelIndex& parent, int first, int last);
    void dropEntries(QStandardItem* item);
    bool isInModel(QStandardItem* item) const;
    void removeRowsOf(QStandardItem* parentItem, const QSet<QStandardItem*>& doomedItems);
    void compactRows(QStandardItem* parentItem, const QSet<QStandardItem*>& doomedItems);
    void selectRowsOf(const QList<SceneRuleElement*>& elements);
    void restoreViewState(const QSet<QStandardItem*>& expandedItems, const QList<SceneRuleElement*>& selectedElements);

    QMap<SceneRuleElement*, Entry> elementItems;
    // Guarded: the view belongs to the panel and may go first.
    QPointer<QItemSelectionModel> selectionModel;
    QPointer<QAbstractItemView> view;
};
