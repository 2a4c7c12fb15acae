// The out-of-core raster helpers: confidence tags on a small raster, raster
// normals of the valid points, the scan cylinder of the "WU" settings, the
// removal of marked points, and the parameter dump (".spd"): whole, empty,
// and cut short at every field, which must change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPixelArray.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/outofcore/CWU_RasterTools.h"

namespace {

using T = CWU_RasterTools;
using WU = CORVASettings::WUSettings;

// The coordinates of the test scans are whole multiples of this, and 0.5 has an exact binary form,
// so the x values can be compared without a tolerance further down.
constexpr float Pitch = 0.5f;   // mm between raster cells

// A flat width x height scan at z = 20, every cell filled, the confidence in
// the normal's x; `confidence(c, r)` < 0 leaves the cell empty.
template <class F>
CObjPtCloud RasterCloud(int width, int height, F confidence)
{
    CObjPtCloud cloud;
    // Packs the raster size into one integer, the width in the low 16 bits and the height above
    // it. A 5 x 4 scan gives 5 + 4 * 65536 = 262149.
    cloud.m_nScanGridSize = width | (height << 16);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // A NaN is not below 0, so it passes the test for empty cells and is stored as a
            // point. The NaN case further down depends on that.
            const float conf = confidence(c, r);
            if (conf < 0.0f)
                continue;
            CORVAPt p;
            p.x = c * Pitch;
            p.y = r * Pitch;
            p.z = 20.0f;
            p.nx = conf;
            // The tag starts out as the packed cell position, laid out like the grid size: cell
            // (3, 2) becomes 3 + 2 * 65536 = 131075. BuildFromCloud needs it to place the point,
            // so a test may overwrite tags once the pixel array exists, not before.
            p.tag = c | (r << 16);
            cloud.AddPoint(p);
        }
    return cloud;
}

// Collects the six limits in the order GetBoundingBox hands them out. As the expectations below
// use them, index 0 is the lowest x, 1 the highest x and 3 the highest y.
std::vector<float> Box(const CORVAObject& object)
{
    std::vector<float> b(6);
    object.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    return b;
}

// Finds a cell by its row-major index, which holds only while every cell of the raster is filled.
// RasterCloud adds no point for an empty cell, so all later points would move down by one.
const CORVAPt& At(const CObjPtCloud& cloud, int width, int c, int r)
{
    return cloud.m_vPoints[static_cast<size_t>(r * width + c)];
}

// Puts a private CORVAApp and the fixture's document in place for the length of a test, so changed
// settings stay local. The override is declared after the application it points to, and is
// therefore destroyed before it.
struct CWU_RasterTest : orvena::test::ScannerCommandTest {
    CORVAApp app;
    CORVAAfxObject::ScopedOverride withApp{&doc, nullptr, &app};
};

// Rejection at confidence 0 or below the threshold, border tag 1 where the
// clipped window is not full, confidence + 100 (truncated) inside.
TEST_F(CWU_RasterTest, ConfidenceFilterTagsRejectedBorderAndInteriorPoints)
{
    const int w = 5, h = 4;
    // Corner (0, 0) has confidence 0, cell (2, 1) confidence 50, (3, 2) 12.75,
    // (1, 2) 3 (below a threshold of 5), everything else 60.
    auto confidence = [](int c, int r) -> float {
        if (c == 0 && r == 0)
            return 0.0f;
        if (c == 2 && r == 1)
            return 50.0f;
        if (c == 3 && r == 2)
            return 12.75f;
        if (c == 1 && r == 2)
            return 3.0f;
        return 60.0f;
    };
    // One filter run with the tags it should leave. Of the 20 points, a threshold of 5 rejects the
    // corner and the cell with confidence 3, which leaves 18; a threshold of 0 rejects the corner
    // alone, which leaves 19. With half 1 the window is 3 x 3: around (2, 1) it is full, so 50
    // becomes 150, while at (4, 1) it runs over the right edge and the tag is 1.
    struct Row {
        int half;
        int threshold;
        int corner, inner50, inner12, low, edge, lastCorner;
        int accepted;
    } rows[] = {
        {1, 5, -1, 150, 112, -1, 1, 1, 18},
        // Threshold 0 accepts every positive confidence, never a zero one.
        {1, 0, -1, 150, 112, 103, 1, 1, 19},
        // No window beyond the point itself: every accepted point is inside.
        {0, 5, -1, 150, 112, -1, 160, 160, 18},
        {-3, 5, -1, 150, 112, -1, 160, 160, 18},
        // A window wider than the raster is never full.
        {3, 5, -1, 1, 1, -1, 1, 1, 18},
        // A threshold above every confidence rejects all.
        {1, 61, -1, -1, -1, -1, -1, -1, 0},
    };
    for (const Row& row : rows) {
        // Each row needs a new cloud, because the filter replaces the tags that hold the packed
        // cell positions.
        CObjPtCloud cloud = RasterCloud(w, h, confidence);
        CORVAPixelArray pixels;
        ASSERT_TRUE(pixels.BuildFromCloud(cloud, true));
        // Without this, a line logged for an earlier row with the same count would satisfy the
        // search below.
        log.Clear();
        // The return value is 0 even for the last row, where no point is accepted.
        EXPECT_EQ(T().ConfidenceFilter(pixels, row.half, row.threshold), 0);
        const std::string where = "half " + std::to_string(row.half) + " threshold " + std::to_string(row.threshold);
        EXPECT_EQ(At(cloud, w, 0, 0).tag, row.corner) << where;
        EXPECT_EQ(At(cloud, w, 2, 1).tag, row.inner50) << where;
        EXPECT_EQ(At(cloud, w, 3, 2).tag, row.inner12) << where;
        EXPECT_EQ(At(cloud, w, 1, 2).tag, row.low) << where;
        EXPECT_EQ(At(cloud, w, 4, 1).tag, row.edge) << where;
        EXPECT_EQ(At(cloud, w, 4, 3).tag, row.lastCorner) << where;
        EXPECT_TRUE(
            log.Contains("Cloud contains " + std::to_string(row.accepted) + " points after confidence filter\n"))
            << where << "\n"
            << log.Text();
    }
}

// An empty cell next to a point keeps that point's window from being full;
// a NaN confidence is rejected.
TEST_F(CWU_RasterTest, ConfidenceFilterCountsOnlyOccupiedCellsAndRejectsNaN)
{
    const int w = 5, h = 5;
    auto confidence = [](int c, int r) -> float {
        if (c == 1 && r == 1)
            return -1.0f;   // empty cell
        if (c == 3 && r == 3)
            return std::numeric_limits<float>::quiet_NaN();
        return 40.0f;
    };
    CObjPtCloud cloud = RasterCloud(w, h, confidence);
    CORVAPixelArray pixels;
    ASSERT_TRUE(pixels.BuildFromCloud(cloud, true));
    T().ConfidenceFilter(pixels, 1, 10);
    // Goes through the pixel array instead of At: the empty cell (1, 1) shifts the indices of all
    // points after it. The tags seen here are the ones the filter has just written.
    auto tagAt = [&](int c, int r) { return pixels.GetCell(c, r)->tag; };
    EXPECT_EQ(tagAt(2, 2), 1);     // the empty (1, 1) is in its window
    EXPECT_EQ(tagAt(3, 2), 140);   // a rejected neighbour still occupies its cell
    EXPECT_EQ(tagAt(3, 3), -1);
    // 25 cells less the empty one make 24 points, and the NaN point is rejected, which leaves 23.
    EXPECT_TRUE(log.Contains("Cloud contains 23 points after confidence filter\n")) << log.Text();
}

// Only points with a tag of 0 or more get normals; a rejected point keeps
// its confidence in the normal; no valid point: SmoothRasterNormals fails.
TEST_F(CWU_RasterTest, RasterNormalsSkipRejectedPoints)
{
    const int w = 4, h = 4;
    // The raster is placed by the packed positions; the weights come after.
    CObjPtCloud cloud = RasterCloud(w, h, [](int, int) { return 30.0f; });
    CORVAPixelArray pixels;
    ASSERT_TRUE(pixels.BuildFromCloud(cloud, true));
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    // Index 5 is cell (1, 1) of the raster 4 cells wide, an inner point surrounded by valid
    // neighbours. It stays untouched because of its own tag, not for lack of points around it.
    cloud.m_vPoints[5].tag = -1;
    // The radius is 1.75 mm, three and a half cells, and the return value is the number of points
    // that received a normal: 16 - 1 = 15.
    const int set = T().ComputeAndSmoothNormals(pixels, 3.5f * Pitch);
    EXPECT_EQ(set, w * h - 1);
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        if (i == 5) {
            EXPECT_EQ(p.nx, 30.0f);
            continue;
        }
        // The plane is flat, so the normal lies along z. Its sign is left open, hence the absolute
        // value. An x near 0 shows that the confidence of 30 has been overwritten.
        EXPECT_NEAR(std::fabs(p.nz), 1.0f, 1e-5f) << i;
        EXPECT_NEAR(p.nx, 0.0f, 1e-5f) << i;
    }

    CObjPtCloud smooth = RasterCloud(w, h, [](int, int) { return 30.0f; });
    CORVAPixelArray smoothPixels;
    ASSERT_TRUE(smoothPixels.BuildFromCloud(smooth, true));
    for (CORVAPt& p : smooth.m_vPoints)
        p.tag = 0;
    EXPECT_EQ(T().SmoothRasterNormals(smoothPixels, smooth), 0);
    // The call also leaves the average point distance in the cloud, here the 0.5 mm between
    // neighbouring cells.
    EXPECT_NEAR(smooth.m_fAvgPointDistance, Pitch, 1e-5f);
    EXPECT_NEAR(std::fabs(smooth.m_vPoints[0].nz), 1.0f, 1e-5f);

    CObjPtCloud rejected = RasterCloud(w, h, [](int, int) { return 30.0f; });
    CORVAPixelArray rejectedPixels;
    ASSERT_TRUE(rejectedPixels.BuildFromCloud(rejected, true));
    for (CORVAPt& p : rejected.m_vPoints)
        p.tag = -1;
    EXPECT_EQ(T().SmoothRasterNormals(rejectedPixels, rejected), -1);
    // The failure leaves the confidence where it was, so nx still holds the 30 and not part of a
    // normal.
    EXPECT_EQ(rejected.m_vPoints[0].nx, 30.0f);
}

TEST_F(CWU_RasterTest, ScanCylinderIsInclusiveAndEachLimitHasItsFlag)
{
    auto point = [](float x, float y, float z) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.z = z;
        return p;
    };
    // A negative radius switches the radius limit off, while 0 is a real limit that admits the
    // axis. The bottom and top heights count only when their flag is exactly 1.
    auto settings = [](float radius, int doBottom, float bottom, int doTop, float top) {
        WU s;
        s.m_fCylRad = radius;
        s.m_nDoCylBottom = doBottom;
        s.m_fCylBottom = bottom;
        s.m_nDoCylTop = doTop;
        s.m_fCylTop = top;
        return s;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The radius rows use the 3-4-5 triangle: the point (3, 4) is exactly 5 from the axis, inside
    // for 5 and outside for 4.9. A NaN coordinate fails a limit that is switched on and has no
    // effect where the limit is off, so rewriting a comparison in its negated form can change
    // these rows.
    struct Row {
        const char* what;
        WU s;
        CORVAPt p;
        bool inside;
    } rows[] = {
        {"no limits", settings(-1.0f, 0, 14, 0, 35), point(1e6f, -1e6f, -1e6f), true},
        {"on the radius", settings(5.0f, 0, 0, 0, 0), point(3, 4, 0), true},
        {"beyond the radius", settings(4.9f, 0, 0, 0, 0), point(3, 4, 0), false},
        {"radius 0 at the axis", settings(0.0f, 0, 0, 0, 0), point(0, 0, 7), true},
        {"on the bottom", settings(-1.0f, 1, 14, 1, 35), point(0, 0, 14), true},
        {"below the bottom", settings(-1.0f, 1, 14, 1, 35), point(0, 0, 13.99f), false},
        {"below, bottom off", settings(-1.0f, 0, 14, 1, 35), point(0, 0, 2), true},
        {"on the top", settings(-1.0f, 1, 14, 1, 35), point(0, 0, 35), true},
        {"above the top", settings(-1.0f, 1, 14, 1, 35), point(0, 0, 35.01f), false},
        {"above, top off", settings(-1.0f, 1, 14, 0, 35), point(0, 0, 90), true},
        {"flag 2 is not 1", settings(-1.0f, 2, 14, 2, 35), point(0, 0, 90), true},
        {"NaN height, limits on", settings(-1.0f, 1, 14, 1, 35), point(0, 0, nan), false},
        {"NaN x, radius on", settings(5.0f, 0, 0, 0, 0), point(nan, 0, 0), false},
        {"NaN x, no limits", settings(-1.0f, 0, 0, 0, 0), point(nan, 0, 0), true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(T::IsInScanCylinder(r.s, r.p), r.inside) << r.what;
        // The same row is asked twice, first with the settings passed in, then through the
        // overload that takes them from the current application. Both must give the same answer.
        app.m_Settings.m_WU = r.s;
        EXPECT_EQ(T().IsInScanCylinder(r.p), r.inside) << r.what << " (application settings)";
    }
}

TEST_F(CWU_RasterTest, RemoveMarkedPointsKeepsOrderScanCodeAndSpacing)
{
    CObjPtCloud source = RasterCloud(6, 1, [](int, int) { return 1.0f; });
    // Any negative tag marks a point for removal, not just -1. The tags 0, 5, 100 and 1 stay,
    // which are the points at indices 0, 2, 4 and 5.
    const int32_t tags[] = {0, -1, 5, -2, 100, 1};
    for (size_t i = 0; i < 6; ++i)
        source.m_vPoints[i].tag = tags[i];
    CObjPtCloud output;
    EXPECT_EQ(T().RemoveMarkedPoints(source, output), 0);
    ASSERT_EQ(output.GetNumPoints(), 4);
    const float xs[] = {0.0f, 2 * Pitch, 4 * Pitch, 5 * Pitch};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(output.m_vPoints[i].x, xs[i]) << i;
    // The grid size is carried over unchanged although two points are gone; it describes the
    // raster, not the number of points.
    EXPECT_EQ(output.m_nScanGridSize, source.m_nScanGridSize);
    // The spacing is that of the full source. The kept points alone have gaps of 1.0 mm, so an
    // average taken from the output would differ from 0.5.
    EXPECT_NEAR(source.m_fAvgPointDistance, Pitch, 1e-5f);
    EXPECT_EQ(output.m_fAvgPointDistance, source.m_fAvgPointDistance);
    EXPECT_FLOAT_EQ(Box(output)[1], 5 * Pitch);
}

// ---- parameter dumps ----------------------------------------------------------

void Put(std::vector<uint8_t>& bytes, const void* value)
{
    const auto* b = static_cast<const uint8_t*>(value);
    // Appends the four bytes as they lie in memory, so the value must be exactly 4 bytes wide and
    // the dump has the byte order of the machine.
    bytes.insert(bytes.end(), b, b + 4);
}

// One point as a dump holds it: seven values of 4 bytes, 28 bytes in all.
struct DumpPoint {
    float x, y, z, nx, ny, nz;
    int32_t tag;
};

// Builds a dump in file order: six settings in bytes 0 to 23, filler up to DumpCloudOffset, the
// point count, 28 bytes per point and the spacing at the end. With no points the spacing follows
// the count directly.
std::vector<uint8_t> DumpBytes(float conf, float merge, int32_t smooth, int32_t border, int32_t split, int32_t skip,
                               const std::vector<DumpPoint>& points, float spacing)
{
    std::vector<uint8_t> bytes;
    Put(bytes, &conf);
    Put(bytes, &merge);
    for (int32_t v : {smooth, border, split, skip})
        Put(bytes, &v);
    // The filler is not zero, so a reader that took a value from the gap would not get a harmless
    // 0.
    bytes.resize(T::DumpCloudOffset, 0xCD);
    const int32_t n = static_cast<int32_t>(points.size());
    Put(bytes, &n);
    for (const DumpPoint& p : points) {
        for (float v : {p.x, p.y, p.z, p.nx, p.ny, p.nz})
            Put(bytes, &v);
        Put(bytes, &p.tag);
    }
    Put(bytes, &spacing);
    return bytes;
}

struct CWU_DumpTest : CWU_RasterTest {
    void SetUp() override
    {
        // Each of the six values differs from the one the dumps below put in its place, so a field
        // that is not replaced shows up.
        WU& s = app.m_Settings.m_WU;
        s.m_fConfFilter = 0.3f;
        s.m_fMergeRad = 0.05f;
        s.m_nSmoothVal = 2;
        s.m_nBorderFilter = 0;
        s.m_nSplitLimit = -1;
        s.m_nSkipVal = 1;
        s.m_fCylTop = 35.0f;
        // Taken last, after every change, as the state a failed read has to leave behind.
        before = s;
    }
    std::filesystem::path Write(const std::vector<uint8_t>& bytes, const std::string& name = "scan.spd")
    {
        const std::filesystem::path path = log.services.env.root / name;
        // Truncates, so a shorter dump under the same name leaves no bytes of the longer one. The
        // stream closes when the function returns, and the caller can read the complete file at
        // once.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void ExpectUnchanged(const std::string& where)
    {
        // Comparing the bytes of the whole structure also covers the settings that no test names.
        EXPECT_EQ(0, std::memcmp(&app.m_Settings.m_WU, &before, sizeof(WU))) << where;
        EXPECT_EQ(Count(), 0) << where;
    }
    WU before;
};

TEST_F(CWU_DumpTest, AWholeDumpReplacesTheSixSettingsAndAddsTheCloud)
{
    // The last point carries a tag of -1: reading a dump keeps rejected points and their tags.
    const std::vector<DumpPoint> points = {{1, 2, 3, 0, 0, 1, 100}, {4, 5, 6, 0, 1, 0, 1}, {-1, 0, 2, 1, 0, 0, -1}};
    const auto path = Write(DumpBytes(0.6f, 0.08f, 5, 12, 300, 2, points, 0.25f));
    EXPECT_EQ(T().ReadDumpFile(path), T::DumpRead);
    const WU& s = app.m_Settings.m_WU;
    EXPECT_FLOAT_EQ(s.m_fConfFilter, 0.6f);
    EXPECT_FLOAT_EQ(s.m_fMergeRad, 0.08f);
    EXPECT_EQ(s.m_nSmoothVal, 5);
    EXPECT_EQ(s.m_nBorderFilter, 12);
    EXPECT_EQ(s.m_nSplitLimit, 300);
    EXPECT_EQ(s.m_nSkipVal, 2);
    EXPECT_FLOAT_EQ(s.m_fCylTop, 35.0f);   // not in a dump

    const auto dumps = WithStatus("Imported");
    ASSERT_EQ(dumps.size(), 1u);
    ASSERT_EQ(Count(), 1);
    auto* cloud = dynamic_cast<CObjPtCloud*>(dumps[0]);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName(), "Dump");
    ASSERT_EQ(cloud->GetNumPoints(), 3);
    EXPECT_EQ(cloud->m_vPoints[1].y, 5.0f);
    EXPECT_EQ(cloud->m_vPoints[2].tag, -1);
    // The spacing comes from the file and is not measured; the first two points are more than 5 mm
    // apart.
    EXPECT_EQ(cloud->m_fAvgPointDistance, 0.25f);
    // The box is not stored in the dump and has to follow from the points: the lowest x is -1, the
    // highest y is 5.
    EXPECT_FLOAT_EQ(Box(*cloud)[0], -1.0f);
    EXPECT_FLOAT_EQ(Box(*cloud)[3], 5.0f);

    // The old line must show the values from SetUp, so they have to be read before the new ones
    // are assigned.
    EXPECT_TRUE(
        log.Contains("Old parameters: Conf. filter = 0.300000, merge Radius = 0.050000, smoothing = 2, "
                     "border filter = 0, split limit = -1, skip value = 1\n"))
        << log.Text();
    EXPECT_TRUE(
        log.Contains("New parameters: Conf. filter = 0.600000, merge Radius = 0.080000, smoothing = 5, "
                     "border filter = 12, split limit = 300, skip value = 2\n"))
        << log.Text();
    EXPECT_TRUE(log.services.ui.Done());
}

TEST_F(CWU_DumpTest, AnEmptyCloudIsStillAddedAndTheSettingsReplaced)
{
    // Zeros and a spacing of -1 are accepted as they are; a count of 0 is a complete cloud, not a
    // damaged one.
    const auto path = Write(DumpBytes(0.5f, 0.1f, 0, 3, 0, 4, {}, -1.0f));
    EXPECT_EQ(T().ReadDumpFile(path), T::DumpRead);
    EXPECT_EQ(app.m_Settings.m_WU.m_nSkipVal, 4);
    EXPECT_EQ(app.m_Settings.m_WU.m_nSplitLimit, 0);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetName(), "Dump");
    EXPECT_EQ(dynamic_cast<CObjPtCloud*>(doc.GetObjects().GetFirst())->GetNumPoints(), 0);
}

// A dump cut anywhere before its last byte, a count beyond the file, and a
// parameter that is no number: the message, and nothing changes.
TEST_F(CWU_DumpTest, AShortOrDamagedDumpChangesNothing)
{
    const std::vector<DumpPoint> points = {{1, 2, 3, 0, 0, 1, 100}, {4, 5, 6, 0, 1, 0, 1}};
    const std::vector<uint8_t> whole = DumpBytes(0.6f, 0.08f, 5, 12, 300, 2, points, 0.25f);
    std::vector<std::vector<uint8_t>> bad;
    // The cuts take DumpCloudOffset as 256: 3 and 10 end inside a setting, 24 has all six settings
    // and nothing else, 259 lacks one byte of the count, 260 has no points and 288 has one of two.
    // The last two drop the spacing or its final byte. At 24 and beyond the settings are readable
    // but must not be applied, so the whole file has to be read first.
    for (size_t cut : {size_t(0), size_t(3), size_t(10), size_t(23), size_t(24), size_t(255), size_t(256), size_t(259),
                       size_t(260), size_t(260 + 28), whole.size() - 4, whole.size() - 1})
        bad.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<uint8_t> huge = whole;
    // 2^30 points of 28 bytes are 7 * 2^32 bytes, which wraps to 0 in 32 bits. The comparison with
    // the file size therefore needs a wider type.
    const int32_t count = 1 << 30;
    std::memcpy(huge.data() + T::DumpCloudOffset, &count, 4);
    bad.push_back(huge);
    std::vector<uint8_t> negative = whole;
    // A negative count needs its own test: -2 * 28 = -56 would count as less than any file size.
    const int32_t minus = -2;
    std::memcpy(negative.data() + T::DumpCloudOffset, &minus, 4);
    bad.push_back(negative);
    // These two files have their full length; the values alone are at fault, yet the result and
    // the message are those of a short dump.
    bad.push_back(DumpBytes(0.6f, std::numeric_limits<float>::quiet_NaN(), 5, 12, 300, 2, points, 0.25f));
    bad.push_back(DumpBytes(std::numeric_limits<float>::infinity(), 0.08f, 5, 12, 300, 2, points, 0.25f));

    for (size_t i = 0; i < bad.size(); ++i) {
        const auto path = Write(bad[i]);
        log.services.ui.ExpectMessage(T::DumpShortMessage);
        EXPECT_EQ(T().ReadDumpFile(path), T::DumpShort) << i << " (" << bad[i].size() << " bytes)";
        EXPECT_TRUE(log.services.ui.Done()) << i;
        ExpectUnchanged("case " + std::to_string(i));
    }
    // The log is not cleared between the cases, so this covers them all: neither the old nor the
    // new parameters are logged for a failed read.
    EXPECT_FALSE(log.Contains("parameters:")) << log.Text();

    // A file that cannot be opened ends without a word.
    EXPECT_EQ(T().ReadDumpFile(log.services.env.root / "missing.spd"), T::DumpNotOpened);
    EXPECT_TRUE(log.services.ui.Done());
    ExpectUnchanged("missing");
}

TEST_F(CWU_DumpTest, ReadDumpAsksInTheDataFolderAndCancelDoesNothing)
{
    // A valid dump exists before the dialog is cancelled, so an unchanged state comes from the
    // cancel and not from a lack of data.
    const auto path = Write(DumpBytes(0.7f, 0.06f, 1, 2, 3, 4, {}, 0.0f));
    log.services.ui.ExpectOpenFiles([](const orvena::platform::FileDialogRequest& r, auto&) {
        EXPECT_EQ(r.title, "Read Dump");
        // Ends the callback before the filters are indexed, since reading past the end of the
        // vector would be undefined. Returning false cancels the dialog.
        if (r.filters.size() != 2u) {
            ADD_FAILURE() << r.filters.size() << " filters";
            return false;
        }
        EXPECT_EQ(r.filters[0].first, "Dump Files (*.spd)");
        EXPECT_EQ(r.filters[0].second, "*.spd");
        EXPECT_EQ(r.filters[1].first, "All Files (*.*)");
        EXPECT_EQ(r.filters[1].second, "*.*");
        EXPECT_FALSE(r.allowMultiple);
        return false;
    });
    T().ReadDump();
    ExpectUnchanged("cancel");

    // The second dialog returns the path, and the same call now goes on to read it: the skip value
    // becomes 4 and the empty cloud is added.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    T().ReadDump();
    EXPECT_EQ(app.m_Settings.m_WU.m_nSkipVal, 4);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(log.services.ui.Done());
}

}   // namespace
