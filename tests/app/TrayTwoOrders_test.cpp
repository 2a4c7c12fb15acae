// Two orders taken through the German program, one after the other, as a
// technician takes them. The first comes from a job file and keeps the
// default (library) material to the export and "Fertigstellen"; the second
// comes through "New Order", takes "* Benutzerdefiniert *", imports its scan,
// gets an occlusal plane, a handle, a bite rim, three gingiva stops and an
// engraving and goes to the export. Each click and key must act where it
// lands (an element, a stop, a rim, a label more, a tool ended), a design
// change that would drop the attachments must ask and keep them on "Nein",
// and every flaw message must lead the view to its place: a step's message
// through its "Ja", the export's through its "Nein" (nothing written) and,
// once written anyway, through the panel's "Fehler zeigen". The flaw messages that appeared are printed ("[ flaw     ]").
// With ORVENA_SHOT_DIR set, the screen is saved there as
// "tray-two-orders-<name>.png".

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "document/CORVAImportData.h"
#include "resources/CommandIds.h"
#include "support/MeshShapes.h"
#include "tray/ElementPackages.h"

namespace {

using orvena::platform::MsgButtons;
using orvena::platform::MsgIcon;
using orvena::platform::MsgResult;
using orvena::platform::testing::ScriptedUi;
using orvena::test::Settle;
using orvena::test::WaitFor;

// The scripted user, but for the flaw messages: whichever appear is kept and
// answered "Ja" (show the places; export anyway), since which flaws a tray of
// the walk shows is the tray core's matter.
class WalkUi final : public orvena::platform::IUi {
public:
    explicit WalkUi(ScriptedUi& scripted) : m_scripted(scripted) {}
    std::vector<std::string> headings;   // how a flaw message begins
    std::vector<std::string> flaws;      // each flaw message shown, in order
    std::vector<MsgResult> answers;      // and how it was answered
    // The answer to the export's question ("Trotzdem exportieren?").
    MsgResult exportAnswer = MsgResult::Yes;

    MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon icon) override
    {
        if (IsFlawMessage(text)) {
            flaws.push_back(text);
            answers.push_back(buttons == MsgButtons::Ok             ? MsgResult::Ok
                              : text.rfind(headings.back(), 0) == 0 ? exportAnswer
                                                                    : MsgResult::Yes);
            return answers.back();
        }
        return m_scripted.Message(text, buttons, icon);
    }
    std::optional<MsgResult> Ask(const std::string& text, MsgButtons buttons) override
    {
        if (IsFlawMessage(text)) {
            flaws.push_back(text);
            answers.push_back(MsgResult::Yes);
            return MsgResult::Yes;
        }
        return m_scripted.Ask(text, buttons);
    }
    bool RunDialog(orvena::platform::DialogModel& model) override { return m_scripted.RunDialog(model); }
    orvena::platform::IOutputWindow* OpenOutputWindow(orvena::platform::IOutputWindowOwner* owner) override
    {
        return m_scripted.OpenOutputWindow(owner);
    }
    bool OpenFiles(const orvena::platform::FileDialogRequest& request,
                   std::vector<std::filesystem::path>& paths) override
    {
        return m_scripted.OpenFiles(request, paths);
    }
    bool SaveFile(const orvena::platform::FileDialogRequest& request, std::filesystem::path& path) override
    {
        return m_scripted.SaveFile(request, path);
    }
    bool ChooseObjects(const orvena::platform::ObjectSelectionRequest& request, std::vector<int>& ids) override
    {
        return m_scripted.ChooseObjects(request, ids);
    }
    bool ChooseColor(uint32_t& color) override { return m_scripted.ChooseColor(color); }
    bool OpenFileUrl(const std::filesystem::path& file) override { return m_scripted.OpenFileUrl(file); }

private:
    bool IsFlawMessage(const std::string& text) const
    {
        for (const std::string& heading : headings)
            if (!heading.empty() && text.rfind(heading, 0) == 0)
                return true;
        return false;
    }
    ScriptedUi& m_scripted;
};

class TrayTwoOrders : public orvena::test::TrayWizardApp {
protected:
    TrayTwoOrders() : TrayWizardApp("tray-two-orders-"), walkUi(ui) {}
    void TearDown() override
    {
        if (running && running->started && programBefore)
            running->app->SetProgramFolder(*programBefore);
        QuitUnsaved();
    }

    // The flaw messages since the last call, each followed to its place.
    void FollowFlawMessages(const std::string& what)
    {
        while (followed < walkUi.flaws.size()) {
            const MsgResult answer = walkUi.answers[followed];
            const std::string text = walkUi.flaws[followed++];
            SCOPED_TRACE(what + ": " + text);
            std::cout << "[ flaw     ] " << what << ": " << text << "\n";
            report.push_back(what);
            if (text.rfind(walkUi.headings.back(), 0) == 0 && answer == MsgResult::No) {
                // "Nein" to the export: nothing written, the view at the first place.
                EXPECT_NE(text.find(German(61362, "No: nothing is written, and the view shows the places.")),
                          std::string::npos)
                    << "the export's message offers no way to its places";
                ASSERT_TRUE(WaitFor([&] { return Wizard()->GetMarkedFlawPlace() == 0; }))
                    << "Nein did not turn the view to the first place";
            } else if (text.rfind(walkUi.headings.back(), 0) == 0) {
                // The export's question: its places are a click on the panel
                // away, every place it counts among them.
                ASSERT_TRUE(Usable(W::IdShowFlaws)) << "the export's flaws have no places to show";
                size_t counted = 0;
                const std::string places = ", Stellen: ";
                for (size_t at = text.find(places); at != std::string::npos; at = text.find(places, at + 1))
                    counted += std::stoul(text.substr(at + places.size()));
                EXPECT_GE(Wizard()->ShownFlawPlaces()->m_vPoints.size(), counted);
                const int before = Wizard()->GetMarkedFlawPlace();
                Press(W::IdShowFlaws);
                ASSERT_NE(Wizard()->GetMarkedFlawPlace(), before);
            } else {
                EXPECT_NE(text.find(German(61230, "Show the places in the view?")), std::string::npos)
                    << "the message offers no way to its places";
                ASSERT_TRUE(WaitFor([&] { return Wizard()->GetMarkedFlawPlace() == 0; }))
                    << "Ja did not turn the view to the first place";
            }
            CObjPtCloud* places = Wizard()->ShownFlawPlaces();
            ASSERT_NE(places, nullptr);
            const CORVAPt& p = places->m_vPoints[static_cast<size_t>(Wizard()->GetMarkedFlawPlace())];
            std::string result = places->GetName();
            result.resize(result.size() - std::string("Flaws").size());
            ExpectFlawPlaceMarked({p.x, p.y, p.z}, result.c_str(), "flaw-" + std::to_string(report.size()));
            // Seen, the technician goes on from the top view of the whole tray.
            frame->ExecuteCommand(orvena::cmd::ID_VIEW_TOP);
            Settle(20);
        }
    }
    // Next as the user clicks it, the step's flaw messages followed.
    void NextAndFollow(const std::string& what)
    {
        const int before = Wizard()->GetCurrentStep();
        ClickNext();
        ASSERT_TRUE(ui.Done()) << what;
        ASSERT_EQ(Wizard()->GetCurrentStep(), before + 1) << what << ": the walk stopped";
        FollowFlawMessages(what);
    }
    int CountStops() const
    {
        int stops = 0;
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
            stops += o->GetName() == "Attachment" && o->GetStatus() == "GingivaStop" ? 1 : 0;
        return stops;
    }
    // "Export Object" through the save dialog: a closed, oriented tray in the file.
    void ExportTo(const std::filesystem::path& file, const std::string& what)
    {
        ui.ExpectSaveFile(file);
        // A flawed tray: "Nein" first, to look at the places, then "Ja".
        walkUi.exportAnswer = MsgResult::No;
        Press(1836);
        walkUi.exportAnswer = MsgResult::Yes;
        if (!std::filesystem::exists(file)) {
            ASSERT_GT(walkUi.flaws.size(), followed) << what << ": nothing written, nothing asked";
            FollowFlawMessages(what + ", Nein");
            Press(1836);
        }
        EXPECT_TRUE(ui.FileDialogsDone()) << what;
        ASSERT_TRUE(std::filesystem::exists(file)) << what;
        CObjTriMesh written;
        ASSERT_EQ(CORVAImportData().ReadSTL(file.string(), written), 0);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(written);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << what << ": " << check.Describe();
        EXPECT_GT(orvena::test::SignedVolume(written), 0.0) << what;
        FollowFlawMessages(what);
    }
    void Finish(const std::string& what)
    {
        Press(W::IdNext);
        EXPECT_TRUE(WaitFor([&] { return doc->m_pWorkflowDlg == nullptr; })) << what << ": Fertigstellen";
        EXPECT_TRUE(ui.Done()) << what;
    }

    WalkUi walkUi;
    size_t followed = 0;
    std::vector<std::string> report;
    std::optional<std::filesystem::path> programBefore;
};

TEST_F(TrayTwoOrders, ALibraryOrderAndAUserDefinedOrderWithARimGoToTheirExports)
{
    ASSERT_NO_FATAL_FAILURE(StartOnSyntheticJaw("tray-two-orders", "W-1", false, &walkUi));
    ASSERT_TRUE(running->app->IsGermanLoaded());
    ASSERT_TRUE(WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
    walkUi.headings = {German(61207, "The work model has flaws:"), German(61208, "The initial tray has flaws:"),
                       German(61209, "The merged tray has flaws:"),
                       German(61210, "The tray to be exported has flaws:")};
    // The handle of "Elemente anbringen": the pin of an element package in
    // the program's folder.
    const std::filesystem::path program = orvena::test::HomeFolder() / "tray-two-orders-program";
    std::filesystem::create_directories(program);
    programBefore = running->app->GetProgramFolder();
    running->app->SetProgramFolder(program);
    orvena::test::WritePackage(program / "SurfData.bin",
                               {{"Holder2.ois", orvena::test::OisBytes(orvena::test::MakeHandleElement())}},
                               running->app->m_Settings.GetPasswords().m_strSurfData);

    // ---- the first order: the job file's, the library material, nothing attached.
    {
        SCOPED_TRACE("first order");
        auto* indication = Control<QComboBox>(W::IdIndication);
        ASSERT_NE(indication, nullptr);
        EXPECT_EQ(indication->currentIndex(), 0) << "a new order takes the library's first material";
        while (Wizard()->GetCurrentStep() < 8) {
            const std::string what = "first order, step " + std::to_string(Wizard()->GetCurrentStep() + 1) + "/9";
            if (Wizard()->GetCurrentStep() == 4 && !Named<CORVAObject>("TrayBoundaryCurve"))
                PlaceContour(orvena::test::MakeJawContour(400));
            ASSERT_NO_FATAL_FAILURE(NextAndFollow(what));
        }
        Shoot("first-finalising");
        ASSERT_NO_FATAL_FAILURE(ExportTo(scope->orders / "first.stl", "first order, export"));
        ASSERT_NO_FATAL_FAILURE(Finish("first order"));
    }

    // ---- the second order: New Order, user-defined, with everything attached.
    SCOPED_TRACE("second order");
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_ORDER_NEW));
    ASSERT_TRUE(WaitFor([&] { return Wizard() && Control(W::IdNext); })) << "New Order opens the wizard";
    ASSERT_TRUE(orvena::test::WaitExposed(Panel()));
    EXPECT_EQ(Named<CORVAObject>("ImportedModel"), nullptr) << "the first order's objects are gone";
    ASSERT_NO_FATAL_FAILURE(ChooseUserDefinedIndication());
    Type(W::IdPatient, "Roe");
    ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, order data"));
    // 2/9: "Modell importieren" through the open dialog.
    ASSERT_FALSE(Usable(W::IdNext)) << "no model yet";
    ui.ExpectOpenFiles({scope->orders / "jaw.stl"});
    Press(1795);
    EXPECT_TRUE(ui.FileDialogsDone());
    ASSERT_NE(Named<CObjTriMesh>("ImportedModel"), nullptr) << "the import";
    ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, import"));
    ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, direction"));
    ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, block-out"));
    ASSERT_EQ(Wizard()->GetCurrentStep(), 4);
    auto* workModel = Named<CObjTriMesh>("WorkModel");
    ASSERT_NE(workModel, nullptr);

    // 5/9: the occlusal plane, then the contour.
    ASSERT_NO_FATAL_FAILURE(PickOcclusalPlane(*workModel));
    PlaceContour(orvena::test::MakeJawContour(400));
    ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, contour"));
    for (const int id : {W::IdThickness, W::IdEdgeThickness, W::IdSpacer})
        EXPECT_TRUE(Usable(id)) << id;
    EXPECT_FALSE(Control(W::IdDesignNote)->isVisible());
    ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, design"));
    ASSERT_EQ(Wizard()->GetCurrentStep(), 6);
    auto* initial = Named<CObjTriMesh>("InitialTray");
    ASSERT_NE(initial, nullptr);
    EXPECT_FALSE(Control(W::IdRimNote)->isVisible()) << "the bite rim is offered: no note";

    {
        SCOPED_TRACE("Elemente anbringen");
        Press(1828);
        auto* combo = Control<QComboBox>(1872);
        const int pin = combo->findText(QString::fromStdString(German(418, "Pin")));
        ASSERT_GE(pin, 0);
        combo->setCurrentIndex(pin);
        emit combo->activated(pin);
        Settle(30);
        ClickAt(OnMesh(*initial, 0.5, 0.3));
        Press(1873);
        ExpectBackAtStep(6, 1870, {1828, 1841, 1829});
        ASSERT_EQ(CountNamed("Attachment"), 1) << "the click placed no handle";
    }
    {
        SCOPED_TRACE("Bisswall anbringen");
        Press(1841);
        for (const auto& [fx, fy] :
             {std::pair{0.1, 0.85}, std::pair{0.15, 0.4}, std::pair{0.5, 0.05}, std::pair{0.85, 0.4}})
            ClickAt(OnMesh(*initial, fx, fy));
        ClickAt(OnMesh(*initial, 0.9, 0.85), Qt::RightButton);
        ASSERT_TRUE(WaitFor([&] { return Usable(1964); })) << "the right click did not end the rim's curve";
        Press(1964);
        ExpectBackAtStep(6, 1944, {1828, 1841, 1829});
        ASSERT_EQ(CountNamed("Attachment"), 2) << "no bite rim";
    }
    {
        SCOPED_TRACE("Gingiva-Stopps hinzufügen");
        Press(1829);
        for (const auto& [fx, fy] : {std::pair{0.2, 0.6}, std::pair{0.8, 0.6}, std::pair{0.5, 0.25}}) {
            const int before = CountStops();
            ClickAt(OnMesh(*workModel, fx, fy));
            EXPECT_EQ(CountStops(), before + 1) << "a click lost at " << fx << ", " << fy;
        }
        Shoot("stops");
        Press(1879);
        ExpectBackAtStep(6, 1875, {1828, 1841, 1829});
        // Escape on the panel's button, just clicked, ends the tool again.
        Press(1829);
        ASSERT_FALSE(WizardRuns());
        SendEscape(Control(1829));
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); })) << "Escape was lost";
        EXPECT_EQ(CountStops(), 3);
    }
    const int attachments = CountNamed("Attachment");
    ASSERT_EQ(attachments, 5);
    {
        SCOPED_TRACE("a design change that drops the attachments");
        Press(W::IdBack);
        ASSERT_EQ(Wizard()->GetCurrentStep(), 5);
        const QString spacer = Control<QLineEdit>(W::IdSpacer)->text();
        std::string question = German(5371,
                                      "This change computes the tray again and removes:\n%s\nDo you want to continue?");
        question.resize(question.find("%s"));
        ui.ExpectMessageStartingWith(question, MsgResult::No);
        Type(W::IdSpacer, "0,300");
        EXPECT_TRUE(ui.Done()) << "the change did not ask";
        EXPECT_EQ(Control<QLineEdit>(W::IdSpacer)->text(), spacer) << "Nein keeps the value";
        EXPECT_EQ(CountNamed("Attachment"), attachments) << "Nein keeps the attachments";
        ASSERT_NE(Named<CObjTriMesh>("InitialTray"), nullptr);
        ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, design again"));
        EXPECT_EQ(CountNamed("Attachment"), attachments);
    }

    ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, merge"));
    ASSERT_EQ(Wizard()->GetCurrentStep(), 7);
    {
        SCOPED_TRACE("Gravur hinzufügen");
        const auto triangles = Named<CObjTriMesh>("MergedTray")->GetNumTriangles();
        Press(1833);
        ClickAt(OnMesh(*Named<CObjTriMesh>("MergedTray"), 0.1, 0.65));
        Press(1907);
        ExpectBackAtStep(7, 1904, {1830, 1833});
        EXPECT_NE(Named<CObjTriMesh>("MergedTray")->GetNumTriangles(), triangles) << "nothing engraved";
        FollowFlawMessages("second order, engraving");
    }
    ASSERT_NO_FATAL_FAILURE(NextAndFollow("second order, modifications"));
    Shoot("second-finalising");
    ASSERT_NO_FATAL_FAILURE(ExportTo(scope->orders / "second.stl", "second order, export"));
    ASSERT_NO_FATAL_FAILURE(Finish("second order"));

    std::cout << "[ flaws    ] " << report.size() << " flaw message(s):";
    for (const std::string& where : report)
        std::cout << " [" << where << "]";
    std::cout << "\n";
}

}   // namespace
