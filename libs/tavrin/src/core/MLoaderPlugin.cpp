/*
 * Appends each data set to a list in call order, keeping duplicates; getLoaded returns a copy of
 * that list.
 */
#include "core/MLoaderPlugin.h"

MLoaderPlugin::MLoaderPlugin(Tavrin* core)
    : MPlugin(core)
{
}

void MLoaderPlugin::addLoaded(MData* data)
{
    loaded.append(data);
}

QList<MData*> MLoaderPlugin::getLoaded() const
{
    return loaded;
}
