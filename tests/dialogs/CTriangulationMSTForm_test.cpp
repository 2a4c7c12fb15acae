// The form of "Mesh Unstructured Points" through the Qt user interface with
// the model of its dialog, its controls reached by control id.

#include "dialogs/CTriangulationMSTForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "mesh/meshing/CTriangulationMSTDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using Dlg = CTriangulationMSTDlg;
using Form = orvena::dialogs::CTriangulationMSTForm;
using orvena::ui::ControlName;

// Finds a control at any depth by the object name made from its id; null if no child has both that
// name and the type W.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// Collects the texts of all labels at any depth, so captions can be checked without their ids.
// Repeated texts are kept, which the count of the unit labels relies on.
QStringList Labels(QWidget* d)
{
    QStringList labels;
    for (const QLabel* label : d->findChildren<QLabel*>())
        labels << label->text();
    return labels;
}

struct TriangulationMSTFormTest : ::testing::Test {
    TriangulationMSTFormTest() { orvena::dialogs::RegisterTriangulationMSTForm(); }
    // The main window and the view lookup are static and point at widgets local to a test, which
    // are already destroyed when this runs. Clearing them here keeps the next form from reaching
    // for them, even if an assertion ended the test early.
    ~TriangulationMSTFormTest() override
    {
        orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
        orvena::ui::DialogBase::SetMainWindow(nullptr);
    }
    orvena::platform::QtUi ui;
    // Takes the address of ui, so ui must be declared before it and outlive it.
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

// The presets with their labels and units; the form sits at the main
// window's right edge, level with the active view's top; a smoothing factor
// above 1 is refused with the range message and the form stays open; OK then
// gives every field back.
TEST_F(TriangulationMSTFormTest, ShowsThePresetsDocksAndRefusesASmoothingFactorAboveOne)
{
    QWidget main;
    main.setGeometry(120, 90, 900, 700);
    // Declared after its parent, so it is destroyed first and leaves the parent's child list; in
    // the other order the parent would delete a widget that lives on the stack.
    QWidget view(&main);
    // The position is relative to the main window: with that window's content at y 90, the view's
    // top is at 90 + 40 = 130 on the screen, and the form's top should be there too.
    view.setGeometry(10, 40, 600, 500);
    main.show();
    // The form is placed by the geometry of these windows, so they have to be on the screen before
    // it opens.
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    orvena::ui::DialogBase::SetMainWindow(&main);
    orvena::ui::DialogBase::SetActiveViewLookup([&] { return &view; });
    Dlg dlg;
    // Five different presets, so that a field bound to the wrong member shows up.
    dlg.m_fRiemannRadius = 2.8f;
    dlg.m_fPlaneRadius = 3.5f;
    dlg.m_fCubeSize = 1.2f;
    dlg.m_fProjectionRadius = 3.0f;
    dlg.m_fSmoothingFactor = 0.5f;
    // Declared outside the callback, so that what happened while the form was open can be checked
    // after DoModal() has returned.
    std::vector<std::string> messages;
    bool seen = false, stayedOpen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "Mesh Unstructured Points");
            struct Row {
                int id;
                const char* text;
            };
            // The fields show no trailing zeros: 3.0 appears as "3".
            const Row rows[] = {{Dlg::IDC_RIEMANN_RADIUS, "2.8"},
                                {Dlg::IDC_PLANE_RADIUS, "3.5"},
                                {Dlg::IDC_CUBE_SIZE, "1.2"},
                                {Dlg::IDC_PROJECTION_RADIUS, "3"},
                                {Dlg::IDC_SMOOTHING_FACTOR, "0.5"}};
            for (const Row& row : rows)
                EXPECT_EQ(Find<QLineEdit>(d, row.id)->text(), row.text) << row.id;
            EXPECT_FALSE(Find<QCheckBox>(d, Dlg::IDC_KEEP_OLD_DATA)->isChecked());
            EXPECT_EQ(Find<QCheckBox>(d, Dlg::IDC_KEEP_OLD_DATA)->text(), "Keep old data");
            const QStringList labels = Labels(d);
            for (const char* text : {"Riemann Radius:", "Plane Radius:", "Cubesize:", "Projection Radius:",
                                     "Smoothing Factor:", "(0...1)"})
                EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
            // Four of the five numbers are multiples of the average point distance; the smoothing
            // factor has the range "(0...1)" beside it instead.
            EXPECT_EQ(labels.count("* avg. ptdistance"), 4);
            // Both sides are measured with their window frames, so the outer edges have to line
            // up.
            EXPECT_EQ(d->frameGeometry().right(), main.frameGeometry().right());
            EXPECT_EQ(d->frameGeometry().top(), view.mapToGlobal(QPoint(0, 0)).y());

            bool boxSeen = false;
            // Arranged before the click on OK, because the message box runs its own modal loop
            // inside that click. The click returns only after this callback has closed the box, so
            // boxSeen can be checked right behind it.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            Find<QLineEdit>(d, Dlg::IDC_SMOOTHING_FACTOR)->setText("1.5");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            EXPECT_TRUE(boxSeen);
            stayedOpen = d->isVisible();
            // Exactly 1 is accepted, so the upper limit belongs to the range. The other fields get
            // new values as well, so that none can pass by keeping its preset.
            Find<QLineEdit>(d, Dlg::IDC_SMOOTHING_FACTOR)->setText("1");
            Find<QLineEdit>(d, Dlg::IDC_RIEMANN_RADIUS)->setText("2");
            Find<QLineEdit>(d, Dlg::IDC_PLANE_RADIUS)->setText("4");
            Find<QLineEdit>(d, Dlg::IDC_CUBE_SIZE)->setText("0.8");
            Find<QLineEdit>(d, Dlg::IDC_PROJECTION_RADIUS)->setText("2.5");
            Find<QCheckBox>(d, Dlg::IDC_KEEP_OLD_DATA)->setChecked(true);
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    // One message in all: the first OK was refused and the second went through without any.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a number between 0.000 and 1.000"}));
    EXPECT_FLOAT_EQ(dlg.m_fSmoothingFactor, 1.0f);
    EXPECT_FLOAT_EQ(dlg.m_fRiemannRadius, 2.0f);
    EXPECT_FLOAT_EQ(dlg.m_fPlaneRadius, 4.0f);
    EXPECT_FLOAT_EQ(dlg.m_fCubeSize, 0.8f);
    EXPECT_FLOAT_EQ(dlg.m_fProjectionRadius, 2.5f);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);
}

// Cancel gives nothing back; a negative smoothing factor is refused too.
TEST_F(TriangulationMSTFormTest, RefusesANegativeSmoothingFactorAndCancels)
{
    Dlg dlg;
    dlg.m_fSmoothingFactor = 0.5f;
    dlg.m_fCubeSize = 1.2f;
    std::vector<std::string> messages;
    bool seen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            bool boxSeen = false;
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            Find<QLineEdit>(d, Dlg::IDC_SMOOTHING_FACTOR)->setText("-0.1");
            // A valid entry next to the refused one: it must not reach the model either, neither
            // through the failed OK nor through Cancel.
            Find<QLineEdit>(d, Dlg::IDC_CUBE_SIZE)->setText("3");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            EXPECT_TRUE(boxSeen);
            // The refused OK left the form open, and DoModal() would not return without this
            // click.
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a number between 0.000 and 1.000"}));
    // Compared exactly, because untouched members have made no trip through a text field.
    EXPECT_EQ(dlg.m_fSmoothingFactor, 0.5f);
    EXPECT_EQ(dlg.m_fCubeSize, 1.2f);
}

}   // namespace
