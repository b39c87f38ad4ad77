#pragma once

#include "plugins/loaders/MolecularLoader.h"

#include <memory>

// A copy of everything a molecular loader holds, so that a load that ends in inconsistent data
// can give the loader back exactly as it was.
class LoaderSnapshot
{
public:
    explicit LoaderSnapshot(const MolecularLoader& loader);
    ~LoaderSnapshot();
    LoaderSnapshot(const LoaderSnapshot&) = delete;
    LoaderSnapshot& operator=(const LoaderSnapshot&) = delete;

    void restore(MolecularLoader& loader) const;

private:
    struct Fields;
    std::unique_ptr<Fields> fields;
};
