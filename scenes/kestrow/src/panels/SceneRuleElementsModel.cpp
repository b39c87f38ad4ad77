#include "panels/SceneRuleElementsModel.h"

#include "modeling/SceneRuleElement.h"
#include "panels/SceneRuleElementItem.h"

#include <QDebug>
#include <QItemSelection>

#include <algorithm>

namespace {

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

// The rows are appended in one go and then sorted by label text ("#10" before "#2").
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
    item->appendRows(rows);
    item->sortChildren(0, Qt::AscendingOrder);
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

void SceneRuleElementsModel::removeElements(QSet<SceneRuleElement*> elements)
{
    const QList<SceneRuleElement*> list = elements.values();
    for (int i = list.size() - 1; i >= 0; --i) {
        SceneRuleElement* element = list[i];
        if (!elementItems.contains(element))
            continue;
        const Entry entry = elementItems.take(element);
        SceneRuleElementItem* item = entry.first;
        QStandardItem* parentItem = entry.second;
        if (!parentItem || !isInModel(parentItem))
            continue;
        const int row = item->row();
        if (row < 0 || row >= parentItem->rowCount() || parentItem->child(row) != item)
            continue;
        parentItem->removeRow(row);
    }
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
