// The tray wizard as a technician meets it in the German program, on an
// order reopened at step 7/9: "Delete Elements" shows what a click deletes
// (also an element the tray hides) and says so, and a delete is an undo step.
// With ORVENA_SHOT_DIR set, the screen is saved there as
// "tray-technician-<name>.png"; the paths are printed.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <array>
#include <cstdlib>
#include <string>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "document/CCastIO.h"
#include "platform_qt/CIconButton.h"
#include "resources/CommandIds.h"
#include "support/EventWait.h"
#include "support/MeshShapes.h"
#include "tray/wizard/CKerbixAddHoleDlg.h"

namespace {

using orvena::test::Settle;
using orvena::test::WaitFor;

// A copy of the mesh moved by (dx, dy, dz).
CObjTriMesh* Moved(CObjTriMesh mesh, float dx, float dy, float dz)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return new CObjTriMesh(std::move(mesh));
}

// The largest difference of one colour channel between two pixels.
int ChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class TrayTechnician : public orvena::test::TrayWizardApp {
protected:
    TrayTechnician() : TrayWizardApp("tray-technician-") {}

    // The German program with an order reopened at step 7/9: the initial
    // tray (a closed 20 mm box over the work model), a handle beside it and
    // a gingiva stop inside it, where the tray hides it; at a later step
    // with the merged tray as well.
    void StartAtAttachments(const std::string& name, int step = 6)
    {
        scope = std::make_unique<orvena::test::WizardScope>(name);
        running = orvena::test::StartApp({}, &ui, false);
        ASSERT_TRUE(running->started);
        ASSERT_TRUE(running->app->IsGermanLoaded());
        frame = running->app->GetMainFrame();
        doc = running->app->GetDocument();
        view = frame->GetMainView();
        const auto add = [&](CObjTriMesh* mesh, const char* objectName, uint32_t colour) {
            doc->AddObject(nullptr, mesh, 1);
            mesh->SetName(objectName);
            mesh->SetColor(colour);
            return mesh;
        };
        add(Moved(orvena::test::MakeCube(16.0f), -8.0f, -8.0f, -8.0f), "WorkModel", 0xC0C0C0);
        add(Moved(orvena::test::MakeCube(20.0f), -10.0f, -10.0f, -10.0f), "InitialTray", 0x8C96E6);
        add(Moved(orvena::test::MakeSphere(12, 24, 4.0f), 0.0f, 24.0f, 0.0f), "Attachment", W::ElementColour);
        add(Moved(orvena::test::MakeSphere(12, 24, 3.0f), 0.0f, 0.0f, 4.0f), "Attachment",
            CKerbixAddHoleDlg::StopColour ^ 0x000040);
        if (step > 6)
            add(Moved(orvena::test::MakeCube(22.0f), -11.0f, -11.0f, -11.0f), "MergedTray", 0x8C96E6);
        doc->m_Order.m_strPatient = "Roe";
        doc->m_Order.m_nState = step;
        ASSERT_EQ(CCastIO().SaveOrder(), CCastIO::Ok);
        const std::string archive = doc->m_Order.m_strFileName;
        doc->ResetForNewOrder();
        ASSERT_EQ(CCastIO().LoadOrder((scope->orders / archive).string(), archive), CCastIO::Loaded);
        ASSERT_TRUE(WaitFor([&] { return Wizard() && Control(W::IdNext); }));
        ASSERT_EQ(Wizard()->GetCurrentStep(), step);
        ASSERT_TRUE(orvena::test::WaitExposed(Panel()));
        ASSERT_TRUE(WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        // Seen from above: the stop lies under the tray's lid.
        frame->ExecuteCommand(orvena::cmd::ID_VIEW_TOP);
        Settle(50);
    }
    // Leaving the order at shutdown, changed or not: not saved.
    void TearDown() override
    {
        if (running && running->started && Wizard())
            Wizard()->m_bModified = true;
        LeaveUnsaved();
    }
    // The attachment whose centre is nearest to y.
    CObjTriMesh* AttachmentAt(float y) const
    {
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext()) {
            auto* mesh = dynamic_cast<CObjTriMesh*>(o);
            if (mesh && o->GetName() == "Attachment") {
                float c[3];
                mesh->GetCenter(c);
                if (std::abs(c[1] - y) < 1.0f)
                    return mesh;
            }
        }
        return nullptr;
    }
    // The label shows its whole text: as wide as the text needs.
    void ExpectWhole(QLabel* label) const
    {
        Settle(30);
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << "cut off: " << label->text().toStdString();
    }
    QRgb PixelAt(QPoint at) const
    {
        view->RedrawNow();
        Settle(20);
        const qreal ratio = view->devicePixelRatioF();
        return view->grabFramebuffer().pixel(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio));
    }
    void MoveTo(QPoint at)
    {
        orvena::test::SendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        Settle(30);
    }
};

// "Delete Elements" (Elemente löschen): the hint says what a click does; the
// element under the cursor is highlighted before the click, a stop inside
// the tray drawn through it; the click deletes that element as an undo step
// that brings it back in its own colour; Escape in the panel ends the mode.
TEST_F(TrayTechnician, DeleteElementsShowsWhatAClickDeletesAndTheDeleteIsUndone)
{
    ASSERT_NO_FATAL_FAILURE(StartAtAttachments("tray-technician-delete"));
    QLabel* pane = GuidancePane();
    ASSERT_NE(pane, nullptr);
    CObjTriMesh* handle = AttachmentAt(24.0f);
    CObjTriMesh* stop = AttachmentAt(0.0f);
    ASSERT_TRUE(handle && stop);
    const uint32_t stopColour = stop->GetColor();
    const CORVAPt handleCentre = [&] {
        CORVAPt p;
        p.y = 24.0f;
        return p;
    }();
    const QPoint overHandle = ClientOf(handleCentre);
    const QPoint overStop = ClientOf(CORVAPt{});
    ASSERT_TRUE(view->rect().contains(overHandle) && view->rect().contains(overStop));

    Press(1880);
    EXPECT_TRUE(Control(1939)->isVisible());
    EXPECT_EQ(pane->text().toStdString(),
              German(61340, "LMB to delete the element under the cursor, CTRL+Z to undo, ESC to abort"));
    ExpectWhole(pane);

    // The stop under the tray's lid: highlighted, and drawn where the lid was.
    const QRgb lid = PixelAt(overStop);
    MoveTo(overStop);
    EXPECT_EQ(stop->GetColor(), W::DeleteHighlightColour);
    EXPECT_GT(ChannelDifference(PixelAt(overStop), lid), 40) << "the highlighted stop does not show through the tray";
    Shoot("delete-stop-highlighted");

    // On to the handle: the stop has its own colour again.
    MoveTo(overHandle);
    EXPECT_EQ(handle->GetColor(), W::DeleteHighlightColour);
    EXPECT_EQ(stop->GetColor(), stopColour);
    EXPECT_EQ(PixelAt(overStop), lid);

    ClickAt(overStop);
    EXPECT_EQ(AttachmentAt(0.0f), nullptr);
    EXPECT_EQ(AttachmentAt(24.0f), handle);
    QAction* undo = frame->FindAction(orvena::cmd::ID_EDIT_UNDO);
    ASSERT_NE(undo, nullptr);
    frame->UpdateAllActions();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text().toStdString(), running->app->GetString(264, "Undo ") + German(61341, "Delete Element") +
                                              running->app->GetString(265, "\tCtrl+Z"));
    undo->trigger();
    Settle(30);
    CObjTriMesh* back = AttachmentAt(0.0f);
    ASSERT_NE(back, nullptr) << "Undo did not bring the stop back";
    EXPECT_EQ(back->GetColor(), stopColour);

    // The last element deleted hides the group; its undo shows it again.
    ClickAt(overHandle);
    ClickAt(overStop);
    EXPECT_EQ(CountNamed("Attachment"), 0);
    EXPECT_FALSE(Control(33722)->isVisible());
    EXPECT_EQ(pane->text(), "");
    undo->trigger();
    Settle(30);
    MoveTo(overHandle);
    EXPECT_EQ(CountNamed("Attachment"), 1);
    EXPECT_TRUE(Control(1880)->isVisible());

    // Escape with the panel's button focused ends the mode and its highlight.
    Press(1880);
    MoveTo(overStop);
    ASSERT_NE(AttachmentAt(0.0f), nullptr);
    EXPECT_EQ(AttachmentAt(0.0f)->GetColor(), W::DeleteHighlightColour);
    Control(1939)->setFocus();
    SendEscape(Control(1939));
    EXPECT_FALSE(Control(1939)->isVisible());
    EXPECT_TRUE(Control(1880)->isVisible());
    EXPECT_EQ(pane->text(), "");
    EXPECT_EQ(AttachmentAt(0.0f)->GetColor(), stopColour);
    ClickAt(overStop);
    EXPECT_NE(AttachmentAt(0.0f), nullptr) << "a click after Escape deleted";
}

// "Add Gingiva Stops" (Gingiva-Stopps hinzufügen): Escape ends the tool
// whatever of the wizard's panel has the focus: the button just clicked, the
// tool's field, its OK.
TEST_F(TrayTechnician, EscapeFromAnyControlOfThePanelEndsTheGingivaStops)
{
    ASSERT_NO_FATAL_FAILURE(StartAtAttachments("tray-technician-stops-escape"));
    for (const int focused : {1829, 1878, 1879}) {
        SCOPED_TRACE(focused);
        Press(1829);
        ASSERT_FALSE(WizardRuns()) << "the stops tool does not run";
        ASSERT_TRUE(Control(1875)->isVisible());
        // The tool's guidance, whole up to its "ESC zum Beenden".
        EXPECT_EQ(GuidancePane()->text().toStdString(),
                  German(413, "LMB to perform operation, SHIFT/MMB + Wheel to alter diameter, ESC to exit"));
        ExpectWhole(GuidancePane());
        Control(focused)->setFocus();
        SendEscape(Control(focused));
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); })) << "Escape did not reach the tool";
        EXPECT_FALSE(Control(1875)->isVisible());
        EXPECT_TRUE(Usable(1829));
        EXPECT_EQ(CountNamed("Attachment"), 2);
    }
}

// The bite rim's fields, the German labels beside them: each field as wide
// as its neighbours, its value shown whole.
TEST_F(TrayTechnician, TheBiteRimFieldsAreAsWideAsTheirNeighboursInGerman)
{
    ASSERT_NO_FATAL_FAILURE(StartAtAttachments("tray-technician-rim-fields"));
    // Left, front and right width, each under the one before.
    const std::array<int, 3> fields = {1947, 1950, 1953};
    for (const int id : fields) {
        SCOPED_TRACE(id);
        auto* field = Control<QLineEdit>(id);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->geometry().left(), Control(1950)->geometry().left());
        EXPECT_EQ(field->width(), Control(1950)->width());
        field->setText(QStringLiteral("10,000"));
        // The whole value, with the frame's and the text's margins.
        EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->text()) + 8);
    }
    // "Breite links:" itself shows whole beside it.
    auto* label = qobject_cast<QLabel*>(Control(1949));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Breite links:");
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_LE(label->geometry().right(), Control(1947)->geometry().left());
}

// The last step's "Fertigstellen" keeps clear of the icon beside it.
TEST_F(TrayTechnician, FinishKeepsClearOfItsIcon)
{
    ASSERT_NO_FATAL_FAILURE(StartAtAttachments("tray-technician-finish", 8));
    auto* next = Control<CIconButton>(W::IdNext);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text().toStdString(), German(336, "Finish"));
    const QFontMetrics fm(next->TextFont());
    const QSize textSize(fm.horizontalAdvance(next->text()), fm.height());
    const QSize iconSize(next->m_nIconWidth ? next->m_nIconWidth : 32, next->m_nIconHeight ? next->m_nIconHeight : 32);
    const auto l = CIconButton::ComputeLayout(next->rect(), textSize, iconSize, next->m_nIconPos, true, true, false);
    EXPECT_FALSE(QRect(l.text, textSize).intersects(QRect(l.icon, iconSize)))
        << "text at " << l.text.x() << "+" << textSize.width() << ", icon at " << l.icon.x();
    EXPECT_GE(l.text.x(), 0);
    Shoot("finish");
}

}   // namespace
