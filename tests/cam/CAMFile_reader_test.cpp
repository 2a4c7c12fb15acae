// The CAM readers and the path objects they fill, on synthetic ".fer" and
// ".fet" files: the keyword table, ranges, case, short lines, integer speed
// and feed arithmetic, relative mode, the stock record, the replay log.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cam/CAMJobFiles.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CORVACAMSimulation.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::test::CAMJobFolder;
using orvena::test::ReadBytes;

// Joins the sections in playing order, so an index into the result is the point number that the
// tool change and side change lists use. The points are copies and do not depend on the object
// afterwards.
std::vector<CORVAPt> AllPoints(const CCAMObj3AxMilling& object)
{
    std::vector<CORVAPt> points;
    for (const CObjPtCloud* section : object.m_vSections)
        points.insert(points.end(), section->m_vPoints.begin(), section->m_vPoints.end());
    return points;
}

std::vector<std::string> Lines(const std::string& text)
{
    // getline drops the line feed and yields no extra empty line after a final one, so the counts
    // below are counts of written lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct ImportResult {
    std::unique_ptr<CCAMObj3AxMilling> object;
    std::vector<std::string> messages;
};

// `messages`: the message boxes the import must show, in order.
ImportResult Import(const CAMJobFolder& folder, const std::string& name, const std::string& text,
                    const std::vector<std::string>& messages = {})
{
    // The services last only as long as this call, so the messages are copied into the result, and
    // the returned object outlives the services it was imported under.
    orvena::platform::testing::TestServices services;
    for (const std::string& m : messages)
        services.ui.ExpectMessage(m);
    const std::string path = folder.Write(name, text);
    CORVACAMSimulation simulation;
    ImportResult result;
    result.object.reset(simulation.ImportFile(path));
    result.messages = services.ui.Messages();
    // Done also catches an expected message that never came, which comparing the object alone
    // would miss.
    EXPECT_TRUE(services.ui.Done());
    return result;
}

// A path point carries machining data in its normal fields: nx is the tool radius, checked here,
// ny the feed figure and nz the rotary angle, which single cases check themselves.
void ExpectPoint(const CORVAPt& p, float x, float y, float z, float radius)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
    EXPECT_NEAR(p.z, z, 1e-4f);
    EXPECT_FLOAT_EQ(p.nx, radius);
}

// The extension in the file name picks the reader, and the check runs on the finished object once
// the import has succeeded.
struct ReaderCase {
    const char* name;
    const char* file;   // ".fer" or ".fet"
    std::string text;
    std::function<void(const CCAMObj3AxMilling&)> check;
};

// The shortest text that gives a job its stock; without a known TYPE line the import fails.
const std::string kDisc = "RM TYPE = FLAT STADIUM\n";

TEST(CAMFileReader, KeywordTable)
{
    const std::vector<ReaderCase> cases = {
        {"lower-case keywords, one-character lines skipped", "job.fer",
         "rm type = flat stadium\nrm sp1_d = 4\nZ\n\nx\nsp 1\nzp 100,200,-300\n",
         [](const CCAMObj3AxMilling& o) {
             // Coordinates are in hundredths, and the tool radius is added to z: a diameter of 4
             // gives radius 2, so -300 becomes -3 + 2 = -1.
             ASSERT_EQ(o.m_nTotalPoints, 1);
             ExpectPoint(AllPoints(o)[0], 1.0f, 2.0f, -1.0f, 2.0f);
             // A record is the kind of move, 0 for ZP, then the numbers as read, without scaling
             // or radius.
             EXPECT_EQ(o.m_vMoveRecords, (std::vector<int16_t>{0, 100, 200, -300}));
             EXPECT_EQ(o.m_vToolNumbers, (std::vector<int32_t>{1}));
             EXPECT_EQ(o.m_Stock.type, CORVACAMStock::Disc);
         }},
        {"SP 0 keeps the radius unrecorded, SP 7 is recorded and keeps it, DI re-reads tools 3 and 4", "job.fer",
         kDisc + "RM SP1_D = 2\nRM SP3_D = 4\nSP 1\nZP 0,0,0\nSP 0\nDI 5\nZM 0,0,0\nSP 7\nZM 0,0,0\n"
                 "SP 3\nZM 0,0,0\nRM SP3_D = 6\nZM 0,0,0\nDI\nZM 0,0,0\n",
         [](const CCAMObj3AxMilling& o) {
             const std::vector<CORVAPt> p = AllPoints(o);
             ASSERT_EQ(p.size(), 6u);
             // SP 0 and SP 7 have no diameter, so radius 1 stays for three points. SP 3 brings 2.
             // The new SP3_D of 6 has no effect on the next move; the DI after it makes the radius
             // 3.
             const float radii[6] = {1, 1, 1, 2, 2, 3};
             // All coordinates in the file are 0, so z is the radius itself.
             for (int i = 0; i < 6; ++i)
                 ExpectPoint(p[i], 0.0f, 0.0f, radii[i], radii[i]);
             // Each entry is the number of points already read when the tool changed: none at SP
             // 1, two at SP 7, three at SP 3.
             EXPECT_EQ(o.m_vToolChangePoints, (std::vector<int32_t>{0, 2, 3}));
             EXPECT_EQ(o.m_vToolNumbers, (std::vector<int32_t>{1, 7, 3}));
             // The tag tells the moves apart, 0 for ZP and 1 for ZM.
             EXPECT_EQ(p[0].tag, 0);
             EXPECT_EQ(p[1].tag, 1);
         }},
        {"MF closes a section only with two points in it", "job.fer",
         kDisc + "MF 0\nZP 0,0,0\nMF 1\nMF 2\nZP 100,0,0\nZP 200,0,0\nMF 3\nZP 300,0,0\nMF 3\nZP 400,0,0\n",
         [](const CCAMObj3AxMilling& o) {
             // MF 1 and MF 2 come when the section has a single point, so it stays open and keeps
             // tag 0. The first MF 3 finds three points and closes it; the second finds one point
             // and closes nothing.
             ASSERT_EQ(o.m_vSections.size(), 2u);
             EXPECT_EQ(o.m_vSections[0]->GetNumPoints(), 3);
             EXPECT_EQ(o.m_vSections[0]->GetObjectTag(), 0);
             EXPECT_EQ(o.m_vSections[1]->GetNumPoints(), 2);
             EXPECT_EQ(o.m_vSections[1]->GetObjectTag(), 3);
             // The side changes at point 3, the first point of the second section.
             EXPECT_EQ(o.m_vSideChangePoints, (std::vector<int32_t>{3}));
         }},
        {"SV and VS in integer arithmetic, truncated toward zero", "job.fer",
         kDisc + "ZP 0,0,0\nSV 100\nZP 0,0,0\nVS -7\nZP 0,0,0\nSV -100\nZP 0,0,0\nVS 7\nSV 0\nZP 0,0,0\n",
         [](const CCAMObj3AxMilling& o) {
             // ny is the feed divided by the speed, both cut to whole numbers first. SV 100 gives
             // 10000 / 60 = 166, with 12 as the feed until a VS line comes. VS -7 gives -7 / 4 =
             // -1, and with SV -100 the two signs cancel.
             const std::vector<CORVAPt> p = AllPoints(o);
             ASSERT_EQ(p.size(), 5u);
             EXPECT_FLOAT_EQ(p[0].ny, 0.0f);             // no SV or VS line yet
             EXPECT_FLOAT_EQ(p[1].ny, 12.0f / 166.0f);   // 100 x 100 / 60
             EXPECT_FLOAT_EQ(p[2].ny, -1.0f / 166.0f);   // -7 / 4
             EXPECT_FLOAT_EQ(p[3].ny, 1.0f / 166.0f);    // -10000 / 60 = -166
             EXPECT_FLOAT_EQ(p[4].ny, 0.0f);             // speed 0: no infinite feed
         }},
        {"TYPE matches its prefix in any case; SPn_D is a diameter", "job.fer",
         "RM type =   cylinder stadium with a flat\nRM LENGTH = 20\nRM HEIGHT = 8\nRM SP3_D = 4\nSP 3\nZP 0,0,0\n",
         [](const CCAMObj3AxMilling& o) {
             EXPECT_EQ(o.m_Stock.type, CORVACAMStock::Cylinder);
             ExpectPoint(AllPoints(o)[0], 0.0f, 0.0f, 2.0f, 2.0f);
             // No cutting point: the path box is zero, the cylinder ends at x 0.
             const float box[6] = {-20.0f, 0.0f, -4.0f, 4.0f, -4.0f, 4.0f};
             // The box lists minimum and maximum for x, y and z in turn. LENGTH 20 spans x, and
             // HEIGHT 8 is the diameter, 4 to each side of the axis in y and z.
             for (int k = 0; k < 6; ++k)
                 EXPECT_FLOAT_EQ(o.m_fStockBox[k], box[k]) << k;
         }},
        {"the 16-bit range is inclusive", "job.fer", kDisc + "ZP -32768,32767,0\n",
         [](const CCAMObj3AxMilling& o) { ExpectPoint(AllPoints(o)[0], -327.68f, 327.67f, 0.0f, 0.0f); }},
        {"relative mode adds the tool radius to z once", "job.fer",
         kDisc + "RM SP1_D = 2\nSP 1\nZP 100,0,500\nPR\nZP 100,0,0\nZP 100,50,-100\nPA\nZP 0,0,0\n",
         [](const CCAMObj3AxMilling& o) {
             // The absolute point at z 500 becomes 5 + 1 = 6. Relative moves add to that result,
             // which already holds the radius, so a z of 0 stays at 6 and -100 gives 5. Back in
             // absolute mode, z 0 gives 1 again.
             const std::vector<CORVAPt> p = AllPoints(o);
             ASSERT_EQ(p.size(), 4u);
             ExpectPoint(p[0], 1.0f, 0.0f, 6.0f, 1.0f);
             ExpectPoint(p[1], 2.0f, 0.0f, 6.0f, 1.0f);
             ExpectPoint(p[2], 3.0f, 0.5f, 5.0f, 1.0f);
             ExpectPoint(p[3], 0.0f, 0.0f, 1.0f, 1.0f);
         }},
        {"4-axis: angles in 0.018 degrees, relative angles add up; Z lines are not 4-axis lines", "job.fet",
         kDisc + "KP 0,0,0,5000\nZP 1,2,3\nPR\nKM 0,0,0,-2500\nKM 100,0,0,-2500\n",
         [](const CCAMObj3AxMilling& o) {
             // 5000 steps of 0.018 degrees are 90, and each relative -2500 takes off 45. Three
             // points for four move lines show that the ZP line was skipped.
             const std::vector<CORVAPt> p = AllPoints(o);
             ASSERT_EQ(p.size(), 3u);
             EXPECT_NEAR(p[0].nz, 90.0f, 1e-4f);
             EXPECT_NEAR(p[1].nz, 45.0f, 1e-4f);
             EXPECT_NEAR(p[2].nz, 0.0f, 1e-4f);
             EXPECT_NEAR(p[2].x, 1.0f, 1e-6f);
             // A 4-axis record has five numbers, the angle last. Relative moves are stored as they
             // were written, not as the sums.
             EXPECT_EQ(o.m_vMoveRecords,
                       (std::vector<int16_t>{0, 0, 0, 0, 5000, 1, 0, 0, 0, -2500, 1, 100, 0, 0, -2500}));
         }},
        {"lines ended by CR LF", "job.fer", "RM TYPE = FLAT STADIUM\r\nRM SP1_D = 2\r\nx\r\nSP 1\r\nZM 100,0,0\r\n",
         [](const CCAMObj3AxMilling& o) {
             // Radius 1 shows that the carriage return spoiled neither the stock type, the
             // diameter nor the tool number, and the x line still counts as too short to read.
             ASSERT_EQ(o.m_nTotalPoints, 1);
             ExpectPoint(AllPoints(o)[0], 1.0f, 0.0f, 1.0f, 1.0f);
         }},
        {"3-axis files skip K lines", "job.fer", kDisc + "KP 1,2,3,4\nZM 1,2,3\n",
         [](const CCAMObj3AxMilling& o) { EXPECT_EQ(o.m_nTotalPoints, 1); }},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAMJobFolder folder("reader");
        ImportResult r = Import(folder, c.file, c.text);
        // The object must exist before the check dereferences it. An ASSERT inside a check leaves
        // only that check, so the remaining cases still run.
        ASSERT_NE(r.object, nullptr);
        EXPECT_TRUE(r.messages.empty());
        c.check(*r.object);
    }
}

TEST(CAMFileReader, FailuresEndTheImport)
{
    // Some of these would pass a careless conversion: 4294967396 is 2^32 + 100 and would wrap to
    // 100, 4294967297 would wrap to tool 1, and nan and inf are texts that the standard number
    // parsers accept.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"coordinate 40000", kDisc + "ZP 0,0,0\nZP 40000,0,0\n"},
        {"below the 16-bit range", kDisc + "ZM -32769,0,0\n"},
        {"a value that 32 bits would wrap into range", kDisc + "ZM 4294967396,0,0\n"},
        {"beyond 64 bits", kDisc + "ZM 99999999999999999999999,0,0\n"},
        {"a missing integer", kDisc + "ZM 100,200\n"},
        {"an empty integer", kDisc + "ZM 100,,200\n"},
        {"no stock type", "RM HEIGHT = 12\nZM 0,0,0\n"},
        {"a TYPE that is not a known prefix", "RM TYPE = FLAT STADIU\nZM 0,0,0\n"},
        {"a stock size of nan", kDisc + "RM HEIGHT = nan\nZM 0,0,0\n"},
        {"a tool diameter of inf", kDisc + "RM SP1_D = inf\nSP 1\nZM 0,0,0\n"},
        {"a tool change beyond 32 bits", kDisc + "SP 4294967297\nZM 0,0,0\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        CAMJobFolder folder("fail");
        // The good ZP line in the first case does not save the job: one bad line gives up the
        // whole import, with a single message.
        ImportResult r = Import(folder, "job.fer", text, {"Import failed!"});
        EXPECT_EQ(r.object, nullptr);
        EXPECT_EQ(r.messages, (std::vector<std::string>{"Import failed!"}));
    }
    // A 4-axis line needs its angle.
    CAMJobFolder folder("fail4");
    ImportResult r = Import(folder, "job.fet", kDisc + "KM 1,2,3\n", {"Import failed!"});
    EXPECT_EQ(r.object, nullptr);
    EXPECT_EQ(r.messages, (std::vector<std::string>{"Import failed!"}));
}

TEST(CAMFileReader, ExtensionChoosesTheReader)
{
    CAMJobFolder folder("ext");
    // The extension is compared without regard to case. The temporary result lives until the end
    // of the statement, so the cast still sees a live object.
    EXPECT_NE(dynamic_cast<CCAMObj4AxMilling*>(Import(folder, "a.FET", orvena::test::CylinderJob()).object.get()),
              nullptr);
    ImportResult three = Import(folder, "b.Fer", orvena::test::DiscJob());
    ASSERT_NE(three.object, nullptr);
    // The 4-axis class derives from the 3-axis one, so a non-null pointer is not enough to prove
    // which reader ran.
    EXPECT_EQ(dynamic_cast<CCAMObj4AxMilling*>(three.object.get()), nullptr);
    EXPECT_EQ(three.object->m_strName, "b");
    // An unknown extension returns null without a message, unlike the missing .fer file below,
    // which is reported.
    ImportResult other = Import(folder, "c.txt", orvena::test::DiscJob());
    EXPECT_EQ(other.object, nullptr);
    EXPECT_TRUE(other.messages.empty());
    orvena::platform::testing::TestServices services;
    services.ui.ExpectMessage("Import failed!");
    CORVACAMSimulation simulation;
    EXPECT_EQ(simulation.ImportFile(folder.Path("missing.fer").string()), nullptr);
    EXPECT_EQ(services.ui.Messages(), (std::vector<std::string>{"Import failed!"}));
}

// Counts the stock turns of a 3-axis job.
class CountingMilling : public CCAMObj3AxMilling {
public:
    // The point number is noted before the base class turns the stock, so it is the position at
    // which the turn was asked for.
    void TurnStock() override
    {
        ++turns;
        turnedAtPoint = m_nCurrentPoint;
        CCAMObj3AxMilling::TurnStock();
    }
    int turns = 0;
    int turnedAtPoint = -1;
};

TEST(CAMFileReader, DiscJobPlaysToTheEndTurningOnce)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("disc");
    CountingMilling job;
    // The readers are called directly here, because ImportFile creates the object itself and could
    // not fill a CountingMilling. The path it would have set has to be given by hand.
    job.m_strFilePath = folder.Write("disc.fer", orvena::test::DiscJob());
    CORVACAMSimulation simulation;
    ASSERT_EQ(simulation.Read3AxisFile("disc", &job), 0);
    ASSERT_EQ(job.m_vSections.size(), 2u);
    const int firstSection = job.m_vSections[0]->GetNumPoints();
    // The second side starts at the first point after section 0, and the same number is expected
    // below as the moment of the turn.
    EXPECT_EQ(job.m_vSideChangePoints, (std::vector<int32_t>{firstSection}));
    // Path box of the cutting points (side 1 counted turned), stock beside it.
    const float path[6] = {-10.0f, 10.0f, -8.0f, 6.0f, -6.0f, 6.0f};
    float box[6];
    job.GetPathBox(box);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(box[k], path[k], 1e-5f) << k;
    // The disc has radius 15, so it is 30 wide in x. It ends where the path box ends, at x 10, and
    // therefore starts at -20. Height 12 gives 6 above and below zero.
    const float stock[6] = {-20.0f, 10.0f, -15.0f, 15.0f, -6.0f, 6.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(job.m_fStockBox[k], stock[k]) << k;
    // These two values are the ones GetCAMPrecision gives for precision 0, which is what a job
    // starts with when nothing else was chosen.
    EXPECT_FLOAT_EQ(job.m_Grid.m_fResolution, 0.15139f);
    EXPECT_FLOAT_EQ(job.m_Grid.m_fSampleDistance, 0.06f);
    EXPECT_FLOAT_EQ(job.m_Grid.m_fCutterLength, 6.0f);

    int steps = 0;
    float removed = 0.0f;
    // The call that returns nonzero plays no point and is not counted, so the steps must equal the
    // number of points.
    while (job.StepForward() == 0) {
        ++steps;
        removed += job.m_fLastFigures[0];
    }
    EXPECT_EQ(steps, job.m_nTotalPoints);
    EXPECT_EQ(job.m_nCurrentPoint, job.m_nTotalPoints);
    EXPECT_EQ(job.turns, 1);
    EXPECT_EQ(job.turnedAtPoint, firstSection);
    // The first figure of each step is added up, since many single steps may remove nothing while
    // the job as a whole must cut.
    EXPECT_GT(removed, 0.0f);
    EXPECT_EQ(services.status.Texts(2).back(),
              std::to_string(job.m_nTotalPoints) + " of " + std::to_string(job.m_nTotalPoints));
    EXPECT_EQ(job.m_ZHeightDiagram.m_nLastPoint, job.m_nTotalPoints);
    // Stepping again after the end keeps returning -1 instead of starting over.
    EXPECT_EQ(job.StepForward(), -1);
    // The comparison covers the whole list, so reading and playing together may set this pane
    // exactly twice.
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Loading...", "Ready"}));
}

// The import command: the file from the open dialog, its folder kept as the
// import folder, the object handed to the player.
CCAMObj3AxMilling* g_started = nullptr;

TEST(CAMFileReader, ImportCommandHandsTheJobToThePlayer)
{
    orvena::platform::testing::TestServices services;
    CORVAApp app;
    // Makes app the current application for this scope, so that the import folder is written to
    // its settings. It is declared after app and so ends before it.
    CORVAAfxObject::ScopedOverride record{nullptr, nullptr, &app};
    CAMJobFolder folder("command");
    const std::string path = folder.Write("disc.fer", orvena::test::DiscJob());
    services.ui.ExpectOpenFiles(
        [&](const orvena::platform::FileDialogRequest& request, std::vector<std::filesystem::path>& paths) {
            EXPECT_EQ(request.title, "Import CAM-File");
            EXPECT_EQ(request.filters.front().first, "CAM Files (*.fer;*.fet)");
            EXPECT_EQ(request.filters.front().second, "*.fer;*.fet");
            // The double answers the dialog with this one path, as if the user had picked the
            // file.
            paths = {path};
            return true;
        });
    // The lambda captures nothing and passes the object out through the global, where the test
    // finds it after the import.
    CORVACAMSimulation::SetPlayerStarter([](CCAMObj3AxMilling* object) { g_started = object; });
    CORVACAMSimulation simulation;
    simulation.ImportCAMFile();
    // The starter is set on the class and would outlast this test, so it is taken back before any
    // check can leave the function.
    CORVACAMSimulation::SetPlayerStarter(nullptr);
    // The player would normally take over the object; here the test does, and deletes it at the
    // end.
    std::unique_ptr<CCAMObj3AxMilling> started(g_started);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->m_strName, "disc");
    EXPECT_EQ(app.m_Settings.m_strImportPath, std::filesystem::path(path).parent_path().string());
    EXPECT_TRUE(services.ui.Done());
}

TEST(CAMFileReader, CylinderJobTurnsWithTheRotaryAxis)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("cyl");
    CCAMObj4AxMilling job;
    job.m_strFilePath = folder.Write("cyl.fet", orvena::test::CylinderJob());
    CORVACAMSimulation simulation;
    ASSERT_EQ(simulation.Read4AxisFile("cyl", &job), 0);
    // The cylinder is 20 long and 10 in diameter, with its axis on x.
    const float stock[6] = {-15.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(job.m_fStockBox[k], stock[k]) << k;
    std::vector<float> angles;
    // The angle is noted after each step, giving the rotary position that belongs to the point
    // just played.
    while (job.StepForward() == 0)
        angles.push_back(job.m_fCurrentAngle);
    const float expected[6] = {0, 0, 0, 90, 90, 90};
    // The count is asserted first because the loop below indexes six angles.
    ASSERT_EQ(angles.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(angles[i], expected[i], 1e-4f) << i;
    // The 4-axis object feeds only the diagrams that are shown.
    EXPECT_TRUE(job.m_ZHeightDiagram.m_dqValuesA.empty());
}

TEST(CAMFileReplayLog, EachPointOnceAfterTheHeader)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("log");
    // Two moves to the same x and y: the first positions above the stock, the second goes down
    // into it.
    const std::string text = orvena::test::DiscJobHeader() + "ZP -1000,-800,800\nZM -1000,-800,500\n";
    {
        CORVACAMSimulation simulation;
        std::unique_ptr<CCAMObj3AxMilling> job(simulation.ImportFile(folder.Write("job.fer", text)));
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->GetLogPath(), folder.Path("job.log").string());
        while (job->StepForward() == 0) {
        }
        // Coming back to a point logs nothing again; the next new one is logged.
        job->m_nCurrentPoint = 1;
        // Point 1 has been logged already, so this text must not reach the file.
        job->WriteLogLine("again\n");
        // Point 3 lies beyond the two points logged so far, so its line is accepted.
        job->m_nCurrentPoint = 3;
        job->WriteLogLine("third\n");
    }
    // The job is destroyed at the end of the scope above, which closes the log before it is read.
    const std::vector<std::string> lines = Lines(ReadBytes(folder.Path("job.log")));
    // Header, rule, two points and the accepted line make five; a sixth would be the repeated one.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Command | Material Removal, ToolLoad Bottom, ToolLoad Side");
    // The rule is as long as the header text, 58 characters.
    EXPECT_EQ(lines[1], std::string(58, '-'));
    EXPECT_EQ(lines[2], "ZP-1000,-800,800 | 0.00000, 0.00000, 0.00000");
    // Only the 19 characters up to the separator are compared, because the figures of a cutting
    // move depend on the simulation.
    EXPECT_EQ(lines[3].substr(0, 19), "ZM-1000,-800,500 | ");
    EXPECT_EQ(lines[4], "third");
}

TEST(CAMFileReplayLog, OnlyOurOwnLogIsEmptied)
{
    const std::string job = orvena::test::DiscJobHeader() + "ZM 0,0,500\nZM 100,0,500\n";
    const std::string header = std::string(CCAMObj3AxMilling::LogHeader) + "\n";
    // A log counts as ours when it is empty or its first line is exactly the header. A header
    // followed by more on its line, or one cut short, belongs to somebody else.
    const std::vector<std::tuple<const char*, std::string, bool>> cases = {
        {"someone's notes", "my notes about the job\n", false},
        {"a header with more behind it on its line", header.substr(0, header.size() - 1) + "x\n", false},
        {"a text that starts like the header", header.substr(0, 20), false},
        {"a log of an earlier run", header + std::string(58, '-') + "\nZM0,0,500 | 0.1, 0.2, 0.3\n", true},
        {"an empty file", "", true},
    };
    for (const auto& [name, before, ours] : cases) {
        SCOPED_TRACE(name);
        orvena::platform::testing::TestServices services;
        CAMJobFolder folder("logown");
        folder.Write("job.log", before);
        CORVACAMSimulation simulation;
        std::unique_ptr<CCAMObj3AxMilling> object(simulation.ImportFile(folder.Write("job.fer", job)));
        ASSERT_NE(object, nullptr);
        // A foreign file does not stop the import; the job is simply played without a log.
        EXPECT_EQ(object->m_bLogOpen, ours ? 1 : 0);
        while (object->StepForward() == 0) {
        }
        // The object has to go first, so that everything it wrote is in the file when it is read.
        object.reset();
        const std::string after = ReadBytes(folder.Path("job.log"));
        // Header, rule and two points make four lines. Had the new run been added to the earlier
        // log, its three lines would still be there and the count would be seven.
        if (ours)
            EXPECT_EQ(Lines(after).size(), 4u) << after;
        else
            EXPECT_EQ(after, before);
    }
}

}   // namespace
