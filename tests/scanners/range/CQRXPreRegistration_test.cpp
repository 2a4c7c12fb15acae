// The scan pose: tilt and rotation of a rotation and a direction, the
// Trafoparams and Trafos files, and the pre-registration command through the
// scripted user interface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/range/CQRXTools.h"
#include "scanners/range/PreRegistrationCommands.h"
#include "scanners/range/RangeScanFiles.h"
#include "support/MeshShapes.h"
#include "support/RangeScanner.h"

namespace {

using orvena::test::RangePose;
using orvena::test::RangeScan;
using orvena::test::RangeScanDataFolder;
using orvena::test::RangeScanner;

// The same text is expected for a missing trafoparams file and for a Trafos file cut short, so
// both readers share this constant.
constexpr const char* LoadError = "Error loading trafoparams";

// A rotation whose third column (the image of z) is v.
std::vector<float> WithZImage(float x, float y, float z) { return {1, 0, x, 0, 1, y, 0, 0, z}; }

// The table fixes the sign convention. Tilt is the elevation of the z image above the horizontal
// plane, and rotation counts from +x towards -y, the angle of (x, -y) brought into 0 to 359. For
// {0.5, 0.5, 0.7071068} the horizontal part is as long as z, so tilt is 45, and (0.5, -0.5) lies
// at -45 degrees, which becomes 315. With y = sin 0.4° the angle is 359.6, which rounds to 360 and
// has to wrap to 0.
TEST(RangeScanPose, TiltAndRotationOfARotation)
{
    struct Case {
        const char* what;
        std::vector<float> v;
        int tilt, rotation;
    };
    const std::vector<Case> cases = {
        {"horizontal towards -y", {0.0f, -1.0f, 0.0f}, 0, 90},
        {"half way up towards +x +y", {0.5f, 0.5f, 0.7071068f}, 45, 315},
        {"half way down", {0.5f, 0.5f, -0.7071068f}, -45, 315},
        {"towards -x", {-1.0f, 0.0f, 0.0f}, 0, 180},
        {"359.6 degrees round to 0",
         {std::cos(0.4f * 3.1415927f / 180.0f), std::sin(0.4f * 3.1415927f / 180.0f), 0.0f},
         0,
         0},
        {"straight up", {0.0f, 0.0f, 1.0f}, 90, 0},
        {"straight down", {0.0f, 0.0f, -1.0f}, -90, 0},
    };
    CQRXTools tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 7, so an output the call left alone fails the comparison.
        int tilt = 7, rotation = 7;
        // The temporary vector lives until the end of the full expression, so its data() pointer
        // is valid for the whole call.
        EXPECT_EQ(tools.GetTiltAndRotation(WithZImage(c.v[0], c.v[1], c.v[2]).data(), tilt, rotation), 0);
        EXPECT_EQ(tilt, c.tilt);
        EXPECT_EQ(rotation, c.rotation);
    }
    // A z image of length 0, one far from unit length and one not a number
    // have no angles: the outputs stay.
    for (const std::vector<float>& v : {std::vector<float>{0, 0, 0}, {2, 0, 2}, {std::nanf(""), 0, 1}}) {
        int tilt = 7, rotation = 7;
        // The result is 0 here as well, so a caller can't tell from it that no angles were found;
        // unchanged outputs are the sign.
        EXPECT_EQ(tools.GetTiltAndRotation(WithZImage(v[0], v[1], v[2]).data(), tilt, rotation), 0);
        EXPECT_EQ(tilt, 7);
        EXPECT_EQ(rotation, 7);
    }
}

TEST(RangeScanPose, DirectionsAndAngles)
{
    CQRXTools tools;
    int tilt = 7, rotation = 7;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // A vertical direction has no horizontal part to take a rotation from. This method refuses it
    // with -1 and leaves the outputs, whereas GetTiltAndRotation accepts the same z image as tilt
    // 90 and rotation 0.
    EXPECT_EQ(tools.DirectionToAngles(up, tilt, rotation), -1);
    EXPECT_EQ(tilt, 7);
    EXPECT_EQ(rotation, 7);

    float d[3];
    ASSERT_EQ(tools.AnglesToDirection(0, 90, d), 0);
    EXPECT_NEAR(d[0], 0.0f, 1e-6f);
    EXPECT_NEAR(d[1], -1.0f, 1e-6f);
    EXPECT_NEAR(d[2], 0.0f, 1e-6f);
    // The horizontal part has length 1: tilt 90 comes out 45 degrees up, and
    // only the rotation survives the way back.
    ASSERT_EQ(tools.AnglesToDirection(90, 30, d), 0);
    EXPECT_NEAR(d[2], 0.7071068f, 1e-6f);
    ASSERT_EQ(tools.DirectionToAngles(d, tilt, rotation), 0);
    EXPECT_EQ(tilt, 45);
    EXPECT_EQ(rotation, 30);
    // Tilt is not compared, because it does not survive the round trip. Steps of 7 do not divide
    // 360, so the 52 rotations from 0 to 357 fall in all four quadrants on changing last digits.
    for (int rot = 0; rot < 360; rot += 7) {
        ASSERT_EQ(tools.AnglesToDirection(20, rot, d), 0);
        ASSERT_EQ(tools.DirectionToAngles(d, tilt, rotation), 0);
        EXPECT_EQ(rotation, rot);
    }
    // The scanner's poses give its positions back.
    const RangeScanner scanner;
    // The pairs cover a negative tilt, a tilt of 89 whose horizontal part is just cos 89° = 0.017
    // long, and a rotation of 359 that must not round over to 0.
    for (const auto& [t, r] : std::vector<std::pair<int, int>>{{60, 0}, {40, 135}, {-30, 200}, {89, 359}, {0, 271}}) {
        const RangeScan scan = scanner.Scan(t, r);
        ASSERT_EQ(tools.GetTiltAndRotation(scan.truth.R, tilt, rotation), 0);
        EXPECT_EQ(tilt, t);
        EXPECT_EQ(rotation, r);
    }
}

// Registering the commands in the constructor lets Run dispatch them in the test bodies. The pose
// files go into the folder held by files; tools calls the readers directly, without a command.
class PreRegistrationTest : public orvena::test::ScannerCommandTest {
protected:
    PreRegistrationTest() { orvena::scanners::RegisterPreRegistrationCommands(); }

    std::filesystem::path Trafoparams(const std::string& name, const std::string& text)
    {
        const auto path = files.Path() / (name + ".5d.RxT");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a reader opens it. Opening truncates, so each table case replaces the
        // text of the case before.
        std::ofstream(path) << text;
        return path;
    }

    static RangePose Shift(float x, float y, float z)
    {
        // R keeps its default. The command test counts on that being the identity, since its
        // shifted cube must not turn.
        RangePose pose;
        pose.T[0] = x;
        pose.T[1] = y;
        pose.T[2] = z;
        return pose;
    }

    RangeScanDataFolder files;
    CQRXTools tools;
};

TEST_F(PreRegistrationTest, TrafoparamsFiles)
{
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::vector<float> T;
    };
    const std::string identity = "1 0 0\n0 1 0\n0 0 1\n";
    // The text holds the shift, a word line and three matrix rows. The reader negates the x of the
    // shift and keeps y and z, so 1 2 3 comes back as -1, 2, 3. A row that is too short, a missing
    // row and nan each fail the whole file.
    const std::vector<Case> cases = {
        {"identity and no shift", "0 0 0\nrotation\n" + identity, 0, {0, 0, 0}},
        {"identity and a shift", "1 2 3\nrotation\n" + identity, 0, {-1, 2, 3}},
        {"a row of two numbers", "1 2 3\nrotation\n1 0 0\n0 1\n0 0 1\n", -1, {}},
        {"a line short", "1 2 3\nrotation\n1 0 0\n0 1 0\n", -1, {}},
        {"not a number", "nan 2 3\nrotation\n" + identity, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trafoparams("scan", c.text);
        float R[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7}, T[3] = {7, 7, 7};
        EXPECT_EQ(tools.ReadTrafoParams("scan", T, R, true), c.result);
        // After a failed read just the result is checked; the contents of R and T are left open.
        if (c.result != 0)
            continue;
        // In a row-major 3x3 matrix the diagonal sits at 0, 4 and 8, the multiples of 4.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(R[i], i % 4 == 0 ? 1.0f : 0.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(T[i], c.T[i]);
    }
    // Malformed files fail silently; a missing one says so.
    EXPECT_TRUE(log.services.ui.Messages().empty());
    log.services.ui.ExpectMessage(LoadError);
    float R[9], T[3];
    EXPECT_EQ(tools.ReadTrafoParams("missing", T, R, true), -1);
    EXPECT_TRUE(log.services.ui.Done());

    // A scanner pose in single precision: u = Mᵀ·t, R = S·Mᵀ·S.
    const RangeScan scan = RangeScanner().Scan(40, 135);
    RangeScanner::WriteTrafoparams(scan, files.Path(), "posed");
    // Not automatic: the user picks the file.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{files.Path() / "posed.5d.RxT"});
    ASSERT_EQ(tools.ReadTrafoParams("posed", T, R, false), 0);
    ASSERT_EQ(log.services.ui.FileDialogs().size(), 1u);
    EXPECT_EQ(log.services.ui.FileDialogs()[0].title, "Read trafoparams for posed");
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(R[i], scan.reported.R[i], 1e-6f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(T[i], scan.reported.T[i], 1e-4f);
    // An empty list of files stands for Cancel, which gives the same -1 as a malformed file.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    EXPECT_EQ(tools.ReadTrafoParams("posed", T, R, false), -1);
}

TEST_F(PreRegistrationTest, ReadTrafo)
{
    RangePose pose = Shift(1, 2, 3);
    // A quarter turn about z that takes x to y. The matrix is not symmetric, so a reader that
    // swapped rows and columns would return 1 and -1 exchanged at indices 1 and 3.
    const float turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(turn, turn + 9, pose.R);
    const auto path = RangeScanner::WriteTrafos(pose, files.Path(), "turn");
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    float R[9], T[3];
    ASSERT_EQ(tools.ReadTrafo(T, R), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(R[i], turn[i]);
    EXPECT_EQ(T[2], 3.0f);
    EXPECT_EQ(log.services.ui.FileDialogs()[0].title, "Import Trafo");
    EXPECT_EQ(log.services.ui.FileDialogs()[0].folder, files.Path());

    // Cancel, then a file one byte short of its twelve values.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    EXPECT_EQ(tools.ReadTrafo(T, R), -1);
    // Twelve floats of four bytes make 48, so 47 bytes cut into the last value. The Cancel before
    // this has no message queued, while the short file does.
    std::filesystem::resize_file(path, 47);
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    log.services.ui.ExpectMessage(LoadError);
    EXPECT_EQ(tools.ReadTrafo(T, R), -1);
    EXPECT_TRUE(log.services.ui.Done());
}

TEST_F(PreRegistrationTest, CommandMovesCloudsAndMeshesAndSkipsOtherKinds)
{
    const RangeScanner scanner;
    const RangeScan scan = scanner.Scan(40, 225);
    CObjPtCloud* cloud = Add(scan.cloud, "scan");
    CObjTriMesh* mesh = Add(orvena::test::MakeCube(2.0f), "cube");
    mesh->SetDisplayMode(12);
    auto* plane = new CObjPlane(0);
    doc.AddObject(nullptr, plane, 0);
    CObjTriMesh* below = Add(orvena::test::MakeCube(1.0f), "below");
    const auto posePath = RangeScanner::WriteTrafos(scan.truth, files.Path(), "pose");
    const auto shiftPath = RangeScanner::WriteTrafos(Shift(1, 2, 3), files.Path(), "shift");
    // The dialogs answer the selected objects in order: cloud, plane, mesh, below. The plane takes
    // a dialog too, although its answer moves nothing, which is why the shift file is queued
    // twice.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{posePath});
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{shiftPath});
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{shiftPath});
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{
        RangeScanner::WriteTrafos(scanner.Scan(-30, 200).truth, files.Path(), "below")});
    // The comparisons below need copies from before the run, because the command replaces the
    // selected objects by moved ones.
    const CObjTriMesh cube = *mesh;
    const CObjPtCloud raw = *cloud;

    Run(orvena::scanners::cmd::PreRegisterScans, {cloud, plane, mesh, below});
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
    EXPECT_TRUE(log.services.ui.Messages().empty());
    const std::vector<CORVAObject*> results = WithStatus("Pre-Registrated");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(Count(), 4);   // the plane stays, the three sources went into the undo step
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Pre-Registration");

    auto* moved = dynamic_cast<CObjPtCloud*>(results[0]);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetName(), "scan");
    ASSERT_EQ(moved->GetNumPoints(), raw.GetNumPoints());
    // Onto the model, and the scan position in the scan code.
    EXPECT_GT(moved->m_vPoints[0].z, 11.0f);
    // Tilt fills the low 16 bits and rotation the bits above: 40 + 225 * 65536 = 14745640.
    EXPECT_EQ(moved->m_nScanGridSize, 40 | (225 << 16));
    auto* shifted = dynamic_cast<CObjTriMesh*>(results[1]);
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(shifted->GetDisplayMode(), 12);
    for (size_t i = 0; i < cube.m_vPoints.size(); ++i) {
        EXPECT_FLOAT_EQ(shifted->m_vPoints[i].x, cube.m_vPoints[i].x + 1.0f);
        EXPECT_FLOAT_EQ(shifted->m_vPoints[i].z, cube.m_vPoints[i].z + 3.0f);
    }
    // Identity: the z image stays vertical, tilt 90 and rotation 0.
    EXPECT_EQ(shifted->m_nScanGridSize, 90);
    // A negative tilt in 16-bit two's complement.
    EXPECT_EQ(results[2]->m_nScanGridSize, (65536 - 30) | (200 << 16));

    doc.m_Undo.Undo();
    EXPECT_TRUE(WithStatus("Pre-Registrated").empty());
    EXPECT_EQ(Count(), 4);
    std::vector<std::string> names;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        names.push_back(o->GetName());
    // The names are searched for, not compared by position, so the test does not fix where undo
    // puts the sources back in the list.
    EXPECT_NE(std::find(names.begin(), names.end(), "scan"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "cube"), names.end());
}

TEST_F(PreRegistrationTest, CancelOrABadFileEndsTheCommand)
{
    CObjTriMesh* first = Add(orvena::test::MakeCube(1.0f), "first");
    CObjTriMesh* second = Add(orvena::test::MakeCube(1.0f), "second");
    // With a named step already there, the label check below proves that the command opens a step
    // of its own before the first dialog is answered.
    doc.BeginUndoStep("Earlier");

    // Cancel in the first dialog: nothing moves, and the step is the new, empty one.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    Run(orvena::scanners::cmd::PreRegisterFromFile, {first, second});
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Pre-Registration");
    EXPECT_TRUE(doc.m_Undo.IsEmpty());

    // The first object moves; the second's file is short: the message, and
    // the command ends there.
    const auto good = RangeScanner::WriteTrafos(Shift(0, 0, 1), files.Path(), "good");
    const auto bad = RangeScanner::WriteTrafos(Shift(0, 0, 1), files.Path(), "bad");
    // 40 bytes hold ten of the twelve floats.
    std::filesystem::resize_file(bad, 40);
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{good});
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{bad});
    log.services.ui.ExpectMessage(LoadError);
    Run(orvena::scanners::cmd::PreRegisterFromFile, {first, second});
    EXPECT_TRUE(log.services.ui.Done());
    // The first object's move is kept when the second fails; nothing is rolled back. The count
    // stays 2 because the moved object takes its source's place, so from here on just the pointer
    // to second is used.
    EXPECT_EQ(WithStatus("Pre-Registrated").size(), 1u);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(second->GetStatus(), "");
}

}   // namespace
