/*
 * Turns the canvas's frame swaps into readiness reports. Each swap first connects every scene
 * library's reload signal, then reports if a report is pending. The pending flag starts true and
 * each reload sets it again, so a report follows the first frame drawn after set-up and the first
 * frame drawn after each reload.
 */
#include "SceneReadiness.h"

#include "Canvas.h"
#include "core/DynamicLibrary.h"
#include "core/Tavrin.h"

#include <QDebug>
#include <QFile>

SceneReadiness::SceneReadiness(Canvas* canvas)
    : QObject(canvas)
    , canvas(canvas)
    , readyFile(qEnvironmentVariable("CORVANEL_READY_FILE"))
{
    connect(canvas, &Canvas::frameSwapped, this, &SceneReadiness::frameDrawn);
}

void SceneReadiness::frameDrawn()
{
    // Before the core exists or any scene is configured, nothing is connected and pending stays
    // set, so the first frame after set-up still reports.
    if (!canvas->getCore() || canvas->getScenes().isEmpty())
        return;
    watchReloads();
    if (!pending)
        return;
    pending = false;
    report();
}

void SceneReadiness::expectReadiness()
{
    pending = true;
}

// Libraries are created during the scene set-up, after this object; each is connected once.
void SceneReadiness::watchReloads()
{
    for (const SceneEntry& entry : canvas->getScenes()) {
        if (DynamicLibrary* library = canvas->getCore()->library(entry.name))
            connect(library, &DynamicLibrary::reloaded, this, &SceneReadiness::expectReadiness, Qt::UniqueConnection);
    }
}

void SceneReadiness::report()
{
    // Names only the first configured scene, whichever library reloaded; "with" needs both its
    // library and that library's interface.
    const QString name = canvas->getScenes().first().name;
    DynamicLibrary* library = canvas->getCore()->library(name);
    const bool loaded = library && library->getInterface();
    const QString line = QString("Ready: first frame %1 \"%2\" drawn").arg(loaded ? "with" : "without", name);
    qDebug().noquote() << line;
    if (!readyFile.isEmpty())
        appendToReadyFile(line);
    emit ready();
}

void SceneReadiness::appendToReadyFile(const QString& line) const
{
    QFile file(readyFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) || file.write((line + "\n").toUtf8()) < 0)
        qWarning() << "Could not write the readiness file" << readyFile << ":" << file.errorString();
}
