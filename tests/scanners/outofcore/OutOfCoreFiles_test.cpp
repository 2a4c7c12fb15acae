// The out-of-core run through files: three scan files end to end, a failure
// at every stage leaving the document, the scan files and the last result
// as they were and no work file behind, the readers on short and lying
// files, the x splits (a point on a threshold, fewer points than slices, no
// points), the deletes confined to the work folder and the meshing of the
// final cloud in slices.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/outofcore/CWU_MainOOC.h"
#include "scanners/outofcore/OutOfCoreFileCommands.h"
#include "scanners/range/RangeMatchingClouds.h"

namespace fs = std::filesystem;

namespace {

// The normal always points up z, and the tag is the only mark by which a test can later tell which
// scan a point came from.
CORVAPt Point(float x, float y, float z, int32_t tag = 100)
{
    const float position[3] = {x, y, z}, up[3] = {0.0f, 0.0f, 1.0f};
    return CORVAPt::At(position, tag, up);
}

// A file that is missing or cannot be opened gives an empty vector and no error, because the
// stream iterator is then already at its end. CountOf and the failure test build on this.
std::vector<char> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating replaces whatever the file held, so a test can overwrite a good file with a damaged
// one.
void WriteBytes(const fs::path& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A .psc file of the points, optionally with another count in its header
// or records cut off.
std::vector<char> PointFileBytes(const std::vector<CORVAPt>& points, int32_t count, size_t dropRecords = 0)
{
    // The layout is a 4-byte count and then 28 bytes per point: six floats and the 4-byte tag. The
    // count is written as given and never checked against the points. Three points with a count of
    // 3 and one record dropped make 4 + 2 * 28 = 60 bytes under a header that promises 88.
    std::vector<char> bytes(4);
    std::memcpy(bytes.data(), &count, 4);
    // The sum is on the left because size() - dropRecords would wrap round, being unsigned, if
    // more records were dropped than exist.
    for (size_t j = 0; j + dropRecords < points.size(); ++j) {
        const CORVAPt& p = points[j];
        const float v[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
        const char* raw = reinterpret_cast<const char*>(v);
        bytes.insert(bytes.end(), raw, raw + sizeof v);
        const char* tag = reinterpret_cast<const char*>(&p.tag);
        bytes.insert(bytes.end(), tag, tag + 4);
    }
    return bytes;
}

// Returns the count in the header, or -1 when the file is missing or shorter than 4 bytes. That
// separates a slice that was written empty (0) from one that was never written (-1).
int32_t CountOf(const fs::path& path)
{
    const std::vector<char> bytes = Bytes(path);
    int32_t n = -1;
    if (bytes.size() >= 4)
        std::memcpy(&n, bytes.data(), 4);
    return n;
}

// fs::is_empty throws for a path that does not exist, so this also demands that the folder itself
// has survived the run.
bool IsEmptyFolder(const fs::path& folder) { return fs::is_empty(folder); }

// Holds the settings to restore, the temporary base folder, the three scans with their file bytes,
// and what the substitute stages saw during a run.
class OutOfCoreFilesTest : public orvena::test::ScannerCommandTest {
public:
    // The settings belong to the application object and outlive the test, so they are copied in
    // the initialiser list before the body changes them.
    OutOfCoreFilesTest() : saved(CORVAApp::GetCurrent()->m_Settings.m_WU)
    {
        CORVASettings::WUSettings& wu = CORVAApp::GetCurrent()->m_Settings.m_WU;
        wu.m_fMergeRad = 0.055f;
        wu.m_nSmoothVal = 2;
        tempBase = env().root / "tmp";
        fs::create_directories(tempBase);
    }
    // Restoring here rather than at the end of each test also covers a test that an ASSERT leaves
    // early.
    ~OutOfCoreFilesTest() override { CORVAApp::GetCurrent()->m_Settings.m_WU = saved; }

    orvena::platform::testing::FakeEnv& env() { return log.services.env; }

    // Three scans: their clouds in the document (scan codes = counts) and
    // their full point files in the program folder.
    void AddThreeScans()
    {
        // The counts differ, so that points credited to the wrong scan show up; together they make
        // the 150 that the log lines are checked for.
        const int counts[3] = {40, 50, 60};
        for (int i = 0; i < 3; ++i) {
            // Scan i lies on the line y = 0.2 i and carries tag 100 + i. Scan 2 therefore has y =
            // 0.4 and tag 102 throughout, which the end-to-end test uses to recognise it.
            std::vector<CORVAPt> points;
            for (int j = 0; j < counts[i]; ++j)
                points.push_back(Point(0.1f * j, 0.2f * i, 0.01f * j, 100 + i));
            CObjPtCloud cloud;
            for (const CORVAPt& p : points)
                cloud.AddPoint(p);
            cloud.m_nScanGridSize = counts[i];
            // The cloud is moved into the document, so the file below is written from the separate
            // points vector. The pointers kept in scans refer to the document's objects.
            scans.push_back(Add(std::move(cloud), "Scan " + std::to_string(i)));
            WriteBytes(ScanFile(i), PointFileBytes(points, counts[i]));
            scanBytes.push_back(Bytes(ScanFile(i)));
        }
    }
    // Both paths are worked out anew from the environment at each call, so they follow a test that
    // redirects a folder.
    fs::path ScanFile(int i) const { return log.services.env.programFolder / ("scan_" + std::to_string(i) + ".psc"); }
    fs::path FinalCloud() const { return log.services.env.userDataFolder / "fincloud.psc"; }

    // Copies throughout; scan i moved by +i mm in x (and scan 2 turned a
    // quarter about z), so that the merge file shows the transforms.
    void UseSimpleStages(CWU_MainOOC& ooc)
    {
        // The stages set below capture the fixture, and match also captures ooc by reference, so
        // they belong to this one ooc object while it and the fixture live. A test that wants a
        // failing stage has to replace it after this call.
        ooc.m_TempBase = tempBase;
        ooc.m_Stages.match = [this, &ooc](const std::vector<CObjPtCloud*>& list, float* t, unsigned int&) {
            // The mode has to be read from inside a stage, since the work folder is gone once the
            // run ends. The mask drops bits such as set-group-id, which would upset the exact
            // comparison with owner_all.
            workMode = fs::status(ooc.WorkFolder()).permissions() & fs::perms::all;
            for (size_t i = 0; i < list.size(); ++i) {
                // Each scan has twelve floats: nine for the rotation, column by column, then three
                // for the translation.
                float* m = t + 12 * i;
                const float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                std::copy(r, r + 9, m);
                if (i == 2) {   // columns: R·e_x = e_y, R·e_y = -e_x
                    // With the shift of 2 set below, the scan 2 point (0.3, 0.4, 0.03) goes to x =
                    // -0.4 + 2 = 1.6, y = 0.3, z = 0.03.
                    const float q[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
                    std::copy(q, q + 9, m);
                }
                m[9] = static_cast<float>(i);
                m[10] = 0.0f;
                m[11] = 0.0f;
            }
            return 0;
        };
        // This stage appends to the output, while the filter, sample and smooth stages below
        // assign it and so replace what it held.
        ooc.m_Stages.merge = [](CObjPtCloud& source, CObjPtCloud& output, float, float) {
            for (const CORVAPt& p : source.m_vPoints)
                output.AddPoint(p);
            return 0;
        };
        ooc.m_Stages.filter = [](CObjPtCloud& source, CObjPtCloud& output) {
            output = source;
            return 0;
        };
        ooc.m_Stages.sample = [](CObjPtCloud& source, CObjPtCloud& output, float) {
            output = source;
            return 0;
        };
        ooc.m_Stages.smooth = [this](CObjPtCloud& source, CObjPtCloud& output, float, int iterations, float limit) {
            // Kept so that the end-to-end test can check which iteration count and limit reach the
            // smoothing stage.
            smoothIterations = iterations;
            smoothLimit = limit;
            output = source;
            return 0;
        };
    }

    CORVASettings::WUSettings saved;
    fs::path tempBase;
    std::vector<CObjPtCloud*> scans;
    std::vector<std::vector<char>> scanBytes;
    // Starts as none, so the check for owner_all fails if the match stage was never called.
    fs::perms workMode = fs::perms::none;
    int smoothIterations = 0;
    float smoothLimit = 0.0f;
};

TEST_F(OutOfCoreFilesTest, ThreeScanFilesEndToEnd)
{
    AddThreeScans();
    CWU_MainOOC ooc;
    UseSimpleStages(ooc);
    // An earlier undo step is put in first; otherwise finding the undo list empty after the run
    // would prove nothing.
    doc.m_Undo.BeginStep("Earlier");
    doc.m_Undo.AddCreatedObjectId(scans[0]->GetId());
    // A first run: the data folder is made when missing.
    fs::remove_all(env().userDataFolder);
    ooc.Matching({scans.begin(), scans.end()});

    EXPECT_TRUE(log.services.ui.Messages().empty());
    // Only the owner may read, write or enter the work folder.
    EXPECT_EQ(workMode, fs::perms::owner_all);
    // The document, the undo step and the scan files go only now.
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    EXPECT_TRUE(doc.m_Selection1.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(fs::exists(ScanFile(i))) << i;
    EXPECT_TRUE(IsEmptyFolder(tempBase));
    EXPECT_TRUE(log.Contains("Split 150 points into 5 files\n"));
    // The two delete lines account for the one merge file and the five part files.
    EXPECT_TRUE(log.Contains("Deleted 1 files with parameter merge.psc\n"));
    EXPECT_TRUE(log.Contains("Deleted 5 files with parameter part*.psc\n"));
    EXPECT_EQ(smoothIterations, 2);
    EXPECT_FLOAT_EQ(smoothLimit, 0.05f);

    CObjPtCloud result;
    ASSERT_EQ(ooc.ReadPointFile(FinalCloud(), result), 0);
    ASSERT_EQ(result.GetNumPoints(), 150);
    // Every scan point arrives moved by its scan's transform, tag kept.
    int moved2 = 0;
    for (const CORVAPt& p : result.m_vPoints) {
        // The tag picks out the scan, because the split by x mixes points of different scans and
        // their order in the result says nothing.
        if (p.tag == 102) {
            // (0.1 j, 0.4, 0.01 j) turned a quarter and moved by 2 in x.
            EXPECT_NEAR(p.x, 2.0f - 0.4f, 1e-5f);
            ++moved2;
        }
        if (p.tag == 101) {
            // Scan 1 is only shifted by 1 in x, so its smallest x is 0 + 1 and its y stays at 0.2.
            // The tolerances allow for float rounding.
            EXPECT_GE(p.x, 1.0f - 1e-5f);
            EXPECT_NEAR(p.y, 0.2f, 1e-6f);
        }
    }
    // Without this count the loop would also pass if no point of scan 2 had arrived.
    EXPECT_EQ(moved2, 60);
}

TEST_F(OutOfCoreFilesTest, ScanCodeDisagreeingWithItsFileGivesTheTrueCount)
{
    AddThreeScans();
    // The file of scan 1 still holds 50 points. A total taken from the scan codes would be 40 + 7
    // + 60 = 107, so the 150 expected below has to come from the files.
    scans[1]->m_nScanGridSize = 7;
    CWU_MainOOC ooc;
    UseSimpleStages(ooc);
    ooc.Matching({scans.begin(), scans.end()});
    EXPECT_TRUE(log.Contains("Split 150 points into 5 files\n"));
    EXPECT_EQ(CountOf(FinalCloud()), 150);
}

// Each way a run can fail: the document keeps its scans, the scan files and
// an earlier fincloud.psc keep their bytes, and no work file stays behind.
TEST_F(OutOfCoreFilesTest, AFailureAtAnyStageLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        // Runs after the substitute stages are set and before the run, so it can replace a stage,
        // damage a file or redirect a folder.
        std::function<void(OutOfCoreFilesTest&, CWU_MainOOC&)> inject;
    };
    const std::vector<Case> cases = {
        {"missing scan file", [](OutOfCoreFilesTest& t, CWU_MainOOC&) { fs::remove(t.ScanFile(2)); }},
        {"short scan file",
         [](OutOfCoreFilesTest& t, CWU_MainOOC&) {
             std::vector<char> bytes = t.scanBytes[1];
             // Cuts off exactly one 28-byte record: the header still says 50 points while 49 are
             // there.
             bytes.resize(bytes.size() - 28);
             WriteBytes(t.ScanFile(1), bytes);
         }},
        {"matching fails", [](OutOfCoreFilesTest&,
                              CWU_MainOOC& o) { o.m_Stages.match = [](auto&, float*, unsigned int&) { return -3; }; }},
        {"merge of a part fails",
         [](OutOfCoreFilesTest&, CWU_MainOOC& o) {
             // The counter is shared so that copies of the callable count together. Two merges
             // succeed and the third returns -1, so the run fails with work already done.
             auto calls = std::make_shared<int>(0);
             auto inner = o.m_Stages.merge;
             o.m_Stages.merge = [calls, inner](CObjPtCloud& s, CObjPtCloud& out, float r, float l) {
                 return ++*calls == 3 ? -1 : inner(s, out, r, l);
             };
         }},
        {"filter fails",
         [](OutOfCoreFilesTest&, CWU_MainOOC& o) { o.m_Stages.filter = [](auto&, auto&) { return -1; }; }},
        {"filter leaves nothing",
         [](OutOfCoreFilesTest&, CWU_MainOOC& o) { o.m_Stages.filter = [](auto&, auto&) { return 0; }; }},
        {"sampling fails",
         [](OutOfCoreFilesTest&, CWU_MainOOC& o) { o.m_Stages.sample = [](auto&, auto&, float) { return -1; }; }},
        {"smoothing throws",
         [](OutOfCoreFilesTest&, CWU_MainOOC& o) {
             // The return type is spelled out because a body that only throws would otherwise be
             // deduced as void. The exception has to end in the same message and clean-up as an
             // error code.
             o.m_Stages.smooth = [](auto&, auto&, float, int, float) -> int { throw std::runtime_error("no memory"); };
         }},
        {"Escape while merging parts",
         [](OutOfCoreFilesTest& t, CWU_MainOOC& o) {
             // The earlier stage is copied out before it is replaced; the new one could not
             // otherwise reach it. The key goes down inside a merge, so the run starts normally
             // and meets Escape only once it is under way.
             auto inner = o.m_Stages.merge;
             o.m_Stages.merge = [&t, inner](CObjPtCloud& s, CObjPtCloud& out, float r, float l) {
                 t.env().keysDown = {CWU_MainOOC::EscapeKey};
                 return inner(s, out, r, l);
             };
         }},
        // A plain file where a folder should be refuses every write, even
        // to a user whom permissions do not stop.
        {"unwritable data folder",
         [](OutOfCoreFilesTest& t, CWU_MainOOC&) {
             WriteBytes(t.env().root / "blocked", {'x'});
             // FinalCloud() now points below a plain file; the loop puts the real folder back
             // after the run.
             t.env().userDataFolder = t.env().root / "blocked";
         }},
        {"unwritable temporary folder",
         [](OutOfCoreFilesTest& t, CWU_MainOOC& o) {
             WriteBytes(t.env().root / "blocked", {'x'});
             o.m_TempBase = t.env().root / "blocked";
         }},
    };
    const std::vector<CORVAPt> earlier = {Point(9, 9, 9)};
    const fs::path dataFolder = env().userDataFolder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so each builds its scans and files afresh and the end of
        // the loop clears them.
        AddThreeScans();
        WriteBytes(FinalCloud(), PointFileBytes(earlier, 1));
        // Read before the injection, which may redirect the data folder and with it FinalCloud().
        const std::vector<char> finalBefore = Bytes(FinalCloud());
        doc.m_Undo.BeginStep("Earlier");
        doc.m_Undo.AddCreatedObjectId(scans[0]->GetId());
        CWU_MainOOC ooc;
        UseSimpleStages(ooc);
        c.inject(*this, ooc);
        // Taken after the injection, so a file that the case itself removed or shortened is
        // compared with that state. A removed file counts as empty bytes on both sides.
        const std::vector<std::vector<char>> filesBefore = {Bytes(ScanFile(0)), Bytes(ScanFile(1)), Bytes(ScanFile(2))};
        log.services.ui.ExpectMessage("Error matching objects");
        // Comparing with the number before the run demands exactly one new message, whatever
        // earlier cases left in the list.
        const size_t messages = log.services.ui.Messages().size();
        ooc.Matching({scans.begin(), scans.end()});
        // Has to come before the checks, because FinalCloud() is looked up through this folder.
        env().userDataFolder = dataFolder;

        EXPECT_EQ(log.services.ui.Messages().size(), messages + 1);
        EXPECT_EQ(Count(), 3);
        EXPECT_FALSE(doc.m_Undo.IsEmpty());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fs::exists(ScanFile(i)) ? Bytes(ScanFile(i)) : std::vector<char>(), filesBefore[i]) << i;
        EXPECT_EQ(Bytes(FinalCloud()), finalBefore);
        EXPECT_TRUE(IsEmptyFolder(tempBase));
        // The one entry allowed is the earlier fincloud.psc, so a half-written file left beside it
        // would be noticed.
        EXPECT_EQ(std::distance(fs::directory_iterator(dataFolder), fs::directory_iterator()), 1);

        doc.GetObjects().DeleteAll();
        doc.m_Undo.Clear();
        doc.m_Selection1.clear();
        // The pointers go together with the document's objects that they refer to.
        scans.clear();
        scanBytes.clear();
        env().keysDown.clear();
        // Removing a file that does not exist is not an error, so cases that made no such file
        // pass through here too.
        fs::remove(env().root / "blocked");
        log.Clear();
    }
}

TEST_F(OutOfCoreFilesTest, ReadersRefuseShortAndLyingFiles)
{
    CWU_MainOOC ooc;
    const fs::path path = env().root / "cloud.psc";
    const std::vector<CORVAPt> points = {Point(1, 2, 3, 7), Point(4, 5, 6, 8), Point(7, 8, 9, 9)};
    struct Case {
        const char* name;
        std::vector<char> bytes;
        // The expected result of ReadPointCount, where -1 means the file is refused.
        long long count;
    };
    // This count calls for about 60 GB of records, a size that does not fit in 32 bits, while only
    // 84 bytes follow the header.
    std::vector<char> huge = PointFileBytes(points, 0x7fffffff);
    const std::vector<Case> cases = {
        {"whole", PointFileBytes(points, 3), 3},
        {"trailing average distance",
         [&] {
             std::vector<char> b = PointFileBytes(points, 3);
             // Makes the file 92 bytes where 88 are needed. Extra bytes after the last record are
             // accepted; only too few are refused.
             b.insert(b.end(), 4, '\0');
             return b;
         }(),
         3},
        {"record missing", PointFileBytes(points, 3, 1), -1},
        {"count beyond the file", huge, -1},
        {"negative count", PointFileBytes(points, -1), -1},
        {"no count", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        EXPECT_EQ(CWU_MainOOC::ReadPointCount(path), c.count);
        CObjPtCloud cloud;
        // The point already in the cloud shows that reading appends: a good file gives 1 + 3 = 4
        // points, and a refused one leaves the cloud at 1.
        cloud.AddPoint(Point(0, 0, 0));
        const int result = ooc.ReadPointFile(path, cloud);
        EXPECT_EQ(result, c.count < 0 ? -1 : 0);
        // An ASSERT, because the checks below index up to element 3.
        ASSERT_EQ(cloud.GetNumPoints(), c.count < 0 ? 1 : 4);
        if (c.count > 0) {
            // Index 0 is the point added beforehand, so the file's records sit at 1 to 3.
            EXPECT_EQ(cloud.m_vPoints[3].tag, 9);
            EXPECT_FLOAT_EQ(cloud.m_vPoints[2].y, 5.0f);
            // The records hold no colour, so points read from a file get the default one.
            EXPECT_EQ(cloud.m_vPoints[2].colour, CORVAPt::DefaultColour);
        }
    }
    CObjPtCloud none;
    EXPECT_EQ(ooc.ReadPointFile(env().root / "missing.psc", none), -1);
}

TEST_F(OutOfCoreFilesTest, MeshFilesRoundTripAndRefuseBadIndices)
{
    CWU_MainOOC ooc;
    CObjTriMesh mesh;
    for (const CORVAPt& p : {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0), Point(1, 1, 0)})
        mesh.AddVertex(p);
    mesh.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(1, 3, 2)};
    const fs::path path = env().root / "mesh.ois";
    ASSERT_EQ(ooc.WriteMeshFile(path, mesh), 0);
    // Eight bytes of header, 12 per vertex for the position alone and 12 per triangle for three
    // indices: 8 + 48 + 24 = 80.
    EXPECT_EQ(fs::file_size(path), 8u + 4 * 12 + 2 * 12);
    CObjTriMesh back;
    ASSERT_EQ(ooc.ReadMeshFile(path, back), 0);
    ASSERT_EQ(back.GetNumPoints(), 4);
    ASSERT_EQ(back.GetNumTriangles(), 2);
    EXPECT_EQ(back.m_vTriangles[1].Corner(1), 3);
    EXPECT_FLOAT_EQ(back.m_vPoints[3].y, 1.0f);
    EXPECT_FLOAT_EQ(back.m_vPoints[3].nz, 0.0f);   // no normals until recomputed

    std::vector<char> bytes = Bytes(path);
    const int32_t bad = 4;
    // Past the header, the four vertices, the first triangle and one index, this is the second
    // corner of the second triangle. It held 3, the last valid index; 4 is the first one outside
    // the mesh.
    std::memcpy(bytes.data() + 8 + 48 + 12 + 4, &bad, 4);
    WriteBytes(path, bytes);
    CObjTriMesh refused;
    EXPECT_EQ(ooc.ReadMeshFile(path, refused), -1);
    // The vertices in the file are sound, yet none may stay in the mesh once an index is refused.
    EXPECT_EQ(refused.GetNumPoints(), 0);
    bytes.resize(bytes.size() - 1);
    WriteBytes(path, bytes);
    EXPECT_EQ(ooc.ReadMeshFile(path, refused), -1);
}

// Slice counts of a merge file of points at the given x.
std::vector<int32_t> SplitCounts(CWU_MainOOC& ooc, const std::vector<float>& xs, int* result)
{
    // BeginWork must have succeeded before this is called, since the merge file and the slices are
    // put in the work folder.
    CObjPtCloud cloud;
    for (float x : xs)
        cloud.AddPoint(Point(x, 0, 0));
    // The return value is the number of points written, so an empty cloud gives 0 here and the
    // refusal is left to the split.
    EXPECT_EQ(ooc.WriteMergeFileFromClouds({&cloud}), static_cast<int>(xs.size()));
    std::vector<CWU_MainOOC::CoordIdx> keys;
    *result = ooc.SplitMergeFile(keys);
    std::vector<int32_t> counts;
    // The slices are counted even when the split failed; each one that was not written then reads
    // as -1.
    for (int k = 0; k < CWU_MainOOC::MergeSlices; ++k)
        counts.push_back(CountOf(ooc.WorkFolder() / ("merge_" + std::to_string(k) + ".psc")));
    return counts;
}

TEST_F(OutOfCoreFilesTest, SplitByXPutsPointsOnAThresholdIntoTheHigherSlice)
{
    // A point's slice is the number of thresholds not above its x. In the first case the
    // thresholds are 1, 1, 2 and 4: x = 0 passes none and goes to slice 0, the five points at 1
    // pass two and go to slice 2, leaving slice 1 empty, 2 and 3 go to slice 3, and 4 and 5 to
    // slice 4. With three points q is 0, so every threshold is the smallest x and all points land
    // in the last slice.
    struct Case {
        const char* name;
        std::vector<float> xs;
        int result;
        std::vector<int32_t> counts;
    };
    // NaN compares false with every number, so a plain less-than gives no valid sort order. The
    // counts expected for it add up to ten, so the point must be kept in some slice rather than
    // lost.
    const float nan = std::nanf("");
    const std::vector<Case> cases = {
        // q = 2, thresholds x of ranks 2, 4, 6, 8: 1, 1, 2, 4.
        {"equal x on thresholds", {5, 1, 1, 0, 1, 4, 1, 2, 3, 1}, 5, {1, 0, 5, 2, 2}},
        {"ten distinct", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 5, {2, 2, 2, 2, 2}},
        {"twelve: the last slice takes the rest", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 5, {2, 2, 2, 2, 4}},
        {"fewer than five", {3, 1, 2}, 5, {0, 0, 0, 0, 3}},
        {"not a number", {nan, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 5, {2, 2, 2, 2, 2}},
        {"no points", {}, -1, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWU_MainOOC ooc;
        ooc.m_TempBase = tempBase;
        // An ASSERT, because without a work folder the split has nowhere to write.
        ASSERT_TRUE(ooc.BeginWork());
        int result = 0;
        EXPECT_EQ(SplitCounts(ooc, c.xs, &result), c.counts);
        EXPECT_EQ(result, c.result);
        ooc.EndWork();
        EXPECT_TRUE(IsEmptyFolder(tempBase));
    }
}

TEST_F(OutOfCoreFilesTest, DeleteFilesActsOnlyInTheWorkFolder)
{
    CWU_MainOOC ooc;
    ooc.m_TempBase = tempBase;
    // A decoy that matches the pattern used below but lies outside the work folder; it must still
    // be there at the end.
    WriteBytes(env().programFolder / "merge_9.psc", {'x'});
    EXPECT_EQ(ooc.DeleteFiles("merge*.psc"), 0);   // no run, nothing to delete
    ASSERT_TRUE(ooc.BeginWork());
    // The last two names each miss the pattern in one way: one has another prefix, the other
    // another extension.
    for (const char* name : {"merge_0.psc", "merge_1.psc", "part_0.psc", "merge.txt"})
        WriteBytes(ooc.WorkFolder() / name, {'x'});
    // A pattern that matches nothing gives 0, not an error, and is still logged.
    EXPECT_EQ(ooc.DeleteFiles("scan*.psc"), 0);
    EXPECT_TRUE(log.Contains("Deleted 0 files with parameter scan*.psc\n"));
    EXPECT_EQ(ooc.DeleteFiles("merge*.psc"), 2);
    EXPECT_TRUE(log.Contains("Deleted 2 files with parameter merge*.psc\n"));
    EXPECT_TRUE(fs::exists(ooc.WorkFolder() / "part_0.psc"));
    EXPECT_TRUE(fs::exists(ooc.WorkFolder() / "merge.txt"));
    EXPECT_TRUE(fs::exists(env().programFolder / "merge_9.psc"));
    // Copied before EndWork, so the check does not depend on what WorkFolder() returns afterwards.
    const fs::path work = ooc.WorkFolder();
    ooc.EndWork();
    EXPECT_FALSE(fs::exists(work));
}

TEST_F(OutOfCoreFilesTest, MeshingJoinsThreeSlicesOfTheFinalCloud)
{
    // A flat grid of 30 by 12 points, 0.1 apart, which makes 360.
    std::vector<CORVAPt> points;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 12; ++j)
            points.push_back(Point(0.1f * i, 0.1f * j, 0.0f));
    WriteBytes(FinalCloud(), PointFileBytes(points, static_cast<int32_t>(points.size())));
    CWU_MainOOC ooc;
    ooc.m_TempBase = tempBase;
    ooc.Meshing();
    EXPECT_TRUE(log.services.ui.Messages().empty());
    const std::vector<CORVAObject*> meshed = WithStatus("Meshed");
    ASSERT_EQ(meshed.size(), 1u);
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshed.front());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Object");
    // One vertex per point of the cloud: the joins between slices must neither double vertices nor
    // lose them.
    EXPECT_EQ(mesh->GetNumPoints(), 360);
    // The full grid would have 29 * 11 * 2 = 638 triangles; the lower bound leaves room for gaps
    // without accepting a mesh that is mostly holes.
    EXPECT_GT(mesh->GetNumTriangles(), 500);
    // Meshing only reads the final cloud, so it is still there for another run.
    EXPECT_TRUE(fs::exists(FinalCloud()));
    EXPECT_TRUE(IsEmptyFolder(tempBase));
    EXPECT_TRUE(log.Contains("Split 360 points into 3 files\n"));
}

TEST_F(OutOfCoreFilesTest, MeshingWithoutAFinalCloudFailsAndLeavesNoFile)
{
    CWU_MainOOC ooc;
    ooc.m_TempBase = tempBase;
    log.services.ui.ExpectMessage("Error meshing object");
    ooc.Meshing();
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(IsEmptyFolder(tempBase));
}

// The dispatcher's 33351 reaches the run: without the first scan file it
// refuses before anything is matched or deleted.
TEST_F(OutOfCoreFilesTest, CommandWithAMissingScanFileChangesNothing)
{
    // The handlers have to be registered before Run can dispatch the command.
    orvena::scanners::RegisterOutOfCoreFileCommands();
    AddThreeScans();
    fs::remove(ScanFile(0));
    log.services.ui.ExpectMessage("Error matching objects");
    Run(orvena::scanners::cmd::MatchOutOfCoreFiles, {scans.begin(), scans.end()});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 3);
    // The other scan files must survive, as deleting them belongs to a successful run only.
    EXPECT_TRUE(fs::exists(ScanFile(1)));
    EXPECT_TRUE(log.Contains("scan_0.psc is missing or unreadable"));
}

// The module's own matcher, merge, filter, sampling and smoothing on three
// overlapping patches of one surface, the third moved off: the final cloud
// lies on the surface, so the scan files were moved by the matched poses.
TEST_F(OutOfCoreFilesTest, ModuleStagesMergeThreeMatchedScanFilesOntoTheSurface)
{
    CORVASettings::WUSettings& wu = CORVAApp::GetCurrent()->m_Settings.m_WU;
    wu.m_nSplitLimit = -1;
    wu.m_nQuadFilter = 1;
    const float corners[3][2] = {{0.0f, 0.0f}, {2.0f, 0.5f}, {1.0f, 2.0f}};
    const CORVAScanTransform off = orvena::test::SmallMotion(1.0f, 0.05f, -0.04f, 0.03f);
    for (int i = 0; i < 3; ++i) {
        CObjPtCloud patch = orvena::test::BumpyPatch(corners[i][0], corners[i][1], 4.0f, 0.08f);
        // Both the document's cloud and the file get the moved points, so only the matching can
        // bring this scan back to the surface.
        if (i == 2)
            patch = orvena::test::Moved(std::move(patch), off);
        patch.m_nScanGridSize = patch.GetNumPoints();
        // The points are copied and the file written before the patch is moved into the document,
        // after which it can no longer be relied on for its points or their number.
        std::vector<CORVAPt> points(patch.m_vPoints.begin(), patch.m_vPoints.end());
        WriteBytes(ScanFile(i), PointFileBytes(points, patch.GetNumPoints()));
        scans.push_back(Add(std::move(patch), "Scan " + std::to_string(i)));
    }
    CWU_MainOOC ooc;
    ooc.m_TempBase = tempBase;
    ooc.Matching({scans.begin(), scans.end()});
    // The log text is printed on failure, since the message alone does not tell which stage gave
    // up.
    ASSERT_TRUE(log.services.ui.Messages().empty()) << log.Text();
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(IsEmptyFolder(tempBase));
    CObjPtCloud result;
    ASSERT_EQ(ooc.ReadPointFile(FinalCloud(), result), 0);
    // An empty cloud would leave the worst distance at 0 and pass the last check, so a fair number
    // of points is demanded first.
    ASSERT_GT(result.GetNumPoints(), 1000);
    // The error is measured along z only, against the surface at the point's own x and y.
    double worst = 0.0;
    for (const CORVAPt& p : result.m_vPoints)
        worst = std::max(worst, std::fabs(double(p.z) - orvena::test::BumpyPoint(p.x, p.y).z));
    EXPECT_LT(worst, 0.02);
}

}   // namespace
