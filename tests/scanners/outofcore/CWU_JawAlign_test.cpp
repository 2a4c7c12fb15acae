// Jaw alignment of stump scans: the alignment info file, the stump cut, the
// top point, and the whole alignment on the synthetic jaw cut into two jaw
// scans and two stump scans whose stumps were moved away.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/NumericLocale.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/outofcore/CWU_JawAlign.h"
#include "scanners/outofcore/OutOfCoreJawAlignCommands.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::ScannerCommandTest;

// Sets the position, an upward nz and a certain tag; the other fields stay as CORVAPt constructs
// them.
CORVAPt PointAt(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nz = 1.0f;
    p.tag = 100;
    return p;
}

CObjPtCloud CloudOf(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    // The box is computed after the last point because it has to cover them all. A test that
    // appends more points afterwards must compute it again.
    cloud.ComputeBoundingBox();
    return cloud;
}

// A flat square patch of n x n points at the pitch, its corner at (x0, y0, z).
std::vector<CORVAPt> Patch(float x0, float y0, float z, int n, float pitch)
{
    std::vector<CORVAPt> points;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            points.push_back(PointAt(x0 + pitch * static_cast<float>(i), y0 + pitch * static_cast<float>(j), z));
    return points;
}

// ---- alignment info -------------------------------------------------------------------------

struct InfoCase {
    const char* name;
    const char* text;
    // The status expected from the parser: 0 for an accepted text, -1 for a refused one.
    int result;
    std::vector<float> info;   // on success
};

class AlignmentInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(AlignmentInfo, ReadsCompleteFilesAndRefusesTheRestUnchanged)
{
    const InfoCase& c = GetParam();
    // The 7 is a marker. Success has to replace it, even by an empty list when NumObj is 0, and a
    // refusal has to leave it as it was.
    std::vector<float> info{7.0f};
    EXPECT_EQ(CWU_JawAlign::ParseAlignmentInfo(c.text, info), c.result);
    if (c.result == 0)
        EXPECT_EQ(info, c.info);
    else
        EXPECT_EQ(info, std::vector<float>{7.0f});
}

// Each object yields four values in the order GlobalX, GlobalY, FineX, FineY, so object k, counted
// from 1, starts at index 4 * (k - 1). FineY of the second object, 8e1, becomes entry 7 with the
// value 80.
const char* const TwoObjects =
    "[General]\nNumObj=2\n"
    "[Object1]\nGlobalX=1.5\nGlobalY=-2\nFineX=3.25\nFineY=4\n"
    "[Object2]\nGlobalX=5\nGlobalY=6\nFineX=7\nFineY=8e1\n";

// The accepted cases show that names ignore case, that blanks around names and values are skipped
// and that quotes around a value are dropped. In the refused ones a value is absent, has a tail as
// in 1x or 2mm, or is not a finite float; 1e60 is beyond the float range of about 3.4e38. The huge
// count has to fail at Object2, so storage must not be sized from the count alone: 4 billion
// floats would take 16 GB.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlignmentInfo,
    ::testing::Values(
        InfoCase{"TwoObjects", TwoObjects, 0, {1.5f, -2.0f, 3.25f, 4.0f, 5.0f, 6.0f, 7.0f, 80.0f}},
        InfoCase{"NamesWithoutCaseAndBlanks",
                 "[general]\n numobj = 1 \n[OBJECT1]\nglobalx= 1\nGLOBALY =2\nfinex=3\nFineY=\"4\"\n",
                 0,
                 {1.0f, 2.0f, 3.0f, 4.0f}},
        InfoCase{"NoObjects", "[General]\nNumObj=0\n", 0, {}}, InfoCase{"NoFile", "", -1, {}},
        InfoCase{"NoCount", "[General]\nOther=1\n", -1, {}}, InfoCase{"EmptyCount", "[General]\nNumObj=\n", -1, {}},
        InfoCase{"NegativeCount", "[General]\nNumObj=-1\n", -1, {}},
        InfoCase{"TextCount", "[General]\nNumObj=two\n", -1, {}},
        InfoCase{"CountWithTail", "[General]\nNumObj=1x\n[Object1]\nGlobalX=1\nGlobalY=2\nFineX=3\nFineY=4\n", -1, {}},
        InfoCase{"HugeCountFailsAtItsFirstMissingObject",
                 "[General]\nNumObj=1000000000\n[Object1]\nGlobalX=1\nGlobalY=2\nFineX=3\nFineY=4\n",
                 -1,
                 {}},
        InfoCase{"MissingKey",
                 "[General]\nNumObj=2\n[Object1]\nGlobalX=1\nGlobalY=2\nFineX=3\nFineY=4\n"
                 "[Object2]\nGlobalX=5\nGlobalY=6\nFineX=7\n",
                 -1,
                 {}},
        InfoCase{"EmptyValue", "[General]\nNumObj=1\n[Object1]\nGlobalX=1\nGlobalY=\nFineX=3\nFineY=4\n", -1, {}},
        InfoCase{"TextValue", "[General]\nNumObj=1\n[Object1]\nGlobalX=left\nGlobalY=2\nFineX=3\nFineY=4\n", -1, {}},
        InfoCase{"ValueWithUnit", "[General]\nNumObj=1\n[Object1]\nGlobalX=1\nGlobalY=2mm\nFineX=3\nFineY=4\n", -1, {}},
        InfoCase{"NotANumber", "[General]\nNumObj=1\n[Object1]\nGlobalX=nan\nGlobalY=2\nFineX=3\nFineY=4\n", -1, {}},
        InfoCase{"Infinite", "[General]\nNumObj=1\n[Object1]\nGlobalX=1\nGlobalY=2\nFineX=inf\nFineY=4\n", -1, {}},
        InfoCase{"OutOfRange", "[General]\nNumObj=1\n[Object1]\nGlobalX=1e60\nGlobalY=2\nFineX=3\nFineY=4\n", -1, {}}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

TEST(AlignmentInfoLocale, NumbersFollowTheProgramsDecimalSeparator)
{
    // Makes the comma the decimal separator until the end of the test, so 1,5 reads as 1.5 while
    // the point in 1.5 becomes an unread tail.
    NumericLocale::Scope german(NumericLocale::German);
    std::vector<float> info;
    EXPECT_EQ(CWU_JawAlign::ParseAlignmentInfo(
                  "[General]\nNumObj=1\n[Object1]\nGlobalX=1,5\nGlobalY=2\nFineX=3\nFineY=4\n", info),
              0);
    EXPECT_EQ(info, (std::vector<float>{1.5f, 2.0f, 3.0f, 4.0f}));
    // Read as far as it goes this would be 1: refused instead.
    EXPECT_EQ(CWU_JawAlign::ParseAlignmentInfo(
                  "[General]\nNumObj=1\n[Object1]\nGlobalX=1.5\nGlobalY=2\nFineX=3\nFineY=4\n", info),
              -1);
}

TEST(AlignmentInfoFile, ReadsAFileAndRefusesAMissingOne)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "cwu_jawalign_info";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "two.aln";
    {
        // The stream lives in its own block, so the file is flushed and closed before it is read.
        std::ofstream out(path, std::ios::binary);
        out << TwoObjects;
    }
    std::vector<float> info;
    EXPECT_EQ(CWU_JawAlign::ReadAlignmentFile(path, info), 0);
    EXPECT_EQ(info.size(), 8u);
    // A missing file must leave the list alone: the 2 × 4 = 8 values of the read before are still
    // there afterwards.
    EXPECT_EQ(CWU_JawAlign::ReadAlignmentFile(dir / "missing.aln", info), -1);
    EXPECT_EQ(info.size(), 8u);
    std::filesystem::remove_all(dir);
}

// ---- stump cut and top point --------------------------------------------------------------

TEST(ExtractStump, GathersStrictlyInsideTheRadius)
{
    // Two scans, spacing 1: points at 14.9 and exactly 15 from (0, 0).
    CObjPtCloud a = CloudOf({PointAt(14.9f, 0, 0), PointAt(15.0f, 0, 0), PointAt(0, 15.0f, 0), PointAt(13.9f, 0, 0)});
    CObjPtCloud b = CloudOf({PointAt(0, 14.9f, 0), PointAt(0, 13.9f, 0), PointAt(-15.0f, 0, 0)});
    CWU_JawAlign align;
    CObjPtCloud out;
    // The three points at exactly 15 drop out. That leaves a pair near (14, 0) from scan a and a
    // pair near (0, 14) from scan b, at least 19.6 mm apart and so far beyond the split distance.
    EXPECT_EQ(align.ExtractStump({&a, &b}, out, 0.0f, 0.0f, 15.0f), 0);
    EXPECT_EQ(out.GetToolIndex(), -1);
    // Spacing 1 and 1: parts split at 2; the two pairs are 2 points each,
    // the first listed (from scan a) wins.
    ASSERT_EQ(out.GetNumPoints(), 2);
    // 225 is 15 squared. The points of scan b have x = 0 or -15, so x > 13 singles out the pair of
    // scan a.
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_LT(p.x * p.x + p.y * p.y, 225.0f);
        EXPECT_GT(p.x, 13.0f);
    }
}

TEST(ExtractStump, KeepsTheFirstOfTwoEqualPartsAndIsEmptyWithoutPoints)
{
    // The patches run from x = -8 to -4.2 and from 4 to 7.8, all within 15 mm of the origin and
    // 8.2 mm apart. Both have 400 points, so their order in the scan decides which one is kept.
    CObjPtCloud scan = CloudOf(Patch(-8.0f, -2.0f, 0.0f, 20, 0.2f));
    scan.AppendCloud(CloudOf(Patch(4.0f, -2.0f, 0.0f, 20, 0.2f)));
    scan.ComputeBoundingBox();
    CWU_JawAlign align;
    CObjPtCloud out;
    EXPECT_EQ(align.ExtractStump({&scan}, out, 0.0f, 0.0f, 15.0f), 0);
    ASSERT_EQ(out.GetNumPoints(), 400);
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_LT(p.x, 0.0f);

    // out still holds the 400 points of the call before. With nothing in reach the call succeeds
    // and must empty it, so a caller learns of a missing stump from the point count and not from
    // the status.
    EXPECT_EQ(align.ExtractStump({&scan}, out, 100.0f, 100.0f, 15.0f), 0);
    EXPECT_EQ(out.GetNumPoints(), 0);
}

TEST(FindTopPoint, TakesTheHighestPointNearTheLineAboveTheLowest)
{
    // Spacing 0.2: the search reaches 1 mm from the line.
    std::vector<CORVAPt> points = Patch(-2.0f, -2.0f, 0.0f, 21, 0.2f);
    points.push_back(PointAt(0.5f, 0.0f, 3.0f));
    points.push_back(PointAt(0.0f, 0.5f, 3.0f));   // as high, later
    points.push_back(PointAt(1.6f, 0.0f, 9.0f));   // higher, too far
    CObjPtCloud cloud = CloudOf(points);
    CWU_JawAlign align;
    float top[3], direction[3];
    // Both points of height 3 are 0.5 mm from the line, and of equally high ones the first in the
    // cloud wins. The point of height 9 is 1.6 mm away and does not count.
    ASSERT_EQ(align.FindTopPoint(cloud, 0.0f, 0.0f, top, direction), 0);
    EXPECT_FLOAT_EQ(top[0], 0.5f);
    EXPECT_FLOAT_EQ(top[1], 0.0f);
    EXPECT_FLOAT_EQ(top[2], 3.0f);
    EXPECT_EQ(direction[0], 0.0f);
    EXPECT_EQ(direction[1], 0.0f);
    EXPECT_EQ(direction[2], 1.0f);

    // Near the line nothing lies strictly above the lowest point; the one
    // higher point is too far from it.
    std::vector<CORVAPt> flat = Patch(-2.0f, -2.0f, 0.0f, 21, 0.2f);
    flat.push_back(PointAt(1.8f, 1.8f, 5.0f));
    CObjPtCloud level = CloudOf(flat);
    // The raised point is 2.8 × 1.41 = 3.96 mm from this line, so only the flat patch is in reach.
    // The two calls below fail because no point is near the line or the cloud has none.
    EXPECT_EQ(align.FindTopPoint(level, -1.0f, -1.0f, top, direction), -1);
    EXPECT_EQ(align.FindTopPoint(cloud, 20.0f, 20.0f, top, direction), -1);
    CObjPtCloud empty;
    EXPECT_EQ(align.FindTopPoint(empty, 0.0f, 0.0f, top, direction), -1);
}

// ---- the alignment on a jaw --------------------------------------------------------------

// The synthetic jaw as a cloud whose point colours number its points, cut
// into two overlapping jaw scans (the second moved a little) and two stumps
// cut out of it, turned about the vertical and set down elsewhere, split
// into two overlapping stump scans (the second moved a little).
struct JawCase {
    std::vector<CORVAPt> truth;   // the jaw, point i has colour i
    CObjPtCloud jaw[2];
    CObjPtCloud stumps[2];
    // Four numbers per stump, laid out as in the info file: x and y of its centre on the jaw, then
    // x and y of the place where it was set down in the stump scans.
    std::vector<float> info;
    // Points of the truth in each stump, counted once even where both stump scans contain them.
    std::vector<int> stumpSizes;
};

// p -> Rz(angle)·(p - centre) + target, normals turned along.
CORVAPt Moved(const CORVAPt& p, float angleDeg, const float* centre, const float* target)
{
    const float a = angleDeg * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    // Copying first carries colour and tag along, so a moved point can still be traced to its
    // place in the truth. For example, at 90° with centre (1, 0, 0) and target (5, 5, 0), the
    // point (2, 0, 0) is 1 mm along x from the centre and goes to (5, 6, 0).
    CORVAPt q = p;
    const float x = p.x - centre[0], y = p.y - centre[1];
    q.x = c * x - s * y + target[0];
    q.y = s * x + c * y + target[1];
    q.z = p.z - centre[2] + target[2];
    q.nx = c * p.nx - s * p.ny;
    q.ny = s * p.nx + c * p.ny;
    return q;
}

const JawCase& Jaw()
{
    // Built on the first call and then shared by the tests of the process. It is const, so a test
    // must add copies of its clouds to a document.
    static const JawCase jawCase = [] {
        JawCase j;
        // Refined so that steep crown flanks are sampled as densely as the
        // rest: a stump then stays one connected part.
        CObjTriMesh coarse = orvena::test::MakeSyntheticJaw(12000);
        CObjTriMesh mesh;
        CORVARefineMesh refine;
        refine.RefineToEdgeLength(coarse, mesh, 0.8f, nullptr);
        mesh.UpdateNormals(0);
        CObjPtCloud all;
        CORVAEditFunc edit;
        edit.CopyMeshPointsToCloud(mesh, all);
        for (size_t i = 0; i < all.m_vPoints.size(); ++i) {
            // The index travels with the point through cutting, moving and merging, so
            // LargestDeviation can find its true place whatever its position in the resulting
            // cloud.
            all.m_vPoints[i].colour = static_cast<uint32_t>(i);
            all.m_vPoints[i].tag = 100;
        }
        j.truth = all.m_vPoints;

        // The jaw scans: x < 12 as it is, x > -12 turned by 0.6° and shifted.
        const float none[3] = {0, 0, 0};
        const float shift[3] = {0.25f, -0.2f, 0.15f};
        for (const CORVAPt& p : j.truth) {
            // Points with x between -12 and 12 go into both scans and form the 24 mm overlap by
            // which the scans can be matched. Every point meets at least one of the two
            // conditions, so none is lost.
            if (p.x < 12.0f)
                j.jaw[0].AddPoint(p);
            if (p.x > -12.0f)
                j.jaw[1].AddPoint(Moved(p, 0.6f, none, shift));
        }

        // Stump centres: the highest point on either side of the arch's
        // front, where the arch bends, so that no turn of a stump fits as
        // well as the true one.
        float xmin, xmax, ymin, ymax, zmin, zmax;
        all.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        const float front = 0.5f * (ymin + ymax);
        int best[2] = {-1, -1};
        for (size_t i = 0; i < j.truth.size(); ++i) {
            const CORVAPt& p = j.truth[i];
            const float sideX = std::fabs(p.x);
            // Side -1 passes over points in the half with small y and points less than 8 mm or
            // more than 22 mm from the middle. The rest belong to side 0 for negative x and to
            // side 1 otherwise; of equally high points the first is kept.
            const int side = p.y < front || sideX < 8.0f || sideX > 22.0f ? -1 : p.x < 0.0f ? 0 : 1;
            if (side >= 0 && (best[side] < 0 || p.z > j.truth[static_cast<size_t>(best[side])].z))
                best[side] = static_cast<int>(i);
        }
        const float angles[2] = {35.0f, -50.0f};
        // The two places are about 82 mm apart, so stumps of 7 mm radius stay clearly separate
        // parts in the stump scans.
        const float places[2][3] = {{-40.0f, 10.0f, 2.0f}, {40.0f, -10.0f, -3.0f}};
        const float scanShift[3] = {0.2f, 0.15f, -0.1f};
        for (int k = 0; k < 2; ++k) {
            const CORVAPt& c = j.truth[static_cast<size_t>(best[k])];
            const float centre[3] = {c.x, c.y, c.z};
            int size = 0;
            for (const CORVAPt& p : j.truth) {
                const float dx = p.x - c.x, dy = p.y - c.y;
                // 49 is 7 squared: a stump is whatever lies strictly within 7 mm of its centre
                // seen from above, at any height.
                if (dx * dx + dy * dy >= 49.0f)
                    continue;
                ++size;
                const CORVAPt q = Moved(p, angles[k], centre, places[k]);
                // The cut is made after the turn and measured from the new place. Points between
                // -1.5 and 1.5 go into both stump scans, an overlap of 3 mm.
                const float local = q.x - places[k][0];
                if (local < 1.5f)
                    j.stumps[0].AddPoint(q);
                // This turn is about the origin and not about the stump. At roughly 41 mm from it,
                // 0.8° moves the stump by about 0.58 mm, and scanShift comes on top.
                if (local > -1.5f)
                    j.stumps[1].AddPoint(Moved(q, 0.8f, none, scanShift));
            }
            j.stumpSizes.push_back(size);
            j.info.insert(j.info.end(), {c.x, c.y, places[k][0], places[k][1]});
        }
        for (CObjPtCloud* cloud : {&j.jaw[0], &j.jaw[1], &j.stumps[0], &j.stumps[1]}) {
            cloud->m_bHasNormals = 1;
            cloud->ComputeBoundingBox();
        }
        return j;
    }();
    return jawCase;
}

// The largest distance of the cloud's points from where their colours say
// they belong.
float LargestDeviation(const CObjPtCloud& cloud, const std::vector<CORVAPt>& truth)
{
    // An empty cloud gives 0, so a small deviation means little without a check of the point
    // count. at() throws if a colour is not an index into the truth.
    float largest = 0.0f;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const CORVAPt& t = truth.at(p.colour);
        largest = std::max(largest, std::sqrt((p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y) +
                                              (p.z - t.z) * (p.z - t.z)));
    }
    return largest;
}

std::string WriteInfo(const std::filesystem::path& path, const std::vector<float>& info)
{
    std::ofstream out(path, std::ios::binary);
    out << "[General]\nNumObj=" << info.size() / 4 << "\n";
    // Nine significant digits are enough for a float to be read back unchanged.
    out.precision(9);
    // Sections count from 1. An empty list writes NumObj=0 and no section, which the parser
    // accepts as a file without stumps.
    for (size_t k = 0; k < info.size() / 4; ++k)
        out << "[Object" << k + 1 << "]\nGlobalX=" << info[4 * k] << "\nGlobalY=" << info[4 * k + 1]
            << "\nFineX=" << info[4 * k + 2] << "\nFineY=" << info[4 * k + 3] << "\n";
    return path.string();
}

class JawAlignCommand : public ScannerCommandTest {
protected:
    void SetUp() override
    {
        orvena::scanners::RegisterOutOfCoreJawAlignCommands();
        std::filesystem::create_directories(dir);
        const JawCase& j = Jaw();
        const char* names[4] = {"Jaw A", "Jaw B", "Stumps A", "Stumps B"};
        const CObjPtCloud* clouds[4] = {&j.jaw[0], &j.jaw[1], &j.stumps[0], &j.stumps[1]};
        // The tests rely on this order: scans[0] and scans[1] are the jaw scans, scans[2] and
        // scans[3] the stump scans.
        for (int i = 0; i < 4; ++i) {
            scans[i] = Add(CObjPtCloud(*clouds[i]), names[i]);
            scans[i]->SetStatus("Scan");
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void RunWith(const std::vector<float>& info, std::vector<CORVAObject*> jaws, std::vector<CORVAObject*> stumps)
    {
        // The answer to the file dialog has to be queued before the command starts, since the
        // command asks for the file while it runs.
        log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{WriteInfo(dir / "jaw.aln", info)});
        RunSecondStage(orvena::scanners::cmd::JawAlignStumpScans, std::move(jaws), std::move(stumps));
    }

    // Ids, names, statuses and points of the document's objects, in order.
    struct Entry {
        int id;
        std::string name, status;
        // Six floats per point, position and normal. Tags and colours are not recorded, so a
        // change in them alone goes unnoticed.
        std::vector<float> coords;
    };
    std::vector<Entry> Snapshot() const
    {
        std::vector<Entry> entries;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
            Entry e{o->GetId(), o->GetName(), o->GetStatus(), {}};
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(o))
                for (const CORVAPt& p : cloud->m_vPoints)
                    e.coords.insert(e.coords.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz});
            entries.push_back(std::move(e));
        }
        return entries;
    }
    static void ExpectSame(const std::vector<Entry>& a, const std::vector<Entry>& b)
    {
        // A failed ASSERT_EQ leaves only this helper, not the calling test; it keeps the loop from
        // reading past the end of the shorter list.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].id, b[i].id);
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_EQ(a[i].status, b[i].status);
            EXPECT_TRUE(a[i].coords == b[i].coords) << a[i].name;
        }
    }

    // The process id keeps test processes that run at the same time from deleting each other's
    // files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cwu_jawalign_" + std::to_string(::getpid()));
    CObjPtCloud* scans[4] = {};
};

TEST_F(JawAlignCommand, StumpsLandOnTheJawAndUndoRestoresTheScans)
{
    const JawCase& j = Jaw();
    const auto before = Snapshot();
    RunWith(j.info, {scans[0], scans[1]}, {scans[2], scans[3]});
    EXPECT_TRUE(log.services.ui.Done());
    ASSERT_TRUE(log.services.ui.FileDialogsDone());
    const auto& dialog = log.services.ui.FileDialogs().front();
    EXPECT_EQ(dialog.title, "Read Alignment Information");
    ASSERT_EQ(dialog.filters.size(), 1u);
    EXPECT_EQ(dialog.filters.front().first, "Alignment Info (*.aln)");
    EXPECT_EQ(dialog.filters.front().second, "*.aln");

    const auto aligned = WithStatus("Jaw Aligned");
    ASSERT_EQ(aligned.size(), 4u);
    // Four results and four objects in all: none of the input scans may remain beside them.
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(aligned[0]->GetName(), "Jaw A");
    EXPECT_EQ(aligned[1]->GetName(), "Jaw B");
    EXPECT_EQ(aligned[2]->GetName(), "Stump 1");
    EXPECT_EQ(aligned[3]->GetName(), "Stump 2");
    for (int i = 0; i < 2; ++i) {
        auto* jaw = static_cast<CObjPtCloud*>(aligned[static_cast<size_t>(i)]);
        EXPECT_EQ(jaw->GetNumPoints(), j.jaw[i].GetNumPoints());
        // The first jaw scan was cut without being moved, so it sets the frame in which the truth
        // is measured. The second starts with a shift of about 0.35 mm and a turn, so it cannot
        // meet 0.05 unless it is matched to the first.
        EXPECT_LE(LargestDeviation(*jaw, j.truth), 0.05f) << jaw->GetName();
        auto* stump = static_cast<CObjPtCloud*>(aligned[static_cast<size_t>(2 + i)]);
        // Every point of the stump, its overlap twice.
        EXPECT_GT(stump->GetNumPoints(), j.stumpSizes[static_cast<size_t>(i)]);
        EXPECT_LE(LargestDeviation(*stump, j.truth), 0.05f) << stump->GetName();
    }
    EXPECT_TRUE(log.Contains("Split Stumpscan: "));
    EXPECT_TRUE(log.Contains("Jaw Alignment: "));

    // The snapshots include the ids, so undo must restore the scans under their old ids and in
    // their old order, not only their points.
    doc.m_Undo.Undo();
    ExpectSame(Snapshot(), before);
}

TEST_F(JawAlignCommand, WithoutStumpsTheJawScansAreMatchedAndTheStumpScansLeave)
{
    // An empty list is a valid file with no objects. The command must still match the jaw scans
    // and take the stump scans out of the document, which leaves two objects.
    RunWith({}, {scans[0], scans[1]}, {scans[2], scans[3]});
    const auto aligned = WithStatus("Jaw Aligned");
    ASSERT_EQ(aligned.size(), 2u);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(aligned[1]->GetName(), "Jaw B");
    EXPECT_LE(LargestDeviation(*static_cast<CObjPtCloud*>(aligned[1]), Jaw().truth), 0.05f);
}

TEST_F(JawAlignCommand, FailuresChangeNothing)
{
    const JawCase& j = Jaw();
    const auto before = Snapshot();
    struct Failure {
        const char* name;
        std::vector<float> info;
        std::vector<CORVAObject*> jaws, stumps;
    };
    std::vector<float> nowhere = j.info;
    nowhere[2] = 500.0f;   // no stump-scan point near it
    // Index 4 is GlobalX of the second stump, its place on the jaw, while index 2 above is FineX
    // of the first. The first stump is still good here, yet the command has to fail as a whole and
    // leave nothing of it behind.
    std::vector<float> noJawTop = j.info;
    noJawTop[4] = 500.0f;
    const std::vector<Failure> failures{
        {"one jaw scan", j.info, {scans[0]}, {scans[2], scans[3]}},
        {"one stump scan", j.info, {scans[0], scans[1]}, {scans[2]}},
        {"no stump there", nowhere, {scans[0], scans[1]}, {scans[2], scans[3]}},
        {"no jaw top there", noJawTop, {scans[0], scans[1]}, {scans[2], scans[3]}},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        log.services.ui.ExpectMessage("Jaw Alignment failed");
        RunWith(f.info, f.jaws, f.stumps);
        EXPECT_TRUE(log.services.ui.Done());
        ExpectSame(Snapshot(), before);
        // An empty undo stack shows that a failed run does not leave a step that would undo
        // nothing.
        EXPECT_TRUE(doc.m_Undo.IsEmpty());
    }

    // Cancel and a refused file: nothing happens, nothing is shown.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    RunSecondStage(orvena::scanners::cmd::JawAlignStumpScans, {scans[0], scans[1]}, {scans[2], scans[3]});
    {
        std::ofstream out(dir / "bad.aln", std::ios::binary);
        out << "[General]\nNumObj=-1\n";
    }
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{dir / "bad.aln"});
    RunSecondStage(orvena::scanners::cmd::JawAlignStumpScans, {scans[0], scans[1]}, {scans[2], scans[3]});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
    // There is one message for each failing case and no more, so the cancelled dialog and the
    // refused file stayed silent.
    EXPECT_TRUE(log.services.ui.Messages().size() == failures.size());
    ExpectSame(Snapshot(), before);
}

TEST_F(JawAlignCommand, FirstStageGathersTheStumpScansOutsideTheJawScans)
{
    // One candidate is left, so the gathering hands it on without a dialog.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    // scans[2] counts as a jaw scan here because it is in the first selection, whatever its name,
    // so only scans[3] is left to gather. The empty dialog answer then cancels the command, and
    // the second selection can be checked with all four objects still in place.
    Run(orvena::scanners::cmd::JawAlignStumpScans, {scans[0], scans[1], scans[2]});
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
    EXPECT_EQ(doc.m_nSelectionSlot, 2);
    EXPECT_EQ(doc.m_Selection2, std::vector<CORVAObject*>{scans[3]});
    EXPECT_EQ(Count(), 4);
}

}   // namespace
