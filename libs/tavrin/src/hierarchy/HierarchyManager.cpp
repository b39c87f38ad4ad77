/*
 * Reads a tree of scene types from a JSON file, gives each node a type id and derives the maps
 * that the queries read. Ids from 0 up to the leaf count index the renderer's loaded proteins,
 * then fibers, then lipids, as one combined list; regions and groups take ids from the leaf count
 * up. loadSimpleHierarchyJSONFile has to run first: it sets the offsets, the id lookup and the
 * maps of children, region ingredients and labels. Nodes are owned by the shared types vector, so
 * the Type pointers handed out stay valid as long as that vector does.
 */
#include "hierarchy/HierarchyManager.h"

#include "hierarchy/HierarchyWindow.h"
#include "plugins/loaders/MolecularLoader.h"
#include "plugins/views/MoleculeRenderer.h"
#include "scene/Type.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>
#include <algorithm>

namespace {

// Names missing from the file are read from the structure files in this folder.
const char* const structureFolder = "data/pdbs-all/";

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

HierarchyManager::HierarchyManager()
    : hierarchyWindow(std::make_shared<HierarchyWindow>())
    , types(std::make_shared<std::vector<std::unique_ptr<Type>>>())
{
}

void HierarchyManager::loadSimpleHierarchyJSONFile(QString path, MoleculeRenderer* renderer,
                                                   MolecularLoader* loader)
{
    // Each failure logs and returns before any member changes, so an earlier hierarchy stays in
    // use.
    if (!renderer || !loader) {
        qWarning() << "Hierarchy" << path << "not loaded: it needs a molecule renderer and a molecular loader";
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "file " << path << "could not be opened";
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qWarning() << "Hierarchy" << path << "is not valid JSON:" << parseError.errorString() << "at offset"
                   << parseError.offset;
        return;
    }
    if (!document.isObject()) {
        qWarning() << "Hierarchy" << path << "does not hold a JSON object; nothing loaded";
        return;
    }

    // A copy, so that fiber and lipid names can be appended to it.
    std::vector<QString> ingredientNames = renderer->getLoadedProteinIngredients();
    const std::vector<QString> fiberNames = renderer->getLoadedFiberIngredients();
    const std::vector<QString> lipidNames = renderer->getLoadedLipidIngredients();
    // Example: 5 proteins, 2 fibers and 3 lipids give fiber offset 5, lipid offset 7 and leaf
    // count 10, so fiber 1 is type 6.
    offsetsRecord.fiberTypeOffset = int(ingredientNames.size());
    ingredientNames.insert(ingredientNames.end(), fiberNames.begin(), fiberNames.end());
    offsetsRecord.lipidTypeOffset = int(ingredientNames.size());
    ingredientNames.insert(ingredientNames.end(), lipidNames.begin(), lipidNames.end());
    leafTypeCount = int(ingredientNames.size());

    // Ids read from the file are replaced afterwards by numberTypes, so the tree is read in full
    // first.
    Type* root = createType();
    read(document.object(), root);
    // Nodes of an earlier load stay in types; only the root, the lookup and the maps are replaced.
    rootType = root;
    lookup = numberTypes(root, ingredientNames, loader);
    deriveMaps(root);
    hierarchyWindow->setRoot(root);
}

// Children that are not objects are logged and left out; a node without children is a leaf.
void HierarchyManager::read(const QJsonObject& json, Type* type)
{
    if (!type)
        return;
    // Missing keys give empty text or 0.
    type->name = json.value("name").toString();
    type->id = json.value("id").toInt();
    type->idStr = json.value("idStr").toString();
    const QJsonArray children = json.value("children").toArray();
    for (int i = 0; i < children.size(); ++i) {
        if (!children.at(i).isObject()) {
            qWarning() << "Hierarchy: child" << i << "of" << type->name << "is not an object; skipped";
            continue;
        }
        Type* child = createType();
        child->parent = type;
        read(children.at(i).toObject(), child);
        type->children.push_back(child);
    }
    type->isLeaf = type->children.empty();
}

Type* HierarchyManager::getRootType() const
{
    return rootType;
}

HierarchyWindow* HierarchyManager::getHierarchyWindow() const
{
    return hierarchyWindow.get();
}

// ---------------------------------------------------------------------------------------------
// Lookups and tree queries
// ---------------------------------------------------------------------------------------------

Type* HierarchyManager::lookupType(int id) const
{
    // Null for an id that no node has.
    return lookup.value(id, nullptr);
}

Type* HierarchyManager::lookupType(const QString& name) const
{
    // A case-insensitive scan in ascending id order, so with equal names the lowest id wins.
    for (Type* type : lookup) {
        if (type->name.compare(name, Qt::CaseInsensitive) == 0)
            return type;
    }
    return nullptr;
}

QMap<int, Type*> HierarchyManager::getAllTypes() const
{
    return lookup;
}

QMap<int, Type*> HierarchyManager::getLookup() const
{
    return lookup;
}

int HierarchyManager::getNumOfNodes() const
{
    // Counts distinct ids, so nodes that share an id count once.
    return lookup.size();
}

int HierarchyManager::getParent(int id) const
{
    // Leaves have no list of their own and appear only as children; -1 for the root or an unknown
    // id, and the first match in key order when an id sits in several lists.
    for (const auto& [parentId, childIds] : directChildren) {
        if (std::find(childIds.begin(), childIds.end(), id) != childIds.end())
            return parentId;
    }
    return -1;
}

std::vector<int> HierarchyManager::getDirectChildrenIds(int id) const
{
    std::vector<int> ids;
    // Reads the node's own children; empty for a leaf or an unknown id.
    if (const Type* type = lookupType(id)) {
        for (const Type* child : type->children)
            ids.push_back(child->id);
    }
    return ids;
}

std::vector<int> HierarchyManager::getDirectChildrenIngredients(int id) const
{
    const auto entry = directChildren.find(id);
    // Empty for leaves, which get no entry in deriveMaps.
    return entry == directChildren.end() ? std::vector<int>() : entry->second;
}

std::vector<int> HierarchyManager::getRegionChildrenIngredients(int id) const
{
    // Every leaf anywhere below the node, not only its direct children, in walk order.
    const auto entry = regionIngredients.find(id);
    return entry == regionIngredients.end() ? std::vector<int>() : entry->second;
}

// Every leaf below the parent, the argument itself included when it is a leaf.
std::vector<int> HierarchyManager::getSiblings(int id) const
{
    // For the root or an unknown id getParent gives -1, which has no entry, so the result is
    // empty.
    return getRegionChildrenIngredients(getParent(id));
}

std::map<int, QString> HierarchyManager::getRegionsLabelStrings() const
{
    return regionsStrings;
}

QString HierarchyManager::getStringForId(int id) const
{
    const auto entry = regionsStrings.find(id);
    return entry == regionsStrings.end() ? QString("<none>") : entry->second;
}

std::vector<int> HierarchyManager::getAllInstancesOfType(MoleculeRenderer* renderer, int type) const
{
    if (!renderer) {
        qWarning() << "Hierarchy: no molecule renderer to find the instances of type" << type << "in";
        return {};
    }
    // If no instance matches the id itself, the instances of every leaf below it are gathered
    // instead; for a leaf that list is empty and so is the result.
    std::vector<int> instances = renderer->filterInstances(type);
    if (instances.empty())
        instances = renderer->filterInstances(getRegionChildrenIngredients(type));
    return instances;
}

// ---------------------------------------------------------------------------------------------
// Type ranges and offsets
// ---------------------------------------------------------------------------------------------

bool HierarchyManager::isProteinType(int id) const
{
    // Negative ids also fall in this range.
    return id < offsetsRecord.fiberTypeOffset;
}

bool HierarchyManager::isFiberType(int id) const
{
    return offsetsRecord.fiberTypeOffset <= id && id < offsetsRecord.lipidTypeOffset;
}

bool HierarchyManager::isLipidType(int id) const
{
    // The leaf count bounds lipids, so region and group ids are none of the three kinds.
    return offsetsRecord.lipidTypeOffset <= id && id < leafTypeCount;
}

bool HierarchyManager::isHigherLevelType(int id) const
{
    const Type* type = lookupType(id);
    return type && !type->isLeaf;
}

int HierarchyManager::getAbsoluteFiberTypeId(int fiberIndex) const
{
    // No range check: index 0 maps to the fiber offset itself.
    return fiberIndex + offsetsRecord.fiberTypeOffset;
}

int HierarchyManager::getAbsoluteLipidTypeId(int lipidIndex) const
{
    return lipidIndex + offsetsRecord.lipidTypeOffset;
}

// Only ingredient types are sorted out: identifiers of regions and groups (from the leaf count
// up) and negative ones name no entry of the renderers' arrays and are dropped.
void HierarchyManager::sortChildrenIngredientIds(std::vector<int> ids, std::vector<int>& proteins,
                                                 std::vector<int>& fibers, std::vector<int>& lipids) const
{
    for (int id : ids) {
        // Example: with offsets 5 and 7 and leaf count 10, ids {3, 6, 9, 12} give proteins {3},
        // fibers {1} and lipids {2}; 12 is dropped.
        if (id < 0 || id >= leafTypeCount)
            continue;
        if (id < offsetsRecord.fiberTypeOffset)
            proteins.push_back(id);
        else if (id < offsetsRecord.lipidTypeOffset)
            fibers.push_back(id - offsetsRecord.fiberTypeOffset);
        else
            lipids.push_back(id - offsetsRecord.lipidTypeOffset);
    }
}

RIR::Offsets HierarchyManager::offsets() const
{
    // A copy that includes the instance id offsets set below.
    return offsetsRecord;
}

void HierarchyManager::setFibersInstanceIdOffset(int offset)
{
    // Stored only; no numbering here reads the instance offsets.
    offsetsRecord.fiberInstanceIdOffset = offset;
}

void HierarchyManager::setLipidsInstanceIdOffset(int offset)
{
    offsetsRecord.lipidInstanceIdOffset = offset;
}

// ---------------------------------------------------------------------------------------------
// Numbering and derived maps
// ---------------------------------------------------------------------------------------------

Type* HierarchyManager::createType()
{
    // A unique_ptr moves when the vector grows, but the Type it owns does not, so returned
    // pointers stay valid.
    types->push_back(std::make_unique<Type>());
    return types->back().get();
}

// A node whose identifier text names a loaded ingredient takes that ingredient's type id (its
// last occurrence in the combined list); every other node is numbered from the leaf count up,
// in walk order. A later node with an id already taken replaces the earlier one in the lookup.
QMap<int, Type*> HierarchyManager::numberTypes(Type* root, const std::vector<QString>& ingredientNames,
                                               MolecularLoader* loader) const
{
    // Inserting in order leaves the last position of a repeated name: names [A, B, A] give A → 2.
    QHash<QString, int> lastPositionOf;
    for (int i = 0; i < int(ingredientNames.size()); ++i)
        lastPositionOf.insert(ingredientNames[size_t(i)], i);

    QMap<int, Type*> numbered;
    // Starting at the leaf count keeps new ids clear of every ingredient id.
    int nextFreeId = leafTypeCount;
    for (Type* type : typesInWalkOrder(root)) {
        const auto match = lastPositionOf.constFind(type->idStr);
        // Example: with leaf count 10, a root whose idStr matches no name gets 10, and a child
        // whose idStr is the second name gets 1.
        type->id = match != lastPositionOf.constEnd() ? match.value() : nextFreeId++;
        numbered.insert(type->id, type);
        // Runs after the node has its id; it needs the loader, which the load checked for null.
        completeNames(type, loader);
    }
    return numbered;
}

void HierarchyManager::completeNames(Type* type, MolecularLoader* loader) const
{
    // The structure file name is looked up from the idStr only when the node has none.
    if (type->pdb.isEmpty())
        type->pdb = loader->getPdbFileNameFromIdStr(type->idStr);
    // A name from the file wins; otherwise the protein's name from its structure file, lowered and
    // title-cased, so "ACTIN ALPHA" becomes "Actin Alpha".
    if (type->name.isEmpty() && !type->pdb.isEmpty())
        type->name = titleCase(loader->loadProteinNameFromPdb(type->pdb, structureFolder).toLower());
}

void HierarchyManager::deriveMaps(Type* root)
{
    // Cleared, so a second load does not add to the lists of the first.
    directChildren.clear();
    regionIngredients.clear();
    regionsStrings.clear();
    for (const Type* type : typesInWalkOrder(root)) {
        // Every node gets a label; a later node with the same id overwrites it.
        regionsStrings[type->id] = type->name;
        if (type->children.empty()) {
            // Each leaf is added to every ancestor, up to the root, so a region lists all leaves
            // below it.
            for (const Type* ancestor = type->parent; ancestor; ancestor = ancestor->parent)
                regionIngredients[ancestor->id].push_back(type->id);
            continue;
        }
        std::vector<int>& childIds = directChildren[type->id];
        // A later node with the same id replaces the children of an earlier one rather than adding
        // to them.
        childIds.clear();
        for (const Type* child : type->children)
            childIds.push_back(child->id);
    }
}

// Depth first with an explicit stack: a node, then its subtrees from the last child to the first.
std::vector<Type*> HierarchyManager::typesInWalkOrder(Type* root)
{
    std::vector<Type*> order;
    // Needs a non-null root; the load always passes one.
    std::vector<Type*> stack{root};
    while (!stack.empty()) {
        Type* type = stack.back();
        stack.pop_back();
        order.push_back(type);
        // Children are pushed first to last and popped last to first: a root R with children A and
        // B gives R, B and its subtree, then A and its subtree.
        for (Type* child : type->children)
            stack.push_back(child);
    }
    return order;
}

QString HierarchyManager::titleCase(const QString& text)
{
    // SkipEmptyParts drops runs of spaces, so every word has a first letter; the words are joined
    // with single spaces.
    QStringList words = text.split(' ', Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word[0].toUpper();
    return words.join(' ');
}
