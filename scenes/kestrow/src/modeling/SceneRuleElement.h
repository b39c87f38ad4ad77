#pragma once

// An element that modeling rules place: a protein instance (type 1) or a skeletal model (type 2).
// Elements form a tree: each knows its parent and, per rule, the elements that rule placed under
// it. An element owns its containers only, never its parent, children, rules or renderer.
//   - construction and kind
//   - pose and bounding sphere (pure: each kind keeps its pose elsewhere)
//   - frame: normal, axis, side, orientation
//   - name, visibility, scale
//   - tree of children per rule
//   - plain accessors

#include <QMap>
#include <QObject>
#include <QQuaternion>
#include <QSet>
#include <QString>
#include <QVector3D>
#include <QVector4D>

class ModelingRule;

class SceneRuleElement : public QObject
{
    Q_OBJECT
public:
    static constexpr int proteinInstanceType = 1;
    static constexpr int skeletalModelType = 2;

    explicit SceneRuleElement(int type);

    virtual int getId() const = 0;
    virtual void setId(int id) = 0;
    virtual QString getLabel() const = 0;
    virtual QVector3D getPosition() const = 0;
    virtual QVector4D getPosition4D() const = 0;
    virtual void setPosition(QVector3D position, bool upload) = 0;
    // The element's own rotation: the stored rotation R with the orientation O taken off, R * O^-1.
    virtual QQuaternion getRotation() const = 0;
    virtual void setRotation(QQuaternion rotation, bool upload) = 0;
    // Centre in x, y, z and radius in w.
    virtual QVector4D getBoundingSphere() const = 0;
    // The rules engine parks each name's reference element and each model prototype: templates it
    // clones, never instances of the scene. Collision tests, queries, rule seeds, counts, exports,
    // saves and framing skip them. Told by what the element is, not by where it stands: they wait
    // far outside the scene, but a real instance may stand anywhere the scene reaches.
    bool isParked() const { return parked; }
    void setParked(bool on) { parked = on; }
    // A copy with no parent, children or flags; the caller places and registers it.
    virtual SceneRuleElement* clone() = 0;

    virtual QVector3D getLocalNormal() const;
    virtual QVector3D getNormal() const;
    virtual QVector3D getAxis() const;
    virtual QVector3D getSide() const;

    virtual QString getName() const;
    virtual void setName(QString name);
    virtual int getProteinTypeId() const;

    // Descendants whose type passes the mask (1 protein instances, 2 models, 3 both); the search
    // runs through elements of either kind.
    virtual QSet<SceneRuleElement*> getChildren(int typeMask) const;
    virtual void addChild(ModelingRule* rule, SceneRuleElement* child);
    // Unlinks the element wherever it sits below this one.
    virtual void removeChild(SceneRuleElement* child);
    virtual void removeChildren(QSet<SceneRuleElement*> children);
    // The elements placed by rule and all their descendants; a null rule means every rule.
    virtual QSet<SceneRuleElement*> getElements(ModelingRule* rule) const;
    virtual bool containsChild(SceneRuleElement* element) const;

    // A constant frame correction: afterwards the stored rotation is the identity and
    // getRotation() returns the inverse of orientation.
    virtual void setOrientation(QQuaternion orientation, bool upload);
    virtual bool isVisible() const;
    virtual void setVisible(bool visible);
    virtual QVector3D getScale() const;
    virtual void setScale(QVector3D scale);

    int getType() const { return type; }
    SceneRuleElement* getParent() const { return parentElement; }
    void setParent(SceneRuleElement* parent) { parentElement = parent; }
    QQuaternion getOrientation() const { return orientation; }
    QSet<SceneRuleElement*> getSubelements() const { return subelements; }
    // In the element's own frame: offset of the centre in x, y, z, radius in w; null means unset.
    QVector4D getCustomBoundingSphere() const { return customBoundingSphere; }
    void setCustomBoundingSphere(QVector4D sphere) { customBoundingSphere = sphere; }
    bool isCollisionExcluded() const { return collisionExcluded; }
    void setCollisionExcluded(bool excluded) { collisionExcluded = excluded; }
    int getPlacementIndex() const { return placementIndex; }
    void setPlacementIndex(int index) { placementIndex = index; }
    // Marks the element as seen by the collision query of that stamp; false when it already was.
    bool markVisited(quint64 stamp) const
    {
        if (visitStamp == stamp)
            return false;
        visitStamp = stamp;
        return true;
    }

protected:
    int type;
    bool collisionExcluded = false;
    bool parked = false;
    int placementIndex = -1;
    QVector4D customBoundingSphere;
    QMap<ModelingRule*, QSet<SceneRuleElement*>> children;
    QSet<SceneRuleElement*> subelements;
    SceneRuleElement* parentElement = nullptr;
    QQuaternion orientation;
    bool visible = true;
    QVector3D scale = QVector3D(1.0f, 1.0f, 1.0f);
    QString name;

private:
    mutable quint64 visitStamp = 0;
};
