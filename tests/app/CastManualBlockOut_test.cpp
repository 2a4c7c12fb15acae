// The manual block-out tool's panel (template 502) in the running program,
// opened as the block-out code opens it over a crowned jaw: its radius field
// by control id (clamped, and kept when the text is no number), the brush
// over the jaw, and Cancel, which leaves the document as it was.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "AppTestSupport.h"
#include "app/CORVAViewWidget.h"
#include "core/NumericLocale.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "restorations/cast/CCastBlockOut.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"
#include "support/BulgedCrownJaw.h"
#include "support/UndercutShapes.h"

namespace {

using orvena::test::OpenPanel;
using orvena::ui::ControlName;
using Tool = CCastBlockOutManualDlg;

struct ManualBlockOutInTheProgram : orvena::test::CubeProgram {
    void SetUp() override
    {
        StartOnCube(10.0f);
        blocked = new CObjTriMesh(orvena::test::MakeBulgedCrownJaw(20000, 0.6f));
        doc->AddObject(nullptr, blocked, 1);
        blocked->SetName("BlockedModel");
        // The front crowns from above.
        const float centre[3] = {0.0f, 36.0f, 25.0f};
        view->ZoomToRegion(centre, centre, 30.0f);
    }
    Tool* Current() const { return dynamic_cast<Tool*>(view->GetInteractionElement()); }
    CObjTriMesh* blocked = nullptr;
};

void LoseFocus(QLineEdit* edit, const char* text)
{
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

TEST_F(ManualBlockOutInTheProgram, ThePanelsRadiusTheBrushOverTheJawAndCancel)
{
    const int before = doc->GetObjects().GetCount();
    CCastBlockOut().StartManualBlockOut();
    Tool* tool = Current();
    ASSERT_NE(tool, nullptr);
    QPointer<QWidget> panel = OpenPanel("dlg_502");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Block Out");
    auto* radius = panel->findChild<QLineEdit*>(ControlName(Tool::IdRadius));
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(radius->text(), "2.50");
    EXPECT_EQ(doc->GetObjects().GetCount(), before + 1) << "the working copy beside the blocked model";

    LoseFocus(radius, "0");
    EXPECT_EQ(radius->text().toStdString(), NumericLocale::Format("%3.2f", double(tool->MinRadius())));
    LoseFocus(radius, "not a number");
    EXPECT_EQ(radius->text().toStdString(), NumericLocale::Format("%3.2f", double(tool->MinRadius())));
    LoseFocus(radius, "3");
    EXPECT_EQ(radius->text(), "3.00");
    EXPECT_FLOAT_EQ(tool->GetRadius(), 3.0f);

    // The brush where the mouse first meets the jaw, from the middle of the view out.
    const int w = view->width(), h = view->height();
    for (int step = 0; step < 20 && !tool->IsBrushPlaced(); ++step)
        tool->OnMouseMove(w / 2, h / 2 - step * h / 40, 0);
    ASSERT_TRUE(tool->IsBrushPlaced());
    orvena::test::Settle(100);
    orvena::test::ShootScreen("cast-manual-block-out", view->window());

    panel->findChild<QAbstractButton*>(ControlName(Tool::IdCancel))->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    EXPECT_EQ(doc->GetObjects().GetCount(), before);
    EXPECT_EQ(doc->GetObjects().FindByName("BlockedModel"), blocked);
}

// The draft-angle form of BlockOut (template 507) offers 2° by control id;
// its OK runs the block-out.
TEST(CastBlockOutForm, DraftAngleFormOffersTwoDegreesAndOkBlocksOut)
{
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    auto* work = new CObjTriMesh(orvena::test::MakeMushroom({2.0f, 4.0f, 8.0f, 2.0f, 10.0f, 0.5f, 48}));
    doc->AddObject(nullptr, work, 1);
    work->SetName("WorkModel");
    int forms = 0;
    std::string offered;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d->objectName() != "dlg_507")
            return;
        ++forms;
        if (auto* angle = d->findChild<QLineEdit*>(ControlName(CCastBlockOutDlg::IDC_DRAFT_ANGLE)))
            offered = angle->text().toStdString();
        EXPECT_EQ(d->windowTitle(), "Block Out");
        if (auto* ok = d->findChild<QAbstractButton*>(ControlName(1)))
            ok->click();
    });
    answer.start(20);
    CCastBlockOut().BlockOut();
    answer.stop();
    EXPECT_EQ(forms, 1);
    float angle = 0.0f;
    EXPECT_TRUE(NumericLocale::ParseFloat(offered, angle)) << offered;
    EXPECT_FLOAT_EQ(angle, 2.0f);
    auto* blocked = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("BlockedModel"));
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->GetStatus(), "Calculated");
}

}   // namespace
