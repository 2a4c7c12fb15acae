// The construction dialogs under Xvfb: each modal value dialog once through
// its construction (defaults shown in their group boxes, a field that is no
// number refused with the dialog left open, the typed values reaching the
// object, Cancel creating nothing), and the plane and point collection tools
// on their panels.

#include "dialogs/CConstructForms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>

#include <functional>
#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "dialogs/CToolPanel.h"
#include "modelling/CConstructDlgs.h"
#include "modelling/CConstructTools.h"
#include "modelling/CORVAConstruct.h"
#include "objects/CObjBox.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;

// The lookup goes by the object name that ControlName makes from the id, through the whole widget
// tree below d. It gives null when no line edit bears that name, and the tests use the result at
// once, so an id passed here must belong to the form that is open.
QLineEdit* Field(QWidget* d, int id) { return d->findChild<QLineEdit*>(ControlName(id)); }
QAbstractButton* Button(QWidget* d, int id) { return d->findChild<QAbstractButton*>(ControlName(id)); }
// Group titles and label texts go into one list, so a caption check need not know which kind of
// widget shows the text.
QStringList Captions(QWidget* d)
{
    QStringList out;
    for (const QGroupBox* g : d->findChildren<QGroupBox*>())
        out << g->title();
    for (const QLabel* l : d->findChildren<QLabel*>())
        out << l->text();
    return out;
}

// Walks the sibling chain to its end and gives null for an empty document. The tests compare this
// pointer before and after a command to tell whether an object was appended.
CORVAObject* Last(CORVADoc& doc)
{
    CORVAObject* last = nullptr;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        last = o;
    return last;
}

// Members are built in the order they stand and destroyed in reverse, so ui has to come before
// services, which holds its address. The constructor body runs after both, and the English scope
// covers the whole test because texts such as "7.5" are typed and compared with a decimal point.
struct ConstructFormsTest : ::testing::Test {
    ConstructFormsTest() { orvena::dialogs::RegisterConstructForms(); }
    orvena::test::ToolDocument td;
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

// One dialog run takes two OK clicks: the first meets a text in an angle field and is refused, the
// second carries 90 and 7.5 through to the new object.
TEST_F(ConstructFormsTest, BoxRefusesTextAndBuildsTheTypedBox)
{
    std::vector<std::string> messages;
    bool seen = false, stayedOpen = false;
    // The callback is set up before ConstructBox because that call runs the modal dialog and
    // returns only once it has closed; everything done to the dialog has to happen inside the
    // callback.
    orvena::test::WhenFormOpens<QDialog>(
        [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Construct Box");
            for (const char* caption : {"Center", "Angles", "Lengths", "A:", "B:", "C:"})
                EXPECT_TRUE(Captions(d).contains(caption)) << caption;
            EXPECT_EQ(Field(d, CConstructBoxDlg::IDC_LENGTH_B)->text(), "2");
            EXPECT_EQ(Field(d, CConstructBoxDlg::IDC_CENTER_X)->text(), "0");
            bool boxSeen = false;
            // The inner callback must be in place before OK is clicked: the click itself opens the
            // message box, and nothing after it runs until the box is dismissed.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            Field(d, CConstructBoxDlg::IDC_ANGLE_Z)->setText("right");
            Button(d, orvena::ui::IDOK)->click();
            EXPECT_TRUE(boxSeen);
            // Read between the two OK clicks, since the second one closes the dialog.
            stayedOpen = d->isVisible();
            Field(d, CConstructBoxDlg::IDC_ANGLE_Z)->setText("90");
            Field(d, CConstructBoxDlg::IDC_LENGTH_C)->setText("7.5");
            Button(d, orvena::ui::IDOK)->click();
        },
        &seen);
    CORVAConstruct().ConstructBox();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    // Comparing the whole list also shows that the second OK raised no message.
    EXPECT_EQ(messages, (std::vector<std::string>{orvena::platform::NotNumericMessage}));
    auto* box = dynamic_cast<CObjBox*>(Last(td.doc));
    ASSERT_NE(box, nullptr);
    // The angle is typed in degrees and held in radians, so 90 becomes about 1.5708. EXPECT_EQ
    // compares exactly, so even the order of the operations in this expression can matter.
    EXPECT_EQ(box->m_fAngles[2], 90.0f * CORVAConstruct::Pi / 180.0f);
    EXPECT_EQ(box->m_fLengths[2], 7.5f);
    // Length A was never typed, so its default of 1 has to come through both the refused and the
    // accepted OK.
    EXPECT_EQ(box->m_fLengths[0], 1.0f);
}

TEST_F(ConstructFormsTest, ConeQuadricAndSphereShowTheirDefaults)
{
    // One command with what its dialog must show: field is the id of the edit whose text is
    // compared with shown, and status is what the new object must report after OK.
    struct Row {
        const char* title;
        std::function<void()> run;
        int field;
        const char* shown;
        std::vector<const char*> captions;
        const char* status;
    };
    const std::vector<Row> rows = {
        {"Construct Cone",
         [] { CORVAConstruct().ConstructCone(); },
         CConstructConeDlg::IDC_TOP_Z,
         "10",
         {"Base", "Top", "Radius:"},
         "Constructed"},
        {"Construct Quadric",
         [] { CORVAConstruct().ConstructQuadric(); },
         CConstructQuadricDlg::IDC_E,
         "0.5",
         {"Center", "Normal", "Lengths", "Parameters", CConstructQuadricDlg::EquationCaption,
          CConstructQuadricDlg::EquationText},
         "Constructed"},
        {"Construct Sphere",
         [] { CORVAConstruct().ConstructSphere(); },
         CConstructSphereDlg::IDC_RADIUS,
         "1",
         {"Center", "Radius"},
         "Constructed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        // The rows share one document that grows with each pass, so the comparison pointer is
        // taken afresh every time.
        CORVAObject* before = Last(td.doc);
        bool seen = false;
        orvena::test::WhenFormOpens<QDialog>(
            [&](QDialog* d) {
                EXPECT_EQ(d->windowTitle(), r.title);
                EXPECT_EQ(Field(d, r.field)->text(), r.shown);
                for (const char* caption : r.captions)
                    EXPECT_TRUE(Captions(d).contains(caption)) << caption;
                Button(d, orvena::ui::IDOK)->click();
            },
            &seen);
        r.run();
        EXPECT_TRUE(seen);
        // Stops the test here if nothing was appended, because the next line dereferences the last
        // object.
        ASSERT_NE(Last(td.doc), before);
        EXPECT_EQ(Last(td.doc)->GetStatus(), r.status);
    }
    // Cancel creates nothing.
    CORVAObject* before = Last(td.doc);
    bool seen = false;
    orvena::test::WhenFormOpens<QDialog>([](QDialog* d) { Button(d, orvena::ui::IDCANCEL)->click(); }, &seen);
    CORVAConstruct().ConstructSphere();
    EXPECT_TRUE(seen);
    // The last object is still the sphere from the final row; an unchanged pointer means that
    // nothing was appended behind it.
    EXPECT_EQ(Last(td.doc), before);
}

class ConstructPanelsTest : public ::testing::Test {
protected:
    // Goes from the tool to its Qt window and on to the panel. A null tool, or a window of another
    // kind, gives a null result. The QPointer clears itself when the panel is destroyed, which is
    // how the tests notice that a tool has ended.
    static QPointer<CToolPanel> PanelOf(CInteractionDlg* tool)
    {
        auto* window = tool ? dynamic_cast<CQtToolWindow*>(tool->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }
    orvena::test::PanelDocument tools;
};

// The plane's normal comes from a listed cylinder, whose axis runs from (0, 0, 0) to (0, 3, 4).
// That axis has length 5, so the unit normal is (0, 0.6, 0.8) up to its sign.
TEST_F(ConstructPanelsTest, PlanePanelTakesTheCylinderAxisAndBuildsThePlane)
{
    auto* cloud = new CObjPtCloud;
    const float a[3] = {0, 0, 0}, b[3] = {4, 4, 4};
    cloud->AddPoint(CORVAPt::At(a));
    cloud->AddPoint(CORVAPt::At(b));
    cloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 0);
    auto* cylinder = new CObjCylinder(0);
    cylinder->SetBaseCenter(0, 0, 0);
    cylinder->SetTopCenter(0, 3, 4);
    cylinder->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cylinder, 0);

    auto* tool = new CConstructPlaneDlg;
    tool->Create(CConstructPlaneDlg::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->windowTitle().toStdString(), "Construct Plane");
    auto* list = panel->findChild<QListWidget*>(ControlName(CConstructPlaneDlg::IDC_OBJECT_LIST));
    ASSERT_NE(list, nullptr);
    // A child widget counts as visible only when its window is shown too, so this check means
    // something only after the wait for exposure above.
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(Button(panel, CConstructPlaneDlg::IDC_PICK)->isEnabled());
    EXPECT_TRUE(panel->findChild<QRadioButton*>(ControlName(CConstructPlaneDlg::IDC_RADIO_X))->isChecked());
    EXPECT_FALSE(Field(panel, CConstructPlaneDlg::IDC_NORMAL_X)->isEnabled());

    Button(panel, CConstructPlaneDlg::IDC_SELECT)->click();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(Button(panel, CConstructPlaneDlg::IDC_SELECT)->text().toStdString(), "<< Select");
    // The document holds two objects but the list offers one; the values read after selecting row
    // 0 show that it is the cylinder and not the cloud.
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    // The fields take the axis as top minus base, 3 - 0 and 4 - 0, with four decimals and without
    // scaling to unit length.
    EXPECT_EQ(Field(panel, CConstructPlaneDlg::IDC_NORMAL_Y)->text().toStdString(), "3.0000");
    EXPECT_EQ(Field(panel, CConstructPlaneDlg::IDC_NORMAL_Z)->text().toStdString(), "4.0000");
    Field(panel, CConstructPlaneDlg::IDC_CENTER_Z)->setText("2");
    Button(panel, orvena::ui::IDOK)->click();
    // The panel may go away only after the click has returned, so the test waits for the QPointer
    // to turn null before it looks for the plane.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    auto* plane = dynamic_cast<CObjPlane*>(Last(tools.doc));
    ASSERT_NE(plane, nullptr);
    float n[3];
    plane->GetNormal(n[0], n[1], n[2]);
    // The plane's normal is of unit length, hence 4 / 5 = 0.8 in z. The absolute value accepts
    // either direction of the normal.
    EXPECT_NEAR(std::fabs(n[2]), 0.8f, 1e-4f);
}

// Finish is clicked with no point picked: the panel must close, no view may remain current, and
// the document must end with the same object as before.
TEST_F(ConstructPanelsTest, FinishWithoutPointsEndsThePointTool)
{
    CORVAObject* before = Last(tools.doc);
    auto* tool = new CConstructPickPtsDlg;
    tool->Create(CConstructPickPtsDlg::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    QAbstractButton* finish = Button(panel, CConstructPickPtsDlg::IDC_FINISH);
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->text().toStdString(), "&Finish");
    finish->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(Last(tools.doc), before);
}

}   // namespace
