#pragma once

#include "core/MLoaderPlugin.h"

#include <QString>

class FiberData;

// Appends the spheres of a sphere-tree text file (a header line, then "x y z radius" per line)
// to a fibre data set, all grey and all in fibre 0.
class SphereTreeLoader : public MLoaderPlugin
{
    Q_OBJECT
public:
    using MLoaderPlugin::MLoaderPlugin;

    // Stops at the first line without exactly four values, keeping the spheres read before it.
    static void loadSphereTree(FiberData* data, QString path);

private:
    static void logLoadedSpheres(const QString& path, int count);
};
