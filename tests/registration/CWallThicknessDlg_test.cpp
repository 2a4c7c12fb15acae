// "Analyse Wallthickness" (178) on a recording calculator: the object list,
// the states and their enabling, the limit range and how the fields and
// trackbars move the limits, the marks min^2 <= v < max^2 at their exact
// bounds, and OK's "Critical Wall" with Undo. Then end to end with the
// installed curvature-library calculator on two shells of 1.5 mm and 2 mm
// walls, and Escape during its computation.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/MeshObjectUtils.h"
#include "registration/features/CWallThicknessDlg.h"
#include "registration/features/CurvatureWallThickness.h"
#include "registration/features/WallThickness.h"
#include "support/MeshShapes.h"
#include "support/ThicknessShells.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CWallThicknessDlg;
using orvena::registration::WallThicknessCalculator;

// Kept outside the calculator because the tool owns the calculator and may drop it; the log stays
// readable in the fixture.
struct CalcLog {
    std::vector<float> limits;
};

// Triangle i gets the squared thickness (i + 1)^2.
class RecordingCalculator : public WallThicknessCalculator {
public:
    // Only a reference is stored, so the log must outlive every calculator the factory hands out.
    explicit RecordingCalculator(CalcLog& log) : m_log(log) {}
    void Calculate(CObjTriangCloud& cloud, float squaredLimit) override
    {
        m_log.limits.push_back(squaredLimit);
        // Cleared first, so a second calculation replaces the table instead of appending to it.
        // Entry i belongs to triangle i, the same index that MarkedTriangles uses.
        m_values.clear();
        for (int i = 0; i < cloud.GetNumTriangles(); ++i)
            m_values.push_back(static_cast<float>((i + 1) * (i + 1)));
    }
    const std::vector<float>& GetValues() const override { return m_values; }
    // The values rise with the index, so the first is the minimum and the last the maximum, for
    // the strip 1 and 16. Both are squared like the table, and an empty table gives 0.
    float GetMinValue() const override { return m_values.empty() ? 0.0f : m_values.front(); }
    float GetMaxValue() const override { return m_values.empty() ? 0.0f : m_values.back(); }

private:
    CalcLog& m_log;
    std::vector<float> m_values;
};

// A strip of four triangles over the points (k, 0, 0) and (k, 1, 0), k = 0..2.
CObjTriangCloud* Strip()
{
    auto* cloud = new CObjTriangCloud(0, true);
    std::vector<CSTLDuplexPoint*> p;
    // The point (k, j, 0) lands at index 2k + j, which the corner table below relies on: (1, 0, 0)
    // is point 2 and (2, 1, 0) is point 5.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 2; ++j) {
            p.push_back(new CSTLDuplexPoint(static_cast<float>(k), static_cast<float>(j), 0.0f));
            cloud->AddPoint(p.back());
        }
    // Each triple runs counter-clockwise seen from +z, in agreement with the normal set in the
    // loop. Triangle 0, for instance, goes (0,0), (1,0), (0,1).
    const int corners[4][3] = {{0, 2, 1}, {1, 2, 3}, {2, 4, 3}, {3, 4, 5}};
    for (const auto& c : corners) {
        auto* t = new CSTLDuplexTriangle(p[c[0]], p[c[1]], p[c[2]]);
        t->SetNormal(0.0f, 0.0f, 1.0f);
        cloud->AddTriangle(t);
        // The points need their back references to the triangles, and these are entered by hand
        // here.
        for (const int i : c)
            p[static_cast<size_t>(i)]->triangles.push_back(t);
    }
    cloud->ComputeBoundingBox();
    cloud->ComputeMinSideLength();
    return cloud;
}

class WallThicknessTest : public ::testing::Test {
protected:
    WallThicknessTest()
    {
        // The factory is global and the lambda captures this fixture, so it must not outlive the
        // test. The previous factory is kept and put back in the destructor.
        previous = orvena::registration::SetWallThicknessFactory(
            [this] { return std::make_unique<RecordingCalculator>(log); });
        // A point cloud that the object list must pass over; it also makes the document hold two
        // objects, the count that the tests expect when nothing is added.
        auto* points = new CObjPointCloud(0, 1);
        points->AddNewPoint(0.0f, 0.0f, 0.0f);
        td.doc.AddObject(nullptr, points, 0);
        strip = Strip();
        strip->SetName("Cap");
        td.doc.AddObject(nullptr, strip, 0);
    }
    ~WallThicknessTest() override { orvena::registration::SetWallThicknessFactory(previous); }

    Tool* Open()
    {
        auto* tool = new Tool;
        tool->Create(Tool::IDD);
        return tool;
    }
    // Setting the text alone tells the tool nothing. The field is read when it loses the focus, so
    // that notification is sent along, as it would be after typing.
    void Type(Tool* tool, int id, const char* text)
    {
        tool->GetWindow()->SetItemText(id, text);
        tool->OnCommand(id, NotifyKillFocus);
    }
    // The counterpart for trackbars, which report through a scroll notification.
    void Slide(Tool* tool, int id, int position)
    {
        tool->GetWindow()->SetSliderPos(id, position);
        tool->OnCommand(id, NotifyScroll);
    }

    orvena::test::ToolDocument td;
    CalcLog log;
    orvena::registration::WallThicknessFactory previous;
    CObjTriangCloud* strip = nullptr;
};

TEST_F(WallThicknessTest, LimitsMarkTheTrianglesAndOkCopiesThemIntoCriticalWall)
{
    Tool* tool = Open();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Analyse Wallthickness");
    ASSERT_EQ(w->GetItemCount(Tool::IDC_OBJECT), 1);
    EXPECT_EQ(tool->GetState(), 1);
    EXPECT_EQ(w->GetItemText(Tool::IDC_THRESHOLD), "10");
    // The diagonal of the box (a flat box is widened a little).
    EXPECT_EQ(w->GetItemText(Tool::IDC_INFO).rfind("Maximum Wallthickness: 2.236", 0), 0u);
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDC_CALCULATE));
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDC_MAX));
    EXPECT_FALSE(w->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_EQ(td.views.Main().GetHiddenObject(), strip->GetId());
    EXPECT_TRUE(tool->MarkedTriangles().empty());

    // Threshold 10: range 0 to 10, maximum 10, the unset minimum 0.
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    // The calculator gets the limit squared, 10 * 10, and is called exactly once.
    EXPECT_EQ(log.limits, std::vector<float>{100.0f});
    EXPECT_EQ(tool->GetState(), 2);
    // The table holds squares; the text shows their roots, so 1 and 16 become 1 and 4.
    EXPECT_EQ(w->GetItemText(Tool::IDC_INFO), "Thinnest Wall: 1.000000   Thickest Wall: 4.000000");
    EXPECT_EQ(tool->GetRangeLow(), 0.0f);
    EXPECT_EQ(tool->GetRangeHigh(), 10.0f);
    EXPECT_EQ(tool->GetMaxThickness(), 10.0f);
    EXPECT_EQ(tool->GetMinThickness(), 0.0f);
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_MAX_SLIDER), 100);
    EXPECT_EQ(w->GetItemText(Tool::IDC_MAX), "10.000000");
    EXPECT_TRUE(w->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_EQ(tool->MarkedTriangles(), (std::vector<uint8_t>{1, 1, 1, 1}));

    // A maximum of 3 makes the range 0 to 3; v = 9 = max^2 is not marked.
    Type(tool, Tool::IDC_MAX, "3");
    EXPECT_EQ(tool->GetRangeHigh(), 3.0f);
    // The comparison is made on squares: with a maximum of 3 the bound is 9, so 1 and 4 are marked
    // while 9 and 16 are not.
    EXPECT_EQ(tool->MarkedTriangles(), (std::vector<uint8_t>{1, 1, 0, 0}));
    // A minimum of 2: v = 4 = min^2 is marked.
    Type(tool, Tool::IDC_MIN, "2");
    EXPECT_EQ(tool->GetMinThickness(), 2.0f);
    // The position is a whole percentage of the range, rounded down: 2 of 3 is 66.67 and gives 66.
    // The thickness itself stays at exactly 2 and is not read back from the trackbar.
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_MIN_SLIDER), 66);
    EXPECT_EQ(tool->MarkedTriangles(), (std::vector<uint8_t>{0, 1, 0, 0}));

    tool->OnOK();
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Wallthickness");
    // New objects are appended, so the result is the last one in the list.
    CORVAObject* last = td.doc.m_Objects.GetFirst();
    while (last->GetNext())
        last = last->GetNext();
    auto* wall = dynamic_cast<CObjTriangCloud*>(last);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetStatus(), "Critical Wall");
    EXPECT_EQ(wall->GetNumTriangles(), 1);
    // Only the corners of the single marked triangle are copied, not all six points of the strip.
    EXPECT_EQ(wall->GetNumPoints(), 3);
    EXPECT_EQ(wall->GetColor(), 0x1010FFu);
    EXPECT_EQ(wall->GetDisplayMode(), 4);
    EXPECT_NE(td.doc.m_Objects.FindById(strip->GetId()), nullptr);
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(td.views.Current(), nullptr);
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 2);
}

// The minimum field and the two trackbars, as a table of steps from the
// range 0 to 10 (minimum 0, maximum 10).
TEST_F(WallThicknessTest, MinimumAndTrackbarsKeepTheMinimumBelowTheMaximum)
{
    // Edits use text and leave position at 0; trackbar steps use position and leave text empty.
    // The remaining members are the state expected afterwards.
    struct Step {
        enum { MinEdit, MaxEdit, MinSlider, MaxSlider } what;
        const char* text;
        int position;
        float min, max;
        int minPos, maxPos;
    };
    // The steps build on one another, so their order matters. A trackbar keeps the range 0 to 10:
    // position 50 gives a maximum of 5 and pulls the minimum down from 7. An edited maximum
    // becomes the new upper end instead, so 4 puts its trackbar at 100, and the minimum of 5 falls
    // to 0 because it lies above.
    const Step steps[] = {
        {Step::MinEdit, "4", 0, 4.0f, 10.0f, 40, 100},
        {Step::MinEdit, "-1", 0, 4.0f, 10.0f, 40, 100},   // below the range: stays
        {Step::MinEdit, "12", 0, 0.0f, 10.0f, 0, 100},    // above the maximum: lower bound
        {Step::MinEdit, "abc", 0, 0.0f, 10.0f, 0, 100},   // does not parse: nothing
        {Step::MinSlider, "", 70, 7.0f, 10.0f, 70, 100},
        {Step::MaxSlider, "", 50, 5.0f, 5.0f, 50, 50},   // the minimum follows down
        {Step::MinSlider, "", 80, 5.0f, 5.0f, 50, 50},   // never above the maximum
        {Step::MaxEdit, "4", 0, 0.0f, 4.0f, 0, 100},     // a minimum above v becomes 0
    };
    Tool* tool = Open();
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    CToolWindow* w = tool->GetWindow();
    for (const Step& s : steps) {
        switch (s.what) {
        case Step::MinEdit:
            Type(tool, Tool::IDC_MIN, s.text);
            break;
        case Step::MaxEdit:
            Type(tool, Tool::IDC_MAX, s.text);
            break;
        case Step::MinSlider:
            Slide(tool, Tool::IDC_MIN_SLIDER, s.position);
            break;
        case Step::MaxSlider:
            Slide(tool, Tool::IDC_MAX_SLIDER, s.position);
            break;
        }
        // Names the step in a failure, since all rows share the same checks.
        SCOPED_TRACE(std::string(s.text) + " / " + std::to_string(s.position));
        EXPECT_FLOAT_EQ(tool->GetMinThickness(), s.min);
        EXPECT_FLOAT_EQ(tool->GetMaxThickness(), s.max);
        EXPECT_EQ(w->GetSliderPos(Tool::IDC_MIN_SLIDER), s.minPos);
        EXPECT_EQ(w->GetSliderPos(Tool::IDC_MAX_SLIDER), s.maxPos);
    }
    tool->OnCancel();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 2);
}

// Without a triangle cloud, or without a calculator, nothing is computed;
// limits that mark nothing add nothing.
TEST_F(WallThicknessTest, WithoutCalculatorOrMarksNothingIsAdded)
{
    // An empty factory stands for a program without a calculator; the destructor still restores
    // the one saved at the start.
    orvena::registration::SetWallThicknessFactory({});
    Tool* tool = Open();
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(tool->GetState(), 1);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(CInteractionDlg::IDOK));
    tool->OnCancel();

    orvena::registration::SetWallThicknessFactory([this] { return std::make_unique<RecordingCalculator>(log); });
    tool = Open();
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    // The bound becomes 0.25, below the smallest table value of 1, so no triangle can be marked.
    Type(tool, Tool::IDC_MAX, "0.5");
    EXPECT_EQ(tool->MarkedTriangles(), (std::vector<uint8_t>{0, 0, 0, 0}));
    tool->OnOK();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 2);

    // RemoveById takes the object out of the list and leaves it to the caller, who deletes it.
    // From here on strip must not be used any more.
    delete td.doc.m_Objects.RemoveById(strip->GetId());
    tool = Open();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetItemCount(Tool::IDC_OBJECT), 0);
    // State 0 means that no cloud is loaded, in contrast to state 1, where one is loaded but
    // nothing has been computed.
    EXPECT_EQ(tool->GetState(), 0);
    for (const int id : {Tool::IDC_THRESHOLD, Tool::IDC_CALCULATE, Tool::IDC_MAX_SLIDER, Tool::IDC_MAX,
                         Tool::IDC_MIN_SLIDER, Tool::IDC_MIN, static_cast<int>(CInteractionDlg::IDOK)})
        EXPECT_FALSE(w->IsControlEnabled(id)) << id;
    tool->OnCancel();
}

// The 1.5 mm shell and, 30 mm beside it along x, the 2 mm shell, as one
// welded cloud: 24 triangles each.
CObjTriangCloud* TwoShells()
{
    CObjTriMesh mesh = orvena::test::MakeThicknessShell(orvena::test::ShellThinWall);
    CObjTriMesh thick = orvena::test::MakeThicknessShell(orvena::test::ShellThickWall);
    for (CORVAPt& p : thick.m_vPoints)
        p.x += 30.0f;
    // Appending puts the thick shell's triangles behind those of the thin one: 0 to 23 are thin,
    // 24 to 47 thick. The test's expected marks depend on this order.
    mesh.AppendMesh(thick);
    mesh.UpdateNormals(false);
    // The box has to be computed after the append, so that it spans both shells.
    mesh.ComputeBoundingBox();
    CObjTriangCloud* cloud = orvena::test::NewTriangCloudFromMesh(mesh);
    cloud->SetName("Shells");
    return cloud;
}

class WallThicknessRealTest : public ::testing::Test {
protected:
    WallThicknessRealTest()
    {
        // Emptied first so that the old factory is remembered; the install call then sets the real
        // one, and the destructor goes back to the remembered state.
        previous = orvena::registration::SetWallThicknessFactory({});
        orvena::registration::InstallCurvatureWallThickness();
        shells = TwoShells();
        td.doc.AddObject(nullptr, shells, 0);
    }
    ~WallThicknessRealTest() override { orvena::registration::SetWallThicknessFactory(previous); }

    orvena::test::ToolDocument td;
    orvena::registration::WallThicknessFactory previous;
    CObjTriangCloud* shells = nullptr;
};

TEST_F(WallThicknessRealTest, TheThinShellIsTheCriticalWall)
{
    // Stops here if the installation left no factory, as otherwise the state check further down
    // would fail without naming the cause.
    ASSERT_NE(orvena::registration::CreateWallThicknessCalculator(), nullptr);
    auto* tool = new Tool;
    tool->Create(Tool::IDD);
    CToolWindow* w = tool->GetWindow();
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    ASSERT_EQ(tool->GetState(), 2);
    // Distances from 0.001 mm inside each face.
    const std::string info = w->GetItemText(Tool::IDC_INFO);
    EXPECT_EQ(info.rfind("Thinnest Wall: 1.499", 0), 0u) << info;
    EXPECT_NE(info.find("   Thickest Wall: 1.999"), std::string::npos) << info;
    // The range from 0 to the default threshold of 10 covers both walls, so all 2 * 24 triangles
    // are marked.
    const std::vector<uint8_t> all(48, 1);
    EXPECT_EQ(tool->MarkedTriangles(), all);

    // 1.8 lies between the walls. In squares, the thin one has about 2.25, inside 1 to 3.24, and
    // the thick one about 4.0, outside. The maximum goes first because it sets the range in which
    // the minimum is then accepted.
    w->SetItemText(Tool::IDC_MAX, "1.8");
    tool->OnCommand(Tool::IDC_MAX, NotifyKillFocus);
    w->SetItemText(Tool::IDC_MIN, "1");
    tool->OnCommand(Tool::IDC_MIN, NotifyKillFocus);
    std::vector<uint8_t> thin(48, 0);
    std::fill(thin.begin(), thin.begin() + 24, 1);
    EXPECT_EQ(tool->MarkedTriangles(), thin);

    tool->OnOK();
    CORVAObject* last = td.doc.m_Objects.GetFirst();
    while (last->GetNext())
        last = last->GetNext();
    auto* wall = dynamic_cast<CObjTriangCloud*>(last);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetStatus(), "Critical Wall");
    EXPECT_EQ(wall->GetNumTriangles(), 24);
    // The thin shell's 16 corners, welded again.
    EXPECT_EQ(wall->GetNumPoints(), 16);
    float b[6];
    wall->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The upper x bound equals the size of one shell. A single triangle of the shell moved by 30
    // would push it far beyond.
    EXPECT_FLOAT_EQ(b[1], orvena::test::ShellSize[0]);
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 1);
}

// Escape during the computation: no table, the tool stays at its first state.
TEST_F(WallThicknessRealTest, EscapeLeavesTheToolAtItsFirstState)
{
    // The pair is replaced before the tool opens, so that the finer shell is the only cloud it can
    // load.
    delete td.doc.m_Objects.RemoveById(shells->GetId());
    auto* fine = orvena::test::NewThicknessShellCloud(orvena::test::ShellThinWall, 16);
    td.doc.AddObject(nullptr, fine, 0);
    auto* tool = new Tool;
    tool->Create(Tool::IDD);
    td.services.status.EscapeAtCall(2);
    // With one thread the status calls come in a fixed order, so the Escape falls at the same
    // point in each run. The override is global and is reset right after the command.
    orvena::objects::SetMeshLoopThreadOverride(1);
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(tool->GetState(), 1);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_TRUE(tool->MarkedTriangles().empty());
    // The text still shows the line from loading, so the broken-off run has not put thickness
    // values into it.
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IDC_INFO).rfind("Maximum Wallthickness: ", 0), 0u);
    // A second try runs to the end.
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(tool->GetState(), 2);
    tool->OnCancel();
}

}   // namespace
