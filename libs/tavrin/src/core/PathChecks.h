#pragma once

#include <QString>

// Checks on names read from files or typed on the console that become part of a path.
class PathChecks
{
public:
    // True when the name, joined to a base folder, could reach outside it: any "/" or "\" (a sub
    // folder or an absolute path) and any "..", even inside a longer name such as "a..b".
    static bool leavesFolder(const QString& name);
};
