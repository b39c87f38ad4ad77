/*
 * Stores the core, times and parameters, and leaves input, clean-up and set-up empty.
 */
#include "scene/Scene.h"

void Scene::init(Tavrin* core)
{
    this->core = core;
    // Called after core is stored so that a scene's own init can use it.
    init();
}

void Scene::init()
{
}

void Scene::setEnd(int timeMs)
{
    endTime = timeMs;
}

void Scene::setStart(int timeMs)
{
    startTime = timeMs;
}

void Scene::setParameters(QVariantList parameters)
{
    this->parameters = parameters;
}

// An end of 0, or one before the start, leaves the interval open.
bool Scene::isActive(int timeMs)
{
    if (timeMs < startTime)
        return false;
    // Example with start 1000: end 2000 is active from 1000 to 2000 inclusive; end 0 or 500 is
    // active from 1000 on.
    return timeMs <= endTime || endTime < startTime || endTime == 0;
}

void Scene::cleanup()
{
}

void Scene::mouseMoveEvent(QMouseEvent*)
{
}

void Scene::mousePressEvent(QMouseEvent*)
{
}

void Scene::mouseReleaseEvent(QMouseEvent*)
{
}

void Scene::wheelEvent(QWheelEvent*)
{
}

void Scene::keyPressEvent(QKeyEvent*)
{
}

void Scene::keyReleaseEvent(QKeyEvent*)
{
}
