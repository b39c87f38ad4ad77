#pragma once

#include "core/MPlugin.h"

#include <QList>

class MData;

// Base of every component that loads data sets; remembers what it loaded without owning it.
class MLoaderPlugin : public MPlugin
{
public:
    explicit MLoaderPlugin(Tavrin* core);

    void addLoaded(MData* data);
    QList<MData*> getLoaded() const;

protected:
    QList<MData*> loaded;
};
