// The cast construction's partial reduction in the running program: the curve
// tool of type 14 on the construction, the line read from a polyline file,
// the window of 603 "Reduction" by its control ids (a depth of 0 refused, 0.3
// taken), the construction replaced; and the occlusion plot drawn over the
// crowned model and an element reaching into the antagonist.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ModalFormSupport.h"
#include "analysis/curves/CPreplineDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogRegistry.h"
#include "resources/CommandIds.h"
#include "restorations/cast/CCastFinCut.h"
#include "restorations/cast/CCastOcclusionPlotDlg.h"
#include "support/ScaledBox.h"

namespace {

using orvena::test::Click;
using orvena::test::Type;
using orvena::test::WhenOpen;

// Checks a partial reduction and the occlusion plot, each in a program started from reset
// settings. Both tests fill the document through one helper, which moves a mesh onto the heap,
// adds it and then sets its name, status and colour. In the first test the answers for file, form
// and message must be ready beforehand, because a single import call runs through the form to the
// replaced construction. In the second the plot tool hides the model while it is active, and
// Escape ends it and shows the model again.
CObjTriMesh* AddMesh(CORVADoc* doc, CObjTriMesh mesh, const char* name, const char* status, uint32_t colour)
{
    auto* object = new CObjTriMesh(std::move(mesh));
    doc->AddObject(nullptr, object, 0);
    object->SetName(name);
    object->SetStatus(status);
    object->SetColor(colour);
    return object;
}

TEST(CastFinCutInTheProgram, ReductionDialogByControlIdsThroughTheCurveTool)
{
    using D = CCastPartRedDlg;
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    CORVADoc* doc = app.GetDocument();
    // The remembered depth does not belong to this program instance, so it is set to zero here;
    // the form's field is expected to open with 0.
    CCastFinCut::RememberedDepth() = 0.0f;
    app.m_Settings.m_nStoreDimensions = 1;
    // The plate reaches from 0 to 20 in x and y and from 0 to 2 in z, so the line written below
    // lies on its top face.
    CObjTriMesh* plate = AddMesh(doc, orvena::test::MakeScaledBox(0.0f, 0.0f, 0.0f, 20.0f, 20.0f, 2.0f, 40),
                                 "FinalConstruction", "CastConst", 0x4A9543);
    // Kept as a number because the construction is replaced and the pointer should not be used
    // afterwards.
    const int id = plate->GetId();

    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                       ("app_fincut_" + std::to_string(::getpid()) + ".xyz");
    {
        std::ofstream out(file);
        // A circle of radius 3 around (10, 10) at height 2 with normals pointing up, one point
        // every 3 degrees. Step 0 gives 13 10 and step 30, a quarter turn, gives 10 13. Step 119
        // ends one step short of the start, so no point is repeated.
        for (int i = 0; i < 120; ++i) {
            const double a = 6.283185307 * i / 120.0;
            out << 10.0 + 3.0 * std::cos(a) << ' ' << 10.0 + 3.0 * std::sin(a) << " 2 0 0 1\n";
        }
    }
    bool opened = false;
    // Registered before the import, since the form is modal and its handler has to act while
    // ImportPolyline is still running.
    WhenOpen<orvena::ui::DialogBase>(
        [&](orvena::ui::DialogBase* form) {
            EXPECT_EQ(form->windowTitle(), "Reduction");
            orvena::test::ShootScreen("cast_reduction_form", form);
            EXPECT_EQ(form->GetItemText(D::IDC_DEPTH), "0");
            ASSERT_NE(form->FindControl(orvena::ui::IDOK), nullptr);
            ASSERT_NE(form->FindControl(orvena::ui::IDCANCEL), nullptr);
            // The shown depth of 0 is below 0.001, so OK brings this message and the form stays
            // open. The message must be expected before the click that causes it.
            ui.ExpectMessage("Please enter a number between 0.001 and 100.000");
            Click(form, orvena::ui::IDOK);
            EXPECT_TRUE(form->isVisible());
            // 0.3 is within the range, so the second OK is accepted.
            Type(form, D::IDC_DEPTH, "0.3");
            Click(form, orvena::ui::IDOK);
        },
        &opened);
    // Passes the dialog's model to the program's real form instead of answering it from the
    // script, so that the controls themselves are exercised.
    ui.ExpectDialog(D::IDD, [&app](orvena::platform::DialogModel& m) {
        return orvena::ui::RunModelDialog(m, app.GetMainFrame());
    });
    ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
    auto* tool = new CPreplineDlg;
    tool->SetCurveType(14);
    tool->SetObjectList({plate});
    tool->Create(CPreplineDlg::TemplateId);
    tool->ShowWindow();
    EXPECT_EQ(tool->ImportPolyline(), 0);
    std::filesystem::remove(file);
    // The checks inside the handler count only if it ran; this flag shows that it did.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.Done());
    EXPECT_FLOAT_EQ(CCastFinCut::RememberedDepth(), 0.3f);
    auto* result = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("FinalConstruction"));
    ASSERT_NE(result, nullptr);
    // The same name with another id means that a new object took the plate's place.
    EXPECT_NE(result->GetId(), id);
    // Puts the shared value back so that later tests in this process do not start from 0.3.
    CCastFinCut::RememberedDepth() = 0.0f;
}

TEST(CastOcclusionPlotInTheProgram, PlotOverTheModelIsDrawn)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc* doc = running->app->GetDocument();
    CORVAViewWidget* view = frame->GetMainView();
    // The picture needs a working drawing context and a view that has already been laid out.
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
    // The model's top is at height 0 and the clasp stands on it up to 1.45. The antagonist begins
    // at 1.1, so the two overlap by 0.35 in height, over x from 2 to 5 and y from 3 to 5.
    CObjTriMesh* model = AddMesh(doc, orvena::test::MakeScaledBox(0.0f, 0.0f, -4.0f, 10.0f, 10.0f, 0.0f, 10),
                                 "FixedModel", "Fixed", 0x00C0C0C0);
    AddMesh(doc, orvena::test::MakeScaledBox(2.0f, 2.0f, 0.0f, 5.0f, 5.0f, 1.45f, 12), "Clasp", "CastConst", 0x4A9543);
    AddMesh(doc, orvena::test::MakeScaledBox(1.0f, 3.0f, 1.1f, 8.0f, 8.0f, 5.0f, 20), "Antagonist", "", 0x00E0E0E0);
    doc->UpdateAllViews(0);
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_VIEW_TOP));
    orvena::test::Settle(50);

    auto* tool = new CCastOcclusionPlotDlg;
    // Taken before Create so that the next check can tell whether the tool survived it before the
    // pointer is used again.
    std::weak_ptr<char> token = tool->LifeToken();
    tool->Create(CCastOcclusionPlotDlg::TemplateId);
    ASSERT_FALSE(token.expired());
    ASSERT_TRUE(tool->IsActive());
    EXPECT_EQ(view->GetInteractionElement(), tool);
    EXPECT_EQ(model->GetVisible(), 0);
    doc->UpdateAllViews(0);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("cast_occlusion_plot", frame);
    EXPECT_TRUE(tool->PreTranslateKey(CCastOcclusionPlotDlg::KeyEscape));
    // The window goes at once; the tool itself with the next events.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return token.expired(); }));
    // Read only after the token has expired, so it shows the state the tool left behind.
    EXPECT_EQ(model->GetVisible(), 1);
}

}   // namespace
