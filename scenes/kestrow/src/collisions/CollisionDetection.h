#pragma once

// The collision structure of the rules engine: the scene elements registered as obstacles, a test
// that tells whether an element overlaps one of them, and the engine's queries by kind, id and name.
// Elements are compared as bounding spheres. This class compares with every registered element;
// the octree variant narrows the comparison to nearby cells.
//   - registration (add, remove, rename, move, clear)
//   - collision queries
//   - queries by kind, id and name
//   - pair test and snapping of curve points

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>
#include <QVector3D>
#include <QVector4D>

class ProteinRenderer;
class SceneRuleElement;

class CollisionDetection
{
public:
    explicit CollisionDetection(ProteinRenderer* owner);
    virtual ~CollisionDetection();

    CollisionDetection(const CollisionDetection&) = delete;
    CollisionDetection& operator=(const CollisionDetection&) = delete;

    // The first registered element that collides with e, else null; e need not be registered.
    virtual SceneRuleElement* isInCollision(SceneRuleElement* e, float compensation);
    virtual void addElement(SceneRuleElement* e);
    virtual void addElements(QSet<SceneRuleElement*> set);
    virtual void removeElement(SceneRuleElement* e);
    virtual void removeElements(QSet<SceneRuleElement*> set);
    // Mask 1 protein instances, 2 models, 3 all (ids ignored); otherwise filtered by ids when given.
    virtual QSet<SceneRuleElement*> getElements(int typeMask, QSet<int>* ids);
    virtual void clear();
    virtual QSet<SceneRuleElement*> getElementsToReplace(SceneRuleElement* e, float compensation);
    virtual void renderLines(QVector<float>& lines);
    virtual void testCollisions();
    // Called after a registered element has moved; structures that index positions refresh it.
    virtual void updateElementPosition(SceneRuleElement* e);

    // Called after a registered element has been renamed: files it under its new name.
    void updateElementName(SceneRuleElement* e);
    // Called after a registered element has been given a new id: files it under the new one.
    void updateElementId(SceneRuleElement* e);
    bool containsElement(SceneRuleElement* e) const;
    QSet<SceneRuleElement*> getElementsWithName(QString elementName) const;
    // A protein instance by its instance index.
    SceneRuleElement* getElementById(int id) const;
    // An element of the masked kinds (1 protein instances, 2 models) by id, protein instances first;
    // constant time. Null when none matches.
    SceneRuleElement* getElementById(int id, int typeMask) const;
    bool areColliding(SceneRuleElement* a, SceneRuleElement* b, float compensation) const;
    bool spheresCollide(QVector4D sphereA, SceneRuleElement* b, float compensation, bool sameKind) const;
    QVector<QVector3D> snapPointsOutOfElements(QVector<QVector3D> points, QSet<int> proteinTypeIds) const;
    QString getName() const { return name; }

protected:
    static bool isSameKind(const SceneRuleElement* a, const SceneRuleElement* b);

    ProteinRenderer* owner;
    QSet<SceneRuleElement*> elements;
    QMap<QString, QSet<SceneRuleElement*>> elementsByName;
    QString name;

private:
    void fileUnderName(SceneRuleElement* e);
    void unfileName(SceneRuleElement* e);
    void fileUnderId(SceneRuleElement* e);
    void unfileId(SceneRuleElement* e);
    static quint64 idKey(int type, int id);

    // The key each registered element is filed under in elementsByName, so a renamed element is
    // still found and withdrawn.
    QHash<SceneRuleElement*, QString> registeredNames;
    // Registered elements by kind and id (idKey), and the key each one is filed under, so a look-up
    // by id does not walk every element and a renumbered element is still withdrawn.
    QHash<quint64, QList<SceneRuleElement*>> elementsById;
    QHash<SceneRuleElement*, quint64> registeredIds;
};
