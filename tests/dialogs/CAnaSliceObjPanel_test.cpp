// The slicing tool's panel under Xvfb: its controls by id, the slider with
// the last slice at the top, the slice field, "Store" and "Show Objects"
// driving the tool, the controls greyed without a slice, and Cancel ending it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include "DialogsTestSupport.h"
#include "analysis/inspection/CAnaSliceObjDlg.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using Tool = CAnaSliceObjDlg;
using orvena::test::Find;

// A closed box over [0, 2] x [0, 3] x [z0, z1].
CObjTriMesh* NewBox(float z0, float z1)
{
    // Builds the corners first and the triangles after them, because the triangles refer to
    // corners by index.
    auto* mesh = new CObjTriMesh;
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the corner: bit 0 chooses x, bit 1 y and bit 2 z. For k = 5 (binary
        // 101) the corner is (2, 0, z1).
        const float p[3] = {(k & 1) ? 2.0f : 0.0f, (k & 2) ? 3.0f : 0.0f, (k & 4) ? z1 : z0};
        mesh->AddVertex(CORVAPt::At(p));
    }
    // The corners of each quad run counter-clockwise as seen from outside, so the triangles cut
    // from it face outwards. Changing the order of one row would turn that side's normals inwards.
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        // Splits the quad along its diagonal f[0]-f[2], which gives 12 triangles for the whole
        // box.
        mesh->m_vTriangles.emplace_back(f[0], f[1], f[2]);
        mesh->m_vTriangles.emplace_back(f[0], f[2], f[3]);
    }
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

// Opens the tool with planes 1 apart, one of them at z = 6. The box's z range therefore decides
// the number of slices: -0.5 to 12.5 holds the planes z = 0 to 12, thus 13 slices, while 6.2 to
// 6.8 lies between two planes and holds none.
Tool* OpenTool(CORVAObject* object)
{
    SlicingToolRequest request;
    request.objects = {object};
    request.point[2] = 6.0f;
    request.onlyMeshes = true;
    request.sliceDistance = 1.0f;
    request.factor = 1.0f;
    auto* tool = new Tool;
    // The request goes in before Create, so that the controls can be set up from the slices it
    // yields.
    tool->SetRequest(request);
    tool->Create(Tool::IDD);
    tool->ShowWindow();
    return tool;
}

// Returns null when the tool has no window or one of another kind, so callers assert the result
// before using it.
CToolPanel* PanelOf(Tool* tool)
{
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    return window ? window->Panel() : nullptr;
}

TEST(AnaSliceObjPanel, TheControlsStepThroughTheSlicesAndStoreThem)
{
    orvena::test::PanelDocument tools;
    CObjTriMesh* box = NewBox(-0.5f, 12.5f);
    tools.doc.AddObject(nullptr, box, 0);
    Tool* tool = OpenTool(box);
    // A QPointer turns null by itself when the widget is destroyed, which lets the end of the test
    // see that the panel is gone without touching a dead object.
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Slicing");
    auto* show = Find<QCheckBox>(panel, Tool::IDC_SHOW_OBJECTS);
    auto* slider = Find<QSlider>(panel, Tool::IDC_SLIDER);
    auto* field = Find<QLineEdit>(panel, Tool::IDC_POSITION);
    auto* store = Find<QAbstractButton>(panel, Tool::IDC_STORE);
    ASSERT_TRUE(show && slider && field && store);
    ASSERT_NE(Find<QAbstractButton>(panel, orvena::ui::IDOK), nullptr);
    EXPECT_EQ(show->text().toStdString(), "Show Objects");
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(store->text().toStdString(), "Store");
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_TRUE(slider->invertedAppearance()) << "position 1, the last slice, at the top";
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 13);
    // The tool starts on the plane through the requested point: z = 6 is the seventh of the planes
    // 0 to 12.
    EXPECT_EQ(slider->value(), 7);
    EXPECT_EQ(field->text().toStdString(), "7");

    // Slider and slice number run against each other, slice = 14 - position with 13 slices.
    // Position 1 is slice 13, and the middle position 7 is slice 7.
    slider->setValue(1);
    EXPECT_EQ(tool->currentSlice, 13);
    EXPECT_EQ(field->text().toStdString(), "13");

    // Zero lies below the first slice and is brought up to 1 rather than refused. Setting the text
    // alone commits nothing; the focus-out event sent next makes the panel take the value.
    field->setText(QStringLiteral("0"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    EXPECT_EQ(tool->currentSlice, 1);
    EXPECT_EQ(field->text().toStdString(), "1");
    EXPECT_EQ(slider->value(), 13);

    // Storing the same slice twice keeps two entries, since the tool does not filter duplicates.
    store->click();
    store->click();
    EXPECT_EQ(tool->storedSlices.size(), 2u);
    // Only a rise in the counter is checked, so the test does not depend on how many updates one
    // click causes.
    const int updates = tools.views.updates;
    show->click();
    EXPECT_GT(tools.views.updates, updates);
    EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IDC_SHOW_OBJECTS), 1);

    // The view loses its current tool within the click, whereas the panel is destroyed later from
    // the event loop, hence the wait at the end.
    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The box has to be visible after the tool ends, whatever the tool did to its display in the
    // meantime.
    EXPECT_EQ(box->GetVisible(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1) << "Cancel adds nothing";
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

TEST(AnaSliceObjPanel, WithoutASliceTheSliderFieldAndStoreAreGreyed)
{
    orvena::test::PanelDocument tools;
    // The box is 0.6 high and the planes are 1 apart, so it fits between z = 6 and z = 7 without
    // being cut.
    CObjTriMesh* box = NewBox(6.2f, 6.8f);
    tools.doc.AddObject(nullptr, box, 0);
    Tool* tool = OpenTool(box);
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    for (int id : {Tool::IDC_SLIDER, Tool::IDC_POSITION, Tool::IDC_STORE}) {
        QWidget* control = panel->findChild<QWidget*>(ControlName(id));
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(control->isEnabled()) << id;
    }
    // OK stays usable without a slice: it ends the tool and leaves the box as the document's only
    // object.
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
