// The clasp tool's panel (template 497) in the running program on a jaw:
// its lists and fields by control id, Define through the curve tool's
// polyline import, a typed width, a picture of the clasp, and OK, which
// leaves a finished "CastConst" element.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "analysis/curves/CPreplineDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "restorations/cast/CCastClaspDlg.h"
#include "support/JawWallContour.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::OpenPanel;
using orvena::ui::ControlName;
using Tool = CCastClaspDlg;

// Takes the clasp tool through one complete use in the running program. The fixture starts on a
// cube and adds a synthetic jaw. The test opens the tool on that jaw, reads its controls, lets the
// curve tool supply the contour and waits until the clasp tool is back and editing. Width and arm
// type are then changed through the panel, and OK ends the tool. From there on only the document
// and the weak life token may be consulted, because the tool pointer is dead.
struct ClaspToolInTheProgram : orvena::test::CubeProgram {
    void SetUp() override
    {
        StartOnCube(10.0f);
        jaw = new CObjTriMesh(orvena::test::MakeClosedSyntheticJaw(20000));
        doc->AddObject(nullptr, jaw, 1);
        jaw->SetName("WorkModel");
    }
    // Null both when the view has no tool and when a different one holds it, as the curve tool
    // does during Define.
    Tool* Current() const { return dynamic_cast<Tool*>(view->GetInteractionElement()); }
    CObjTriMesh* jaw = nullptr;
};

// QLineEdit raises no editingFinished for setText, so the focus-out event is what makes the tool
// read the field. sendEvent delivers it before returning, and the caller can check the result on
// the next line.
void LoseFocus(QLineEdit* edit, const char* text)
{
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

TEST_F(ClaspToolInTheProgram, ThePanelDefinesAClaspAndOkFinishesIt)
{
    auto* tool = new Tool;
    // The token is taken while the tool lives. Being weak, it does not keep the tool alive, and it
    // tells later whether the tool is gone, which the raw pointer cannot.
    const std::weak_ptr<char> life = tool->LifeToken();
    tool->SetObjectList({jaw});
    ASSERT_TRUE(tool->Create(Tool::TemplateId));
    tool->ShowWindow();
    ASSERT_EQ(Current(), tool);
    QPointer<QWidget> panel = OpenPanel("dlg_497");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Clasp");
    auto* profile = panel->findChild<QComboBox*>(ControlName(Tool::IdProfile));
    auto* armType = panel->findChild<QComboBox*>(ControlName(Tool::IdArmType));
    auto* adjust = panel->findChild<QComboBox*>(ControlName(Tool::IdAdjust));
    auto* width = panel->findChild<QLineEdit*>(ControlName(Tool::IdWidth));
    auto* height = panel->findChild<QLineEdit*>(ControlName(Tool::IdHeight));
    auto* offset = panel->findChild<QLineEdit*>(ControlName(Tool::IdOffset));
    auto* define = panel->findChild<QAbstractButton*>(ControlName(Tool::IdDefine));
    auto* ok = panel->findChild<QAbstractButton*>(ControlName(Tool::IdOk));
    // Stops here if a control is missing, before the checks below dereference it.
    ASSERT_TRUE(profile && armType && adjust && width && height && offset && define && ok);
    EXPECT_EQ(profile->count(), 2);
    EXPECT_EQ(armType->count(), 4);
    EXPECT_EQ(armType->currentText(), "Double-Armed");
    EXPECT_EQ(width->text(), "2.000");
    EXPECT_EQ(height->text(), "1.000");
    EXPECT_EQ(offset->text(), "0.000");
    // Without a contour there is nothing to finish, so OK is disabled, Define is offered and the
    // adjust list is hidden. All three flip once the contour is in.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(adjust->isVisible());
    EXPECT_TRUE(define->isVisible());

    // Define: the curve tool reads the contour from a polyline file.
    const CObjPtCloud contour = orvena::test::JawWallContour(*jaw, 24.0f);
    // The process id keeps test runs that share the temporary folder from writing the same file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("clasp_app_contour_" + std::to_string(::getpid()) + ".xyz");
    {
        // The stream lives in its own block so that it is flushed and closed before the import
        // opens the file.
        std::ofstream out(file);
        // Nine significant digits bring a float back unchanged.
        out.precision(9);
        for (const CORVAPt& q : contour.m_vPoints)
            out << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.nx << ' ' << q.ny << ' ' << q.nz << '\n';
    }
    define->click();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return dynamic_cast<CPreplineDlg*>(view->GetInteractionElement()); }));
    auto* curveTool = dynamic_cast<CPreplineDlg*>(view->GetInteractionElement());
    // The answer to the file question has to be queued before ImportPolyline asks it.
    running->ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
    ASSERT_EQ(curveTool->ImportPolyline(), 0);
    std::filesystem::remove(file);
    // Being current proves little by itself, since the tool was that before Define too; the
    // editing flag shows that the contour has arrived.
    ASSERT_TRUE(orvena::test::WaitFor([&] { return Current() == tool && tool->editing; }));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(adjust->isVisible());
    EXPECT_FALSE(define->isVisible());
    EXPECT_EQ(adjust->currentText(), "Total Size");

    // Typed sizes: 3 mm wide; Single-Armed1 from the list.
    LoseFocus(width, "3");
    // The field shows the full width while the tool keeps half of it: 3 / 2 = 1.5.
    EXPECT_FLOAT_EQ(tool->halfWidth, 1.5f);
    armType->setCurrentIndex(Tool::ArmSingle1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
    // emitted by hand.
    emit armType->activated(Tool::ArmSingle1);
    orvena::test::Settle(30);
    EXPECT_EQ(tool->armType, Tool::ArmSingle1);
    ASSERT_GT(tool->GetElement()->GetNumTriangles(), 0);

    // The clasp in the main view, for a look.
    float centre[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& q : contour.m_vPoints) {
        // Each point adds its share of the mean, so no division is needed afterwards: x values 2
        // and 4 add 1 and 2, giving 3.
        centre[0] += q.x / static_cast<float>(contour.GetNumPoints());
        centre[1] += q.y / static_cast<float>(contour.GetNumPoints());
        centre[2] += q.z / static_cast<float>(contour.GetNumPoints());
    }
    static_cast<CORVAView*>(view)->ZoomToRegion(centre, centre, 40.0f);
    orvena::test::Settle(100);
    orvena::test::ShootScreen("cast-clasp", frame);

    // Read before the click, because OK destroys the tool through which the element is reached.
    const int elementId = tool->GetElement()->GetId();
    ok->click();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return life.expired(); }));
    auto* element = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindById(elementId));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConst");
    EXPECT_EQ(element->GetName(), "Clasp");
    EXPECT_GT(element->GetNumTriangles(), 0);
    // The contour was only an input; finishing the clasp must not leave it in the document.
    EXPECT_EQ(doc->GetObjects().FindByName("ContourLine"), nullptr);
}

}   // namespace
