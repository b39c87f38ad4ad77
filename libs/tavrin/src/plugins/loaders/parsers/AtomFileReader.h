#pragma once

// Reading the atoms of one molecular structure.
//   - the element and residue tables
//   - the entry point that picks the file, and the PDB text and binary atom readers
//   - helpers over atom lists
// The caller owns the atoms of every returned list and deletes them one by one; the readers place
// them in one block (AtomBlock).

#include "data/Atom.h"

#include <QString>
#include <QStringList>
#include <QVector3D>
#include <QVector4D>
#include <vector>

extern const QStringList elementSymbols;
extern const std::vector<float> elementRadii;
extern const QStringList residueNames;

// Bounds the memory of one structure read from a PDB text file, and the size of a binary atom
// file: atoms past it are left out with a warning.
constexpr int maxPdbAtoms = 942416;

std::vector<Atom*> loadAtoms(QString name, QString pdbName, QString dir);
std::vector<Atom*> readPdbAtoms(QString path);
// The same with a cap of its own; the atoms past it are counted and left out.
std::vector<Atom*> readPdbAtoms(QString path, int atomCap);
std::vector<Atom*> readBinAtoms(QString path);
// The same with a cap of its own; the records past it are counted and left out.
std::vector<Atom*> readBinAtoms(QString path, int atomCap);
std::vector<int> readPdbChainIndices(QString path);
std::vector<QVector3D> readPdbAtomPositions(QString path);

bool allAtomsCarbon(std::vector<Atom*> atoms);
bool allAtomsUntyped(std::vector<Atom*> atoms);
std::vector<QVector4D> atomsToSpheres(std::vector<Atom*> atoms);
void setAtomRadii(std::vector<Atom*> atoms, float radius);
void setSphereRadii(std::vector<QVector4D>& spheres, float w);
