// Image-slice folders: the input is split at "|" into up to four slice images. They go into the
// folder's smoothed-slice cache, which is read as it is (no smoothing pass, no cache written).
#include "FuzzSupport.h"

#include "plugins/loaders/VolumeLoader.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDir(QStringLiteral("slices")).removeRecursively();
    QDir().mkpath(QStringLiteral("slices/filtered"));
    const QList<QByteArray> pieces = FuzzSupport::bytes(data, size).split(0x7c).mid(0, 4);
    for (int index = 0; index < pieces.size(); ++index)
        FuzzSupport::writeInput(reinterpret_cast<const uint8_t*>(pieces[index].constData()), size_t(pieces[index].size()),
                                QStringLiteral("slices/filtered/%1.png").arg(index));
    VolumeLoader loader(FuzzSupport::core());
    loader.setParameters(QStringLiteral("slices/"), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    loader.loadData(false);
    return 0;
}
