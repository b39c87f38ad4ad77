/*
 * Keeps the scene tree under a root Group that the graph owns, plus an identifier table of
 * elements it does not own. insert gives each element a new process-wide identifier, lists it and
 * links it under its parent. remove, removeFirstOfEachName and the lookups work on the table only
 * and leave parent and child links as they are. The scale factor is a base-10 exponent, and the
 * ImGui panel edits positions and emits sceneGraphChanged when one moves.
 */
#include "scene/SceneGraph.h"

#include "scene/Group.h"
#include "scene/SceneElement.h"

#include <QDebug>
#include <QString>
#include <atomic>
#include <cmath>
#include <imgui.h>

namespace {

// Shared by every scene graph in the process.
std::atomic<int> lastGlobalId{0};

} // namespace

SceneGraph::SceneGraph(Tavrin* core)
    : MPlugin(core)
    , root(std::make_unique<Group>())
{
}

SceneGraph::~SceneGraph() = default;

Group* SceneGraph::getRoot() const
{
    return root.get();
}

// Makes no test for an element already in the graph: it gets a new identifier and is listed again.
void SceneGraph::insert(SceneElement* element, SceneElement* parent)
{
    if (!element || !parent) {
        qWarning() << "SceneGraph::insert: element and parent must not be null; nothing inserted";
        return;
    }
    // Pre-increment makes the first identifier 1, leaving 0 for elements never inserted.
    const int id = ++lastGlobalId;
    element->setGlobalID(uint64_t(id));
    elementsById[id] = element;
    qDebug() << "SceneGraph:: Adding SceneElement (global_id =" << id << ", name ="
             << QString::fromStdString(element->getName()) << ")";
    // Both sides of the link are set here, since addChild and setParent each change only one.
    parent->addChild(element);
    element->setParent(parent);
}

void SceneGraph::remove(SceneElement* element)
{
    if (!element)
        return;
    // Drops only the table entry; the element stays in its parent's children.
    elementsById.erase(int(element->getGlobalID()));
}

SceneElement* SceneGraph::fetch(int id) const
{
    const auto entry = elementsById.find(id);
    return entry == elementsById.end() ? nullptr : entry->second;
}

SceneElement* SceneGraph::fetch(const char*) const
{
    return nullptr;
}

SceneElement* SceneGraph::getByName(const std::string& name) const
{
    for (const auto& entry : elementsById) {
        if (entry.second->getName() == name)
            return entry.second;
    }
    return nullptr;
}

void SceneGraph::removeFirstOfEachName(std::unordered_set<std::string> names)
{
    for (auto entry = elementsById.begin(); entry != elementsById.end() && !names.empty();) {
        // Each name removes only the first element with that name met in the table's walk, and the
        // walk stops once every name is used.
        if (names.erase(entry->second->getName()) > 0)
            entry = elementsById.erase(entry);
        else
            ++entry;
    }
}

float SceneGraph::getScaleFactor() const
{
    return scaleFactor;
}

void SceneGraph::setScaleFactor(float factor)
{
    // Written as a negated equality so that a NaN on either side counts as a change.
    const bool changed = !(factor == scaleFactor);
    scaleFactor = factor;
    if (changed)
        emit sceneGraphChanged();
}

QMatrix4x4 SceneGraph::getSceneScale() const
{
    QMatrix4x4 scale;
    // Example: scaleFactor 2 gives a uniform scale of 100, and -1 gives 0.1.
    scale.scale(float(std::pow(10.0, double(scaleFactor))));
    return scale;
}

double SceneGraph::getSceneScaling() const
{
    return std::pow(10.0, double(scaleFactor) * double(scaleExponentMultiplier));
}

void SceneGraph::createImGui()
{
    if (!ImGui::GetCurrentContext()) {
        qWarning() << "SceneGraph::createImGui: no Dear ImGui context is current; nothing drawn";
        return;
    }
    ImGui::Begin("SceneGraph");
    ImGui::Text("This is the SceneGraph");
    ImGui::Text("Number of nodes: %d", int(elementsById.size()));
    for (const auto& entry : elementsById) {
        SceneElement* element = entry.second;
        // Every slider is labelled Position, so the identifier keeps their widget ids apart.
        ImGui::PushID(entry.first);
        ImGui::TextUnformatted(element->getName().c_str());
        const QVector3D before = element->getPosition();
        float position[3] = {before.x(), before.y(), before.z()};
        ImGui::DragFloat3("Position", position, 0.001f, -100.0f, 100.0f, "%.3f");
        const QVector3D after(position[0], position[1], position[2]);
        // Written back every frame; sceneGraphChanged fires only when the drag moved the value.
        element->setPosition(after);
        if (after != before)
            emit sceneGraphChanged();
        ImGui::PopID();
    }
    ImGui::End();
}

void SceneGraph::transferImGuiContext(ImGuiContext* context)
{
    ImGui::SetCurrentContext(context);
}

void SceneGraph::elementChanged()
{
    qDebug() << "elementChanged()";
}
