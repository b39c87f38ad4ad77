#pragma once

// The HIV particle data set: protein ingredients with their instances and colours, a lipid
// membrane and one RNA strand, all from one data-set directory.
//   - the whole data set
//   - protein ingredients, instances and colours
//   - membrane, RNA and the particle file

#include "plugins/loaders/MolecularLoader.h"

#include <vector>

class HIVLoader : public MolecularLoader
{
public:
    explicit HIVLoader(Tavrin* core);
    ~HIVLoader() override;

    // False, with the loader left as it was, when the loaded data fail the buffer check.
    bool loadHIV(QString dir);
    void loadProteinIngredients(QString dir, QString listFile);
    void loadProteinInstances(QString path);
    void loadIngredientColors(QString path);
    void loadMembrane(QString path);
    void loadRNA(QString path);
    void loadHIVParticle(QString path);
    bool checkBuffers();

    // For each line of the ingredient list, the protein type it gave, or -1.
    const std::vector<int>& getListTypes() const;

private:
    static QString cacheDirectory(const QString& dir);
    bool readIngredientCache(const QString& path);
    int typeOfListLine(int line) const;
    void closeLipid(std::vector<QVector4D>& atoms, int& atomStart);
    void clearCurves();

    std::vector<int> listTypes;
};
