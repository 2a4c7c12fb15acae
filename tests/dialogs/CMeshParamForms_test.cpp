// The forms of the mesh parameter dialogs run through the Qt user interface
// with the models of their dialogs, their controls reached by control id:
// presets shown with their labels and units, answers back after OK, the
// range checks, the docking, the instant tip of the tolerance bitmap, the
// mesh options of the smoothing and the limit logic of the polyline form.

#include "dialogs/CMeshParamForms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QToolTip>

#include <functional>
#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "mesh/dialogs/CCollapseEdgesDlg.h"
#include "mesh/dialogs/CEditReduceNoiseDlg.h"
#include "mesh/dialogs/CFilterMeshDlg.h"
#include "mesh/dialogs/CMeshSubtractionDlg.h"
#include "mesh/dialogs/CReduceMeshDlg.h"
#include "mesh/dialogs/CReduceSTLDlg.h"
#include "mesh/dialogs/CSharpenMeshDlg.h"
#include "mesh/dialogs/CSmoothMetaDlg.h"
#include "mesh/dialogs/CSmoothPolylineDlg.h"
#include "mesh/dialogs/CUnifyZLevelDlg.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::ui::ControlName;
using orvena::ui::DialogBase;

// The tests preset a dialog model, queue a callback for the opened form, and run DoModal, during
// which the callback checks and edits the widgets by control id and presses OK. The model's fields
// are compared afterwards, and a seen flag proves that the callback ran. A refusal adds a second,
// nested callback, which answers the message box while the form's callback is still inside its
// click. The fixture supplies the user interface service, the English number format and, for the
// docked forms, a main window with a view. Tables of rows drive the forms that share one course of
// steps.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

QStringList Labels(QWidget* d)
{
    QStringList labels;
    for (const QLabel* label : d->findChildren<QLabel*>())
        labels << label->text();
    return labels;
}

// Asks for presence and ignores order and further labels. The texts go through fromUtf8 because
// the degree sign is not ASCII.
void ExpectLabels(QWidget* d, const std::vector<const char*>& texts)
{
    const QStringList labels = Labels(d);
    for (const char* text : texts)
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
}

// The result of Find is used without a test, so the id must belong to a button of this form.
void Click(QWidget* d, int id) { Find<QAbstractButton>(d, id)->click(); }

// Answers the next message box with OK and keeps its text.
void CollectNextMessage(std::vector<std::string>& messages, bool* seen)
{
    // This must be called before the click that raises the box, because that click does not return
    // until the box is answered. It serves one box, so a second refusal needs a second call. The
    // vector and the flag are held by reference and pointer and have to outlive the box.
    orvena::test::WhenFormOpens<QMessageBox>(
        [&messages](QMessageBox* box) {
            messages.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        },
        seen);
}

// The main window and the view lookup are set through static functions of DialogBase, so they
// would outlast a test. The destructor clears them while the widgets still exist, as its body runs
// before the members are destroyed.
struct MeshParamFormsTest : ::testing::Test {
    MeshParamFormsTest() { orvena::dialogs::RegisterMeshParamForms(); }
    ~MeshParamFormsTest() override
    {
        // The lookup captures this fixture; left in place, it would give later forms a view that
        // is gone.
        DialogBase::SetActiveViewLookup(nullptr);
        DialogBase::SetMainWindow(nullptr);
    }
    // A shown main window with a view inside it, as the docked forms need.
    void ShowMainWindow()
    {
        main.setGeometry(100, 80, 900, 700);
        // The view is attached before the window is shown, so that it appears together with it. A
        // child added to a visible window stays hidden until it is shown itself.
        view.setParent(&main);
        view.setGeometry(10, 40, 600, 500);
        main.show();
        // A failed ASSERT leaves this function and not the calling test, which then goes on
        // without a main window set.
        ASSERT_TRUE(orvena::test::WaitExposed(&main));
        DialogBase::SetMainWindow(&main);
        DialogBase::SetActiveViewLookup([this] { return &view; });
    }
    // The services refer to ui, so ui has to be constructed first and destroyed last.
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
    QWidget main;
    // Declared after main and so destroyed before it, which takes the view out of its parent's
    // child list. In the other order main would try to delete a child that is not on the heap.
    QWidget view;
};

// A quality above 1 is refused with the range message and the form stays
// open; the bitmap's tip shows at once; the form docks at the main window's
// right edge and the view's top.
TEST_F(MeshParamFormsTest, ReduceSTLRefusesAQualityAboveOneShowsItsTipAndDocks)
{
    // Has to come before DoModal, as the form needs the window and the view when it is placed.
    ShowMainWindow();
    CReduceSTLDlg dlg;
    dlg.PresetReduceMesh(0.5f);
    std::vector<std::string> messages;
    bool seen = false, boxSeen = false, stayedOpen = false;
    orvena::test::WhenFormOpens<DialogBase>(
        [&](DialogBase* d) {
            EXPECT_EQ(d->TemplateId(), CReduceSTLDlg::IDD);
            EXPECT_EQ(d->windowTitle(), "Reduce Mesh");
            EXPECT_EQ(Find<QLineEdit>(d, CReduceSTLDlg::IDC_TOLERANCE)->text(), "0.05");
            EXPECT_EQ(Find<QLineEdit>(d, CReduceSTLDlg::IDC_QUALITY)->text(), "0.2");
            EXPECT_EQ(Find<QLineEdit>(d, CReduceSTLDlg::IDC_MAX_SIDE_LENGTH)->text(), "-1");
            EXPECT_TRUE(Find<QCheckBox>(d, CReduceSTLDlg::IDC_FIXED_BOUNDARY)->isChecked());
            ExpectLabels(d, {"Tolerance:", "Triangle Quality:", "Fixed Boundary:", "Max. Sidelength:"});
            // Both sides use right(), which is left + width - 1, so equal values mean that the
            // outer frames end on the same pixel column.
            EXPECT_EQ(d->frameGeometry().right(), main.frameGeometry().right());
            // The view's origin is mapped to the screen because its own geometry is relative to
            // the main window.
            EXPECT_EQ(d->frameGeometry().top(), view.mapToGlobal(QPoint(0, 0)).y());

            auto* bitmap = Find<QLabel>(d, CReduceSTLDlg::IDC_TOLERANCE_BITMAP);
            ASSERT_NE(bitmap, nullptr);
            EXPECT_FALSE(bitmap->pixmap().isNull());
            const QPointF inside(5, 5);
            // The event takes the same point three times: in the bitmap, in the form and on the
            // screen. sendEvent delivers it at once, so the tip can be checked on the next line
            // without waiting for a hover delay.
            QEnterEvent enter(inside, bitmap->mapTo(d, inside), bitmap->mapToGlobal(inside));
            QApplication::sendEvent(bitmap, &enter);
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), "Maximum distance to be reduced");
            // Hides the tip so that it does not stay on screen during the steps that follow.
            QToolTip::hideText();

            CollectNextMessage(messages, &boxSeen);
            // 1.5 lies above the upper bound of 1, so the OK below must raise the range message
            // and leave the form open.
            Find<QLineEdit>(d, CReduceSTLDlg::IDC_QUALITY)->setText("1.5");
            Click(d, orvena::ui::IDOK);
            // Read between the two OKs, since the second one closes the form.
            stayedOpen = d->isVisible();
            // The bound itself is accepted: 1 passes where 1.5 was refused.
            Find<QLineEdit>(d, CReduceSTLDlg::IDC_QUALITY)->setText("1");
            Find<QLineEdit>(d, CReduceSTLDlg::IDC_TOLERANCE)->setText("0.02");
            Click(d, orvena::ui::IDOK);
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(stayedOpen);
    // Comparing the whole vector also proves that the second OK raised no message.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a number between 0.000 and 1.000"}));
    EXPECT_FLOAT_EQ(dlg.m_fQuality, 1.0f);
    // The getter does not hand out the field as typed: with 1 in the field it returns 0.25. Code
    // that needs the reduction's value must not take m_fQuality for it.
    EXPECT_FLOAT_EQ(dlg.GetReductionQuality(), 0.25f);
    EXPECT_FLOAT_EQ(dlg.m_fTolerance, 0.02f);
    EXPECT_EQ(dlg.m_nFixedBoundary, 1);
}

TEST_F(MeshParamFormsTest, ReduceMeshShowsTheCountOpensOnEdgeMidpointAndDocks)
{
    ShowMainWindow();
    CReduceMeshDlg dlg;
    // The 10 comes back in the label "of 10", while the triangle field opens with 2.
    dlg.Preset(10);
    bool seen = false;
    orvena::test::WhenFormOpens<DialogBase>(
        [&](DialogBase* d) {
            EXPECT_EQ(d->TemplateId(), CReduceMeshDlg::IDD);
            EXPECT_EQ(d->windowTitle(), "Reduce Mesh");
            EXPECT_EQ(Find<QLabel>(d, CReduceMeshDlg::IDC_COUNT_LABEL)->text(), "of 10");
            EXPECT_EQ(Find<QLineEdit>(d, CReduceMeshDlg::IDC_TRIANGLES)->text(), "2");
            EXPECT_TRUE(Find<QRadioButton>(d, CReduceMeshDlg::IDC_EDGE_MIDPOINT)->isChecked());
            EXPECT_FALSE(Find<QRadioButton>(d, CReduceMeshDlg::IDC_OPTIMIZED_QEM)->isChecked());
            EXPECT_EQ(Find<QAbstractButton>(d, CReduceMeshDlg::IDC_BORDER_EDGES)->text(), "Reduce Border Edges");
            EXPECT_EQ(Find<QAbstractButton>(d, CReduceMeshDlg::IDC_WEIGHTED)->text(), "Triangle-Size-Weighted QEM");
            // This form sits 3 pixels left of the main window's right edge and 1 pixel above the
            // view's top, unlike the STL form, which is flush with both. If the window lands
            // without a frame at its requested place, the right edge is 100 + 900 - 1 - 3 = 996
            // and the top is 80 + 40 - 1 = 119.
            EXPECT_EQ(d->frameGeometry().right(), main.frameGeometry().right() - 3);
            EXPECT_EQ(d->frameGeometry().top(), view.mapToGlobal(QPoint(0, 0)).y() - 1);
            // Choosing this radio button must also release the preset "edge midpoint"; the result
            // is read back as a single placement value.
            Click(d, CReduceMeshDlg::IDC_OPTIMIZED_QEM);
            Click(d, CReduceMeshDlg::IDC_WEIGHTED);
            Find<QLineEdit>(d, CReduceMeshDlg::IDC_TRIANGLES)->setText("5");
            Click(d, orvena::ui::IDOK);
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nPlacement, CReduceMeshDlg::OptimizedQEM);
    EXPECT_EQ(dlg.m_nWeighted, 1);
    // Border edges and old data were not clicked, so their zeros show that the click on the
    // weighting did not reach a neighbouring option.
    EXPECT_EQ(dlg.m_nBorderEdges, 0);
    EXPECT_EQ(dlg.m_nTriangles, 5);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
}

// The forms without logic of their own: each shows its presets by control
// id with its labels and units, and one changed field comes back.
TEST_F(MeshParamFormsTest, PlainFormsShowTheirPresetsAndReturnTheAnswers)
{
    // One row describes one form: what it shows after its preset, which field is edited and what
    // is typed there. run returns true when the form was accepted and the model holds the expected
    // values.
    struct Row {
        const char* title;
        std::function<bool()> run;   // presets, runs the model, checks the answer
        std::vector<std::pair<int, const char*>> shown;
        std::vector<const char*> labels;
        int changed;
        const char* typed;
    };
    // The models are declared outside the table because the run lambdas capture them by reference
    // and are called in the loop further down.
    CCollapseEdgesDlg collapse;
    CEditReduceNoiseDlg noise;
    CFilterMeshDlg filter;
    CSharpenMeshDlg sharpen;
    CMeshSubtractionDlg sub;
    CUnifyZLevelDlg unify;
    using C = CCollapseEdgesDlg;
    using N = CEditReduceNoiseDlg;
    using F = CFilterMeshDlg;
    using S = CSharpenMeshDlg;
    using M = CMeshSubtractionDlg;
    using U = CUnifyZLevelDlg;
    const Row rows[] = {
        {"Collapse Mesh Edges",
         [&] {
             collapse.Preset();
             // DoModal comes first in the condition, so the field is read after the answers are
             // back, and a cancelled form gives false without looking at it.
             return collapse.DoModal() && collapse.m_fMaxEdgeLength == 0.75f;
         },
         {{C::IDC_MAX_EDGE_LENGTH, "0.5"}},
         {"Max. Edge Length:", "* avg. ptdistance"},
         C::IDC_MAX_EDGE_LENGTH,
         "0.75"},
        {"Reduce Noise",
         [&] {
             noise.Preset(0);
             // Checks the edited field and an untouched one together: the iterations go from 10 to
             // 4 while the normal difference keeps its 60. Several other rows pair two fields in
             // the same way.
             return noise.DoModal() && noise.m_nIterations == 4 && noise.m_fNormalDifference == 60.0f;
         },
         {{N::IDC_CYLINDER_LENGTH, "0.15"},
          {N::IDC_CYLINDER_RADIUS, "0.05"},
          {N::IDC_MAX_DISTANCE, "0.08"},
          {N::IDC_ARTIFACT_SAMPLE_RADIUS, "0.2"},
          {N::IDC_NORMAL_DIFFERENCE, "60"},
          {N::IDC_LIMIT, "0.05"},
          {N::IDC_SEARCH_RADIUS, "3"},
          {N::IDC_SMOOTH_SAMPLE_RADIUS, "1"},
          {N::IDC_ITERATIONS, "10"}},
         {"Cylinder Length:", "Cylinder Radius:", "Max. Distance:", "Sample Radius:", "Nrv. Difference:", "\u00b0",
          "Limit:", "mm", "Search Radius:", "* avgPtDist.", "Iterations:", "Keep Confidence:", "Keep Normals:"},
         N::IDC_ITERATIONS,
         "4"},
        {"Filter Meshes",
         [&] {
             filter.Preset(0);
             // The tolerance opens as -1, so this row also covers a change from a negative preset
             // to a small positive value. The typed text has to convert to the very float that
             // 0.01f denotes.
             return filter.DoModal() && filter.m_fTolerance == 0.01f && filter.m_fMinAngle == 45.0f;
         },
         {{F::IDC_MIN_ANGLE, "45"},
          {F::IDC_NORMAL_ITERATIONS, "20"},
          {F::IDC_VERTEX_ITERATIONS, "10"},
          {F::IDC_TOLERANCE, "-1"}},
         {"Min Angle:", "\u00b0", "Iterations Nrv:", "Iterations Vertex:", "Tolerance:", "mm"},
         F::IDC_TOLERANCE,
         "0.01"},
        {"Sharpen mesh",
         [&] {
             sharpen.Preset(0);
             return sharpen.DoModal() && sharpen.m_nMinSize == 250 && sharpen.m_fFilletSize == -1.0f;
         },
         {{S::IDC_SEARCH_RADIUS, "3"},
          {S::IDC_MIN_ANGLE, "30"},
          {S::IDC_MIN_SIZE, "100"},
          {S::IDC_ITERATIONS, "50"},
          {S::IDC_FILLET_SIZE, "-1"}},
         {"Search Radius:", "* avg edge length", "Min Angle:", "Iterations:", "Min Size:", "triangles", "Fillet Size:"},
         S::IDC_MIN_SIZE,
         "250"},
        {"Mesh Subtraction",
         [&] {
             sub.Preset(0);
             return sub.DoModal() && sub.m_fMaxNormalDifference == 30.0f && sub.m_nMinSize == 1000;
         },
         {{M::IDC_MAX_DIFFERENCE, "0.05"}, {M::IDC_MAX_NORMAL_DIFFERENCE, "45"}, {M::IDC_MIN_SIZE, "1000"}},
         {"Max. Difference:", "mm", "Max. NrvDiff:", "\u00b0", "Minimum Size:", "Tris"},
         M::IDC_MAX_NORMAL_DIFFERENCE,
         "30"},
        {"Unify Z-Level",
         [&] {
             unify.Preset(0);
             // 12.5 has an exact float value, so the plain comparison holds.
             return unify.DoModal() && unify.m_fDistance == 12.5f && unify.m_nJustClipping == 0;
         },
         {{U::IDC_DISTANCE, "10"}},
         {"Distance from PL:", "mm"},
         U::IDC_DISTANCE,
         "12.5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        bool seen = false;
        // Queued before row.run(), which opens the form. The callback refers to row and seen, and
        // both live until the end of this pass.
        orvena::test::WhenFormOpens<DialogBase>(
            [&](DialogBase* d) {
                EXPECT_EQ(d->windowTitle(), QString::fromUtf8(row.title));
                // The control id is added to the failure text, since one row can check up to nine
                // fields.
                for (const auto& [id, text] : row.shown)
                    EXPECT_EQ(Find<QLineEdit>(d, id)->text(), QString::fromUtf8(text)) << id;
                ExpectLabels(d, row.labels);
                Find<QLineEdit>(d, row.changed)->setText(QString::fromUtf8(row.typed));
                Click(d, orvena::ui::IDOK);
            },
            &seen);
        EXPECT_TRUE(row.run());
        EXPECT_TRUE(seen);
    }
}

// On clouds only the mesh options are disabled and "Edge" stays as preset;
// with a mesh the buttons' states come back.
TEST_F(MeshParamFormsTest, SmoothingDisablesTheMeshOptionsWithoutAMesh)
{
    // Declared outside the loop because the dialog is given its address, so the mesh outlives each
    // dialog.
    CObjTriMesh mesh;
    for (const bool withMesh : {false, true}) {
        SCOPED_TRACE(withMesh ? "a mesh" : "clouds only");
        CSmoothMetaDlg dlg;
        // The first pass hands over an empty list and the second a list with the one mesh; that is
        // the sole difference between the presets of the two passes.
        dlg.Preset(withMesh ? std::vector<CORVAObject*>{&mesh} : std::vector<CORVAObject*>{}, 1);
        bool seen = false;
        orvena::test::WhenFormOpens<DialogBase>(
            [&](DialogBase* d) {
                using M = CSmoothMetaDlg;
                EXPECT_EQ(d->windowTitle(), "Smoothing");
                EXPECT_TRUE(Find<QRadioButton>(d, M::IDC_AVERAGE)->isChecked());
                EXPECT_FALSE(Find<QRadioButton>(d, M::IDC_MEDIAN)->isChecked());
                // Average and Edge are checked at the same time, so the two pairs of radio buttons
                // must be separate groups. In one exclusive group the second choice would clear
                // the first.
                EXPECT_TRUE(Find<QRadioButton>(d, M::IDC_EDGE)->isChecked());
                EXPECT_TRUE(Find<QCheckBox>(d, M::IDC_ALONG_NORMALS)->isChecked());
                EXPECT_TRUE(Find<QCheckBox>(d, M::IDC_NON_SHRINKING)->isChecked());
                EXPECT_FALSE(Find<QCheckBox>(d, M::IDC_TOPOLOGY_CHECK)->isChecked());
                EXPECT_TRUE(Find<QCheckBox>(d, M::IDC_KEEP_OLD_DATA)->isChecked());
                EXPECT_EQ(Find<QLineEdit>(d, M::IDC_SEARCH_RADIUS)->text(), "3");
                EXPECT_EQ(Find<QLineEdit>(d, M::IDC_ITERATIONS)->text(), "10");
                EXPECT_EQ(Find<QLineEdit>(d, M::IDC_LIMIT)->text(), "0.05");
                EXPECT_EQ(Find<QGroupBox>(d, M::IDC_NEIGHBORS)->title(), "Neighbors");
                ExpectLabels(d, {"Search Radius:", "* avgptdist", "# Iterations:", "Limit:", "mm"});
                // isEnabled gives the effective state, which is also false when a parent widget is
                // disabled. The id in the message tells which of the four controls failed.
                for (const int id : {M::IDC_TOPOLOGY_CHECK, M::IDC_NEIGHBORS, M::IDC_RADIUS, M::IDC_EDGE})
                    EXPECT_EQ(Find<QWidget>(d, id)->isEnabled(), withMesh) << id;
                // Median stands outside the mesh options and must stay usable in both passes.
                EXPECT_TRUE(Find<QWidget>(d, M::IDC_MEDIAN)->isEnabled());
                Click(d, M::IDC_MEDIAN);
                // Along Normals opens checked, so this single click clears it, and the model
                // returns 0.
                Click(d, M::IDC_ALONG_NORMALS);
                // click() has no effect on a disabled button, so these two options can be changed
                // in the pass with a mesh and not in the other.
                if (withMesh) {
                    Click(d, M::IDC_RADIUS);
                    Click(d, M::IDC_TOPOLOGY_CHECK);
                }
                Click(d, orvena::ui::IDOK);
            },
            &seen);
        ASSERT_TRUE(dlg.DoModal());
        EXPECT_TRUE(seen);
        EXPECT_EQ(dlg.m_bMedian, 1);
        EXPECT_EQ(dlg.m_nAlongNormals, 0);
        EXPECT_EQ(dlg.m_nNonShrinking, 1);
        // With a mesh the click on Radius turns Edge off, giving 0. Without one the preset 1 must
        // survive, although its button is disabled.
        EXPECT_EQ(dlg.m_bEdgeNeighbours, withMesh ? 0 : 1);
        EXPECT_EQ(dlg.m_nTopologyCheck, withMesh ? 1 : 0);
    }
}

// The polyline form: the limit only with "On" and the arithmetic mean; the
// median disables both and returns -1; iterations above 100000 and a limit
// that is not a number keep the form open.
TEST_F(MeshParamFormsTest, SmoothPolylineSwitchesTheLimitByOnAndTheMean)
{
    using P = CSmoothPolylineDlg;
    // act performs the clicks and typing on a fresh form; type and limit are what the model must
    // hold after OK.
    struct Row {
        const char* what;
        std::function<void(DialogBase*)> act;
        int type;
        float limit;
    };
    // setText also works on a disabled field, so a row that expects the field to be usable has to
    // check isEnabled itself.
    auto type = [](DialogBase* d, const char* text) { Find<QLineEdit>(d, P::IDC_LIMIT)->setText(text); };
    const Row rows[] = {
        {"a limit",
         [&](DialogBase* d) {
             // On opens unchecked, so one click turns it on and must enable the limit field.
             Click(d, P::IDC_LIMIT_ON);
             EXPECT_TRUE(Find<QLineEdit>(d, P::IDC_LIMIT)->isEnabled());
             type(d, "0.5");
         },
         P::ArithmeticMean, 0.5f},
        {"a negative limit as typed",
         [&](DialogBase* d) {
             Click(d, P::IDC_LIMIT_ON);
             // A negative number is neither refused nor replaced by the -1 that stands for no
             // limit: -2 comes back as -2.
             type(d, "-2");
         },
         P::ArithmeticMean, -2.0f},
        {"On cleared after typing",
         [&](DialogBase* d) {
             Click(d, P::IDC_LIMIT_ON);
             type(d, "0.5");
             // The second click clears On again. The 0.5 typed before must not leak into the
             // result, which is -1.
             Click(d, P::IDC_LIMIT_ON);
             EXPECT_FALSE(Find<QLineEdit>(d, P::IDC_LIMIT)->isEnabled());
         },
         P::ArithmeticMean, -1.0f},
        {"the median",
         [&](DialogBase* d) {
             Click(d, P::IDC_LIMIT_ON);
             type(d, "0.5");
             // The limit is switched on first so that the median has something to undo: On must
             // lose its check mark, and 0.5 must give way to -1.
             Click(d, P::IDC_MEDIAN);
             EXPECT_FALSE(Find<QCheckBox>(d, P::IDC_LIMIT_ON)->isChecked());
             EXPECT_FALSE(Find<QCheckBox>(d, P::IDC_LIMIT_ON)->isEnabled());
             EXPECT_FALSE(Find<QLineEdit>(d, P::IDC_LIMIT)->isEnabled());
             EXPECT_FALSE(Find<QRadioButton>(d, P::IDC_ARITHMETIC)->isChecked());
         },
         P::MedianMean, -1.0f},
        {"back to arithmetic",
         [&](DialogBase* d) {
             // Going to the median and back makes On available again, but nothing ticks it here,
             // so the expected limit is still -1.
             Click(d, P::IDC_MEDIAN);
             Click(d, P::IDC_ARITHMETIC);
             EXPECT_TRUE(Find<QCheckBox>(d, P::IDC_LIMIT_ON)->isEnabled());
             EXPECT_FALSE(Find<QRadioButton>(d, P::IDC_MEDIAN)->isChecked());
         },
         P::ArithmeticMean, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CSmoothPolylineDlg dlg;
        dlg.Preset(0);
        bool seen = false;
        orvena::test::WhenFormOpens<DialogBase>(
            [&](DialogBase* d) {
                EXPECT_EQ(d->windowTitle(), "Smooth Polyline");
                EXPECT_TRUE(Find<QRadioButton>(d, P::IDC_ARITHMETIC)->isChecked());
                EXPECT_FALSE(Find<QRadioButton>(d, P::IDC_MEDIAN)->isChecked());
                EXPECT_FALSE(Find<QCheckBox>(d, P::IDC_LIMIT_ON)->isChecked());
                // The limit field opens empty and disabled. OK must accept that, since an empty
                // text matters only while On is checked.
                EXPECT_EQ(Find<QLineEdit>(d, P::IDC_LIMIT)->text(), "");
                EXPECT_FALSE(Find<QLineEdit>(d, P::IDC_LIMIT)->isEnabled());
                EXPECT_EQ(Find<QLineEdit>(d, P::IDC_MASK_SIZE)->text(), "3");
                EXPECT_EQ(Find<QLineEdit>(d, P::IDC_ITERATIONS)->text(), "10");
                ExpectLabels(d, {"Mask size:", "points", "Iterations:", "mm"});
                // Runs after the opening state has been checked and before OK, so each row starts
                // from the same known form.
                row.act(d);
                Click(d, orvena::ui::IDOK);
            },
            &seen);
        ASSERT_TRUE(dlg.DoModal());
        EXPECT_TRUE(seen);
        EXPECT_EQ(dlg.m_nType, row.type);
        EXPECT_FLOAT_EQ(dlg.m_fLimit, row.limit);
        EXPECT_EQ(dlg.m_nIterations, 10);
        EXPECT_EQ(dlg.m_nMaskSize, 3);
    }

    // The refusals use one form with three OKs: the first two are refused and the third is
    // accepted.
    CSmoothPolylineDlg dlg;
    dlg.Preset(0);
    std::vector<std::string> messages;
    bool seen = false, firstBox = false, secondBox = false, stayedOpen = false;
    orvena::test::WhenFormOpens<DialogBase>(
        [&](DialogBase* d) {
            // The helper answers a single box, so it is called again before the second refused OK.
            CollectNextMessage(messages, &firstBox);
            Find<QLineEdit>(d, P::IDC_ITERATIONS)->setText("100001");
            Click(d, orvena::ui::IDOK);
            CollectNextMessage(messages, &secondBox);
            // 100000 is the largest accepted count, one below the refused 100001. It is corrected
            // first, so that the limit is the sole cause of the next refusal.
            Find<QLineEdit>(d, P::IDC_ITERATIONS)->setText("100000");
            Click(d, P::IDC_LIMIT_ON);
            // Text that is no number gets its own message, different from the range message. On
            // was clicked just before, as the limit is not examined while it is off.
            type(d, "abc");
            Click(d, orvena::ui::IDOK);
            // Taken after the second refusal, this covers both, because the form is not opened
            // again in between.
            stayedOpen = d->isVisible();
            type(d, "0.125");
            Click(d, orvena::ui::IDOK);
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen && firstBox && secondBox && stayedOpen);
    // The order matches the two refusals, and the absence of a third entry shows that the last OK
    // passed without a message.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a number between 0.000 and 100000.000",
                                                  "Please enter only numeric values!"}));
    EXPECT_EQ(dlg.m_nIterations, 100000);
    EXPECT_FLOAT_EQ(dlg.m_fLimit, 0.125f);
}

}   // namespace
