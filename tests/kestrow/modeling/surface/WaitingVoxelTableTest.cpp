// The table of waiting records against a std::map under random inserts, look-ups and removals, in
// cubes whose edges do and do not fill their last block.
#include "modeling/surface/DistanceVoxel.h"
#include "modeling/surface/WaitingVoxelTable.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace {

TEST(WaitingVoxelTableTest, AgreesWithAMapUnderRandomOperations)
{
    // 64 distinct records whose addresses serve as values. The table stores only the pointers, and
    // the vector keeps them valid for the whole test.
    std::vector<DistanceVoxel> records(64, DistanceVoxel(0, 0, 0));
    for (int edge : {3, 16, 21, 200}) {
        SCOPED_TRACE(edge);
        std::mt19937 engine;
        std::uniform_int_distribution<int> coordinate(0, edge - 1);
        // Operation 0 inserts, 1 removes and 2 only looks up. After every operation the same
        // coordinate is checked against the map.
        std::uniform_int_distribution<int> operation(0, 2);
        std::uniform_int_distribution<int> record(0, int(records.size()) - 1);
        WaitingVoxelTable table(edge);
        std::map<std::tuple<int, int, int>, DistanceVoxel*> reference;
        for (int step = 0; step < 100000; ++step) {
            const int x = coordinate(engine), y = coordinate(engine), z = coordinate(engine);
            switch (operation(engine)) {
            case 0: {
                DistanceVoxel* chosen = &records[size_t(record(engine))];
                table.insert(x, y, z, chosen);
                // Inserting at an occupied coordinate replaces the record there, just as map
                // assignment does.
                reference[{x, y, z}] = chosen;
                break;
            }
            case 1:
                table.remove(x, y, z);
                reference.erase({x, y, z});
                break;
            default:
                break;
            }
            const auto expected = reference.find({x, y, z});
            // An absent coordinate must read as nullptr.
            ASSERT_EQ(expected == reference.end() ? nullptr : expected->second, table.value(x, y, z));
        }
        // A final sweep checks every entry still in the map, catching ones that were disturbed by
        // later operations at other coordinates.
        for (const auto& [voxel, expected] : reference)
            ASSERT_EQ(expected, table.value(std::get<0>(voxel), std::get<1>(voxel), std::get<2>(voxel)));
    }
}

} // namespace
