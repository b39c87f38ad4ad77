#pragma once

#include "commands/CommandValueKind.h"

#include <QString>
#include <QVariant>

// How the molecule renderer draws the molecules that are not selected while something is.
enum UnselectedInstancesRenderingStyle { Ghosting = 0, Contours = 1, DontRender = 2 };

// The one rule by which the renderer and its settings form read a "style" value: a style name
// ("ghosting", "contours", "don't render") in any case, or the style's number (0, 1, 2). Anything
// else reads as "don't render" and clears *known.
UnselectedInstancesRenderingStyle styleFromValue(const QVariant& value, bool* known = nullptr);

// The values styleFromValue reads as a style, for the key tables of the renderer and its form.
CommandValueKind styleValueKind();

// The text under which the settings form lists the style.
QString styleItemText(UnselectedInstancesRenderingStyle style);
