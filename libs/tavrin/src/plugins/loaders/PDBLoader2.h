#pragma once

// A list of structure files turned into one protein type per file and one instance of each
// type at the origin, for showing single structures without a data set.

#include "plugins/loaders/MolecularLoader.h"

#include <vector>

class PDBLoader2 : public MolecularLoader
{
public:
    explicit PDBLoader2(Tavrin* core);
    ~PDBLoader2() override;

    // False, with the loader left as it was, when the loaded data fail the buffer check.
    bool load(QString dir, QString path);
    bool load(QString dir, std::vector<QString> paths);
    void loadProteinIngredients(QString dir, std::vector<QString> paths);
    void loadProteinInstances(std::vector<QString> paths);
    void loadIngredientColors(QString path);
    void setIngredientType(int instance, int type);
    void setOffset(int instance, float offset);
    bool checkBuffers();

    // The file name without its folders and with every ".pdb" removed.
    static QString baseName(const QString& path);

private:
    bool hasInstance(int instance, const char* operation) const;

    // For each path of the last ingredient step, the type it gave, or -1.
    std::vector<int> pathTypes;
};
