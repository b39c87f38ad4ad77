#pragma once

#include "core/MPlugin.h"

#include <QMatrix4x4>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

class Group;
class SceneElement;
struct ImGuiContext;

// The elements of one scene by global identifier, under one root group, with the scene size as a
// power of ten. Identifiers come from one counter for the whole process and are never reused.
// The graph owns no element (only its root); code that changes element transforms emits
// sceneGraphChanged itself.
class SceneGraph : public MPlugin
{
    Q_OBJECT
public:
    explicit SceneGraph(Tavrin* core);
    ~SceneGraph() override;

    Group* getRoot() const;
    void insert(SceneElement* element, SceneElement* parent);
    void remove(SceneElement* element);
    SceneElement* fetch(int id) const;
    SceneElement* fetch(const char* text) const;
    // The element with the smallest identifier among those of that exact name.
    SceneElement* getByName(const std::string& name) const;
    // Removes, for each name, the element getByName would give, in one walk over the graph.
    void removeFirstOfEachName(std::unordered_set<std::string> names);

    float getScaleFactor() const;
    void setScaleFactor(float factor);
    // Uniform scale by 10^scaleFactor.
    QMatrix4x4 getSceneScale() const;
    // 10^(3 scaleFactor): the cube of getSceneScale's factor.
    double getSceneScaling() const;

    void createImGui();
    void transferImGuiContext(ImGuiContext* context);

public slots:
    void elementChanged();

signals:
    void sceneGraphChanged();

private:
    std::unique_ptr<Group> root;
    std::map<int, SceneElement*> elementsById;
    float scaleFactor = 0.0f;
    float scaleExponentMultiplier = 3.0f;
};
