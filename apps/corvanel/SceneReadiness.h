#pragma once

#include <QObject>
#include <QString>

class Canvas;

// Says when the program is ready for input: after the first frame drawn once the scenes are set up,
// and after the first frame drawn after each reload of a scene. Each time it logs
// "Ready: first frame with "<scene>" drawn" (or "without", when the scene did not load), appends
// the same line to the file CORVANEL_READY_FILE names, if any, and emits ready(). Scripted runs
// and tests wait for this instead of guessing how long start-up takes.
class SceneReadiness : public QObject
{
    Q_OBJECT
public:
    explicit SceneReadiness(Canvas* canvas);

signals:
    void ready();

private slots:
    void frameDrawn();
    void expectReadiness();

private:
    void watchReloads();
    void report();
    void appendToReadyFile(const QString& line) const;

    Canvas* canvas;
    QString readyFile;
    bool pending = true;
};
