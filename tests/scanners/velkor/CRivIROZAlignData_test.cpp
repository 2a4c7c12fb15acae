/*
 * Checks the steps of the tile z-alignment one at a time on small inputs made by hand. Tile codes
 * give the neighbour mask, and BuildParts joins projected tiles into parts, each with a matrix of
 * the middle pairs. SolvePart takes such a matrix and finds one move along the direction for each
 * member after the first. ComputeTileTranslation adds such a move to the raster position of a
 * tile. In these matrices the first index is the source tile and the second the destination.
 */
#include "scanners/velkor/CRivIROZAlignData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROZAlign.h"
#include "support/MonitorCapture.h"

namespace {

// The tiled data with its projection matrix open to the test, so that parts
// can be built from projections chosen by hand.
class OpenZAlignData : public CRivIROZAlignData {
public:
    void SetProjection(int32_t j, int32_t i, int32_t pairs)
    {
        // Each pair takes three floats in both arrays. The points can all be zero, as the tests
        // look only at which projections exist and how many pairs they hold.
        std::vector<float> hits(3 * static_cast<size_t>(pairs), 0.0f), sources(hits);
        m_ProjMatrix.Set(j, i, new ProjMatrixElement(std::move(hits), std::move(sources)));
    }
};

CObjPtCloud Grid(int columns, int rows, float spacing, int32_t code)
{
    CObjPtCloud cloud;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float p[3] = {static_cast<float>(c) * spacing, static_cast<float>(r) * spacing, 0.0f};
            cloud.AddPoint(CORVAPt::At(p));
        }
    cloud.ComputeBoundingBox();
    cloud.m_nScanGridSize = code;
    return cloud;
}

TEST(CRivIROZAlignData, TilesNeighbourOnlyAcrossOneEdge)
{
    // The row counts in steps of 256, so (2, 3) is 2 + 768 = 770 and (2, 2) is 514. Mask 4 means
    // that the source lies one row after the destination, 8 one row before, 2 one column after and
    // 1 one column before.
    auto code = [](int column, int row) { return column + 256 * row; };
    struct Case {
        int32_t source, destination, mask;
    } cases[] = {
        {code(2, 3), code(2, 2), 4},  {code(2, 1), code(2, 2), 8},
        {code(3, 2), code(2, 2), 2},  {code(1, 2), code(2, 2), 1},
        {code(2, 2), code(2, 2), 0},  {code(3, 3), code(2, 2), CRivIROZAlignData::NoNeighbour},
        {code(2, 4), code(2, 2), -1}, {code(4, 2), code(2, 2), -1},
        {code(0, 0), code(1, 1), -1}, {code(1, 0), code(0, 0), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRivIROZAlignData::GetNeighbourMask(c.source, c.destination), c.mask)
            << c.source << " onto " << c.destination;
}

TEST(CRivIROZAlignData, MiddlePairsKeepTheMiddleHalfByDistance)
{
    // For n pairs the length is 3n / 2 in whole numbers, with room for length / 3 complete points
    // from sorted pair n / 4 on. With n = 5 that is 7 floats: pairs 1 and 2 fill six and the
    // seventh is padding.
    struct Case {
        int pairs, length;
        std::vector<int> kept;   // pair numbers (= distances) kept, in order
    } cases[] = {
        {1, 1, {}}, {2, 3, {0}}, {3, 4, {0}}, {4, 6, {1, 2}}, {5, 7, {1, 2}}, {8, 12, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // Pair k lies at distance k along x; stored in reverse so that the
        // selection has to sort.
        std::vector<float> hits, sources;
        for (int k = c.pairs - 1; k >= 0; --k) {
            hits.insert(hits.end(), {0.0f, 0.0f, 0.0f});
            // The fixed 1 and 2 in y and z do not change the order by k, and they let the checks
            // tell a copied source point from zero padding.
            sources.insert(sources.end(), {static_cast<float>(k), 1.0f, 2.0f});
        }
        CRivIROZAlignData data;
        data.m_cLog = 0;
        CORVAMatchMatrixElement element;
        data.SelectMiddlePairs(CRivIROZAlignData::ProjMatrixElement(std::move(hits), std::move(sources)), element);
        ASSERT_EQ(element.m_First.length, c.length) << c.pairs;
        ASSERT_EQ(element.m_Second.length, c.length) << c.pairs;
        for (size_t k = 0; k < c.kept.size(); ++k) {
            EXPECT_EQ(element.m_Second.data[3 * k], static_cast<float>(c.kept[k])) << c.pairs;
            EXPECT_EQ(element.m_Second.data[3 * k + 1], 1.0f);
            EXPECT_EQ(element.m_First.data[3 * k], 0.0f);
        }
        for (int i = 3 * static_cast<int>(c.kept.size()); i < c.length; ++i)
            EXPECT_EQ(element.m_Second.data[i], 0.0f) << "padding of " << c.pairs;
    }
}

TEST(CRivIROZAlignData, PartsFollowTheProjections)
{
    CObjPtCloud a = Grid(4, 4, 1.0f, 0), b = Grid(4, 4, 1.0f, 1), c = Grid(4, 4, 1.0f, 2), d = Grid(4, 4, 1.0f, 9);
    OpenZAlignData data;
    data.m_cLog = 0;
    const float up[3] = {0, 0, 1};
    data.Prepare({&a, &b, &c, &d}, 10, 3.5f, up);
    EXPECT_FLOAT_EQ(data.GetRecord(0).m_fAvgPtDist, 1.0f);
    EXPECT_EQ(data.BuildParts(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data.GetRecord(i).m_nPart, -1);

    // Tile 2 meets tile 0 only by way of tile 1. The chain must still give one part of three, with
    // no entry made up for (2, 0).
    data.SetProjection(1, 0, 5);
    data.SetProjection(2, 1, 8);
    ASSERT_EQ(data.BuildParts(), 1);
    const auto& part = data.GetPart(0);
    EXPECT_EQ(part.m_vMembers, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(data.GetRecord(3).m_nPart, -1);
    // m_nPart is the member's position within its part, not the number of the part: all three are
    // in part 0 yet hold 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(data.GetRecord(i).m_nPart, i);
    const auto& matrix = part.m_PairMatrix;
    ASSERT_NE(matrix.Get(1, 0), nullptr);
    ASSERT_NE(matrix.Get(2, 1), nullptr);
    EXPECT_EQ(matrix.Get(2, 0), nullptr);
    EXPECT_EQ(matrix.Get(0, 1), nullptr);
    EXPECT_EQ(matrix.Get(1, 0)->m_First.length, 7);    // the middle half of 5 pairs
    EXPECT_EQ(matrix.Get(2, 1)->m_First.length, 12);   // of 8 pairs
}

// Pairs of member a (source) onto member b (destination) whose source
// points lie `gap` along +z above their hits.
CORVAMatchMatrixElement* Pairs(int count, float gap, float x0)
{
    auto* e = new CORVAMatchMatrixElement;
    e->m_First = CMathFloatVector(3 * count);
    e->m_Second = CMathFloatVector(3 * count);
    for (int k = 0; k < count; ++k) {
        // The hits run along one slanted line and the sources are the same points raised by gap,
        // so moving the sources by -gap along z closes each pair exactly.
        const float x = x0 + static_cast<float>(k);
        e->m_First.data[3 * k] = e->m_Second.data[3 * k] = x;
        e->m_First.data[3 * k + 1] = e->m_Second.data[3 * k + 1] = 0.5f * x;
        e->m_First.data[3 * k + 2] = 0.1f * x;
        e->m_Second.data[3 * k + 2] = 0.1f * x + gap;
    }
    return e;
}

TEST(CRivIROZAlign, SolvePartMovesEachMemberOntoTheFirst)
{
    orvena::test::MonitorCapture log;
    CRivIROZAlign align;
    align.m_fDirection[0] = align.m_fDirection[1] = 0.0f;
    align.m_fDirection[2] = 1.0f;
    // Members 1 and 2 lie 0.05 and 0.12 above member 0; 2 onto 1 agrees.
    CStorePtrMatrix<CORVAMatchMatrixElement> E;
    // The gaps fit together: 0.12 - 0.05 = 0.07 for member 2 onto 1. Were the last one 0.08, no
    // two moves could close all three and the rms could not be zero.
    E.Resize(3, 3);
    E.Set(1, 0, Pairs(10, 0.05f, 0.0f));
    E.Set(2, 0, Pairs(6, 0.12f, 3.0f));
    E.Set(2, 1, Pairs(4, 0.07f, 7.0f));
    CMathFloatVector x(2);
    const float rms = align.SolvePart(E, x);
    ASSERT_EQ(x.length, 2);
    EXPECT_NEAR(x.data[0], -0.05f, 1e-5f);
    EXPECT_NEAR(x.data[1], -0.12f, 1e-5f);
    EXPECT_NEAR(rms, 0.0f, 1e-5f);
    EXPECT_TRUE(log.Contains("Initial average point distance: "));
}

TEST(CRivIROZAlign, PartWithoutPairsGivesZeroAndNoAverage)
{
    orvena::test::MonitorCapture log;
    CRivIROZAlign align;
    // A projection of a single pair keeps none of its middle half.
    CStorePtrMatrix<CORVAMatchMatrixElement> E;
    E.Resize(2, 2);
    auto* empty = new CORVAMatchMatrixElement;
    // Length 1 is 3 * 1 / 2, less than one point, so the element exists but offers no pair to
    // average over.
    empty->m_First = CMathFloatVector(1);
    empty->m_Second = CMathFloatVector(1);
    E.Set(1, 0, empty);
    CMathFloatVector x(1);
    // The 7 must be overwritten, which shows that the solver writes the zero itself and does not
    // just leave x alone.
    x.data[0] = 7.0f;
    const float rms = align.SolvePart(E, x);
    EXPECT_EQ(rms, 0.0f);
    EXPECT_FALSE(std::isnan(rms));
    ASSERT_EQ(x.length, 1);
    EXPECT_EQ(x.data[0], 0.0f);
    EXPECT_FALSE(log.Contains("Initial average point distance"));
}

TEST(CRivIROZAlign, TileTranslationOfTheOriginTileIsZero)
{
    CRivIROZAlign align;
    VelkorCalibrationData record{};
    record.Matrix[0] = record.Matrix[4] = record.Matrix[8] = 1.0f;
    record.XTrans[0] = 15.0f;
    record.YTrans[1] = 12.0f;
    record.CamTrans[2] = 1.0f;
    align.m_pCalibration = &record;
    float T[3] = {1, 1, 1};
    align.ComputeTileTranslation(0, 0, 0.0f, T);
    EXPECT_EQ(T[0], 0.0f);
    EXPECT_EQ(T[1], 0.0f);
    EXPECT_EQ(T[2], 0.0f);
    // Column 1, row 2, factor 0.5 with the resolution unset (its default
    // 0.025): W = (15, −24, 0.5), in the camera-left axes (24, −15, 0.5).
    align.ComputeTileTranslation(1, 2, 0.5f, T);
    // Dividing by the resolution gives 960, -600 and 20. The first two axes change places and
    // sign: T = (-Wy, -Wx, Wz) / 0.025.
    EXPECT_NEAR(T[0], 24.0f / 0.025f, 1e-2f);
    EXPECT_NEAR(T[1], -15.0f / 0.025f, 1e-2f);
    EXPECT_NEAR(T[2], 0.5f / 0.025f, 1e-3f);
}

}   // namespace
