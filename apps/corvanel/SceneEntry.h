#pragma once

#include <QString>

// One configured scene: the name of its library and frame buffer, and its active interval in
// milliseconds (an end of 0 leaves it open).
struct SceneEntry
{
    QString name;
    int start = 0;
    int end = 0;
};
