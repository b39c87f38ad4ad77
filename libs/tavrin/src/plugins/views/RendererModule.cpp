#include "plugins/views/RendererModule.h"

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
