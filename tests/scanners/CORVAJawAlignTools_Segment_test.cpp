// Row features of ordered scans, their segmentation into growing strips and
// the part size test, on small rasters drawn as text ('#' a point on a flat
// profile, '.' an empty cell) and on the buccal view of the synthetic jaw;
// then the three commands through the dispatcher with scripted dialogs.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAPt.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPixelArray.h"
#include "scanners/intraoral/BuccalCommands.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "support/BuccalScans.h"
#include "support/MonitorCapture.h"

namespace {

namespace cmd = orvena::scanners::cmd;
namespace pdlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

constexpr float Pi = 3.14159265f;
// The row functions take the angle in radians: 120 degrees are about 2.0944.
constexpr float MaxAngle120 = 120.0f * Pi / 180.0f;

// Packs a raster cell into one number, the row in the upper 16 bits and the column in the lower:
// row 2, column 5 gives 2 * 65536 + 5 = 131077. The shift is done unsigned, so a large row cannot
// overflow a signed integer. The same packing with height and width gives a raster size.
int32_t Tag(int row, int column)
{
    return static_cast<int32_t>((static_cast<uint32_t>(row) << 16) | static_cast<uint32_t>(column));
}

// Shifted as an unsigned number, so that a tag with its top bit set still gives a row from 0 to
// 65535 and not a negative one.
int RowOf(const CORVAPt& p) { return static_cast<int>((static_cast<uint32_t>(p.tag) >> 16) & 0xFFFFu); }

int ColumnOf(const CORVAPt& p) { return static_cast<int>(static_cast<uint32_t>(p.tag) & 0xFFFFu); }

// An ordered mesh of the drawing: row r, column c at (c, r, 0), tagged, with
// the raster size of the drawing; triangles between filled neighbours.
CObjTriMesh MakeRaster(const std::vector<std::string>& rows)
{
    CObjTriMesh mesh;
    // The width is that of the first string, so the drawing needs at least one row and all its
    // rows must be as long as the first.
    const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows.front().size());
    // Maps each cell, row by row, to its vertex. Empty cells keep -1, which the triangle loop
    // tests for.
    std::vector<int32_t> index(static_cast<size_t>(width * height), -1);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#') {
                const float p[3] = {static_cast<float>(c), static_cast<float>(r), 0.0f};
                // Stored before the point is added, when the number of points is still the index
                // the new vertex will get.
                index[static_cast<size_t>(r * width + c)] = mesh.GetNumPoints();
                mesh.m_vPoints.push_back(CORVAPt::At(p, Tag(r, c)));
            }
    auto at = [&](int r, int c) { return index[static_cast<size_t>(r * width + c)]; };
    // Each square gives at most one triangle, from its upper left cell, the cell below and the
    // cell to the right. The loops stop one short of the last row and column, so a drawing of a
    // single row has no triangles.
    for (int r = 0; r + 1 < height; ++r)
        for (int c = 0; c + 1 < width; ++c)
            if (at(r, c) >= 0 && at(r + 1, c) >= 0 && at(r, c + 1) >= 0)
                mesh.m_vTriangles.emplace_back(at(r, c), at(r + 1, c), at(r, c + 1));
    // Without this number the mesh would not count as an ordered scan, and the segmentation would
    // give no parts.
    mesh.m_nScanGridSize = Tag(height, width);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// One raster row with the heights given (NaN: an empty cell), x = column.
struct Row {
    // The cells point into this vector, so a Row must not be copied: the copy's cells would still
    // point at the points of the first.
    std::vector<CORVAPt> points;
    std::vector<CORVAPt*> cells;
    explicit Row(const std::vector<float>& z)
    {
        // Every column gets a point, the empty ones too, so that the index in points is the
        // column. Emptiness is expressed only by a null pointer in cells.
        points.reserve(z.size());
        for (size_t c = 0; c < z.size(); ++c) {
            const float p[3] = {static_cast<float>(c), 0.0f, z[c]};
            points.push_back(CORVAPt::At(p, Tag(0, static_cast<int>(c))));
        }
        // The addresses are taken in a second loop, when points has its final size and no
        // push_back can move it any more.
        for (size_t c = 0; c < z.size(); ++c)
            cells.push_back(std::isnan(z[c]) ? nullptr : &points[c]);
    }
};

// Marks an empty cell in the tables. NaN is not equal to itself, so Row asks std::isnan and does
// not compare.
constexpr float E = std::numeric_limits<float>::quiet_NaN();

// Reads the columns from the tags, in the order found. The list must hold no null pointer.
std::vector<int> Columns(const std::vector<CORVAPt*>& found)
{
    std::vector<int> out;
    for (const CORVAPt* p : found)
        out.push_back(ColumnOf(*p));
    return out;
}

// A V profile z = -2 |c - 5| over columns 0 to 10: sharp at 5.
std::vector<float> VProfile()
{
    // The heights climb from -10 at column 0 to 0 at column 5 and fall back to -10 at column 10,
    // so each flank is straight and only the tip is a corner.
    std::vector<float> z;
    for (int c = 0; c <= 10; ++c)
        z.push_back(-2.0f * static_cast<float>(std::abs(c - 5)));
    return z;
}

TEST(JawAlignRowFeatures, EndsOfRunsAndSharpBendsTable)
{
    struct Case {
        const char* name;
        std::vector<float> z;
        int step;
        std::vector<int> features;
    };
    // In the V the tip has acos(0.6), about 53 degrees, with either step. With step 2 column 4
    // looks at columns 2 and 6, giving the vectors (-2, -4) and (2, 0) and an angle of about 117
    // degrees, just below 120. Column 3 looks along its flank at 1 and 5 and stays straight. With
    // step 1 column 4 is straight too, so the tip stands alone.
    const std::vector<Case> cases = {
        {"one straight run gives its two ends", {E, E, 0, 0, 0, 0, 0, 0, 0, 0, E, E}, 4, {2, 9}},
        {"a run over the whole row ends at both row ends", {0, 0, 0, 0, 0, 0}, 1, {0, 5}},
        {"a lone cell is its own feature", {E, E, E, E, E, 0, E, E, E, E}, 4, {5}},
        {"two runs give four ends", {0, 0, 0, 0, E, E, 0, 0, 0, 0}, 2, {0, 3, 6, 9}},
        // Step 1: only the tip bends, and a lone bend between filled cells is dropped.
        {"a lone bend is dropped", VProfile(), 1, {0, 10}},
        // Step 2: the tip and its two neighbours bend below 120°, so all stay.
        {"a bend of three cells stays", VProfile(), 2, {0, 4, 5, 6, 10}},
        {"an empty row has none", {E, E, E}, 4, {}},
        // A step below 1 counts as 1: 0 would compare a cell with itself, and a
        // negative step would read before the row's start.
        {"step 0 is step 1", VProfile(), 0, {0, 10}},
        {"a negative step is step 1", VProfile(), -3, {0, 10}},
        {"a step beyond the row finds no bend", VProfile(), std::numeric_limits<int32_t>::max(), {0, 10}},
    };
    CORVAJawAlignTools tools;
    for (const Case& c : cases) {
        Row row(c.z);
        // A fresh list for each case, since FindFeaturesInRow adds to the list it gets and does
        // not empty it.
        std::vector<CORVAPt*> found;
        tools.FindFeaturesInRow(row.cells, c.step, MaxAngle120, found);
        EXPECT_EQ(Columns(found), c.features) << c.name;
    }
}

TEST(JawAlignRowFeatures, AngleAtCellIsMinusOneWithoutACellOrANeighbour)
{
    CORVAJawAlignTools tools;
    Row row({0, 0, 0, 0, 0, E, 0});
    // A straight row has a cosine of -1, where the arc cosine is so steep that one rounding step
    // of a float moves the angle by about 5e-4. Hence the wider tolerance than for the V below.
    EXPECT_NEAR(tools.AngleAtCell(row.cells, 2, 2), Pi, 1e-3f);
    EXPECT_EQ(tools.AngleAtCell(row.cells, 5, 1), -1.0f);   // empty cell
    EXPECT_EQ(tools.AngleAtCell(row.cells, 1, 2), -1.0f);   // nothing at column 1 - 2 or before
    EXPECT_EQ(tools.AngleAtCell(row.cells, 4, 3), -1.0f);   // nothing at 7 or beyond
    EXPECT_EQ(tools.AngleAtCell(row.cells, 9, 1), -1.0f);   // outside the row
    Row v(VProfile());
    // From the tip the neighbours lie at (-1, -2) and (1, -2). Their product is -1 + 4 = 3 and
    // both lengths are sqrt(5), so the cosine is 3 / 5.
    EXPECT_NEAR(tools.AngleAtCell(v.cells, 5, 1), std::acos(0.6f), 1e-4f);
    // The forward search skips the gap: from 4 with step 1 it finds 6.
    EXPECT_NEAR(tools.AngleAtCell(row.cells, 4, 1), Pi, 1e-3f);
}

// The scratch list after a row holds the cells found before the lone bends
// are dropped: the ends of runs and every cell whose angle is below the
// maximum, whichever way the search settles a cell.
TEST(JawAlignRowFeatures, FirstPassMatchesTheAngleOfEveryCellOnTheBuccalView)
{
    orvena::test::BuccalScans scans = orvena::test::MakeBuccalScans();
    CObjTriMesh& view = scans.buccal;
    const int width = orvena::test::SmallBuccalScans.width, height = orvena::test::SmallBuccalScans.height;
    std::vector<std::vector<CORVAPt*>> rows(static_cast<size_t>(height),
                                            std::vector<CORVAPt*>(static_cast<size_t>(width), nullptr));
    // Sorts the vertices into raster rows by their tags; cells without a vertex stay null. The
    // pointers lead into the view's own points, so the view must not change while the rows are in
    // use.
    for (CORVAPt& p : view.m_vPoints)
        rows[static_cast<size_t>(RowOf(p))][static_cast<size_t>(ColumnOf(p))] = &p;
    CORVAJawAlignTools tools;
    // Counts the bends over all settings. Without the check at the end the test could pass on run
    // ends alone.
    int bends = 0;
    for (const float degrees : {30.0f, 120.0f, 175.0f, 179.9f})
        for (const int step : {1, 4}) {
            const float maxAngle = degrees * Pi / 180.0f;
            for (const std::vector<CORVAPt*>& row : rows) {
                std::vector<int32_t> expected;
                for (int c = 0; c < width; ++c) {
                    if (!row[static_cast<size_t>(c)])
                        continue;
                    // The tests for the first and last column come first, so the cells before and
                    // after are looked at only where they exist.
                    const bool end = c == 0 || c == width - 1 || !row[static_cast<size_t>(c - 1)] ||
                                     !row[static_cast<size_t>(c + 1)];
                    const float angle = tools.AngleAtCell(row, c, step);
                    // An angle of -1 means that there is none. It lies below every maximum, so it
                    // has to be excluded before the comparison.
                    const bool bend = !end && angle >= 0.0f && angle < maxAngle;
                    bends += bend ? 1 : 0;
                    if (end || bend)
                        expected.push_back(c);
                }
                std::vector<CORVAPt*> found;
                tools.FindFeaturesInRow(row, step, maxAngle, found);
                // The scratch list is reused by the tools' methods, so it has to be read right
                // after the call it belongs to. It holds the columns in rising order, the way
                // expected is filled.
                ASSERT_EQ(tools.Scratch(), expected) << degrees << "°, step " << step;
            }
        }
    EXPECT_GT(bends, 0);
}

TEST(JawAlignRowFeatures, FeatureCloudHoldsCopiesRowByRow)
{
    CObjTriMesh mesh = MakeRaster({"..######..",   //
                                   "..........",   //
                                   "#...####.#"});
    CORVAJawAlignTools tools;
    CObjPtCloud features;
    // Row 0 has one run from column 2 to 7. Row 2 has a lone cell at 0, a run from 4 to 7 and a
    // lone cell at 9. That makes two and four features, and the empty row between them adds none.
    tools.FindRowFeatures(mesh, 4, MaxAngle120, features);
    std::vector<int32_t> tags;
    for (const CORVAPt& p : features.m_vPoints)
        tags.push_back(p.tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{Tag(0, 2), Tag(0, 7), Tag(2, 0), Tag(2, 4), Tag(2, 7), Tag(2, 9)}));
    EXPECT_EQ(features.m_fAvgPointDistance, -1.0f);
    EXPECT_EQ(features.m_vPoints[1].x, 7.0f);
    // Feature 1 is the cell in row 0, column 7. Row 0 fills the columns 2 to 7 with the vertices 0
    // to 5, so it has to carry the normal of vertex 5.
    EXPECT_EQ(features.m_vPoints[1].nz, mesh.m_vPoints[5].nz);

    CObjTriMesh empty = MakeRaster({"....", "...."});
    CObjPtCloud none;
    tools.FindRowFeatures(empty, 4, MaxAngle120, none);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

// The parts of a drawing: row features with step 4 and 120°, then strips.
std::vector<std::unique_ptr<CObjPtCloud>> Segment(CObjTriMesh& mesh, int e, int maxParts)
{
    CORVAJawAlignTools tools;
    CObjPtCloud features;
    tools.FindRowFeatures(mesh, 4, MaxAngle120, features);
    // SegmentIntoStrips hands out plain pointers that the caller has to delete. They go into
    // unique_ptr right after the call, and the parts stay valid when the tools go.
    std::vector<CObjPtCloud*> raw;
    tools.SegmentIntoStrips(mesh, features, e, maxParts, raw);
    std::vector<std::unique_ptr<CObjPtCloud>> parts;
    for (CObjPtCloud* p : raw)
        parts.emplace_back(p);
    return parts;
}

std::vector<int> Sizes(const std::vector<std::unique_ptr<CObjPtCloud>>& parts)
{
    std::vector<int> out;
    for (const auto& p : parts)
        out.push_back(p->GetNumPoints());
    return out;
}

TEST(JawAlignSegmentation, StripsWithinEndDifferenceLargestFirstTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // e is the limit that the ends of a run must stay below to join the strip above it, and
        // maxParts is the largest number of strips that become parts.
        int e, maxParts;
        std::vector<int> sizes;
    };
    // A full row of ten has features at 0 and 9 and so a run of 8 cells. Shifting it by 1 with e =
    // 2 joins all three rows to 24. Shifting the last row by 2 is not less than e, so it splits
    // into 16 and 8. The three blocks of 8, 6 and 4 cells give runs of 6, 4 and 2, over two rows
    // 12, 8 and 4, of which two parts keep the first two.
    const std::vector<Case> cases = {
        // Runs are the cells strictly between two features: 1..8 and 14..15.
        {"two columns of runs, largest first",
         {"##########...####", "##########...####", "##########...####"},
         10,
         6,
         {24, 6}},
        {"ends moving by less than e join", {"##########......", ".##########.....", "..##########...."}, 2, 6, {24}},
        {"ends moving by e start a new strip although it overlaps",
         {"##########......", ".##########.....", "...##########..."},
         2,
         6,
         {16, 8}},
        {"two runs within e of one strip both go to it", {"##########", "####..####"}, 10, 6, {12}},
        {"a lone cell gives no run", {"....#.....", "....#....."}, 10, 6, {}},
        {"only the largest strips become parts", {"########..######..####", "########..######..####"}, 5, 2, {12, 8}},
        {"a row without points ends the strips above it", {"##########", "..........", "##########"}, 10, 6, {8, 8}},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = MakeRaster(c.rows);
        EXPECT_EQ(Sizes(Segment(mesh, c.e, c.maxParts)), c.sizes) << c.name;
    }
}

TEST(JawAlignSegmentation, PartsKeepTagsAndRasterSizeAndComeFromTheirOwnRows)
{
    // The two empty rows separate the groups of features from the raster rows: the second group
    // belongs to row 3. Code that counted the groups would take its points from row 1.
    CObjTriMesh mesh = MakeRaster({"##########", "..........", "..........", "...######."});
    const auto parts = Segment(mesh, 10, 6);
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& part : parts) {
        EXPECT_EQ(part->m_nScanGridSize, mesh.m_nScanGridSize);
        for (const CORVAPt& p : part->m_vPoints) {
            // MakeRaster puts each point at its column and row, so a point whose place and tag
            // agree was copied whole from its own cell.
            EXPECT_EQ(p.x, static_cast<float>(ColumnOf(p)));
            EXPECT_EQ(p.y, static_cast<float>(RowOf(p)));
        }
    }
    // The group of row 3 goes with raster row 3, not with the next row in order.
    EXPECT_EQ(RowOf(parts[1]->m_vPoints.front()), 3);
    // The run in row 3 fills the columns 3 to 8. Its ends are features and not part of the strip,
    // which leaves the columns 4 to 7.
    EXPECT_EQ(ColumnOf(parts[1]->m_vPoints.front()), 4);
    EXPECT_EQ(parts[1]->GetNumPoints(), 4);
}

TEST(JawAlignSegmentation, NoFeaturesOrNoRasterGiveNoParts)
{
    CORVAJawAlignTools tools;
    CObjTriMesh mesh = MakeRaster({"######", "######"});
    CObjPtCloud features;
    std::vector<CObjPtCloud*> parts;
    // The features are still empty here, so there are no runs although the mesh has a proper
    // raster size.
    tools.SegmentIntoStrips(mesh, features, 10, 6, parts);
    EXPECT_TRUE(parts.empty());

    tools.FindRowFeatures(mesh, 4, MaxAngle120, features);
    // Two straight rows with two ends each. This makes sure that the empty result below comes from
    // the missing raster size and not from missing features.
    ASSERT_EQ(features.GetNumPoints(), 4);
    mesh.m_nScanGridSize = -1;
    tools.SegmentIntoStrips(mesh, features, 10, 6, parts);
    EXPECT_TRUE(parts.empty());
    tools.SegmentIntoStrips(mesh, features, 10, 0, parts);
    EXPECT_TRUE(parts.empty());
}

// A part of `rows` rows of `perRow` points each, from row 7 on.
CObjPtCloud MakePart(int rows, int perRow, int32_t rasterSize)
{
    // The rows start at 7, so a test that took the last row number for the number of rows would
    // fail: 20 rows have the tags 7 to 26.
    CObjPtCloud part;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < perRow; ++c) {
            const float p[3] = {static_cast<float>(c), static_cast<float>(r), 0.0f};
            part.m_vPoints.push_back(CORVAPt::At(p, Tag(7 + r, c)));
        }
    part.m_nScanGridSize = rasterSize;
    return part;
}

TEST(JawAlignSegmentation, PartSizeTestTable)
{
    struct Case {
        const char* name;
        int rows, perRow;
        int32_t rasterSize;
        bool tooSmall;
    };
    // Any positive size would do. The test compares only points and rows with their limits, and
    // the size decides whether it applies at all.
    const int32_t raster = Tag(1500, 2000);
    // Both limits are inclusive, with 500 points and 20 rows as the least that stay. 20 * 25 = 500
    // points are kept and 20 * 24 = 480 are not, while 19 rows fail even with 1900 points.
    const std::vector<Case> cases = {
        {"19 rows are dropped however many points", 19, 100, raster, true},
        {"20 rows of enough points stay", 20, 25, raster, false},
        {"too few points", 20, 24, raster, true},
        {"no raster size: never too small", 2, 2, 0, false},
        {"negative raster size: never too small", 2, 2, -1, false},
        {"an empty part", 0, 0, raster, true},
    };
    CORVAJawAlignTools tools;
    for (const Case& c : cases)
        EXPECT_EQ(tools.IsPartTooSmall(MakePart(c.rows, c.perRow, c.rasterSize), 500, 20), c.tooSmall) << c.name;
    // Rows count from the tags of the first and the last point, whatever lies between.
    CObjPtCloud part = MakePart(20, 30, raster);
    // After the swap the first point is in row 26 and the last in row 7, so the difference is
    // negative and the part counts as too small, although it still has 600 points in 20 rows.
    std::swap(part.m_vPoints.front(), part.m_vPoints.back());
    EXPECT_TRUE(tools.IsPartTooSmall(part, 500, 20));
}

TEST(JawAlignSegmentation, MarkRasterCellsMarksScanAndListedVertices)
{
    CObjTriMesh mesh = MakeRaster({"##.", ".#."});
    CORVAJawAlignTools tools;
    tools.MarkRasterCells(mesh, {&mesh.m_vPoints[2]});
    // One entry for each cell, row by row: -1 for an empty cell, 0 for a vertex of the scan and 1
    // for a listed one. Vertex 2 lies in row 1, column 1, which is entry 1 * 3 + 1 = 4.
    EXPECT_EQ(tools.Scratch(), (std::vector<int32_t>{0, 0, -1, -1, 1, -1}));
    mesh.m_nScanGridSize = 0;
    tools.MarkRasterCells(mesh, {});
    // Without a raster size there are no cells. The list must then be emptied, or the marks of the
    // call before would still stand in it.
    EXPECT_TRUE(tools.Scratch().empty());
}

TEST(JawAlignSegmentation, BuccalViewOfTheJawFallsIntoRasterParts)
{
    orvena::test::BuccalScans scans = orvena::test::MakeBuccalScans();
    CObjTriMesh& buccal = scans.buccal;
    const int width = orvena::test::SmallBuccalScans.width, height = orvena::test::SmallBuccalScans.height;
    ASSERT_EQ(buccal.m_nScanGridSize, Tag(height, width));
    std::set<int32_t> tags;
    for (const CORVAPt& p : buccal.m_vPoints) {
        EXPECT_LT(RowOf(p), height);
        EXPECT_LT(ColumnOf(p), width);
        tags.insert(p.tag);
    }
    // The set drops repeated tags, so equal sizes mean that no two vertices share a cell. The
    // check further down that no cell is in two parts rests on this.
    ASSERT_EQ(tags.size(), buccal.m_vPoints.size());
    ASSERT_GT(buccal.GetNumPoints(), width * height / 3);

    CORVAJawAlignTools tools;
    CObjPtCloud features;
    tools.FindRowFeatures(buccal, 4, MaxAngle120, features);
    ASSERT_GT(features.GetNumPoints(), 2 * height / 2);
    std::vector<CObjPtCloud*> raw;
    tools.SegmentIntoStrips(buccal, features, 10, 6, raw);
    // Takes ownership at once, before the first check that could leave the test and lose the raw
    // pointers.
    std::vector<std::unique_ptr<CObjPtCloud>> parts(raw.begin(), raw.end());
    ASSERT_FALSE(parts.empty());
    EXPECT_LE(parts.size(), 6u);
    int kept = 0;
    std::set<int32_t> used;
    for (size_t i = 0; i < parts.size(); ++i) {
        const CObjPtCloud& part = *parts[i];
        EXPECT_EQ(part.m_nScanGridSize, buccal.m_nScanGridSize);
        if (i > 0) {
            EXPECT_LE(part.GetNumPoints(), parts[i - 1]->GetNumPoints());
        }
        for (const CORVAPt& p : part.m_vPoints) {
            EXPECT_TRUE(tags.count(p.tag)) << p.tag;
            // The insertion reports false for a tag already seen, so this fails for a cell that
            // lies in two parts or twice in one.
            EXPECT_TRUE(used.insert(p.tag).second) << "in two parts: " << p.tag;
        }
        kept += tools.IsPartTooSmall(part, 500, 20) ? 0 : 1;
    }
    // Parts that the jaw alignment keeps.
    EXPECT_GE(kept, 1);
}

// The features and parts of the buccal view, point for point, on one thread
// and on sixteen; also with the vertices out of raster order and with two
// vertices on one cell (the later one counts), which the threads cannot lay
// side by side.
TEST(JawAlignSegmentation, OneAndSixteenThreadsGiveTheSameFeaturesAndParts)
{
    orvena::test::BuccalScans scans = orvena::test::MakeBuccalScans();
    CObjTriMesh shuffled = scans.buccal;
    std::reverse(shuffled.m_vPoints.begin(), shuffled.m_vPoints.end());
    // The triangles refer to vertices by index and no longer fit after the reversal. The raster
    // needs only the tags, so they are dropped.
    shuffled.m_vTriangles.clear();
    CObjTriMesh doubled = scans.buccal;
    doubled.m_vTriangles.clear();
    // A copy and not a reference, since the insertion below may move the vector's storage. The
    // copies keep the tag and so claim the same cell, and the changed height shows which vertex
    // was used.
    CORVAPt moved = doubled.m_vPoints[doubled.m_vPoints.size() / 2];
    moved.z += 0.5f;
    // One copy goes in front of the vertex it was made from and one behind all others. The last
    // one has to win, however the threads divide the vertices.
    doubled.m_vPoints.insert(doubled.m_vPoints.begin() + static_cast<std::ptrdiff_t>(doubled.m_vPoints.size() / 3),
                             moved);
    doubled.m_vPoints.push_back(moved);
    // Bits of every field, so that signed zeros and NaN count too.
    auto fields = [](const CObjPtCloud& cloud) {
        float box[6];
        cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        std::vector<uint32_t> out{static_cast<uint32_t>(cloud.m_nScanGridSize)};
        for (const float b : box)
            out.push_back(std::bit_cast<uint32_t>(b));
        for (const CORVAPt& p : cloud.m_vPoints) {
            for (const float f : {p.x, p.y, p.z, p.nx, p.ny, p.nz})
                out.push_back(std::bit_cast<uint32_t>(f));
            out.insert(out.end(), {p.colour, static_cast<uint32_t>(p.tag)});
        }
        return out;
    };
    for (CObjTriMesh* mesh : {&scans.buccal, &shuffled, &doubled}) {
        // Entry 0 is the run on one thread and entry 1 the run on sixteen. Each holds the features
        // first and then the parts in their order.
        std::vector<std::vector<uint32_t>> runs[2];
        for (const int threads : {1, 16}) {
            // The override holds for the whole process. It is set back to 0 after the two runs,
            // before any ASSERT that could leave the test with it still in force.
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CORVAJawAlignTools tools;
            CObjPtCloud features;
            tools.FindRowFeatures(*mesh, 4, MaxAngle120, features);
            std::vector<CObjPtCloud*> raw;
            tools.SegmentIntoStrips(*mesh, features, 10, 6, raw);
            std::vector<std::unique_ptr<CObjPtCloud>> parts(raw.begin(), raw.end());
            std::vector<std::vector<uint32_t>>& run = runs[threads == 1 ? 0 : 1];
            run.push_back(fields(features));
            for (const auto& part : parts) {
                // The box is computed anew on a copy and has to equal the one the part came with,
                // bit for bit.
                CObjPtCloud copy = *part;
                copy.ComputeBoundingBox();
                EXPECT_EQ(fields(copy), fields(*part)) << "box of one pass";
                run.push_back(fields(*part));
            }
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        // The features are those of the pixel array's rows, one after the other.
        CORVAPixelArray pixels;
        ASSERT_TRUE(pixels.BuildFromMesh(*mesh));
        CORVAJawAlignTools tools;
        // The list found is shared by all rows and grows from call to call, while row is
        // overwritten each time. That works because found keeps pointers to the vertices and not
        // to the cells of row.
        std::vector<CORVAPt*> row(static_cast<size_t>(pixels.GetWidth())), found;
        for (int r = 0; r < pixels.GetHeight(); ++r) {
            pixels.GetRow(row, r);
            tools.FindFeaturesInRow(row, 4, MaxAngle120, found);
        }
        CObjPtCloud expected;
        for (const CORVAPt* p : found)
            expected.m_vPoints.push_back(*p);
        expected.ComputeBoundingBox();
        EXPECT_EQ(fields(expected), runs[0].front());
        ASSERT_GT(runs[0].size(), 2u);
        // A cloud gives 7 numbers for its size and box and 8 for each point, so more than 1000
        // numbers mean at least 125 points in the largest part.
        EXPECT_GT(runs[0][1].size(), 1000u);
        EXPECT_EQ(runs[0], runs[1]);
    }
}

// The document of the command tests; every object added with no source.
class BuccalCommandTest : public ::testing::Test {
protected:
    // Registers the three commands for each test, and the destructor takes them out again, so the
    // dispatcher shared by the process is left without them.
    BuccalCommandTest() { orvena::scanners::RegisterBuccalCommands(); }
    ~BuccalCommandTest() override
    {
        for (const int id : {cmd::BuccalFeaturePoints, cmd::SegmentBuccalView, cmd::FilterParts})
            CORVADispatcher::Unregister(id);
    }

    CObjTriMesh* AddView(const std::vector<std::string>& rows, const std::string& name)
    {
        // The object is created with new because the document's list takes it over. The pointer
        // returned stays usable while the object is listed or held by the undo step.
        auto* view = new CObjTriMesh(MakeRaster(rows));
        doc.AddObject(nullptr, view, 0);
        view->SetName(name);
        return view;
    }
    CObjPtCloud* AddCloud(CObjPtCloud cloud, const std::string& name)
    {
        auto* added = new CObjPtCloud(std::move(cloud));
        doc.AddObject(nullptr, added, 0);
        added->SetName(name);
        return added;
    }

    // The command as the dispatcher starts it on the selection.
    void Start(int commandId, std::vector<CORVAObject*> selection)
    {
        doc.m_nCommandId = commandId;
        doc.m_nSelectionSlot = 1;
        doc.m_Selection1 = std::move(selection);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }

    // Collects by status, which is how the tests find what a command has added: "Feature" for
    // clouds of feature points, "Part 0", "Part 1" and so on for the parts.
    std::vector<CORVAObject*> Having(const std::string& status) const
    {
        std::vector<CORVAObject*> found;
        doc.GetObjects().CollectByStatus(status, found);
        return found;
    }
    int Objects() const { return doc.GetObjects().GetCount(); }

    orvena::test::MonitorCapture log;
    CORVADoc doc;
    // Declared after doc, so it is gone before the document it points to is destroyed.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(BuccalCommandTest, FeaturePointsAddsARedCloudPerMeshAndUndoes)
{
    CObjTriMesh* mesh = AddView({"..######..", "#...####.#"}, "view");
    CObjTriMesh* blank = AddView({"....", "...."}, "blank");
    // The first start is cancelled, and the number of objects must stay at the two views.
    log.services.ui.ExpectDialog(pdlg::DoubleParamTemplate, [](DialogModel&) { return false; });
    Start(cmd::BuccalFeaturePoints, {mesh, blank});
    EXPECT_EQ(Objects(), 2);

    log.services.ui.ExpectDialog(pdlg::DoubleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Buccal Curves");
        EXPECT_EQ(m.Field(pdlg::DoubleParamFirstValue).label, "Angle Diff:");
        EXPECT_EQ(m.Field(pdlg::DoubleParamSecondValue).label, "Max Angle:");
        EXPECT_EQ(m.GetText(pdlg::DoubleParamSecondUnit), "degrees");
        EXPECT_EQ(m.GetFloat(pdlg::DoubleParamFirstValue), 4.0f);
        EXPECT_EQ(m.GetFloat(pdlg::DoubleParamSecondValue), 120.0f);
        EXPECT_TRUE(m.GetBool(pdlg::DoubleParamKeepOldData));
        m.SetBool(pdlg::DoubleParamKeepOldData, false);   // the sources stay all the same
        return true;
    });
    Start(cmd::BuccalFeaturePoints, {mesh, blank});
    EXPECT_TRUE(log.services.ui.Done());
    const auto clouds = Having("Feature");
    ASSERT_EQ(clouds.size(), 1u);   // the blank mesh has none
    auto* cloud = dynamic_cast<CObjPtCloud*>(clouds[0]);
    ASSERT_NE(cloud, nullptr);
    // Row 0 gives the two ends of its run. Row 1 gives the lone cells at 0 and 9 and the run ends
    // at 4 and 7, which makes six in all.
    EXPECT_EQ(cloud->GetNumPoints(), 6);
    EXPECT_EQ(cloud->GetColor(), 255u);
    EXPECT_EQ(cloud->GetPointSize(), 3.0f);
    EXPECT_EQ(Objects(), 3);
    ASSERT_FALSE(log.services.status.Texts(0).empty());
    const std::vector<std::string>& texts = log.services.status.Texts(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Feature points..."), texts.end());
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), 2);
    EXPECT_TRUE(Having("Feature").empty());
}

TEST_F(BuccalCommandTest, SegmentBuccalViewAsksForTheFeatureCloudsAndUndoes)
{
    CObjTriMesh* mesh = AddView({"##########...####", "##########...####", "##########...####"}, "view");
    CObjPtCloud features;
    CORVAJawAlignTools tools;
    // Uses the same step and angle as the table test, so the sizes of the parts can be taken from
    // there: 24 and 6.
    tools.FindRowFeatures(*mesh, 4, MaxAngle120, features);
    AddCloud(std::move(features), "features");

    log.services.ui.ExpectDialog(pdlg::DoubleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Segment Buccal View");
        EXPECT_EQ(m.Field(pdlg::DoubleParamFirstValue).label, "Max end diff:");
        EXPECT_EQ(m.GetText(pdlg::DoubleParamFirstUnit), "  points");
        EXPECT_EQ(m.Field(pdlg::DoubleParamSecondValue).label, "Max num parts:");
        EXPECT_EQ(m.GetFloat(pdlg::DoubleParamFirstValue), 10.0f);
        EXPECT_EQ(m.GetFloat(pdlg::DoubleParamSecondValue), 6.0f);
        EXPECT_TRUE(m.GetBool(pdlg::DoubleParamKeepOldData));
        m.SetBool(pdlg::DoubleParamKeepOldData, false);
        return true;
    });
    // One feature cloud to choose: the gathering hands it over at once.
    Start(cmd::SegmentBuccalView, {mesh});
    EXPECT_TRUE(log.services.ui.Done());
    const auto first = Having("Part 0"), second = Having("Part 1");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(dynamic_cast<CObjPtCloud*>(first[0])->GetNumPoints(), 24);
    EXPECT_EQ(dynamic_cast<CObjPtCloud*>(second[0])->GetNumPoints(), 6);
    // The parts must carry the raster size on, since a part without one is never counted as too
    // small by the filter.
    EXPECT_EQ(first[0]->m_nScanGridSize, mesh->m_nScanGridSize);
    EXPECT_EQ(second[0]->GetMosaicIndex(), 1);
    EXPECT_EQ(second[0]->GetColor(), CORVAView::GetPaletteColor(1));
    // Keep old data cleared: the mesh went into the undo step.
    EXPECT_EQ(Objects(), 3);
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), 2);
    EXPECT_TRUE(Having("Part 0").empty());
}

TEST_F(BuccalCommandTest, SegmentBuccalViewRefusesListsOfOtherLengths)
{
    CObjTriMesh* mesh = AddView({"######"}, "view");
    CORVAJawAlignTools tools;
    tools.m_pDoc = &doc;
    log.services.ui.ExpectMessage("Number of objects does not agree!");
    // Called directly with one mesh and no cloud, for each mesh needs its own list of features.
    // The method has to refuse before it adds or removes anything.
    tools.SegmentBuccalViews({mesh}, {});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Objects(), 1);
}

TEST_F(BuccalCommandTest, FilterPartsDropsSmallPartsAndUndoes)
{
    const int32_t raster = Tag(1500, 2000);
    CObjPtCloud* short19 = AddCloud(MakePart(19, 100, raster), "short");
    CObjPtCloud* good = AddCloud(MakePart(20, 30, raster), "good");
    // Four points are far below both limits, but a part without a raster size is exempt and has to
    // survive the filter.
    CObjPtCloud* unordered = AddCloud(MakePart(2, 2, -1), "unordered");
    log.services.ui.ExpectDialog(pdlg::DoubleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Filter Parts");
        EXPECT_EQ(m.Field(pdlg::DoubleParamFirstValue).label, "Min num pts:");
        EXPECT_EQ(m.Field(pdlg::DoubleParamSecondValue).label, "Min num cols:");
        EXPECT_EQ(m.GetFloat(pdlg::DoubleParamFirstValue), 500.0f);
        EXPECT_EQ(m.GetFloat(pdlg::DoubleParamSecondValue), 20.0f);
        EXPECT_FALSE(m.GetBool(pdlg::DoubleParamKeepOldData));
        return true;
    });
    Start(cmd::FilterParts, {short19, good, unordered});
    EXPECT_TRUE(log.services.ui.Done());
    // Only the part of 19 rows goes. The good one has 600 points in 20 rows, above the first limit
    // and just at the second.
    EXPECT_EQ(Objects(), 2);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetName(), "good");
    EXPECT_EQ(log.services.status.Texts(0).back(), "Filtering parts...");
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), 3);

    // A count beyond the integers is held at the largest: every ordered part goes.
    log.services.ui.ExpectDialog(pdlg::DoubleParamTemplate, [](DialogModel& m) {
        // 1e12 is far beyond 2147483647, and converting it to an int unchecked would be undefined.
        // Held at the largest integer, it makes even the 600 points of the good part too few.
        m.SetFloat(pdlg::DoubleParamFirstValue, 1e12);
        return true;
    });
    // The selection uses the same pointers again, which relies on the Undo having put back the
    // very object that the filter removed.
    Start(cmd::FilterParts, {short19, good, unordered});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetName(), "unordered");
}

}   // namespace
