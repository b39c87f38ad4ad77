#pragma once

// What the selections layer needs of the rules engine and the element library, in one narrow
// interface. The scene's selections layer talks to the real engine through RulesManagerBackend;
// tests hand the layer a small scripted scene instead.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector3D>

class QMouseEvent;
class RulesManager;
class SceneRuleElement;
class SceneRuleElementsModel;

class SelectionBackend
{
public:
    virtual ~SelectionBackend() = default;

    // The engine behind this backend; null for a stand-in.
    virtual RulesManager* rulesManager() const = 0;

    // The selection list is shared by address; the engine reads it and empties it on a clear.
    virtual void setSelectedElements(QList<SceneRuleElement*>* selection) = 0;
    virtual void updateSelection() = 0;
    virtual void clearScene() = 0;

    // Element look-ups; null when nothing matches.
    virtual SceneRuleElement* getElement(int id, int typeMask) const = 0;
    virtual SceneRuleElement* getModelBySkeletonId(int skeletonId) const = 0;
    virtual SceneRuleElement* getReferenceByType(int proteinTypeId) const = 0;
    virtual QSet<SceneRuleElement*> getProteins() const = 0;

    virtual void registerElement(SceneRuleElement* element, bool apply, SceneRuleElement* parent) = 0;
    virtual void removeElements(QSet<SceneRuleElement*> elements) = 0;
    virtual void copyDataToGPU(bool force) = 0;
    // Re-files an element whose position, rotation or bounding sphere the layer changed, so the
    // collision tests find it at its new place.
    virtual void elementMoved(SceneRuleElement* element) = 0;
    // Asks the engine's layer (which draws skeletons and bounding spheres) to rebuild its buffers.
    virtual void requestLayerUpdate() = 0;

    virtual void processMousePress(QMouseEvent* event) = 0;
    virtual void processMouseMove(QMouseEvent* event) = 0;
    virtual void processMouseRelease(QMouseEvent* event) = 0;
    virtual void setMousePosition(QVector3D position) = 0;

    // The element tree that the selections panel shows; a stand-in without one answers null.
    virtual SceneRuleElementsModel* getHierarchyModel() { return nullptr; }
    virtual bool getShowInstanceBs() const = 0;
    virtual QMap<int, QString> getTypeNames() const = 0;
    // The protein type ids of the library's ingredients, in the library's order; the first
    // instances of the protein renderer are their reference instances, one each.
    virtual QList<int> getIngredientTypeIds() const = 0;
};
