#pragma once

#include <QString>
#include <QVector3D>
#include <cstddef>
#include <utility>

// One atom of a structure as read from a PDB text file or a binary atom file. Positions are in
// ångström with x mirrored once at reading time; the assembly builder replicates atoms by copy.
// The readers place their atoms in one block (AtomBlock); `delete` works on every atom alike.
class Atom
{
public:
    static void* operator new(std::size_t bytes);
    static void operator delete(void* atom) noexcept;

    Atom() = default;
    Atom(float radius, int chainIndex, int elementIndex, int residueIndex, int residueNumber, QString name,
         QString chainId, QString element, QString residueName, QVector3D position)
        : radius(radius)
        , chainIndex(chainIndex)
        , elementIndex(elementIndex)
        , residueIndex(residueIndex)
        , residueNumber(residueNumber)
        , name(std::move(name))
        , chainId(std::move(chainId))
        , element(std::move(element))
        , residueName(std::move(residueName))
        , position(position)
    {
    }

    float radius = 0.0f;
    int chainIndex = 0;
    int elementIndex = -1;
    int residueIndex = -1;
    int residueNumber = 0;
    QString name;
    QString chainId;
    QString element;
    QString residueName;
    QVector3D position;
};
