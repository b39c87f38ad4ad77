#pragma once

// The collision structure the rules engine owns: the registered set of its base plus a regular
// octree of fixed depth over a box of the scene. Every registered element is stored in each leaf
// its bounding sphere overlaps, and a query compares an element with the elements of the cells
// within its collision reach only. Elements that do not lie wholly inside the box are also filed
// in a sparse grid by size and place, so scenes wider than the box still collide, and a query
// out there costs about what it costs inside.
//   - construction and build
//   - registration (cells follow moves)
//   - collision queries and candidates
//   - leaves, nodes and drawing

#include "collisions/CollisionDetection.h"
#include "collisions/SphereHashGrid.h"

#include <vector>

class OctTreeNode;

class OctTreeCollisionDetection : public CollisionDetection
{
public:
    OctTreeCollisionDetection(ProteinRenderer* owner, QVector3D minimum, QVector3D maximum, int maximumDepth);
    ~OctTreeCollisionDetection() override;

    SceneRuleElement* isInCollision(SceneRuleElement* e, float compensation) override;
    void addElement(SceneRuleElement* e) override;
    void addElements(QSet<SceneRuleElement*> set) override;
    void removeElement(SceneRuleElement* e) override;
    void clear() override;
    QSet<SceneRuleElement*> getElementsToReplace(SceneRuleElement* e, float compensation) override;
    void renderLines(QVector<float>& lines) override;
    // Takes the element out of its old cells and stores it in the cells of its current sphere.
    void updateElementPosition(SceneRuleElement* e) override;

    void build(QVector3D minimum, QVector3D maximum);
    QSet<SceneRuleElement*> getElementsInCollision(SceneRuleElement* e, float compensation);
    QSet<OctTreeNode*> getLeaves() const;
    void getLeaves(QVector4D sphere, QSet<OctTreeNode*>& out) const;
    OctTreeNode* findNode(SceneRuleElement* e) const;
    OctTreeNode* findNode(QVector4D sphere) const;
    QSet<SceneRuleElement*> getOutsideElements() const { return outsideElements.elements(); }

private:
    void storeInCells(SceneRuleElement* e);
    void withdrawFromCells(SceneRuleElement* e);
    bool liesInsideBox(QVector4D sphere) const;
    // The half-edge of the cube around e's centre that holds every element within collision reach.
    float queryRadius(float radius, float compensation) const;
    // The largest share of two radii within which a pair may collide at this compensation.
    static float reachScale(float compensation);
    // Calls visit once for each element that may collide with e, until visit answers true.
    template <typename Visit>
    void forEachCandidate(SceneRuleElement* e, float compensation, Visit visit);
    bool collidesWith(SceneRuleElement* candidate, SceneRuleElement* e, QVector4D sphere, float compensation) const;

    OctTreeNode* root;
    int maximumDepth;
    // Elements whose sphere, when stored, was not wholly inside the root box.
    SphereHashGrid outsideElements;
    // The sphere each stored element was filed with, so withdrawing it visits only its own leaves.
    QHash<SceneRuleElement*, QVector4D> filedSpheres;
    // Largest radius stored wholly inside the box since the last clear; bounds the query inflation
    // (it never shrinks on removal, which only widens queries).
    float largestInsideRadius = 0.0f;
    // Leaves met by the current query or withdrawal; kept to spare an allocation per query.
    std::vector<OctTreeNode*> queryLeaves;
};
