#pragma once

// The texts of one fixed-width PDB field (atom name, residue name), looked up by the field's raw
// bytes. A structure holds a few hundred distinct values of such a field, so every atom with the
// same bytes shares one string and one table index, and no atom parses or allocates its own.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class PdbFieldStrings
{
public:
    // Texts found in table get their index in it and share its string; all others get -1.
    explicit PdbFieldStrings(const QStringList& table = QStringList());

    struct Value
    {
        QString text;
        int tableIndex = -1;
    };

    // The field of width bytes (at most 4) at field, blanks trimmed. The reference holds until
    // the next call.
    const Value& valueOf(const char* field, int width);

private:
    struct Entry
    {
        uint32_t key = 0;
        bool used = false;
        Value value;
    };

    Entry& entryFor(uint32_t key);
    Value makeValue(const char* field, int width) const;
    void grow();

    QStringList table;
    std::vector<Entry> entries;
    size_t usedEntries = 0;
};
