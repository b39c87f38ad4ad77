#pragma once

// Reads a scene recipe (JSON) into a tree of compartments, ingredient groups and ingredients, and
// keeps one list of all ingredients ordered by ingredient number.
//   - loading and queries
//   - the depth-first walk over the recipe
//   - ordering and checking the ingredient numbers

#include "core/MPlugin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <memory>
#include <string>
#include <vector>

struct Compartment;
struct HierarchyElement;
struct Ingredient;
struct IngredientGroup;

class SceneManager : public MPlugin
{
public:
    explicit SceneManager(Tavrin* core);
    ~SceneManager() override;

    // A recipe that cannot be opened, is not valid JSON or is not an object is logged and changes
    // nothing; otherwise the new tree and list replace those of the previous load.
    void loadSceneFromJSON(const std::string& path);
    // Null before the first load.
    Compartment* getRootCompartment() const;
    std::vector<Ingredient*> getAllIngredients() const;

private:
    // The records of one load, built aside and kept until the manager goes, so that pointers
    // handed out for an earlier load stay valid.
    struct Load
    {
        std::vector<std::unique_ptr<HierarchyElement>> records;
        Compartment* root = nullptr;
        std::vector<Ingredient*> ingredients;
    };

    void walkRecipe(const QJsonObject& rootJson, Load& load) const;
    void readCompartmentChildren(const QJsonObject& json, Compartment* parent, Load& load,
                                 std::vector<std::pair<QJsonObject, HierarchyElement*>>& stack,
                                 int& nextId) const;
    void readGroupIngredients(const QJsonObject& json, IngredientGroup* parent, Load& load) const;
    static std::vector<QJsonObject> objectsOf(const QJsonObject& json, const char* key,
                                              const HierarchyElement* owner);
    static void warnMisplaced(const QJsonObject& json, const char* key, const HierarchyElement* owner);
    static void placeUnder(HierarchyElement* element, const HierarchyElement* parent);
    static int readIngredientId(const QJsonObject& json, const std::string& name);
    static void orderByIngredientId(std::vector<Ingredient*>& list);

    Compartment* rootCompartment = nullptr;
    std::vector<Ingredient*> ingredients;
    std::vector<std::unique_ptr<HierarchyElement>> records;
};
