/*
 * Cuts a circular outline out of a flat plate, or lowers the area inside it, and checks the
 * resulting solid by shooting rays down at it and by testing points for inside and outside. Some
 * tests call the cutter directly on loose meshes; the others work on a document whose object
 * "FinalConstruction" is replaced by the result, with one undo step. The curve tool reaches the
 * cutter through a hook that has to be registered before a polyline is imported. The last accepted
 * reduction depth lives in static state, so the fixture clears it around each test.
 */
#include "restorations/cast/CCastFinCut.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/ScaledBox.h"
#include "support/SolidChecks.h"
#include "support/ToolTestSupport.h"

namespace {

constexpr float kPlateSize = 20.0f;
constexpr float kPlateThickness = 2.0f;
constexpr float kHoleRadius = 3.0f;
// Half the plate size, so the hole of radius 3 keeps 7 mm of plate between its rim and the nearest
// edge.
constexpr float kCentre = 10.0f;

// A closed plate 20 x 20 x 2 with 0.5 mm squares on its top and bottom.
CObjTriMesh MakePlate()
{
    return orvena::test::MakeScaledBox(0.0f, 0.0f, 0.0f, kPlateSize, kPlateSize, kPlateThickness, 40);
}

// The closed circle drawn on the plate's top.
CObjPtCloud TopCircle(float radius = kHoleRadius, int points = 120)
{
    CObjPtCloud line;
    for (int i = 0; i < points; ++i) {
        // The last point stops one step short of the first, so the closing point isn't stored
        // twice. With 120 points on radius 3 the steps are about 0.16 mm, finer than the plate's
        // squares.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
        CORVAPt p;
        p.x = kCentre + radius * std::cos(a);
        p.y = kCentre + radius * std::sin(a);
        p.z = kPlateThickness;
        p.nz = 1.0f;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

// z of the first surface met straight down from above (x, y); NaN on a miss.
float TopAt(CObjTriMesh& mesh, float x, float y)
{
    mesh.ComputeBoundingBox();
    // Grid cells are three mean edge lengths wide, so they follow the density of the mesh at hand.
    // The ray starts at z 10, well above the plate's top at 2.
    CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    const float start[3] = {x, y, 10.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    int triangle = -1;
    float hit[3] = {0.0f, 0.0f, 0.0f};
    grid->IntersectRay(start, down, triangle, hit, nullptr);
    // The index stays -1 when nothing is hit. NaN also makes each EXPECT_NEAR on the height fail,
    // so a miss can't pass as a surface.
    return triangle < 0 ? std::nanf("") : hit[2];
}

class FinCutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The accessor returns a reference to a value that outlives the fixture. Without the reset
        // here and in TearDown, a depth accepted in one test would be offered in the next.
        CCastFinCut::RememberedDepth() = 0.0f;
        td.app.m_Settings.m_nStoreDimensions = 1;
        plate = new CObjTriMesh(MakePlate());
        td.doc.AddObject(nullptr, plate, 0);
        plate->SetName("FinalConstruction");
        plate->SetStatus("CastConst");
    }
    void TearDown() override { CCastFinCut::RememberedDepth() = 0.0f; }

    // Looks the object up anew on each call. A successful cut puts another object with another id
    // under this name, so the plate pointer no longer stands for the current construction
    // afterwards.
    CObjTriMesh* Construction()
    {
        return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("FinalConstruction"));
    }

    // Opens the curve tool of a type on the plate and accepts the circle as
    // read from a polyline file.
    void DrawWithCurveTool(int type)
    {
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("fincut_" + std::to_string(::getpid()) + ".xyz");
        {
            // The inner block closes the stream, so the points are on disk before the import reads
            // them.
            std::ofstream out(file);
            for (const CORVAPt& p : TopCircle().m_vPoints)
                out << p.x << ' ' << p.y << ' ' << p.z << " 0 0 1\n";
        }
        auto* tool = new CPreplineDlg;
        tool->SetCurveType(type);
        tool->SetObjectList({plate});
        tool->Create(CPreplineDlg::TemplateId);
        tool->ShowWindow();
        // The answer to the file dialog is queued first, because ImportPolyline asks for it while
        // it runs.
        td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
        // The hook is shared by the whole program. It is emptied while the old one is saved, set
        // by the cutter's own registration, and put back after the import so that later tests find
        // what was there before.
        const auto previous = CPreplineDlg::SetCastCutHook({});
        CCastFinCut::RegisterCastCutHook();
        EXPECT_EQ(tool->ImportPolyline(), 0);
        CPreplineDlg::SetCastCutHook(previous);
        std::filesystem::remove(file);
    }

    orvena::test::ToolDocument td;
    CObjTriMesh* plate = nullptr;
};

TEST_F(FinCutTest, CutThroughThePlateLeavesAClosedHole)
{
    CObjTriMesh source = MakePlate();
    CObjPtCloud line = TopCircle();
    CObjTriMesh result;
    CCastFinCut cut;
    ASSERT_EQ(cut.CutThrough(source, line, result), 0);
    EXPECT_EQ(orvena::test::SolidFaults(result, "cut plate"), "");
    // Nothing is left over the circle's centre; the plate around it stays.
    EXPECT_TRUE(std::isnan(TopAt(result, kCentre, kCentre)));
    // The point (3, 3) lies about 9.9 mm from the centre, far outside the hole, so its height must
    // be the untouched 2 mm.
    EXPECT_NEAR(TopAt(result, 3.0f, 3.0f), kPlateThickness, 1e-3f);
    // Both points are at half the plate's thickness: the centre must now be empty, while x = 14, 1
    // mm beyond the rim, must still be solid.
    EXPECT_FALSE(orvena::test::InsideClosedMesh(result, {kCentre, kCentre, 1.0f}));
    EXPECT_TRUE(orvena::test::InsideClosedMesh(result, {kCentre + kHoleRadius + 1.0f, kCentre, 1.0f}));
}

TEST_F(FinCutTest, InsertCutThroughTheCurveToolReplacesTheConstruction)
{
    // The id tells a replaced object from one changed in place: it differs after the cut, and one
    // Undo brings the old one back.
    const int id = plate->GetId();
    DrawWithCurveTool(12);
    ASSERT_TRUE(td.services.ui.Messages().empty()) << td.services.ui.Messages().front();
    CObjTriMesh* result = Construction();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result->GetId(), id);
    EXPECT_EQ(result->GetStatus(), "CastConst");
    EXPECT_NE(result->GetReducedMesh(), nullptr);
    EXPECT_TRUE(std::isnan(TopAt(*result, kCentre, kCentre)));
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Insert Cut");
    td.doc.m_Undo.Undo();
    EXPECT_EQ(Construction()->GetId(), id);
}

TEST_F(FinCutTest, ReductionLowersTheAreaByTheDepthOnly)
{
    constexpr float depth = 0.3f;
    CObjTriMesh source = MakePlate();
    CObjPtCloud line = TopCircle();
    CObjTriMesh result;
    CCastFinCut cut;
    ASSERT_EQ(cut.ReduceArea(source, line, depth, result), 0);
    EXPECT_EQ(orvena::test::SolidFaults(result, "reduced plate"), "");
    // Both points are well inside the circle, where the floor must lie at 2 - 0.3 = 1.7. The
    // tolerance is wider here than outside, where the surface mustn't move at all.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{kCentre, kCentre}, {kCentre + 1.5f, kCentre}})
        EXPECT_NEAR(TopAt(result, x, y), kPlateThickness - depth, 0.05f) << x << ", " << y;
    for (const auto& [x, y] :
         std::vector<std::pair<float, float>>{{3.0f, 3.0f}, {kCentre + kHoleRadius + 1.0f, kCentre}})
        EXPECT_NEAR(TopAt(result, x, y), kPlateThickness, 1e-3f) << x << ", " << y;
    EXPECT_NEAR(TopAt(result, 3.0f, 3.0f), kPlateThickness, 1e-3f);
}

// The depth the dialog offers, and what an answer leaves.
TEST_F(FinCutTest, RememberedDepthTable)
{
    struct Case {
        int store;
        float remembered;
        float offered;
        bool ok;
        float answer;
        float rememberedAfter;
        bool reduced;
    };
    const Case cases[] = {
        {1, 0.0f, 0.0f, true, 0.3f, 0.3f, true},     // first reduction with remembering on
        {1, 0.4f, 0.4f, true, 0.3f, 0.3f, true},     // the last accepted depth
        {0, 0.4f, 0.2f, true, 0.3f, 0.3f, true},     // remembering off: always 0.2
        {1, 0.4f, 0.4f, true, 0.0f, 0.4f, false},    // 0 is refused
        {1, 0.4f, 0.4f, true, -0.2f, 0.4f, false},   // below 0 is refused
        {1, 0.4f, 0.4f, false, 0.3f, 0.4f, false},   // Cancel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "store " << c.store << " remembered " << c.remembered << " answer "
                                        << c.answer << " ok " << c.ok);
        td.app.m_Settings.m_nStoreDimensions = c.store;
        CCastFinCut::RememberedDepth() = c.remembered;
        // Fetched for each row, since the cut and the Undo of the row before change which object
        // holds the name.
        CObjTriMesh* before = Construction();
        const int id = before->GetId();
        // No row offers a negative depth, so a value still at -1 shows that the dialog never
        // opened.
        float offered = -1.0f;
        td.services.ui.ExpectDialog(CCastPartRedDlg::IDD, [&](orvena::platform::DialogModel& m) {
            offered = static_cast<float>(m.GetFloat(CCastPartRedDlg::IDC_DEPTH));
            // The answer is entered even in the Cancel row, which proves that a typed depth is
            // dropped when the dialog isn't accepted.
            m.SetFloat(CCastPartRedDlg::IDC_DEPTH, c.answer);
            return c.ok;
        });
        CObjPtCloud line = TopCircle();
        CCastFinCut cut;
        cut.PartialReduction(before, line);
        EXPECT_FLOAT_EQ(offered, c.offered);
        EXPECT_FLOAT_EQ(CCastFinCut::RememberedDepth(), c.rememberedAfter);
        EXPECT_EQ(Construction()->GetId() != id, c.reduced);
        EXPECT_TRUE(td.services.ui.Messages().empty());
        if (c.reduced) {
            EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Partial Reduction");
            // Takes the reduction back so that each row starts from the same uncut plate.
            td.doc.m_Undo.Undo();
            ASSERT_EQ(Construction()->GetId(), id);
        }
    }
}

TEST_F(FinCutTest, PartialReductionThroughTheCurveTool)
{
    td.services.ui.ExpectDialog(CCastPartRedDlg::IDD, [](orvena::platform::DialogModel& m) {
        m.SetFloat(CCastPartRedDlg::IDC_DEPTH, 0.25);
        return true;
    });
    // Type 14 leads to the reduction, as type 12 leads to the cut. The dialog answer above must be
    // queued by now, because it is asked for during the import.
    DrawWithCurveTool(14);
    ASSERT_TRUE(td.services.ui.Messages().empty()) << td.services.ui.Messages().front();
    EXPECT_FLOAT_EQ(CCastFinCut::RememberedDepth(), 0.25f);
    EXPECT_NEAR(TopAt(*Construction(), kCentre, kCentre), kPlateThickness - 0.25f, 0.05f);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Partial Reduction");
}

// A line off the construction: the message, and the document as it was;
// the reduction still remembers the depth it was given.
TEST_F(FinCutTest, FailedCutOrReductionChangesNothing)
{
    const int id = plate->GetId();
    // The line holds no points, so neither operation has an outline to work with.
    CObjPtCloud line;
    CCastFinCut cut;
    td.services.ui.ExpectMessage("Error inserting cuts!");
    cut.CutAlongLine(plate, line);
    EXPECT_EQ(td.services.ui.Messages().size(), 1u);
    EXPECT_EQ(Construction()->GetId(), id);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);

    td.services.ui.ExpectDialog(CCastPartRedDlg::IDD, [](orvena::platform::DialogModel& m) {
        m.SetFloat(CCastPartRedDlg::IDC_DEPTH, 0.4);
        return true;
    });
    td.services.ui.ExpectMessage("Error defining reduction area!");
    cut.PartialReduction(plate, line);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_FLOAT_EQ(CCastFinCut::RememberedDepth(), 0.4f);
    EXPECT_EQ(Construction()->GetId(), id);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    std::string label;
    // The label call gives -1 when there is no step to undo, so neither failure may leave one
    // behind.
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), -1) << label;
}

}   // namespace
