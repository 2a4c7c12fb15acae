// The library tooth and retention element tables: the combo index gives the
// entry, the tooth numbers follow FDI order without third molars, the mould
// code follows jaw and position, and the names reach their meshes through
// the built-in package.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CORVAApp.h"
#include "document/CCastIO.h"
#include "document/OrderBytes.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastFileTables.h"
#include "support/ElementPackageFiles.h"
#include "support/ToolTestSupport.h"

namespace {

TEST(CCastFileTables, ComboIndicesNameTheirEntries)
{
    // The rows sit on both sides of each jump in the table. Index 2 to 3 passes from the third to
    // the fourth tooth of quadrant 1, index 13 is the last upper entry, 14 the first lower one and
    // 27 the last of all. Seven teeth make a quadrant, so index 17 is 14 + 3, the fourth tooth of
    // quadrant 3, which is 34.
    struct Case {
        int index;
        int tooth;
        const char* entry;
    };
    for (const Case& c :
         {Case{0, 11, "A6-T2S-11-V01.lit"}, Case{2, 13, "A6-T2S-13-V01.lit"}, Case{3, 14, "A6-O23E-14-V01.lit"},
          Case{13, 27, "A6-O23E-27-V01.lit"}, Case{14, 31, "A6-L2M-31-V01.lit"}, Case{17, 34, "A6-U23E-34-V01.lit"},
          Case{27, 47, "A6-U23E-47-V01.lit"}}) {
        EXPECT_EQ(LibToothNumber(c.index), c.tooth) << c.index;
        EXPECT_EQ(LibToothFileName(c.index), c.entry) << c.index;
    }
    EXPECT_EQ(RetentionFileName(0), "Vexo_RetCyl.ois");
    EXPECT_EQ(RetentionFileName(1), "Vexo_RetBalls.ois");
    EXPECT_EQ(RetentionFileName(2), "Vexo_RetRings.ois");
    EXPECT_STREQ(RetentionItemNames[2], "Rings");
    // Outside the tables nothing is named, so nothing is loaded.
    for (int bad : {-1, 28, 1000})
        EXPECT_EQ(LibToothFileName(bad), "") << bad;
    for (int bad : {-1, 3})
        EXPECT_EQ(RetentionFileName(bad), "") << bad;
    // One past the last index gives 0, which can't be mistaken for an FDI number.
    EXPECT_EQ(LibToothNumber(28), 0);
}

TEST(CCastFileTables, EveryToothOfTheFourQuadrantsButTheThirdMolarsHasItsMouldCode)
{
    // A set drops repeats, so its size of 28 proves that no two indices share a tooth.
    std::set<int> teeth;
    for (int i = 0; i < LibToothCount; ++i) {
        const int tooth = LibToothNumber(i);
        teeth.insert(tooth);
        // Tooth 36 splits into quadrant 3 and position 6, so it is a lower tooth behind the canine
        // and takes U23E.
        const int quadrant = tooth / 10, position = tooth % 10;
        const bool upper = quadrant <= 2;
        const char* mould = upper ? (position <= 3 ? "T2S" : "O23E") : (position <= 3 ? "L2M" : "U23E");
        EXPECT_EQ(LibToothFileName(i), "A6-" + std::string(mould) + "-" + std::to_string(tooth) + "-V01.lit") << i;
    }
    EXPECT_EQ(teeth.size(), 28u);
    for (int quadrant = 1; quadrant <= 4; ++quadrant) {
        for (int position = 1; position <= 7; ++position)
            EXPECT_EQ(teeth.count(10 * quadrant + position), 1u);
        EXPECT_EQ(teeth.count(10 * quadrant + 8), 0u) << "no third molar";
    }
}

// A tetrahedron as the package's entry: OIS, or LIT with point and triangle tags.
std::vector<uint8_t> Tetrahedron(bool lit, float size)
{
    using orvena::document::PutFloat;
    using orvena::document::PutInt32;
    std::vector<uint8_t> e;
    // The two counts lead, both 4 here. Then come the coordinates, the point tags, the triangle
    // indices and the triangle tags; the tagged form interleaves its tags, so these blocks can't
    // be reordered.
    PutInt32(e, 4);
    PutInt32(e, 4);
    // Scaling puts point 1 at (size, 0, 0), which lets a reader tell from its x which entry was
    // loaded.
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f})
        PutFloat(e, size * v);
    if (lit)
        for (int32_t t : {1, 2, 3, 4})
            PutInt32(e, t);
    for (int32_t v : {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2})
        PutInt32(e, v);
    if (lit)
        for (int32_t t : {5, 6, 7, 8})
            PutInt32(e, t);
    return e;
}

TEST(CCastFileTables, TheNamesLoadTheirMeshesFromTheBuiltInPackage)
{
    orvena::test::ToolDocument td;
    // The process id keeps test runs that overlap out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("cast_tables_" + std::to_string(::getpid()));
    // A folder left by an earlier run with the same id would bring in an old package.
    std::filesystem::remove_all(folder);
    td.app.SetProgramFolder(folder);
    // Entries written in other cases: the loader ignores case.
    orvena::test::WritePackage(folder / "SurfData.bin",
                               {{"a6-t2s-11-v01.lit", Tetrahedron(true, 1.0f)},
                                {"A6-U23E-47-V01.LIT", Tetrahedron(true, 2.0f)},
                                {"vexo_retrings.ois", Tetrahedron(false, 3.0f)}},
                               td.app.m_Settings.GetPasswords().m_strSurfData);
    struct Case {
        std::string entry;
        float size;
    };
    for (const Case& c :
         {Case{LibToothFileName(0), 1.0f}, Case{LibToothFileName(27), 2.0f}, Case{RetentionFileName(2), 3.0f}}) {
        CObjTriMesh mesh;
        ASSERT_EQ(CCastIO().LoadBuiltInGeometry(c.entry, mesh), 0) << c.entry;
        ASSERT_EQ(mesh.GetNumPoints(), 4) << c.entry;
        EXPECT_FLOAT_EQ(mesh.m_vPoints[1].x, c.size) << c.entry;
    }
    CObjTriMesh missing;
    // Index 1 is tooth 12, a valid name that the package doesn't hold; index 28 gives the empty
    // name. Both must fail and leave the mesh without points.
    EXPECT_LT(CCastIO().LoadBuiltInGeometry(LibToothFileName(1), missing), 0);
    EXPECT_LT(CCastIO().LoadBuiltInGeometry(LibToothFileName(28), missing), 0);
    EXPECT_EQ(missing.GetNumPoints(), 0);
    std::filesystem::remove_all(folder);
}

}   // namespace
