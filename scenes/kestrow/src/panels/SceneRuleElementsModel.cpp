#include "panels/SceneRuleElementsModel.h"

#include "modeling/SceneRuleElement.h"
#include "panels/SceneRuleElementItem.h"

#include <QDebug>
#include <QHash>
#include <QItemSelection>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVector>

#include <algorithm>

namespace {

// Up to this many runs of rows under one parent are removed run by run.
const int maxRunsRemovedOneByOne = 16;

bool hasSubelements(const SceneRuleElement* element)
{
    return element && !element->getSubelements().isEmpty();
}

// Consecutive rows under one parent become one range over all columns, so that mirroring a large
// selection costs a few whole-row ranges instead of one per row. The ranges already cover whole
// rows: the selection model need not widen them row by row, which costs time quadratic in the
// number of ranges.
QItemSelection rowRanges(const QAbstractItemModel* model, QList<QModelIndex> indexes)
{
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
        if (a.parent() != b.parent())
            return a.parent() < b.parent();
        return a.row() < b.row();
    });
    QItemSelection selection;
    int first = 0;
    for (int i = 1; i <= indexes.size(); ++i) {
        const bool rangeEnds = i == indexes.size() || indexes[i].parent() != indexes[first].parent()
                               || indexes[i].row() > indexes[i - 1].row() + 1;
        if (!rangeEnds)
            continue;
        const QModelIndex parent = indexes[first].parent();
        const int lastColumn = qMax(0, model->columnCount(parent) - 1);
        selection.append(QItemSelectionRange(model->index(indexes[first].row(), 0, parent),
                                             model->index(indexes[i - 1].row(), lastColumn, parent)));
        first = i;
    }
    return selection;
}

} // namespace

// Entries follow every removal of rows, whoever removes them, so none outlives its item.
SceneRuleElementsModel::SceneRuleElementsModel()
{
    setHorizontalHeaderLabels({QStringLiteral("Object")});
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, &SceneRuleElementsModel::dropEntriesOfRows);
}

// ---------------------------------------------------------------------------------------------
// View

void SceneRuleElementsModel::setView(QAbstractItemView* newView)
{
    view = newView;
    selectionModel = newView ? newView->selectionModel() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Insertion

// A child of a collapsed row gets no row of its own: expanding the parent builds it.
void SceneRuleElementsModel::insertElement(SceneRuleElement* element, SceneRuleElement* parent)
{
    if (!element) {
        qWarning() << "Scene tree: no element to insert";
        return;
    }
    if (elementItems.contains(element))
        return;
    QStandardItem* parentItem = invisibleRootItem();
    if (parent && elementItems.contains(parent)) {
        SceneRuleElementItem* parentElementItem = elementItems.value(parent).first;
        if (isCollapsed(parentElementItem)) {
            if (hasSubelements(parent))
                parentElementItem->createPlaceholder();
            return;
        }
        parentItem = parentElementItem;
    }
    insertItem(parentItem, element);
}

SceneRuleElementsModel::Entry SceneRuleElementsModel::insertItem(QStandardItem* parentItem, SceneRuleElement* element)
{
    if (!element)
        return Entry(nullptr, nullptr);
    if (!parentItem)
        parentItem = invisibleRootItem();
    SceneRuleElementItem* item = createItem(element);
    parentItem->appendRow(item);
    const Entry entry(item, parentItem);
    elementItems.insert(element, entry);
    return entry;
}

SceneRuleElementItem* SceneRuleElementsModel::createItem(SceneRuleElement* element) const
{
    auto* item = new SceneRuleElementItem(element);
    if (hasSubelements(element))
        item->createPlaceholder();
    return item;
}

// ---------------------------------------------------------------------------------------------
// Lookup

bool SceneRuleElementsModel::isCollapsed(SceneRuleElementItem* item) const
{
    return item && item->rowCount() == 0;
}

bool SceneRuleElementsModel::contains(SceneRuleElement* element) const
{
    return elementItems.contains(element);
}

SceneRuleElementItem* SceneRuleElementsModel::getItem(SceneRuleElement* element) const
{
    return elementItems.value(element).first;
}

// ---------------------------------------------------------------------------------------------
// Expansion and collapse

// The rows are sorted by label text ("#10" before "#2") and then appended in one go: sorting
// them in place would leave every item's remembered row stale, and each later lookup of a row
// (its index, its removal) would search for it.
void SceneRuleElementsModel::expandItem(SceneRuleElementItem* item)
{
    if (!item)
        return;
    SceneRuleElement* element = item->getElement();
    if (!hasSubelements(element))
        return;
    item->clearChildren();
    QList<QStandardItem*> rows;
    const QSet<SceneRuleElement*> subelements = element->getSubelements();
    for (SceneRuleElement* subelement : subelements) {
        if (subelement == element || !subelement)
            continue;
        SceneRuleElementItem* subitem = createItem(subelement);
        rows.append(subitem);
        elementItems.insert(subelement, Entry(subitem, item));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QStandardItem* a, const QStandardItem* b) { return *a < *b; });
    item->appendRows(rows);
}

void SceneRuleElementsModel::collapseItem(SceneRuleElementItem* item)
{
    if (!item)
        return;
    item->clearChildren();
    if (hasSubelements(item->getElement()))
        item->createPlaceholder();
}

void SceneRuleElementsModel::dropEntriesOfRows(const QModelIndex& parent, int first, int last)
{
    QStandardItem* parentItem = parent.isValid() ? itemFromIndex(parent) : invisibleRootItem();
    if (!parentItem)
        return;
    for (int row = first; row <= last; ++row) {
        if (QStandardItem* child = parentItem->child(row))
            dropEntries(child);
    }
}

// An entry is dropped only when it names the item going away: an element re-inserted elsewhere
// keeps its newer entry.
void SceneRuleElementsModel::dropEntries(QStandardItem* item)
{
    if (auto* elementItem = dynamic_cast<SceneRuleElementItem*>(item)) {
        auto entry = elementItems.find(elementItem->elementKey);
        if (entry != elementItems.end() && entry.value().first == elementItem)
            elementItems.erase(entry);
    }
    for (int row = 0; row < item->rowCount(); ++row) {
        if (QStandardItem* child = item->child(row))
            dropEntries(child);
    }
}

// ---------------------------------------------------------------------------------------------
// Removal, selection mirroring, labels, clearing

// Rows go parent by parent, with one pass over each parent's rows to find the doomed ones, so
// removing k of n rows costs O(n + k) however the removed rows are spread. An element whose row
// went with an ancestor's row in this same call has lost its entry by then and is skipped.
void SceneRuleElementsModel::removeElements(QSet<SceneRuleElement*> elements)
{
    QHash<QStandardItem*, QList<SceneRuleElement*>> elementsByParent;
    for (SceneRuleElement* element : qAsConst(elements)) {
        const auto entry = elementItems.constFind(element);
        if (entry != elementItems.constEnd())
            elementsByParent[entry.value().second].append(element);
    }
    for (auto group = elementsByParent.cbegin(); group != elementsByParent.cend(); ++group) {
        QSet<QStandardItem*> doomedItems;
        for (SceneRuleElement* element : group.value()) {
            const auto entry = elementItems.find(element);
            if (entry == elementItems.end())
                continue;
            doomedItems.insert(entry.value().first);
            elementItems.erase(entry);
        }
        QStandardItem* parentItem = group.key();
        if (!doomedItems.isEmpty() && parentItem && isInModel(parentItem))
            removeRowsOf(parentItem, doomedItems);
    }
}

// A few runs of rows are removed run by run, which keeps every other row's index, expansion and
// selection as they are. Past that the remaining rows are taken out and put back in order in
// one pass, and the view's expansion and selection of them are restored.
void SceneRuleElementsModel::removeRowsOf(QStandardItem* parentItem, const QSet<QStandardItem*>& doomedItems)
{
    QVector<int> doomedRows;
    for (int row = 0; row < parentItem->rowCount(); ++row) {
        if (doomedItems.contains(parentItem->child(row)))
            doomedRows.append(row);
    }
    QVector<QPair<int, int>> runs;
    for (const int row : qAsConst(doomedRows)) {
        if (!runs.isEmpty() && runs.last().second == row)
            ++runs.last().second;
        else
            runs.append({row, row + 1});
    }
    if (runs.size() <= maxRunsRemovedOneByOne) {
        for (int run = runs.size() - 1; run >= 0; --run)
            parentItem->removeRows(runs[run].first, runs[run].second - runs[run].first);
        return;
    }
    compactRows(parentItem, doomedItems);
}

// Rows taken out lose the model below them, so the children of a kept row are built again: its
// sub-element rows where it had them, else its placeholder. Expansion is restored for the kept
// rows themselves, selection for every element that keeps a row.
void SceneRuleElementsModel::compactRows(QStandardItem* parentItem, const QSet<QStandardItem*>& doomedItems)
{
    auto* treeView = qobject_cast<QTreeView*>(view.data());
    const QModelIndex parentIndex = indexFromItem(parentItem);
    QList<SceneRuleElement*> selectedElements;
    if (selectionModel) {
        for (const QModelIndex& index : selectionModel->selectedRows()) {
            auto* selected = dynamic_cast<SceneRuleElementItem*>(itemFromIndex(index));
            if (selected && !doomedItems.contains(selected))
                selectedElements.append(selected->elementKey);
        }
    }
    QSet<QStandardItem*> expandedItems;
    QSet<QStandardItem*> itemsWithSubelementRows;
    for (int row = 0; row < parentItem->rowCount(); ++row) {
        QStandardItem* child = parentItem->child(row);
        if (!child)
            continue;
        if (doomedItems.contains(child)) {
            dropEntries(child);
            continue;
        }
        if (treeView && treeView->isExpanded(index(row, 0, parentIndex)))
            expandedItems.insert(child);
        if (child->rowCount() > 0 && dynamic_cast<SceneRuleElementItem*>(child->child(0)))
            itemsWithSubelementRows.insert(child);
    }
    // Taking the column detaches the items without the row signals that would drop the entries
    // of the rows that stay.
    const QList<QStandardItem*> takenItems = parentItem->takeColumn(0);
    parentItem->setRowCount(0);
    QList<QStandardItem*> keptItems;
    for (QStandardItem* taken : takenItems) {
        if (doomedItems.contains(taken))
            delete taken;
        else if (taken)
            keptItems.append(taken);
    }
    if (!keptItems.isEmpty())
        parentItem->appendRows(keptItems);
    for (QStandardItem* kept : qAsConst(keptItems)) {
        auto* keptElementItem = dynamic_cast<SceneRuleElementItem*>(kept);
        if (!keptElementItem || kept->rowCount() == 0)
            continue;
        if (itemsWithSubelementRows.contains(kept))
            expandItem(keptElementItem);
        else
            collapseItem(keptElementItem);
    }
    restoreViewState(expandedItems, selectedElements);
}

// The view's expansion signal would build the children of the kept rows a second time.
void SceneRuleElementsModel::restoreViewState(const QSet<QStandardItem*>& expandedItems,
                                              const QList<SceneRuleElement*>& selectedElements)
{
    if (auto* treeView = qobject_cast<QTreeView*>(view.data())) {
        const QSignalBlocker blocker(treeView);
        for (QStandardItem* item : expandedItems)
            treeView->setExpanded(item->index(), true);
    }
    if (selectionModel)
        selectRowsOf(selectedElements);
}

// Top-level items answer no parent, so membership is asked of the item's model.
bool SceneRuleElementsModel::isInModel(QStandardItem* item) const
{
    return item == invisibleRootItem() || item->model() == this;
}

void SceneRuleElementsModel::selectElements(QList<SceneRuleElement*> elements)
{
    if (!view || !selectionModel || view->hasFocus())
        return;
    selectionModel->clearSelection();
    selectRowsOf(elements);
}

// Adds the rows of the elements that have one to the view's selection.
void SceneRuleElementsModel::selectRowsOf(const QList<SceneRuleElement*>& elements)
{
    QList<QModelIndex> indexes;
    for (SceneRuleElement* element : elements) {
        if (SceneRuleElementItem* item = getItem(element))
            indexes.append(item->index());
    }
    if (!indexes.isEmpty())
        selectionModel->select(rowRanges(this, indexes), QItemSelectionModel::Select);
}

void SceneRuleElementsModel::updateTexts()
{
    for (const Entry& entry : qAsConst(elementItems))
        entry.first->updateText();
}

void SceneRuleElementsModel::clear()
{
    if (view && selectionModel)
        selectionModel->clearSelection();
    QStandardItemModel::clear();
    elementItems.clear();
}
