/*
 * Reads a JSON recipe into a tree of records in three steps: parse the file, walk the recipe
 * depth-first into a local Load, then sort the collected ingredients by ingredient_id; only then
 * does the manager adopt the Load. Each record is owned by one unique_ptr in a records vector, and
 * every other pointer (child lists, root, ingredient list) is a non-owning view of it.
 * Compartments and groups are numbered from one counter in the order the walk discovers them, and
 * each record gets the names and ids of its ancestors. Malformed parts of a recipe are logged and
 * skipped rather than ending the load.
 */
#include "scene/SceneManager.h"

#include "scene/Compartment.h"
#include "scene/Ingredient.h"
#include "scene/IngredientGroup.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Names go to the log as QString, which the debug stream puts in quotes.
QString logText(const std::string& text)
{
    return QString::fromStdString(text);
}

// Moves ownership into records and returns a plain pointer; the pointer stays valid as the vector
// grows, because only the unique_ptr moves, not the record it holds.
template <typename Record>
Record* createRecord(std::vector<std::unique_ptr<HierarchyElement>>& records)
{
    auto record = std::make_unique<Record>();
    Record* pointer = record.get();
    records.push_back(std::move(record));
    return pointer;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading and queries
// ---------------------------------------------------------------------------------------------

SceneManager::SceneManager(Tavrin* core)
    : MPlugin(core)
{
}

SceneManager::~SceneManager() = default;

void SceneManager::loadSceneFromJSON(const std::string& path)
{
    const QString fileName = QString::fromStdString(path);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Scene recipe" << fileName << "could not be opened";
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qWarning() << "Scene recipe" << fileName << "is not valid JSON:" << parseError.errorString()
                   << "at offset" << parseError.offset;
        return;
    }
    if (!document.isObject()) {
        qWarning() << "Scene recipe" << fileName << "does not hold a JSON object; nothing loaded";
        return;
    }

    // The walk and the sort fill this Load only, so the tree and list of the previous load stay
    // current until the steps below replace them.
    Load load;
    walkRecipe(document.object(), load);
    qDebug() << "finished";
    qDebug() << "Loaded " << load.ingredients.size() << " ingredients";
    orderByIngredientId(load.ingredients);
    qDebug() << "sorted";

    // Each unique_ptr is moved into records, but the records themselves stay put, so load.root and
    // the pointers in load.ingredients still point at live records.
    for (auto& record : load.records)
        records.push_back(std::move(record));
    rootCompartment = load.root;
    ingredients = std::move(load.ingredients);
}

Compartment* SceneManager::getRootCompartment() const
{
    return rootCompartment;
}

std::vector<Ingredient*> SceneManager::getAllIngredients() const
{
    // Returns a copy of the vector, so the caller's list does not change when a later load
    // replaces the member.
    return ingredients;
}

// ---------------------------------------------------------------------------------------------
// The depth-first walk over the recipe
// ---------------------------------------------------------------------------------------------

// An explicit stack, so a deeply nested recipe cannot exhaust the call stack. Last in, first
// out: the last group pushed is handled next, the compartments from the last to the first.
void SceneManager::walkRecipe(const QJsonObject& rootJson, Load& load) const
{
    load.root = createRecord<Compartment>(load.records);
    load.root->name = rootJson.value("name").toString().toStdString();
    load.root->id = 0;
    // Ids are given as children are pushed. For a root with compartments A, B and group G: A=1,
    // B=2, G=3. G is popped first, then B, whose children take 4 onward, then A. Ingredients take
    // no number from this counter.
    int nextId = 1;

    std::vector<std::pair<QJsonObject, HierarchyElement*>> stack;
    stack.emplace_back(rootJson, load.root);
    while (!stack.empty()) {
        // The pair is copied out before pop_back destroys the stack entry it came from.
        const auto [json, element] = stack.back();
        stack.pop_back();
        // Only compartments and groups are ever pushed; ingredients are read in full by
        // readGroupIngredients and are never pushed.
        if (auto* compartment = dynamic_cast<Compartment*>(element))
            readCompartmentChildren(json, compartment, load, stack, nextId);
        else if (auto* group = dynamic_cast<IngredientGroup*>(element))
            readGroupIngredients(json, group, load);
    }
}

void SceneManager::readCompartmentChildren(const QJsonObject& json, Compartment* parent, Load& load,
                                           std::vector<std::pair<QJsonObject, HierarchyElement*>>& stack,
                                           int& nextId) const
{
    warnMisplaced(json, "Ingredients", parent);
    // Compartments are pushed before groups, so this parent's groups are popped and read before
    // any of its child compartments.
    for (const QJsonObject& childJson : objectsOf(json, "Compartments", parent)) {
        auto* child = createRecord<Compartment>(load.records);
        child->name = childJson.value("name").toString().toStdString();
        child->id = nextId++;
        placeUnder(child, parent);
        parent->compartments.push_back(child);
        stack.emplace_back(childJson, child);
    }
    for (const QJsonObject& groupJson : objectsOf(json, "IngredientGroups", parent)) {
        auto* group = createRecord<IngredientGroup>(load.records);
        group->name = groupJson.value("name").toString().toStdString();
        group->id = nextId++;
        placeUnder(group, parent);
        parent->ingredientGroups.push_back(group);
        stack.emplace_back(groupJson, group);
        qDebug() << "discovered: " << logText(group->name);
    }
}

void SceneManager::readGroupIngredients(const QJsonObject& json, IngredientGroup* parent, Load& load) const
{
    warnMisplaced(json, "Compartments", parent);
    warnMisplaced(json, "IngredientGroups", parent);
    for (const QJsonObject& ingredientJson : objectsOf(json, "Ingredients", parent)) {
        auto* ingredient = createRecord<Ingredient>(load.records);
        ingredient->name = ingredientJson.value("name").toString().toStdString();
        // A missing ingredient_id gives 0, so several ingredients without one all share 0 and are
        // reported as repeats by orderByIngredientId.
        ingredient->ingredientId = readIngredientId(ingredientJson, ingredient->name);
        // Reads source.pdb; if source or pdb is missing, the result is an empty string.
        ingredient->pdb = ingredientJson.value("source").toObject().value("pdb").toString().toStdString();
        placeUnder(ingredient, parent);
        parent->ingredients.push_back(ingredient);
        // Collected in walk order: file order within a group, groups in stack order. The order by
        // number is set later by orderByIngredientId.
        load.ingredients.push_back(ingredient);
    }
}

// The objects of an array; a value of another kind in its place or among its items is logged
// and skipped.
std::vector<QJsonObject> SceneManager::objectsOf(const QJsonObject& json, const char* key,
                                                 const HierarchyElement* owner)
{
    std::vector<QJsonObject> objects;
    const QJsonValue value = json.value(key);
    // A missing key is the normal case for a leaf and is not logged.
    if (value.isUndefined())
        return objects;
    if (!value.isArray()) {
        qWarning() << "Scene recipe:" << key << "of" << logText(owner->name) << "is not an array; ignored";
        return objects;
    }
    const QJsonArray items = value.toArray();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).isObject())
            objects.push_back(items.at(i).toObject());
        else
            qWarning() << "Scene recipe: item" << i << "of" << key << "in" << logText(owner->name)
                       << "is not an object; skipped";
    }
    return objects;
}

void SceneManager::warnMisplaced(const QJsonObject& json, const char* key, const HierarchyElement* owner)
{
    if (json.contains(key))
        qWarning() << "Scene recipe:" << key << "is ignored in the" << owner->getElementTypeName().c_str()
                   << logText(owner->name);
}

void SceneManager::placeUnder(HierarchyElement* element, const HierarchyElement* parent)
{
    // Ancestors are stored nearest first. Under root "cell" (0), compartment "A" (1) gets path
    // [cell] and idPath [0]; its group "G" (3) gets [A, cell] and [1, 0]; an ingredient in G gets
    // [G, A, cell] and [3, 1, 0].
    element->path.reserve(parent->path.size() + 1);
    element->path.push_back(parent->name);
    element->path.insert(element->path.end(), parent->path.begin(), parent->path.end());
    element->idPath.reserve(parent->idPath.size() + 1);
    element->idPath.push_back(parent->id);
    element->idPath.insert(element->idPath.end(), parent->idPath.begin(), parent->idPath.end());
}

// A missing number reads as 0; anything but a whole number in the int range is logged and
// becomes -1, which the ordering then reports as out of range.
int SceneManager::readIngredientId(const QJsonObject& json, const std::string& name)
{
    const QJsonValue value = json.value("ingredient_id");
    if (value.isUndefined())
        return 0;
    // A non-number such as the string "3" yields NaN and fails the test below. The results are 3.0
    // → 3, 2.5 → -1 and 3e10 → -1.
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max()) {
        qWarning() << "Scene recipe: ingredient" << logText(name) << "has an ingredient_id that is not an integer:"
                   << value;
        return -1;
    }
    return int(number);
}

// ---------------------------------------------------------------------------------------------
// Ordering and checking the ingredient numbers
// ---------------------------------------------------------------------------------------------

// The numbers of one recipe run from 0 to n-1, each once; then the list ends up with each
// ingredient at the position of its number. Numbers out of range and repeated numbers are
// logged; every ingredient still appears once, in ascending number (file order among equals).
void SceneManager::orderByIngredientId(std::vector<Ingredient*>& list)
{
    // For three ingredients, numbers 0 to 2 are valid.
    const int count = int(list.size());
    std::map<int, const Ingredient*> firstWithId;
    for (const Ingredient* ingredient : list) {
        const int id = ingredient->ingredientId;
        // For count 3, the ids -1 and 3 are logged here. Such ingredients are still sorted: -1
        // goes before 0 and 3 after 2.
        if (id < 0 || id >= count) {
            qWarning() << "Scene recipe: ingredient" << logText(ingredient->name) << "has ingredient_id" << id
                       << "outside 0 to" << count - 1;
            continue;
        }
        // The map keeps the first ingredient with each number, so a repeat is reported against the
        // earliest one in walk order.
        const auto [entry, isNew] = firstWithId.emplace(id, ingredient);
        if (!isNew)
            qWarning() << "Scene recipe: ingredient" << logText(ingredient->name) << "repeats ingredient_id" << id
                       << "of" << logText(entry->second->name);
    }
    // For ids [2, 0, 0], this gives [0, 0, 2] with the two zeros in their walk order, and one
    // repeat warning for the second 0.
    std::stable_sort(list.begin(), list.end(), [](const Ingredient* a, const Ingredient* b) {
        return a->ingredientId < b->ingredientId;
    });
}
