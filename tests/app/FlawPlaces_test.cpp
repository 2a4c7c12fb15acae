// A step whose result has flaws, in the German program: the message names
// each flaw with its place in German numbers and offers to show the places;
// "Ja" turns the main view to the first place and marks it over the model,
// and the panel's "Fehler zeigen" goes on to the next. The step core is the
// program's own; only its inspection of the work model is a double that
// reports two of the model's vertices as folded edges. With ORVENA_SHOT_DIR
// set, the screen is saved there as "flaw-places-<name>.png".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "core/NumericLocale.h"
#include "objects/CObjTriMesh.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::platform::MsgResult;
using orvena::test::Settle;
using orvena::test::WaitFor;

// The wizard's own core, but for the work model's inspection: two folded
// places, at its highest vertex and at its leftmost one.
class FoldedWorkModel final : public StepCoreForwarder<IKerbixStepCore> {
public:
    using StepCoreForwarder::StepCoreForwarder;
    TrayFlaws InspectResult(const CObjTriMesh& mesh, int openings, TrayFlawChecks checks) override
    {
        TrayFlaws flaws = StepCoreForwarder::InspectResult(mesh, openings, checks);
        if (checks != (TrayCheck(TrayFlawKind::Crossings) | TrayCheck(TrayFlawKind::Folds)) || mesh.m_vPoints.empty())
            return flaws;
        size_t top = 0, left = 0;
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
            if (mesh.m_vPoints[i].z > mesh.m_vPoints[top].z)
                top = i;
            if (mesh.m_vPoints[i].x < mesh.m_vPoints[left].x)
                left = i;
        }
        TrayFlaw& folds = flaws.Get(TrayFlawKind::Folds);
        folds = TrayFlaw{};
        for (const size_t i : {top, left})
            folds.points.push_back({mesh.m_vPoints[i].x, mesh.m_vPoints[i].y, mesh.m_vPoints[i].z});
        folds.count = 2;
        folds.places = 2;
        folds.where = folds.points.front();
        places = folds.points;
        return flaws;
    }
    std::vector<std::array<float, 3>> places;
};

class FlawPlaces : public orvena::test::TrayWizardApp {
protected:
    FlawPlaces() : TrayWizardApp("flaw-places-") {}
    void TearDown() override
    {
        // Leaving the order at shutdown: not saved.
        if (running && running->started) {
            if (Wizard())
                Wizard()->SetStepCore(nullptr);
            ui.ExpectMessage(running->app->GetString(327, ""), MsgResult::No);
        }
        running.reset();
        scope.reset();
        Settle(20);
    }
};

TEST_F(FlawPlaces, TheFlawMessageLeadsTheViewToEachPlaceInTurn)
{
    ASSERT_NO_FATAL_FAILURE(StartWithView("flaw-places", "F-1", false));
    FoldedWorkModel core(Wizard()->EmbeddedStepCore());
    Wizard()->SetStepCore(&core);
    ASSERT_NO_FATAL_FAILURE(WalkSyntheticJawTo(4));

    ui.ExpectMessageStartingWith(running->app->GetString(61207, "The work model has flaws:") + "\n", MsgResult::Yes);
    ClickNext();
    ASSERT_TRUE(ui.Done());
    ASSERT_EQ(Wizard()->GetCurrentStep(), 4);
    ASSERT_EQ(core.places.size(), 2u);

    // The message in German, its numbers with a decimal comma.
    const std::string message = ui.Messages().back();
    const auto& first = core.places.front();
    const std::string line = "- umgeklappte Kanten: 2, Stellen: 2, bei " +
                             NumericLocale::FormatIn(NumericLocale::German, "(%.1f; %.1f; %.1f)",
                                                     static_cast<double>(first[0]), static_cast<double>(first[1]),
                                                     static_cast<double>(first[2]));
    EXPECT_NE(message.find(line + "\n"), std::string::npos) << message;
    EXPECT_NE(message.find("Die Stellen in der Ansicht zeigen?"), std::string::npos) << message;

    ASSERT_TRUE(WaitFor([&] { return Wizard()->GetMarkedFlawPlace() == 0; }));
    ASSERT_NO_FATAL_FAILURE(ExpectFlawPlaceMarked(core.places[0], "WorkModel", "first"));

    // The panel's button goes on to the second place, and round to the first.
    auto* button = Control<QAbstractButton>(W::IdShowFlaws);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text().toStdString(), "Fehler zeigen");
    Press(W::IdShowFlaws);
    ASSERT_TRUE(WaitFor([&] { return Wizard()->GetMarkedFlawPlace() == 1; }));
    std::string status;
    running->app->GetStatusText(status, 0);
    EXPECT_EQ(status, "Fehlerstelle 2 von 2");
    ASSERT_NO_FATAL_FAILURE(ExpectFlawPlaceMarked(core.places[1], "WorkModel", "second"));
    Press(W::IdShowFlaws);
    ASSERT_TRUE(WaitFor([&] { return Wizard()->GetMarkedFlawPlace() == 0; }));
    ASSERT_NO_FATAL_FAILURE(ExpectFlawPlaceMarked(core.places[0], "WorkModel", "first-again"));
}

}   // namespace
