#pragma once

// What the data-set loaders share: finding and reading their text files, the ingredient list
// and colour line formats, the buffer check, and matching the types a load added to the
// entries of its list.
//   - paths and text files
//   - ingredient list lines and colour lines
//   - colours, buffer check and type matching

#include <QString>
#include <QStringList>
#include <QVector4D>
#include <vector>

class MolecularLoader;

class DataSetFiles
{
public:
    // One line of an ingredient list: "name,structure[,flag]".
    struct IngredientLine
    {
        QString name;
        QString pdbName;
        bool biomt = false;
    };

    // Colour of the types that a colour file leaves without one.
    static const QVector4D defaultColor;

    // Paths and text files
    static QString workingDirectory();
    // Logs "File: <absolute path> does not exist" when the file is missing.
    static void reportMissingFile(const QString& path);
    // The lines of a text file without their terminators; false when it cannot be opened.
    static bool readLines(const QString& path, QStringList& lines);
    // Locale-independent; a piece that is not a finite number reads as 0.
    static float toFloat(const QString& piece);

    // Ingredient list lines and colour lines. False, with the reason, for a line to skip.
    static bool parseIngredientLine(const QString& line, IngredientLine& ingredient, QString& problem);
    static bool parseColorLine(const QString& line, QVector4D& colour, QString& problem);

    // Colours, buffer check and type matching
    // Appends one colour per readable line, then pads or cuts the loader's colours to its types.
    static void readColors(const QString& path, MolecularLoader& loader);
    static bool checkBuffers(const MolecularLoader& loader);
    // For each expected identifier text, in order, the index of the type that a load added for it
    // (types from firstType on, in the same order), or -1 when its structure gave no type.
    static std::vector<int> matchTypes(const MolecularLoader& loader, size_t firstType,
                                       const std::vector<QString>& expectedIds);
};
