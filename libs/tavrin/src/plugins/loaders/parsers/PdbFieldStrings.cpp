/*
 * Interns fixed-width PDB fields in a power-of-two hash table keyed by their raw bytes, so each
 * field's trimmed text and table index are built once by makeValue and reused.
 */
#include "plugins/loaders/parsers/PdbFieldStrings.h"

#include <cstring>

namespace {

constexpr size_t initialEntries = 256;

// Packs up to four field bytes into a key; any bytes past width stay zero.
uint32_t rawKey(const char* field, int width)
{
    uint32_t key = 0;
    std::memcpy(&key, field, size_t(width));
    return key;
}

} // namespace

PdbFieldStrings::PdbFieldStrings(const QStringList& table)
    : table(table)
    , entries(initialEntries)
{
}

const PdbFieldStrings::Value& PdbFieldStrings::valueOf(const char* field, int width)
{
    const uint32_t key = rawKey(field, width);
    Entry& entry = entryFor(key);
    if (entry.used)
        return entry.value;
    entry.used = true;
    entry.key = key;
    entry.value = makeValue(field, width);
    // The table grows once more than half its slots are used: with 256 slots, the 129th insert
    // doubles it to 512.
    if (++usedEntries * 2 <= entries.size())
        return entry.value;
    // grow moves every entry, so the entry reference is stale; the key is looked up again.
    grow();
    return entryFor(key).value;
}

// Open addressing with linear probing; the table is kept at most half full.
PdbFieldStrings::Entry& PdbFieldStrings::entryFor(uint32_t key)
{
    const size_t mask = entries.size() - 1;
    // Multiplicative hash; the mask needs a power-of-two size, which the 256 start and doubling
    // keep.
    size_t index = size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    while (entries[index].used && entries[index].key != key)
        index = (index + 1) & mask;
    return entries[index];
}

PdbFieldStrings::Value PdbFieldStrings::makeValue(const char* field, int width) const
{
    int start = 0;
    int end = width;
    while (start < end && field[start] == ' ')
        ++start;
    while (end > start && field[end - 1] == ' ')
        --end;
    const QLatin1String text(field + start, end - start);
    const int index = table.indexOf(text);
    return index >= 0 ? Value{table.at(index), index} : Value{QString(text), -1};
}

void PdbFieldStrings::grow()
{
    std::vector<Entry> previous(entries.size() * 2);
    previous.swap(entries);
    for (Entry& entry : previous)
        if (entry.used)
            entryFor(entry.key) = std::move(entry);
}
