// The plate construction on a dome: the cut patch whichever way the curve
// runs, the plate's thickness and tapered border, the texture kinds (the fine
// one repeating, a tile missing from the package failing the plate) and the
// occlusal rest with and without its lift.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastOKBase.h"
#include "restorations/cast/CCastOKBase_Fixtures.h"
#include "support/ElementPackageFiles.h"
#include "support/MeshFingerprint.h"
#include "support/SolidChecks.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::DomeHeight;
using orvena::test::MakeDome;
using orvena::test::MakeDomeEllipse;
using orvena::test::MeshFingerprint;

// The dome is built once, on the first call, and the same object is handed out after that, so the
// tests share its cost. It is const because whatever one test changed would show in the next; a
// test that needs a model it may write to takes DomeCopy.
const CObjTriMesh& Dome()
{
    static const CObjTriMesh dome = MakeDome();
    return dome;
}

// A fresh copy of the dome (the cut writes the model's tags).
CObjTriMesh DomeCopy()
{
    CObjTriMesh m;
    m = Dome();
    return m;
}

// A tile 2 x 2 mm whose heights run from 0 to 0.05.
CObjTriMesh Tile()
{
    CObjTriMesh tile;
    // Eight cells of 0.25 mm make the 2 mm side. One period of the sine and cosine below is also 2
    // mm, so opposite edges have equal heights and the tile can be laid side by side without a
    // step.
    const int n = 8;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            CORVAPt p;
            p.x = 0.25f * static_cast<float>(i);
            p.y = 0.25f * static_cast<float>(j);
            // The product of sine and cosine runs from -1 to 1, so the height runs from 0 to 0.05.
            // At (0.5, 0) the product is 1 and z is 0.05; at (0.5, 1) it is -1 and z is 0.
            p.z = 0.025f * (1.0f + std::sin(3.14159265f * p.x) * std::cos(3.14159265f * p.y));
            tile.AddVertex(p);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The vertices were added row by row, nine to a row, so the vertex above a is a + n +
            // 1. Both triangles run counter-clockwise seen from +z, which makes the computed
            // normals point up; swapping two indices would turn them down.
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            tile.m_vTriangles.emplace_back(a, b, d);
            tile.m_vTriangles.emplace_back(a, d, c);
        }
    tile.UpdateNormals();
    tile.ComputeBoundingBox();
    return tile;
}

// The program folder of the test document, with or without the two tiles.
struct PlateDocument {
    explicit PlateDocument(bool withTiles)
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Two documents in one process share the path, so one must be gone before the next
        // is made. The folder is emptied first in case an earlier run left something under the
        // same id.
        folder = std::filesystem::temp_directory_path() / ("okbase_plate_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        td.app.SetProgramFolder(folder);
        // The package holds an unrelated entry even without the tiles. A plate that fails then
        // fails because the tile's name is absent, and not because the package file is missing or
        // empty.
        orvena::test::PackageEntries entries = {{"Other.ois", orvena::test::OisBytes(Tile())}};
        if (withTiles) {
            entries.push_back({CCastOKBase::MediumTileName, orvena::test::OisBytes(Tile())});
            entries.push_back({CCastOKBase::RoughTileName, orvena::test::OisBytes(Tile())});
        }
        // The package is written with the password the application settings hold, so the code
        // under test can open it with those same settings.
        orvena::test::WritePackage(folder / "SurfData.bin", entries, td.app.m_Settings.GetPasswords().m_strSurfData);
    }
    ~PlateDocument() { std::filesystem::remove_all(folder); }
    orvena::test::ToolDocument td;
    std::filesystem::path folder;
};

// Cuts a fresh dome along the curve and returns the part inside it, or with outside = 1 the part
// around it. The cut is checked with EXPECT because ASSERT needs a void function; after a failed
// cut the caller goes on with whatever the patch then holds.
CObjTriMesh Patch(const CObjPtCloud& curve, int outside = 0)
{
    CObjTriMesh model = DomeCopy();
    CObjTriMesh patch;
    CCastOKBase base;
    EXPECT_EQ(base.CutPatch(model, curve, patch, outside), 0);
    return patch;
}

float DistanceXY(const CORVAPt& p, float cx, float cy) { return std::hypot(p.x - cx, p.y - cy); }

// Height of a plate point above the dome along z (the dome is gentle: close
// to the normal distance).
float AboveDome(const CORVAPt& p) { return p.z - DomeHeight(p.x, p.y); }

TEST(CCastOKBase, ClockwiseAndCounterClockwiseCurvesCutTheSamePatch)
{
    for (int outside : {0, 1}) {
        SCOPED_TRACE(outside);
        const CObjTriMesh a = Patch(MakeDomeEllipse(1.0f, -2.0f, 6.0f, 4.0f, 90, false), outside);
        const CObjTriMesh b = Patch(MakeDomeEllipse(1.0f, -2.0f, 6.0f, 4.0f, 90, true), outside);
        // Without this floor two empty patches would pass the comparison below, as 0 is near 0
        // with a tolerance of 0.
        ASSERT_GT(a.GetNumTriangles(), 100);
        // The same side, up to where the 0.1 mm resampling starts.
        EXPECT_NEAR(a.GetNumTriangles(), b.GetNumTriangles(), 0.02 * a.GetNumTriangles());
        // The box holds the minimum and maximum of x, then y, then z, so index 1 is the largest x.
        // The ellipse reaches 1 + 6 = 7 there, just under the 7.2 limit, while the dome itself
        // ends at 16, above the 15 asked of the outside part.
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(a.m_fBBox[k], b.m_fBBox[k], 0.01f) << k;
        // The inside lies within the ellipse, the outside reaches the dome's edge.
        if (outside == 0)
            EXPECT_LT(a.m_fBBox[1], 7.2f);
        else
            EXPECT_GT(a.m_fBBox[1], 15.0f);
    }
}

TEST(CCastOKBase, KindZeroKeepsTheThicknessAwayFromTheBorderAndTapersAtIt)
{
    CObjTriMesh patch = Patch(MakeDomeEllipse(0.0f, 0.0f, 6.0f, 6.0f, 120));
    const float t = 0.6f;
    // BuildPlate takes one thickness for each point of the patch, so the list is sized from the
    // patch after the cut, whose point count is not known beforehand.
    const std::vector<float> thickness(static_cast<size_t>(patch.GetNumPoints()), t);
    CCastOKBase base;
    CObjTriMesh plate;
    ASSERT_EQ(base.BuildPlate(patch, thickness, 1, CCastOKBase::TextureNone, plate), 0);
    EXPECT_EQ(orvena::test::SolidFaults(plate, "plate"), "");
    // The top: points more than a millimetre inside stand t above the dome;
    // towards the rim the plate thins to a quarter of t, never thicker.
    int inner = 0, rim = 0;
    float thinnest = 1e9f;
    // The closed plate holds both the patch as its underside and the raised top. Points less than
    // 0.05 above the dome are taken for the underside and skipped; the thinnest top expected, 0.25
    // * 0.6 = 0.15, stays well clear of that limit.
    for (const CORVAPt& p : plate.m_vPoints) {
        const float r = DistanceXY(p, 0.0f, 0.0f);
        const float h = AboveDome(p);
        if (h < 0.05f)
            continue;   // the patch side
        // The margin covers measuring along z instead of along the normal. At radius 6 the dome's
        // slope is 0.12, so 0.6 along the normal shows as about 0.604 along z.
        EXPECT_LT(h, t + 0.03f);
        // The outline has radius 6 and the taper reaches 1 mm inwards, so below 4.5 the full
        // thickness must hold with half a millimetre to spare. Between 4.5 and 5.9 just the upper
        // limit is checked, as the plate is thinning there.
        if (r < 4.5f) {
            EXPECT_NEAR(h, t, 0.03f) << p.x << " " << p.y;
            ++inner;
        } else if (r > 5.9f) {
            EXPECT_LT(h, t - 0.1f) << p.x << " " << p.y;
            thinnest = std::min(thinnest, h);
            ++rim;
        }
    }
    // The counts show that both zones held points; a plate with no top would otherwise pass the
    // loop without a single check.
    EXPECT_GT(inner, 100);
    EXPECT_GT(rim, 10);
    EXPECT_NEAR(thinnest, 0.25f * t, 0.06f);
}

TEST(CCastOKBase, TaperValuesAreZeroBeyondOneMillimetreAndFullAtTheBorder)
{
    CObjTriMesh patch = Patch(MakeDomeEllipse(0.0f, 0.0f, 5.0f, 5.0f, 100));
    // A surface 0.6 above the patch: the patch lifted along z.
    CObjTriMesh surface;
    surface = patch;
    for (CORVAPt& p : surface.m_vPoints)
        p.z += 0.6f;
    surface.ComputeBoundingBox();
    // The start value 0.02 is a marker. It is positive while the taper yields values of zero or
    // less, so a point that kept it can be told from one that was changed.
    std::vector<float> values(static_cast<size_t>(surface.GetNumPoints()), 0.02f);
    CCastOKBase base;
    // The values are offsets to the surface, negative meaning towards the patch. With the surface
    // 0.6 above the patch and 0.15 wanted at the border, a border point gets 0.15 - 0.6 = -0.45.
    base.TaperBorder(patch, surface, 0.15f, values);
    CORVAMeshFunc meshFunc;
    CObjPtCloud border;
    // The lifted patch is an open sheet, so it has a boundary to find. Distances are measured to
    // the points of that boundary, which is why a vertex lying on it comes out at practically
    // zero.
    ASSERT_EQ(meshFunc.GetLongestMeshBoundary(surface, border), 0);
    int onBorder = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const CORVAPt& p = surface.m_vPoints[i];
        float nearest = 1e9f;
        for (const CORVAPt& b : border.m_vPoints)
            nearest = std::min(nearest, std::sqrt((p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y) +
                                                  (p.z - b.z) * (p.z - b.z)));
        if (nearest > 1.05f) {
            EXPECT_EQ(values[i], 0.02f) << "kept beyond the reach";
        } else if (nearest < 1e-4f) {
            // Weight 1: pulled down to 0.15 above the patch.
            EXPECT_NEAR(values[i], -(0.6f - 0.15f), 0.02f);
            ++onBorder;
        } else {
            EXPECT_LE(values[i], 0.0f);
            EXPECT_GE(values[i], -(0.6f - 0.15f) - 0.02f);
        }
    }
    EXPECT_GT(onBorder, 20);
}

TEST(CCastOKBase, TheFineTextureRepeatsAndStaysWithinItsAmplitude)
{
    CObjTriMesh patch = Patch(MakeDomeEllipse(0.0f, 0.0f, 4.0f, 3.0f, 80));
    std::vector<float> first, second;
    CCastOKBase::FineTexture(patch, first);
    CCastOKBase::FineTexture(patch, second);
    ASSERT_EQ(first.size(), static_cast<size_t>(patch.GetNumPoints()));
    // The two runs are compared for exact equality, without a tolerance: the texture has to depend
    // on nothing but the patch.
    EXPECT_EQ(first, second);
    float lo = 1.0f, hi = -1.0f;
    for (float v : first) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -CCastOKBase::FineAmplitude);
    EXPECT_LE(hi, CCastOKBase::FineAmplitude);
    // Both signs must be reached beyond 0.02; a texture of zeros would pass the two amplitude
    // limits above.
    EXPECT_LT(lo, -0.02f);
    EXPECT_GT(hi, 0.02f);

    // The whole plate twice: the same mesh bit for bit.
    uint64_t prints[2];
    // Each round gives BuildPlate its own copy of the patch, so anything written into the input in
    // the first round cannot reach the second.
    for (uint64_t& print : prints) {
        CObjTriMesh p;
        p = patch;
        const std::vector<float> thickness(static_cast<size_t>(p.GetNumPoints()), 0.5f);
        CObjTriMesh plate;
        CCastOKBase base;
        ASSERT_EQ(base.BuildPlate(p, thickness, 1, CCastOKBase::TextureFine, plate), 0);
        print = MeshFingerprint::Of(plate);
    }
    EXPECT_EQ(prints[0], prints[1]);
}

TEST(CCastOKBase, TileTexturesNeedTheirTilesInThePackage)
{
    CObjTriMesh patch = Patch(MakeDomeEllipse(0.0f, 0.0f, 4.0f, 3.0f, 80));
    const std::vector<float> thickness(static_cast<size_t>(patch.GetNumPoints()), 0.5f);
    {
        // The inner block ends this document, and with it the folder, before the next one is made
        // on the same path.
        PlateDocument missing(false);
        for (int kind : {CCastOKBase::TextureMedium, CCastOKBase::TextureRough}) {
            CObjTriMesh p, plate;
            p = patch;
            CCastOKBase base;
            // A missing tile must be reported as -1 instead of falling back to a smooth plate. The
            // smooth and fine kinds are built in the other tests without any such document.
            EXPECT_EQ(base.BuildPlate(p, thickness, 1, kind, plate), -1) << kind;
        }
    }
    PlateDocument present(true);
    for (int kind : {CCastOKBase::TextureMedium, CCastOKBase::TextureRough}) {
        SCOPED_TRACE(kind);
        CObjTriMesh p, plate;
        p = patch;
        CCastOKBase base;
        ASSERT_EQ(base.BuildPlate(p, thickness, 1, kind, plate), 0);
        EXPECT_EQ(orvena::test::SolidFaults(plate, "textured plate"), "");
    }
}

TEST(CCastOKBase, SampledTileValuesRepeatWithTheTilePeriod)
{
    CObjTriMesh tile = Tile();
    CObjTriMesh surface;
    // The four x values differ by whole multiples of the 2 mm period, so they all fall on x = 0.3
    // of the tile. The value -1.7 checks that wrapping also works below zero, where a plain
    // remainder would come out negative.
    for (float x : {0.3f, 2.3f, -1.7f, 10.3f})
        surface.AddVertex(CORVAPt::At(std::array<float, 3>{x, 0.6f, 4.0f}.data()));
    std::vector<float> values;
    CCastOKBase base;
    base.SampleTexture(surface, tile, values, 3.0f);
    ASSERT_EQ(values.size(), 4u);
    // The factor 3 scales the heights and not the tile's period. At (0.3, 0.6) the sine is 0.809
    // and the cosine -0.309, so the height is 0.025 * 0.75 = 0.01875 and the expected value
    // 0.05625.
    const float expected = 3.0f * 0.025f * (1.0f + std::sin(3.14159265f * 0.3f) * std::cos(3.14159265f * 0.6f));
    for (float v : values)
        EXPECT_NEAR(v, expected, 0.01f);
}

TEST(CCastOKBase, TheOcclusalRestLiesOnTheModelOrLiftedByItsOffset)
{
    for (float offset : {0.0f, 0.001f, 0.3f}) {
        SCOPED_TRACE(offset);
        CObjTriMesh model = DomeCopy();
        CCastOKBase base;
        CObjTriMesh rest;
        ASSERT_EQ(base.BuildOcclusalRest(model, MakeDomeEllipse(2.0f, 1.0f, 2.5f, 2.0f, 60), 0.5f, offset, rest), 0);
        EXPECT_EQ(orvena::test::SolidFaults(rest, "rest"), "");
        // Underside inside the outline's middle: on the model or lifted.
        float lowest = 1e9f;
        // The radius of 1.2 stays inside the smaller semi-axis of 2, which keeps the border out.
        // The underside is below the top everywhere, so the lowest height found belongs to it.
        for (const CORVAPt& p : rest.m_vPoints)
            if (DistanceXY(p, 2.0f, 1.0f) < 1.2f)
                lowest = std::min(lowest, AboveDome(p));
        // An offset counts as a lift when it exceeds MinRestOffset; up to that limit the underside
        // is expected on the model itself.
        const float lift = offset > CCastOKBase::MinRestOffset ? offset : 0.0f;
        EXPECT_NEAR(lowest, lift, 0.03f);
    }
}

TEST(CCastOKBase, APlateAndARestOnACrownOfTheJawAreClosedSolids)
{
    // Dense enough that a 5 mm outline encloses some 800 triangles.
    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(150000);
    // Taken as a copy, because HighestPoint returns a reference into the jaw's own point list and
    // the jaw is passed on for writing below.
    const CORVAPt top = orvena::test::HighestPoint(jaw);
    CCastOKBase base;
    CObjTriMesh patch, plate;
    ASSERT_EQ(base.CutPatch(jaw, orvena::test::DropEllipse(jaw, top.x, top.y, top.z, 2.5f), patch, 0), 0);
    const std::vector<float> thickness(static_cast<size_t>(patch.GetNumPoints()), 0.6f);
    ASSERT_EQ(base.BuildPlate(patch, thickness, 1, CCastOKBase::TextureFine, plate), 0);
    EXPECT_EQ(orvena::test::SolidFaults(plate, "plate on the crown"), "");
    CObjTriMesh rest;
    // The rest is cut from the jaw that has already been through the plate's cut, so tags left by
    // the first cut must not disturb the second.
    ASSERT_EQ(base.BuildOcclusalRest(jaw, orvena::test::DropEllipse(jaw, top.x, top.y, top.z, 1.5f), 0.5f, 0.1f, rest),
              0);
    EXPECT_EQ(orvena::test::SolidFaults(rest, "rest on the crown"), "");
}

TEST(CCastOKBase, OneAndSixteenThreadsBuildTheSamePlate)
{
    const int saved = omp_get_max_threads();
    uint64_t prints[2];
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        // Set before the patch is cut, so the cut, the texture and the plate all run with the
        // chosen number of threads. The setting outlives the test, hence the saved value put back
        // after the loop.
        omp_set_num_threads(threads[k]);
        CObjTriMesh patch = Patch(MakeDomeEllipse(0.5f, 0.0f, 5.0f, 4.0f, 90));
        std::vector<float> thickness(static_cast<size_t>(patch.GetNumPoints()), 0.6f);
        // A band of 1 mm on either side of y = 0 is raised from 0.6 to 0.9, so the plate has to
        // deal with a jump in thickness and not just a constant.
        for (size_t i = 0; i < thickness.size(); ++i)
            thickness[i] += std::fabs(patch.m_vPoints[i].y) < 1.0f ? 0.3f : 0.0f;
        CObjTriMesh plate;
        CCastOKBase base;
        ASSERT_EQ(base.BuildPlate(patch, thickness, 1, CCastOKBase::TextureFine, plate), 0);
        prints[k] = MeshFingerprint::Of(plate);
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(prints[0], prints[1]);
}

TEST(CCastOKBase, CurvesThatEncloseNothingFail)
{
    CObjTriMesh model = DomeCopy();
    CCastOKBase base;
    CObjTriMesh patch;
    // Two points make a line there and back, with no area inside. The far curve below has a proper
    // area, but it is centred on (60, 60) while the dome ends at 16.
    CObjPtCloud two = MakeDomeEllipse(0.0f, 0.0f, 3.0f, 3.0f, 2);
    EXPECT_EQ(base.CutPatch(model, two, patch, 0), -1);
    CObjPtCloud far = MakeDomeEllipse(60.0f, 60.0f, 3.0f, 3.0f, 40);
    EXPECT_EQ(base.CutPatch(model, far, patch, 0), -1);
    CObjTriMesh plate;
    // The patch is what the failed cuts left behind and the thickness list is empty; BuildPlate
    // has to answer with -1 and not index into either.
    EXPECT_EQ(base.BuildPlate(patch, {}, 1, 0, plate), -1);
}

}   // namespace
