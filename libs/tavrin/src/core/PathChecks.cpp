/*
 * Works on the text alone; the file system is never touched.
 */
#include "core/PathChecks.h"

bool PathChecks::leavesFolder(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."));
}
