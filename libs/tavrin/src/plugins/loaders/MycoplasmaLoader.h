#pragma once

// A whole-cell recipe: nested compartments whose ingredients are proteins with their placed
// instances or curves with their control points. Builds the type tree of the recipe's nesting.
//   - loading the recipe
//   - reading nodes, numbering the tree, structure names

#include "plugins/loaders/MolecularLoader.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <map>
#include <vector>

class MycoplasmaLoader : public MolecularLoader
{
public:
    explicit MycoplasmaLoader(Tavrin* core);
    ~MycoplasmaLoader() override;

    void loadMycoplasma(QString path);
    void read(QJsonObject& json, Type* type);
    void assignTypeIds(Type* root);
    QString getPdbFileNameFromIdStr(QString idStr) override;
    bool checkBuffers();

    const std::vector<QString>& getStructureList() const;
    const std::map<QString, std::map<QString, std::vector<QVector4D>>>& getCurves() const;

private:
    void readIngredient(QJsonObject& json, Type* type);
    void readProteinResults(const QJsonArray& results, int listIndex, const QString& pdbName);
    void readCurves(QJsonObject& json, Type* type);
    void loadProteinTypes();
    void retypeInstances(size_t firstInstance, size_t firstType);

    std::vector<QString> structureList;
    // The tree node of each structure list entry.
    std::vector<Type*> structureNodes;
    QMap<QString, QString> structureToIngredient;
    std::map<QString, std::map<QString, std::vector<QVector4D>>> curves;
};
