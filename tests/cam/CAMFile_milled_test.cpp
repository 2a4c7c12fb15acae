// The milled stock a played job leaves in the document, and what the path
// object reports on the way: status texts, the set-up log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "cam/CAMJobFiles.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CORVACAMSimulation.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CAMJobFolder;

// The caller owns the job, or gets null when the import failed. The simulation object ends with
// this function, so the job has to live on without it.
std::unique_ptr<CCAMObj3AxMilling> PlayedJob(const CAMJobFolder& folder, const std::string& name,
                                             const std::string& text)
{
    CORVACAMSimulation simulation;
    std::unique_ptr<CCAMObj3AxMilling> job(simulation.ImportFile(folder.Write(name, text)));
    if (job)
        while (job->StepForward() == 0) {
        }
    return job;
}

TEST(CAMFileMilled, DiscJobLeavesAClosedMilledStock)
{
    orvena::test::ToolDocument document;
    // Capturing starts before the job is imported, because the set-up lines are looked for in the
    // text gathered up to the end of play.
    document.CaptureLog();
    CAMJobFolder folder("milled_disc");
    std::unique_ptr<CCAMObj3AxMilling> job = PlayedJob(folder, "disc.fer", orvena::test::DiscJob());
    ASSERT_NE(job, nullptr);
    const std::string log = document.LogText();
    EXPECT_NE(log.find("Tools: 1  \nTool changes: 0  \nAllowance: 0.000  0.000  0.000  0.000  \n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Path curves: 2, total path points: " + std::to_string(job->m_nTotalPoints) + "\n"),
              std::string::npos);
    EXPECT_NE(log.find("TYPE = FLAT STADIUM\n"), std::string::npos);
    EXPECT_NE(log.find("SP1_D =  2\n"), std::string::npos);

    // The position is set by hand to values that need rounding: 1.234 must show as 1.23 and 6.004
    // as 6.00, with two decimals even for a whole number.
    job->m_fToolPos[0] = 1.234f;
    job->m_fToolPos[1] = -5.0f;
    job->m_fToolPos[2] = 6.004f;
    job->UpdateStatus();
    EXPECT_EQ(document.services.status.Texts(1).back(), "1.23 / -5.00 / 6.00");

    CObjTriMesh* milled = job->CreateMilledMesh();
    ASSERT_NE(milled, nullptr);
    // The new mesh is the document's single object, so the pointer is used here but never deleted.
    EXPECT_EQ(document.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(milled->GetName(), "disc");
    EXPECT_EQ(milled->GetStatus(), "Milled");
    EXPECT_EQ(milled->GetDisplayMode(), 6);
    EXPECT_EQ(milled->GetColor(), 0xC0C0C0u);
    // The stock is a disc of radius 15 and height 12, about 8482 in volume. The bound below allows
    // milling to take a tenth of that, and since the volume is signed, a mesh turned inside out
    // fails as well.
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*milled);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    // The stock was turned for the second side, and stays turned.
    EXPECT_GT(orvena::test::SignedVolume(*milled), 0.9 * M_PI * 15.0 * 15.0 * 12.0);
}

TEST(CAMFileMilled, CylinderStockComesOutAtTheRotaryAngle)
{
    orvena::test::ToolDocument document;
    CAMJobFolder folder("milled_cyl");
    std::unique_ptr<CCAMObj3AxMilling> job = PlayedJob(folder, "cyl.fet", orvena::test::CylinderJob());
    ASSERT_NE(job, nullptr);
    auto* fourAxis = dynamic_cast<CCAMObj4AxMilling*>(job.get());
    ASSERT_NE(fourAxis, nullptr);
    // The job ends with the rotary axis at 90 degrees, the angle the milled mesh has to show.
    EXPECT_NEAR(fourAxis->m_fCurrentAngle, 90.0f, 1e-4f);
    // This mesh comes straight from the grid, without the rotation, and serves as the reference.
    // The comparison relies on both meshes listing their points in the same order, hence the check
    // of the counts before the loop.
    CObjTriMesh upright;
    ASSERT_EQ(job->m_Grid.CreateStockMesh(upright), 0);
    CObjTriMesh* milled = job->CreateMilledMesh();
    ASSERT_NE(milled, nullptr);
    ASSERT_EQ(milled->GetNumPoints(), upright.GetNumPoints());
    const double a = fourAxis->m_fCurrentAngle * M_PI / 180.0;
    double worst = 0.0;
    for (int i = 0; i < upright.GetNumPoints(); ++i) {
        const CORVAPt& p = upright.m_vPoints[i];
        const CORVAPt& q = milled->m_vPoints[i];
        // This is a rotation about the x axis. At 90 degrees a point with y 1 and z 0 goes to y 0
        // and z 1, while x stays as it was.
        const double y = std::cos(a) * p.y - std::sin(a) * p.z, z = std::sin(a) * p.y + std::cos(a) * p.z;
        // Keeping the largest deviation over all points and coordinates gives one figure to test
        // instead of a failure for each point.
        worst = std::max({worst, std::abs(double{q.x} - p.x), std::abs(q.y - y), std::abs(q.z - z)});
    }
    EXPECT_LT(worst, 1e-4);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*milled);
    EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
}

TEST(CAMFileMilled, FourAxisLogLines)
{
    orvena::test::ToolDocument document;
    CAMJobFolder folder("milled_log4");
    // The returned job is a temporary and dies at the end of this statement, so its log is closed
    // before the file is read.
    ASSERT_NE(PlayedJob(folder, "cyl.fet", orvena::test::CylinderJob()), nullptr);
    const std::string log = orvena::test::ReadBytes(folder.Path("cyl.log"));
    // The KP move removes nothing and logs three zeros. Searching for both lines as one text also
    // shows that nothing is logged between them.
    EXPECT_NE(log.find("\nKP-500,0,700,0 | 0.00000, 0.00000, 0.00000\nKM-500,0,450,0 | "), std::string::npos) << log;
    // The last number is the angle as it stands in the job file: 5000 steps of 0.018 degrees make
    // 90.
    EXPECT_NE(log.find("\nKM500,0,450,5000 | "), std::string::npos);
}

}   // namespace
