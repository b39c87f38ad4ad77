/*
 * Times GPU passes: begin and end wrap a pass in a GL_TIME_ELAPSED query recorded in the current
 * frame. beginFrame queues that frame and drains the oldest queued frames. It sums each drained
 * frame per pass name into latest and returns its query names to a free list. allQueries owns
 * every name; freeQueries lists the ones not held by a frame. The call order is beginFrame, then
 * begin and end pairs.
 */
#include "core/PassTimer.h"

#include <QOpenGLFunctions_4_3_Core>
#include <algorithm>

namespace {

// Frames in flight before the oldest is read even if it has to wait: the GPU rarely runs more
// than two frames behind, and the query pool stays small.
constexpr size_t maxPendingFrames = 4;

} // namespace

PassTimer::PassTimer(QOpenGLFunctions_4_3_Core* functions)
    : gl(functions)
{
}

PassTimer::~PassTimer()
{
    releaseQueries();
}

void PassTimer::setEnabled(bool on)
{
    if (enabled == on)
        return;
    // Closes an open query first so no GL_TIME_ELAPSED query stays active once its frame is thrown
    // away.
    if (running)
        end();
    enabled = on;
    current.clear();
    pending.clear();
    latest.clear();
    collected = 0;
    // Switching on needs no setup: the pools are empty and takeQuery creates names as passes
    // begin.
    if (!on)
        releaseQueries();
}

bool PassTimer::isEnabled() const
{
    return enabled;
}

void PassTimer::beginFrame()
{
    if (!enabled)
        return;
    if (running)
        end();
    // A frame with no passes is never queued, since frameAvailable reads its last entry.
    if (!current.empty())
        pending.push_back(std::move(current));
    current.clear();
    // With maxPendingFrames at 4, a fifth queued frame forces the front one to be read even when
    // unavailable, and GL_QUERY_RESULT then waits. Otherwise the loop stops at the first
    // unavailable front, so frames are collected in order.
    while (!pending.empty() && (frameAvailable(pending.front()) || pending.size() > maxPendingFrames)) {
        collect(pending.front());
        recycle(pending.front());
        pending.pop_front();
    }
}

bool PassTimer::begin(const QString& pass)
{
    // Refuses a nested pass; the false return keeps Scope from ending the outer query.
    if (!enabled || running)
        return false;
    const unsigned int query = takeQuery();
    gl->glBeginQuery(GL_TIME_ELAPSED, query);
    current.emplace_back(pass, query);
    running = true;
    return true;
}

void PassTimer::end()
{
    if (!running)
        return;
    gl->glEndQuery(GL_TIME_ELAPSED);
    running = false;
}

QVector<PassTime> PassTimer::latestFrame() const
{
    return latest;
}

int PassTimer::collectedFrames() const
{
    return collected;
}

unsigned int PassTimer::takeQuery()
{
    if (freeQueries.empty()) {
        // The pool is empty, so a new name is added to allQueries, which keeps it until
        // releaseQueries.
        allQueries.emplace_back(GLName::Kind::Query);
        return allQueries.back();
    }
    const unsigned int query = freeQueries.back();
    freeQueries.pop_back();
    return query;
}

// Queries complete in order, so the frame's last query stands for all of them.
bool PassTimer::frameAvailable(const Frame& frame) const
{
    GLuint available = GL_FALSE;
    gl->glGetQueryObjectuiv(frame.back().second, GL_QUERY_RESULT_AVAILABLE, &available);
    return available == GL_TRUE;
}

void PassTimer::collect(const Frame& frame)
{
    QVector<PassTime> times;
    for (const auto& entry : frame) {
        const QString& pass = entry.first;
        GLuint64 nanoseconds = 0;
        gl->glGetQueryObjectui64v(entry.second, GL_QUERY_RESULT, &nanoseconds);
        // For example, 2,500,000 ns becomes 2.5 ms.
        const double milliseconds = double(nanoseconds) * 1e-6;
        // A repeated name adds to its first entry: "shadow" at 1.0 ms and again at 0.5 ms gives
        // one 1.5 ms entry, placed where it first ran.
        auto same = std::find_if(times.begin(), times.end(), [&](const PassTime& time) { return time.pass == pass; });
        if (same == times.end())
            times.push_back({pass, milliseconds});
        else
            same->milliseconds += milliseconds;
    }
    // Replaced whole, so latest only ever holds one frame.
    latest = times;
    ++collected;
}

void PassTimer::recycle(Frame& frame)
{
    for (const auto& entry : frame)
        freeQueries.push_back(entry.second);
    frame.clear();
}

void PassTimer::releaseQueries()
{
    // freeQueries holds plain numbers of names just dropped, so it is cleared too, and none of
    // them can be handed out again.
    allQueries.clear();
    freeQueries.clear();
}

PassTimer::Scope::Scope(PassTimer& timer, const QString& pass)
    : timer(timer)
    , started(timer.begin(pass))
{
}

PassTimer::Scope::~Scope()
{
    if (started)
        timer.end();
}
