/*
 * Writes the view's dump into a throwaway folder and returns the bytes; the inner scope closes the
 * stream so they are flushed before the read.
 */
#include "support/ViewDump.h"

#include "core/MViewPlugin.h"
#include "support/TemporaryFolder.h"

#include <fstream>

QByteArray dumpOf(MViewPlugin& view)
{
    const TemporaryFolder folder;
    const QString name = QStringLiteral("dump.bin");
    {
        std::ofstream stream(folder.path(name).toStdString(), std::ios::binary);
        view.dumpData(&stream);
    }
    return folder.read(name);
}
