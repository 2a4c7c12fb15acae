// The upper base and occlusal rest tools on a tool document with the dome as
// "FixedModel": opened by the curve tool after types 4 and 8 (curves read
// from polyline files), enhancement lines of type 6 and openings of type 5,
// a border change, OK that fails and keeps the tool, OK that stores a solid
// on the model, reopening from the record, and Cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CToolWindow.h"
#include "restorations/cast/CCastOKBase.h"
#include "restorations/cast/CCastOKBaseDlg.h"
#include "restorations/cast/CCastOKBase_Fixtures.h"
#include "restorations/cast/CCastOccRestDlg.h"
#include "restorations/cast/CastElementToolChecks.h"
#include "support/MeshFingerprint.h"
#include "support/SolidChecks.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::DomeHeight;
using orvena::test::MakeDomeEllipse;
using orvena::test::MakeDomeLine;
using orvena::test::MeshFingerprint;
using orvena::test::ToolDocument;

using Snapshot = orvena::test::cast::DocumentSnapshot;

// Each test builds one of these: a document with the dome as its model, both tools registered, and
// a temporary curve file. Control runs from OpenByCurve to DrawCurve, where accepting the imported
// curve makes the base or rest tool the current view. Tests then fetch that tool with Base or
// Rest, drive it through its panel texts, commands and OK or Cancel, and compare document
// snapshots or mesh fingerprints. The registrations and remembered dimensions outlive the struct,
// so the constructor and destructor reset them around each test.
struct BaseDocument {
    BaseDocument()
    {
        // Each test is a fresh run of the program: nothing accepted yet.
        RememberedCastDimensions() = CastRememberedDimensions{};
        // The registrations link curve types 4 and 8 to their tools. They have to be in place
        // before OpenByCurve, which only ever creates the curve tool itself.
        CCastOKBaseDlg::RegisterOKBaseTool();
        CCastOccRestDlg::RegisterOccRestTool();
        auto* dome = new CObjTriMesh;
        *dome = orvena::test::MakeDome();
        // The document takes the raw pointer; nothing in this struct deletes the dome, and `model`
        // merely refers to it.
        td.doc.AddObject(nullptr, dome, 0);
        dome->SetName("FixedModel");
        model = dome;
    }
    ~BaseDocument()
    {
        // Two rounds, because tools can be stacked: a test that stops while drawing an enhancement
        // has the curve tool on top of the base tool. The first cancel brings the base tool back
        // as current, the second closes it. With no tool open the cast gives null and both rounds
        // do nothing.
        if (auto* tool = dynamic_cast<CInteractionDlg*>(td.views.Current()))
            tool->OnCancel();
        if (auto* tool = dynamic_cast<CInteractionDlg*>(td.views.Current()))
            tool->OnCancel();
        // The follow-up tools are static state of the curve tool, so they are emptied here or they
        // would still be set in the next test of the same process.
        CPreplineDlg::SetFollowUpTool(CCastOKBaseDlg::CurveTypeBorder, {});
        CPreplineDlg::SetFollowUpTool(CCastOccRestDlg::CurveType, {});
        // A test that never draws a curve has no file; remove then just returns false.
        std::filesystem::remove(file);
    }

    Snapshot Snap() { return orvena::test::cast::Snap(td); }

    // The curve tool of `type` on `target` (or the model) reads the curve
    // from a polyline file and accepts it.
    void DrawCurve(CPreplineDlg* curveTool, const CObjPtCloud& curve)
    {
        {
            // The inner block closes the stream, so the whole file is on disk before
            // ImportPolyline opens it.
            std::ofstream out(file);
            // The stream writes six significant digits, so the tool gets rounded points: 1.2345678
            // becomes 1.23457. Checks therefore compare results of the tool with each other and
            // not with the curve passed in.
            for (const CORVAPt& p : curve.m_vPoints)
                out << p.x << " " << p.y << " " << p.z << " 0 0 1\n";
        }
        td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
        // ASSERT leaves only this helper, not the calling test. That is why callers go on to check
        // which tool is current before they use it.
        ASSERT_EQ(curveTool->ImportPolyline(), 0);
    }
    void OpenByCurve(int type, const CObjPtCloud& curve)
    {
        // Type and object list are set before Create, which starts the tool with them.
        auto* curveTool = new CPreplineDlg;
        curveTool->SetCurveType(type);
        curveTool->SetObjectList({model});
        curveTool->Create(CPreplineDlg::TemplateId);
        DrawCurve(curveTool, curve);
    }
    // Null when no tool is open or another kind of tool is current, for example while the curve
    // tool lies on top.
    CCastOKBaseDlg* Base() { return dynamic_cast<CCastOKBaseDlg*>(td.views.Current()); }
    CCastOccRestDlg* Rest() { return dynamic_cast<CCastOccRestDlg*>(td.views.Current()); }
    CORVAObject* Find(const char* name) { return td.doc.GetObjects().FindByName(name); }

    // Draws an enhancement line through the tool's Start.
    void Enhance(const CObjPtCloud& line)
    {
        // The tool is fetched before Start, since Base() gives null as long as the curve tool is
        // current. The caller must have made sure that the base tool is open; null is not checked
        // here.
        CCastOKBaseDlg* tool = Base();
        tool->OnCommand(CCastOKBaseDlg::IdStartEnhancement, NotifyClicked);
        auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
        ASSERT_NE(curveTool, nullptr);
        DrawCurve(curveTool, line);
        // Accepting the line has to lead back to the very same tool object, not to a new one.
        ASSERT_EQ(td.views.Current(), tool);
    }

    ToolDocument td;
    CObjTriMesh* model = nullptr;
    // The process id keeps test programs running side by side from overwriting each other's curve.
    // Within one process the file is reused, as each ofstream truncates it.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("okbase_curve_" + std::to_string(::getpid()) + ".xyz");
};

// No plate or rest vertex lies inside the dome beyond 0.01 (it is a height field).
float DeepestBelowDome(const CObjTriMesh& mesh)
{
    // Starting at 0 means the result is never positive: a mesh wholly above the dome gives 0, a
    // vertex 0.004 under it gives -0.004, which still passes the callers' limit of -0.01. The
    // distance is measured along z, not along the surface normal.
    float deepest = 0.0f;
    for (const CORVAPt& p : mesh.m_vPoints)
        deepest = std::min(deepest, p.z - DomeHeight(p.x, p.y));
    return deepest;
}

float MaxOf(const std::vector<float>& v)
{
    // An empty list gives 0, just like a list of zeros.
    float m = 0.0f;
    for (float x : v)
        m = std::max(m, x);
    return m;
}

TEST(CCastOKBaseDlg, TheBorderCurveOpensTheToolWithItsDisplayCopy)
{
    BaseDocument b;
    b.OpenByCurve(4, MakeDomeEllipse(0.0f, 0.0f, 7.0f, 5.0f, 100));
    CCastOKBaseDlg* tool = b.Base();
    ASSERT_NE(tool, nullptr);
    EXPECT_GT(tool->GetPatch().GetNumTriangles(), 200);
    ASSERT_NE(tool->GetDisplay(), nullptr);
    // Looked up by id to show that the display copy is an object of the document and not merely a
    // mesh held by the tool.
    EXPECT_NE(b.td.doc.GetObjects().FindById(tool->GetDisplay()->GetId()), nullptr);
    // One display point per patch point, in the same order: later tests use one index for the
    // patch, the display and the thickness values.
    EXPECT_EQ(tool->GetDisplay()->GetNumPoints(), tool->GetPatch().GetNumPoints());
    EXPECT_EQ(tool->GetDisplay()->GetColor(), CCastOKBaseDlg::DisplayColour);
    CToolWindow* window = tool->GetWindow();
    // These are the start values only because the constructor cleared the remembered dimensions;
    // the reopening test shows accepted values taking their place.
    EXPECT_EQ(window->GetItemText(CCastOKBaseDlg::IdThickness), "0.600");
    EXPECT_EQ(window->GetItemText(CCastOKBaseDlg::IdEnhanceThickness), "0.300");
    EXPECT_EQ(window->GetItemText(CCastOKBaseDlg::IdEnhanceWidth), "10.000");
    EXPECT_EQ(window->GetItemCount(CCastOKBaseDlg::IdTexture), 4);
}

TEST(CCastOKBaseDlg, EnhancementsCombineByTheirMaximumAndShortOrCancelledLinesLeaveNoTrace)
{
    BaseDocument b;
    b.OpenByCurve(4, MakeDomeEllipse(0.0f, 0.0f, 8.0f, 6.0f, 120));
    CCastOKBaseDlg* tool = b.Base();
    ASSERT_NE(tool, nullptr);
    tool->GetWindow()->SetItemText(CCastOKBaseDlg::IdEnhanceWidth, "4");

    // A line of one point while drawing, then the curve tool cancelled.
    tool->OnCommand(CCastOKBaseDlg::IdStartEnhancement, NotifyClicked);
    auto* curveTool = dynamic_cast<CPreplineDlg*>(b.td.views.Current());
    ASSERT_NE(curveTool, nullptr);
    CObjPtCloud one = MakeDomeLine(0.0f, 0.0f, 0.1f, 0.0f);
    // A single point has no segment, so it must not raise the weight anywhere.
    one.m_vPoints.resize(1);
    // Calls the tool directly, as a report of an unfinished line. Such a report touches only the
    // live weight; the extra thickness is checked below to be still 0 after the cancel.
    tool->OnCurveChanged(&one);
    EXPECT_EQ(MaxOf(tool->GetLiveWeight()), 0.0f);
    const CObjPtCloud line = MakeDomeLine(-5.0f, 0.0f, 5.0f, 0.0f);
    tool->OnCurveChanged(&line);
    // Not exactly 1, because no vertex needs to lie precisely on the line.
    EXPECT_GT(MaxOf(tool->GetLiveWeight()), 0.9f);
    curveTool->OnCancel();
    ASSERT_EQ(b.td.views.Current(), tool);
    EXPECT_EQ(MaxOf(tool->GetLiveWeight()), 0.0f);
    EXPECT_EQ(MaxOf(tool->GetExtraThickness()), 0.0f);

    // Two crossing lines: the larger value where they cross, not the sum.
    b.Enhance(MakeDomeLine(-6.0f, 0.0f, 6.0f, 0.0f));
    b.Enhance(MakeDomeLine(0.0f, -5.0f, 0.0f, 5.0f));
    EXPECT_EQ(b.Find(CCastOKBaseDlg::EnhancementName), nullptr);
    const float top = MaxOf(tool->GetExtraThickness());
    // Each line adds 0.3 at its middle, so a sum would give about 0.6 at the crossing while the
    // maximum stays at 0.3.
    EXPECT_NEAR(top, 0.3f, 0.01f);
    EXPECT_LE(MaxOf(tool->GetEnhancementWeight()), 1.0f);
    int far = 0;
    for (size_t i = 0; i < tool->GetExtraThickness().size(); ++i) {
        const CORVAPt& p = tool->GetPatch().m_vPoints[i];
        // The lines run along the x and y axes with a width of 4, which is 2 to either side.
        // Points more than 2.5 from both axes are outside both bands with 0.5 to spare, and must
        // be exactly 0.
        if (std::fabs(p.x) > 2.5f && std::fabs(p.y) > 2.5f) {
            EXPECT_EQ(tool->GetExtraThickness()[i], 0.0f);
            ++far;
        }
        // The display carries the weight in its point tags as thousandths, cut off and not
        // rounded: a weight of 0.4567 gives tag 456.
        EXPECT_EQ(tool->GetDisplay()->m_vPoints[i].tag,
                  static_cast<int32_t>(tool->GetEnhancementWeight()[i] * 1000.0f));
    }
    // Makes sure the loop really met points outside the bands; without them the zero check would
    // pass untested.
    EXPECT_GT(far, 50);
}

TEST(CCastOKBaseDlg, ABorderChangeKeepsEnhancementsWhereTheSurfaceStayed)
{
    BaseDocument b;
    b.OpenByCurve(4, MakeDomeEllipse(0.0f, 0.0f, 8.0f, 6.0f, 120));
    CCastOKBaseDlg* tool = b.Base();
    ASSERT_NE(tool, nullptr);
    tool->GetWindow()->SetItemText(CCastOKBaseDlg::IdEnhanceWidth, "4");
    b.Enhance(MakeDomeLine(-6.0f, 0.0f, 6.0f, 0.0f));
    // Old display positions and values.
    std::vector<CORVAPt> before = tool->GetDisplay()->m_vPoints;
    // A copy, since ApplyBorderChange replaces the tool's values and the old ones are needed for
    // the comparison.
    std::vector<float> extraBefore = tool->GetExtraThickness();

    // The border moved outward on the +x side only.
    CObjPtCloud* border = tool->GetBorderCurve();
    for (CORVAPt& p : border->m_vPoints)
        if (p.x > 0.0f) {
            // x is stretched first, because the new height depends on it: a point at x = 8 moves
            // to 9.6 and is then set back onto the dome. Points with x <= 0 stay, so the surface
            // there should keep its enhancement.
            p.x *= 1.2f;
            p.z = DomeHeight(p.x, p.y);
        }
    // The points were edited behind the tool's back, so the change has to be applied explicitly.
    ASSERT_TRUE(tool->ApplyBorderChange());
    const CObjTriMesh& display = *tool->GetDisplay();
    ASSERT_EQ(tool->GetExtraThickness().size(), static_cast<size_t>(display.GetNumPoints()));
    int kept = 0, fresh = 0;
    for (int i = 0; i < display.GetNumPoints(); ++i) {
        const CORVAPt& p = display.m_vPoints[static_cast<size_t>(i)];
        float best = 1e9f;
        size_t k = 0;
        // Plain search over all old vertices for the nearest one in space, as the new patch may
        // number its points differently.
        for (size_t j = 0; j < before.size(); ++j) {
            const float d = std::hypot(std::hypot(p.x - before[j].x, p.y - before[j].y), p.z - before[j].z);
            if (d < best) {
                best = d;
                k = j;
            }
        }
        // A vertex within about 0.02 of an old one takes over its value, one further away starts
        // at 0. Distances between 0.019 and 0.021 are left unchecked, because rounding could
        // decide them either way. The equality is exact: values are carried over, not
        // interpolated.
        if (best <= 0.019f) {
            EXPECT_EQ(tool->GetExtraThickness()[static_cast<size_t>(i)], extraBefore[k]);
            ++kept;
        } else if (best > 0.021f) {
            EXPECT_EQ(tool->GetExtraThickness()[static_cast<size_t>(i)], 0.0f);
            ++fresh;
        }
    }
    EXPECT_GT(kept, 100);
    EXPECT_GT(fresh, 10);
    EXPECT_TRUE(tool->IsOkEnabled());

    // A border pushed off the model cannot be cut: 308, the display as it
    // was, OK off.
    const uint64_t shown = MeshFingerprint::Of(*tool->GetDisplay());
    // The leftmost point, at about x = -8, ends near 72, so the whole outline is clear of the
    // dome.
    for (CORVAPt& p : border->m_vPoints)
        p.x += 80.0f;
    b.td.services.ui.ExpectMessage(CCastOKBaseDlg::DefineFailedText);
    EXPECT_FALSE(tool->ApplyBorderChange());
    EXPECT_EQ(MeshFingerprint::Of(*tool->GetDisplay()), shown);
    EXPECT_FALSE(tool->IsOkEnabled());
    // Called directly although the button is off; the tool must still be open afterwards.
    tool->OnOK();
    EXPECT_EQ(b.td.views.Current(), tool);
    EXPECT_TRUE(b.td.services.ui.Done());
}

TEST(CCastOKBaseDlg, ASkeletonCutOpensThePlateAndResetsTheEnhancements)
{
    BaseDocument b;
    b.OpenByCurve(4, MakeDomeEllipse(0.0f, 0.0f, 8.0f, 6.0f, 120));
    CCastOKBaseDlg* tool = b.Base();
    ASSERT_NE(tool, nullptr);
    b.Enhance(MakeDomeLine(-6.0f, 0.0f, 6.0f, 0.0f));
    ASSERT_GT(MaxOf(tool->GetExtraThickness()), 0.0f);
    const int before = tool->GetPatch().GetNumTriangles();
    tool->OnCommand(CCastOKBaseDlg::IdSkeletonize, NotifyClicked);
    auto* curveTool = dynamic_cast<CPreplineDlg*>(b.td.views.Current());
    ASSERT_NE(curveTool, nullptr);
    b.DrawCurve(curveTool, MakeDomeEllipse(3.0f, 2.0f, 1.5f, 1.5f, 40));
    ASSERT_EQ(b.td.views.Current(), tool);
    // Cutting along the opening may split triangles at its rim, but those removed inside must
    // outweigh them.
    EXPECT_LT(tool->GetPatch().GetNumTriangles(), before);
    EXPECT_FALSE(tool->IsSkeletonizeEnabled());
    // The cut changes the patch, and the enhancement drawn before is dropped as a whole, not just
    // inside the opening.
    EXPECT_EQ(MaxOf(tool->GetExtraThickness()), 0.0f);
    // The opening's curve stays in the document while the tool is open; after OK it must be gone,
    // together with the border.
    EXPECT_NE(b.Find(CCastOKBaseDlg::SkeletonName), nullptr);

    tool->GetWindow()->SetCurrentItem(CCastOKBaseDlg::IdTexture, CCastOKBase::TextureFine);
    // Drawn after the cut because the earlier line was reset. At y = -3 it keeps clear of the
    // opening, which spans y from 0.5 to 3.5.
    b.Enhance(MakeDomeLine(-6.0f, -3.0f, 6.0f, -3.0f));
    tool->OnOK();
    CORVAObject* element = b.Find(CCastOKBaseDlg::ElementName);
    ASSERT_NE(element, nullptr);
    auto* plate = dynamic_cast<CObjTriMesh*>(element);
    // SolidFaults returns its findings as text, so an empty string means a sound solid.
    EXPECT_EQ(orvena::test::SolidFaults(*plate, "plate with an opening"), "");
    EXPECT_GT(DeepestBelowDome(*plate), -0.01f);
    EXPECT_EQ(b.Find(CCastOKBaseDlg::SkeletonName), nullptr);
    EXPECT_EQ(b.Find(CCastOKBaseDlg::BorderName), nullptr);
}

TEST(CCastOKBaseDlg, OpeningsThatNoLongerFitAfterABorderChangeLeaveAConsistentPlate)
{
    BaseDocument b;
    b.OpenByCurve(4, MakeDomeEllipse(0.0f, 0.0f, 8.0f, 6.0f, 120));
    CCastOKBaseDlg* tool = b.Base();
    ASSERT_NE(tool, nullptr);
    tool->OnCommand(CCastOKBaseDlg::IdSkeletonize, NotifyClicked);
    auto* curveTool = dynamic_cast<CPreplineDlg*>(b.td.views.Current());
    ASSERT_NE(curveTool, nullptr);
    b.DrawCurve(curveTool, MakeDomeEllipse(5.0f, 0.0f, 1.5f, 1.5f, 40));
    ASSERT_EQ(b.td.views.Current(), tool);
    // The border shrunk to the left: the opening lies outside the new patch.
    CObjPtCloud* border = tool->GetBorderCurve();
    // Only the points are replaced; the curve object stays the one the tool refers to. The new
    // outline ends at x = -3 + 3 = 0, while the opening spans x from 3.5 to 6.5.
    border->m_vPoints = MakeDomeEllipse(-3.0f, 0.0f, 3.0f, 3.0f, 80).m_vPoints;
    b.td.services.ui.ExpectMessage(CCastOKBaseDlg::SkeletonFailedText);
    // True despite the message: the border itself could be cut, and an opening that no longer fits
    // is reported without failing the change.
    ASSERT_TRUE(tool->ApplyBorderChange());
    EXPECT_TRUE(b.td.services.ui.Done());
    const size_t n = static_cast<size_t>(tool->GetPatch().GetNumPoints());
    // Display, extra thickness and weight are parallel to the patch points. If one kept its old
    // size, indexing by patch point would run out of step or past the end.
    EXPECT_EQ(static_cast<size_t>(tool->GetDisplay()->GetNumPoints()), n);
    EXPECT_EQ(tool->GetExtraThickness().size(), n);
    EXPECT_EQ(tool->GetEnhancementWeight().size(), n);
    EXPECT_LT(tool->GetPatch().m_fBBox[1], 0.2f);
}

TEST(CCastOKBaseDlg, AFailedOkKeepsTheToolWithItsOutlineAndEnhancements)
{
    BaseDocument b;
    // No geometry package in the program folder: the medium tile is missing.
    b.td.app.SetProgramFolder(std::filesystem::temp_directory_path() / ("okbase_empty_" + std::to_string(::getpid())));
    b.OpenByCurve(4, MakeDomeEllipse(0.0f, 0.0f, 6.0f, 4.0f, 100));
    CCastOKBaseDlg* tool = b.Base();
    ASSERT_NE(tool, nullptr);
    b.Enhance(MakeDomeLine(-4.0f, 0.0f, 4.0f, 0.0f));
    const std::vector<float> extra = tool->GetExtraThickness();
    // Taken with the tool open, so it includes the border and display copy, which a failed OK must
    // leave alone as well.
    const Snapshot before = b.Snap();
    tool->GetWindow()->SetCurrentItem(CCastOKBaseDlg::IdTexture, CCastOKBase::TextureMedium);
    b.td.services.ui.ExpectMessage(CCastOKBaseDlg::DefineFailedText);
    tool->OnOK();
    EXPECT_TRUE(b.td.services.ui.Done());
    ASSERT_EQ(b.td.views.Current(), tool);
    EXPECT_EQ(b.Snap(), before);
    EXPECT_EQ(tool->GetExtraThickness(), extra);
    EXPECT_NE(b.Find(CCastOKBaseDlg::BorderName), nullptr);

    // Without texture the same outline builds.
    tool->GetWindow()->SetCurrentItem(CCastOKBaseDlg::IdTexture, CCastOKBase::TextureNone);
    tool->OnOK();
    EXPECT_NE(b.Find(CCastOKBaseDlg::ElementName), nullptr);
}

TEST(CCastOKBaseDlg, OkStoresASolidOnTheModelThatReopensWithItsValues)
{
    BaseDocument b;
    // Turns on remembering accepted dimensions, which the last part of this test relies on.
    b.td.app.m_Settings.m_nStoreDimensions = 1;
    b.OpenByCurve(4, MakeDomeEllipse(1.0f, -1.0f, 7.0f, 5.0f, 100));
    CCastOKBaseDlg* tool = b.Base();
    ASSERT_NE(tool, nullptr);
    CToolWindow* window = tool->GetWindow();
    window->SetItemText(CCastOKBaseDlg::IdThickness, "0.8");
    window->SetItemText(CCastOKBaseDlg::IdEnhanceWidth, "5");
    window->SetCurrentItem(CCastOKBaseDlg::IdTexture, CCastOKBase::TextureFine);
    b.Enhance(MakeDomeLine(-4.0f, -1.0f, 6.0f, -1.0f));
    const std::vector<float> extra = tool->GetExtraThickness();
    // Patch and thickness are saved by value, as the tool closes on OK and must not be used after
    // it.
    const uint64_t patchPrint = MeshFingerprint::Of(tool->GetPatch());
    tool->OnOK();

    auto* plate = dynamic_cast<CObjTriMesh*>(b.Find(CCastOKBaseDlg::ElementName));
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(b.td.views.Current(), nullptr);
    EXPECT_EQ(plate->GetStatus(), "CastConst");
    EXPECT_EQ(plate->GetColor(), CCastElementTool::ElementColour);
    EXPECT_EQ(plate->m_ParamRecord.m_nType, ObjectParamRecord::typeOKBase);
    EXPECT_NE(plate->GetReducedMesh(), nullptr);
    EXPECT_EQ(orvena::test::SolidFaults(*plate, "upper base"), "");
    EXPECT_GT(DeepestBelowDome(*plate), -0.01f);
    EXPECT_EQ(b.Find(CCastOKBaseDlg::BorderName), nullptr);
    // Only the model and the plate: the display copy went with the tool.
    EXPECT_EQ(b.td.doc.GetObjects().GetCount(), 2);
    const uint64_t platePrint = MeshFingerprint::Of(*plate);

    // Reopened: values, patch and enhancements as stored; OK again gives the
    // same plate in place of the first.
    auto* again = new CCastOKBaseDlg;
    // Set before Create, which reads the record. No object list is given here, unlike when a curve
    // opens the tool.
    again->SetElementToEdit(plate);
    again->Create(CCastOKBaseDlg::TemplateId);
    ASSERT_EQ(b.td.views.Current(), again);
    EXPECT_EQ(again->GetWindow()->GetItemText(CCastOKBaseDlg::IdThickness), "0.800");
    EXPECT_EQ(again->GetWindow()->GetItemText(CCastOKBaseDlg::IdEnhanceWidth), "5.000");
    EXPECT_EQ(again->GetWindow()->GetCurrentItem(CCastOKBaseDlg::IdTexture), CCastOKBase::TextureFine);
    // Equal fingerprints show that the stored outline gives the same patch again, so the stored
    // thickness values still match its points.
    EXPECT_EQ(MeshFingerprint::Of(again->GetPatch()), patchPrint);
    EXPECT_EQ(again->GetExtraThickness(), extra);
    EXPECT_NE(b.Find(CCastOKBaseDlg::BorderName), nullptr);
    again->OnOK();
    auto* replaced = dynamic_cast<CObjTriMesh*>(b.Find(CCastOKBaseDlg::ElementName));
    ASSERT_NE(replaced, nullptr);
    // The old pointer is only compared, never followed, since the first plate has been replaced;
    // its geometry was saved in platePrint beforehand.
    EXPECT_NE(replaced, plate);
    EXPECT_EQ(MeshFingerprint::Of(*replaced), platePrint);
    EXPECT_EQ(b.td.doc.GetObjects().GetCount(), 2);

    // The next new plate starts with the accepted values.
    b.OpenByCurve(4, MakeDomeEllipse(0.0f, 0.0f, 3.0f, 3.0f, 60));
    ASSERT_NE(b.Base(), nullptr);
    // 0.800 and 5.000 instead of the start values 0.600 and 10.000. This tool is left open, and
    // the fixture's destructor cancels it.
    EXPECT_EQ(b.Base()->GetWindow()->GetItemText(CCastOKBaseDlg::IdThickness), "0.800");
    EXPECT_EQ(b.Base()->GetWindow()->GetItemText(CCastOKBaseDlg::IdEnhanceWidth), "5.000");
}

TEST(CCastOKBaseDlg, CancelLeavesTheDocumentAsItWas)
{
    BaseDocument b;
    const Snapshot before = b.Snap();
    b.OpenByCurve(4, MakeDomeEllipse(0.0f, 0.0f, 6.0f, 4.0f, 100));
    CCastOKBaseDlg* tool = b.Base();
    ASSERT_NE(tool, nullptr);
    // Draws a line as well, so that Cancel has more than the border and display copy to undo.
    b.Enhance(MakeDomeLine(-4.0f, 0.0f, 4.0f, 0.0f));
    tool->OnCancel();
    EXPECT_EQ(b.td.views.Current(), nullptr);
    EXPECT_EQ(b.Snap(), before);
}

TEST(CCastOKBaseDlg, MissingInputsOrARecordThatDoesNotLoadCloseWithNothingChanged)
{
    BaseDocument b;
    const Snapshot before = b.Snap();
    b.td.services.ui.ExpectMessage("Finalizing failed!");
    auto* tool = new CCastOKBaseDlg;
    // Neither an object list nor an element to edit was set, so Create must report this and close
    // by itself.
    tool->Create(CCastOKBaseDlg::TemplateId);
    EXPECT_EQ(b.td.views.Current(), nullptr);
    EXPECT_EQ(b.Snap(), before);

    // An outline that encloses nothing of the model: 308, then 380; the
    // outline goes with the tool.
    b.td.services.ui.ExpectMessage(CCastOKBaseDlg::DefineFailedText);
    // Both messages are announced before the curve is drawn, because the base tool opens and gives
    // up within OpenByCurve.
    b.td.services.ui.ExpectMessage(CCastElementTool::EditingImpossibleText);
    b.OpenByCurve(4, MakeDomeEllipse(60.0f, 60.0f, 3.0f, 3.0f, 40));
    EXPECT_EQ(b.td.views.Current(), nullptr);
    EXPECT_EQ(b.Snap(), before);

    // An element with an occlusal rest record is no upper base.
    auto* element = new CObjTriMesh;
    *element = orvena::test::MakeDome(2.0f, 1.0f);
    b.td.doc.AddObject(nullptr, element, 0);
    const float floats[2] = {0.5f, 0.0f};
    CObjPtCloud outline = MakeDomeEllipse(0.0f, 0.0f, 1.0f, 1.0f, 10);
    element->m_ParamRecord.StoreOccRest(floats, &outline);
    // A new snapshot, as the added element is now part of the state that must survive the refused
    // edit.
    const Snapshot withElement = b.Snap();
    b.td.services.ui.ExpectMessage(CCastElementTool::EditingImpossibleText);
    auto* edit = new CCastOKBaseDlg;
    edit->SetElementToEdit(element);
    edit->Create(CCastOKBaseDlg::TemplateId);
    EXPECT_EQ(b.td.views.Current(), nullptr);
    EXPECT_EQ(b.Snap(), withElement);
    // An element being edited has lock flag 1, as the rest test shows; a refused edit must not
    // leave it locked.
    EXPECT_EQ(element->m_nLockFlag, 0);
    EXPECT_TRUE(b.td.services.ui.Done());
}

// ---- the occlusal rest -------------------------------------------------------------------------

TEST(CCastOccRestDlg, OkStoresTheRestAndAFailedOkKeepsTheTool)
{
    BaseDocument b;
    b.OpenByCurve(8, MakeDomeEllipse(2.0f, 1.0f, 2.5f, 2.0f, 60));
    CCastOccRestDlg* tool = b.Rest();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetWindow()->GetItemText(CCastOccRestDlg::IdThickness), "0.600");
    EXPECT_EQ(tool->GetWindow()->GetItemText(CCastOccRestDlg::IdOffset), "0.000");

    // The outline dragged off the model: 216, the tool and its outline stay.
    CObjPtCloud* border = tool->GetBorderCurve();
    // Keeps the good points, so the same tool can be tried again after the failed OK.
    const std::vector<CORVAPt> outline = border->m_vPoints;
    for (CORVAPt& p : border->m_vPoints)
        p.y += 80.0f;
    const Snapshot before = b.Snap();
    b.td.services.ui.ExpectMessage("Finalizing failed!");
    tool->OnOK();
    EXPECT_TRUE(b.td.services.ui.Done());
    ASSERT_EQ(b.td.views.Current(), tool);
    EXPECT_EQ(b.Snap(), before);

    // Putting the points back is enough: OK builds from the outline as it is at that moment, with
    // no separate step to apply the change.
    border->m_vPoints = outline;
    tool->GetWindow()->SetItemText(CCastOccRestDlg::IdThickness, "0.7");
    tool->GetWindow()->SetItemText(CCastOccRestDlg::IdOffset, "0.2");
    tool->OnOK();
    ASSERT_EQ(b.td.views.Current(), nullptr);
    auto* rest = dynamic_cast<CObjTriMesh*>(b.Find(CCastOccRestDlg::ElementName));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetStatus(), "CastConst");
    EXPECT_EQ(rest->m_ParamRecord.m_nType, ObjectParamRecord::typeOccRest);
    EXPECT_EQ(orvena::test::SolidFaults(*rest, "occlusal rest"), "");
    EXPECT_GT(DeepestBelowDome(*rest), -0.01f);
    EXPECT_EQ(b.Find(CCastOccRestDlg::BorderName), nullptr);
    // Taken now, because OK on the reopened tool puts a new object in place of this one.
    const uint64_t print = MeshFingerprint::Of(*rest);

    auto* again = new CCastOccRestDlg;
    again->SetElementToEdit(rest);
    again->Create(CCastOccRestDlg::TemplateId);
    ASSERT_EQ(b.td.views.Current(), again);
    EXPECT_EQ(again->GetWindow()->GetItemText(CCastOccRestDlg::IdThickness), "0.700");
    EXPECT_EQ(again->GetWindow()->GetItemText(CCastOccRestDlg::IdOffset), "0.200");
    // The stored rest stays in the document while it is edited, but locked.
    EXPECT_EQ(rest->m_nLockFlag, 1);
    again->OnOK();
    auto* replaced = dynamic_cast<CObjTriMesh*>(b.Find(CCastOccRestDlg::ElementName));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(MeshFingerprint::Of(*replaced), print);
    EXPECT_EQ(b.td.doc.GetObjects().GetCount(), 2);
}

TEST(CCastOccRestDlg, TextsThatAreNoNumberKeepTheValuesAndTheNextRestStartsWithTheAcceptedOnes)
{
    BaseDocument b;
    b.td.app.m_Settings.m_nStoreDimensions = 1;
    b.OpenByCurve(8, MakeDomeEllipse(2.0f, 1.0f, 2.5f, 2.0f, 60));
    ASSERT_NE(b.Rest(), nullptr);
    b.Rest()->GetWindow()->SetItemText(CCastOccRestDlg::IdThickness, "0.45");
    // Not a number, so the offset must stay 0 while the valid thickness from the same panel is
    // still accepted.
    b.Rest()->GetWindow()->SetItemText(CCastOccRestDlg::IdOffset, "thin");
    b.Rest()->OnOK();
    auto* rest = b.Find(CCastOccRestDlg::ElementName);
    ASSERT_NE(rest, nullptr);
    float floats[2] = {0.0f, 0.0f};
    CObjPtCloud outline;
    // 0 means the record was read. The floats are thickness, then offset.
    ASSERT_EQ(rest->m_ParamRecord.LoadOccRest(floats, &outline), 0);
    EXPECT_FLOAT_EQ(floats[0], 0.45f);
    EXPECT_FLOAT_EQ(floats[1], 0.0f) << "the offset as it was";
    EXPECT_GT(outline.GetNumPoints(), 10);

    b.OpenByCurve(8, MakeDomeEllipse(-3.0f, 1.0f, 2.0f, 2.0f, 60));
    ASSERT_NE(b.Rest(), nullptr);
    EXPECT_EQ(b.Rest()->GetWindow()->GetItemText(CCastOccRestDlg::IdThickness), "0.450");
    // What is remembered is the value used, 0, and not the text that was typed.
    EXPECT_EQ(b.Rest()->GetWindow()->GetItemText(CCastOccRestDlg::IdOffset), "0.000");
}

TEST(CCastOccRestDlg, CancelLeavesTheDocumentAsItWas)
{
    BaseDocument b;
    const Snapshot before = b.Snap();
    b.OpenByCurve(8, MakeDomeEllipse(2.0f, 1.0f, 2.5f, 2.0f, 60));
    ASSERT_NE(b.Rest(), nullptr);
    // Here the rest tool was opened but never accepted, so its outline must vanish with it.
    b.Rest()->OnCancel();
    EXPECT_EQ(b.td.views.Current(), nullptr);
    EXPECT_EQ(b.Snap(), before);
}

}   // namespace
