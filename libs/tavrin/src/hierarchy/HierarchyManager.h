#pragma once

// The ingredient type hierarchy of a data set: a tree of categories with the loaded ingredient
// types at its leaves, read from a hierarchy JSON file and numbered so that leaves carry the
// type identifiers of the renderers (proteins, then fibres, then lipids, then everything else).
//   - loading
//   - lookups and tree queries
//   - type ranges and offsets
//   - numbering and derived maps (internal)
//   - fields

#include "hierarchy/Offsets.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class HierarchyWindow;
class MolecularLoader;
class MoleculeRenderer;
struct Type;

// A value class: copies share the trees and the window, which go with the last copy.
class HierarchyManager
{
public:
    HierarchyManager();

    // Loading. A file that cannot be opened or parsed changes nothing; each load builds a new
    // tree and leaves the nodes of earlier ones alive.
    void loadSimpleHierarchyJSONFile(QString path, MoleculeRenderer* renderer, MolecularLoader* loader);
    void read(const QJsonObject& json, Type* type);
    Type* getRootType() const;
    HierarchyWindow* getHierarchyWindow() const;

    // Lookups and tree queries; unknown identifiers answer null, -1, empty or "<none>".
    Type* lookupType(int id) const;
    Type* lookupType(const QString& name) const;
    QMap<int, Type*> getAllTypes() const;
    QMap<int, Type*> getLookup() const;
    int getNumOfNodes() const;
    int getParent(int id) const;
    std::vector<int> getDirectChildrenIds(int id) const;
    std::vector<int> getDirectChildrenIngredients(int id) const;
    std::vector<int> getRegionChildrenIngredients(int id) const;
    std::vector<int> getSiblings(int id) const;
    std::map<int, QString> getRegionsLabelStrings() const;
    QString getStringForId(int id) const;
    std::vector<int> getAllInstancesOfType(MoleculeRenderer* renderer, int type) const;

    // Type ranges and offsets
    bool isProteinType(int id) const;
    bool isFiberType(int id) const;
    bool isLipidType(int id) const;
    bool isHigherLevelType(int id) const;
    int getAbsoluteFiberTypeId(int fiberIndex) const;
    int getAbsoluteLipidTypeId(int lipidIndex) const;
    void sortChildrenIngredientIds(std::vector<int> ids, std::vector<int>& proteins, std::vector<int>& fibers,
                                   std::vector<int>& lipids) const;
    RIR::Offsets offsets() const;
    void setFibersInstanceIdOffset(int offset);
    void setLipidsInstanceIdOffset(int offset);

private:
    Type* createType();
    QMap<int, Type*> numberTypes(Type* root, const std::vector<QString>& ingredientNames,
                                 MolecularLoader* loader) const;
    void completeNames(Type* type, MolecularLoader* loader) const;
    void deriveMaps(Type* root);
    static std::vector<Type*> typesInWalkOrder(Type* root);
    static QString titleCase(const QString& text);

    RIR::Offsets offsetsRecord;
    Type* rootType = nullptr;
    QMap<int, Type*> lookup;
    int leafTypeCount = 0;
    std::map<int, std::vector<int>> regionIngredients;
    std::map<int, std::vector<int>> directChildren;
    std::map<int, QString> regionsStrings;
    std::shared_ptr<HierarchyWindow> hierarchyWindow;
    // Every node of every load, kept for the pointers handed out.
    std::shared_ptr<std::vector<std::unique_ptr<Type>>> types;
};
