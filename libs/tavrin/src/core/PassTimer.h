#pragma once

// GPU time of the named passes of a frame, measured with GL_TIME_ELAPSED queries. The queries of
// a frame are read when a later frame begins, and only once the driver reports them available,
// so timing never makes the CPU wait for the GPU. A disabled timer issues no OpenGL call.
//
// Passes do not nest: GL_TIME_ELAPSED allows one active query at a time, so a pass begun while
// another runs is counted in the outer one. A name used twice in a frame sums its times.

#include "core/GLName.h"

#include <QString>
#include <QVector>
#include <deque>
#include <utility>
#include <vector>

class QOpenGLFunctions_4_3_Core;

struct PassTime
{
    QString pass;
    double milliseconds = 0.0;
};

class PassTimer
{
public:
    explicit PassTimer(QOpenGLFunctions_4_3_Core* functions);
    ~PassTimer();
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;

    void setEnabled(bool on);
    bool isEnabled() const;

    // Closes the frame in progress and collects every earlier frame whose queries are available.
    void beginFrame();
    // True when a query was started (timer on, no pass running); pair it with `end`.
    bool begin(const QString& pass);
    void end();

    // The passes of the latest frame whose queries were all read, in the order they first ran.
    QVector<PassTime> latestFrame() const;
    // Number of frames whose times were collected since the timer was switched on.
    int collectedFrames() const;

    // Times the enclosing block as one pass.
    class Scope
    {
    public:
        Scope(PassTimer& timer, const QString& pass);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PassTimer& timer;
        bool started;
    };

private:
    using Frame = std::vector<std::pair<QString, unsigned int>>;

    unsigned int takeQuery();
    bool frameAvailable(const Frame& frame) const;
    void collect(const Frame& frame);
    void recycle(Frame& frame);
    void releaseQueries();

    QOpenGLFunctions_4_3_Core* gl;
    bool enabled = false;
    bool running = false;
    Frame current;
    std::deque<Frame> pending;
    std::vector<unsigned int> freeQueries;
    std::vector<GLName> allQueries;
    QVector<PassTime> latest;
    int collected = 0;
};
