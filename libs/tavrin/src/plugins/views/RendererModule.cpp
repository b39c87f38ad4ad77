/*
 * Supplies empty level-of-detail and debug-colour hooks for renderers that have none, and a helper
 * that flags instance entries by id.
 */
#include "plugins/views/RendererModule.h"

#include <QDebug>

RendererModule::RendererModule(Tavrin* core)
    : MViewPlugin(core)
{
}

void RendererModule::setDefaultLodParams()
{
}

void RendererModule::setLodSettings(std::vector<QVector4D>)
{
}

void RendererModule::setDebugColorsOnOff(bool)
{
}

void RendererModule::markInstanceEntries(std::vector<QVector4D>& entries,
                                         const std::vector<MoleculeInstance>& instances, int component,
                                         const char* ignoredText)
{
    for (const MoleculeInstance& instance : instances) {
        const int id = instance.instanceId;
        // The sign test comes first, so a negative id never turns into a huge size_t; with 10
        // entries, id 10 is warned about as "10 of 10".
        if (id >= 0 && size_t(id) < entries.size())
            entries[size_t(id)][component] = 1.0f;
        else
            qWarning() << ignoredText << id << "of" << int(entries.size());
    }
}
