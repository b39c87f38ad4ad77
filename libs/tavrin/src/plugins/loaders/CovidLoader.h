#pragma once

// The SARS-CoV-2 data set: protein ingredients, and one instance file that places protein
// instances, lipids and RNA pieces and gives the position scale.
//   - the whole data set and the ingredients
//   - protein instances, lipids and RNA pieces

#include "plugins/loaders/MolecularLoader.h"

#include <QMap>
#include <QSet>
#include <QString>

class CovidLoader : public MolecularLoader
{
public:
    explicit CovidLoader(Tavrin* core);
    ~CovidLoader() override;

    void loadCovid(QString dir);
    void loadProteinIngredients(QString listPath, QString dir);
    void loadProteinInstances(QString path);
    void loadIngredientColors(QString path);
    void loadLipids(QString path);
    void loadRNA(QString path);
    void setLipidNames(QSet<QString> names);
    void setRnaNames(QSet<QString> names);
    bool checkBuffers();

    float getPositionScale() const;
    // Upper-case instance name to protein type; -1 for an ingredient whose structure gave no type.
    QMap<QString, int> getInstanceNameMap() const;

private:
    enum class PieceKind { Lipid, Rna };
    void readIngredientList(const QString& listPath, const QString& dir, bool loadTypes, size_t firstType);
    void loadPieces(const QString& path, PieceKind kind);
    // The type of an instance name; -1 when its ingredient has no type.
    int typeOfName(const QString& name) const;

    float positionScale = 0.0003f;
    QMap<QString, int> instanceNameMap;
    QSet<QString> lipidNames;
    QSet<QString> rnaNames;
};
