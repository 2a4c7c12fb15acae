// The slicing tool as the parameter step opens it: the slices of a box, the
// inverted slider and the typed position, picks on the sections, storing and
// OK with and without keeping the objects (and Undo), Cancel, no slice at
// all; and the angle at the middle of three picked points.

#include "analysis/inspection/CAnaSliceObjDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/inspection/CAnaCalcAngleDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/PointToolCommands.h"
#include "mesh/dialogs/CAnaSliceObjParamDlg.h"
#include "mesh/meshing/CORVASlicing.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::GLContext;
namespace dlg = orvena::platform::dlg;
using Tool = CAnaSliceObjDlg;

// A closed box [x0, x1] x [y0, y1] x [z0, z1] whose side triangles run over
// the whole height, so every plane z = c inside cuts one closed loop.
CObjTriMesh* NewBox(float x0, float x1, float y0, float y1, float z0, float z1)
{
    // The mesh goes back to the caller as a raw pointer. In these tests it is handed to the
    // document, and a test that takes it out again deletes it by hand.
    auto* mesh = new CObjTriMesh;
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the corner: bit 0 picks x, bit 1 picks y and bit 2 picks z. Corner
        // 5 (binary 101) is therefore (x1, y0, z1), and the face table below relies on this
        // numbering.
        const float p[3] = {(k & 1) ? x1 : x0, (k & 2) ? y1 : y0, (k & 4) ? z1 : z0};
        mesh->AddVertex(CORVAPt::At(p));
    }
    // The corners of a face run counter-clockwise seen from outside, so the normals point
    // outwards. For {0, 2, 3, 1} the first two edges go along y and then along x, which gives a
    // normal along -z, out of the bottom. Reordering a row would turn its face inside out.
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        // Each face is split along its diagonal from f[0] to f[2]. On a side face both triangles
        // then reach from z0 to z1, so a plane in between crosses both.
        mesh->m_vTriangles.emplace_back(f[0], f[1], f[2]);
        mesh->m_vTriangles.emplace_back(f[0], f[2], f[3]);
    }
    // Normals and bounding box are computed from the finished geometry, so both calls have to
    // follow the last vertex and the last triangle.
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

// A ring of 36 points of radius 1 about (0, 0) in every plane z = k, k = 0 .. 12.
CObjPtCloud* NewStackedRings()
{
    auto* cloud = new CObjPtCloud;
    // Thirteen rings of 36 points make 468 points. With slices one apart through z = 6, each ring
    // lies exactly in one plane.
    for (int k = 0; k <= 12; ++k)
        for (int a = 0; a < 36; ++a) {
            // The step is ten degrees in radians, so a = 35 ends at 350 degrees and the first
            // point of a ring is not repeated.
            const float angle = static_cast<float>(a) * 0.17453292f;
            const float p[3] = {std::cos(angle), std::sin(angle), static_cast<float>(k)};
            cloud->AddPoint(CORVAPt::At(p));
        }
    cloud->ComputeBoundingBox();
    return cloud;
}

// Fixture that installs the slicing tool as the opener used by CORVASlicing, runs the parameter
// step with scripted dialogs, and puts the former opener back afterwards. Tests read the tool's
// own fields directly to check its state.
class SlicingToolTest : public ::testing::Test {
protected:
    // Registering returns the opener that was set before, which the destructor needs in order to
    // undo the change.
    SlicingToolTest() : previous(orvena::analysis::RegisterSlicingTool()) { tools.CaptureLog(); }
    // The opener is a static setting of CORVASlicing and outlives the fixture, so without this
    // line later tests in the same program would still find this tool installed.
    ~SlicingToolTest() override { CORVASlicing::SetSlicingToolOpener(previous); }

    // Adds the object to the document under the name.
    CORVAObject* Add(CORVAObject* object, const char* name)
    {
        // The document holds the same pointer that is returned, so tests can compare objects by
        // address.
        tools.doc.AddObject(nullptr, object, 1);
        object->SetName(name);
        return object;
    }

    // The parameter step with the slice distance entered, then the tool it opened.
    // A message the tool is to show as it opens comes after the step's dialog.
    Tool* Open(const std::vector<CORVAObject*>& objects, float distance, const char* message = nullptr)
    {
        // With a normal along z, the slices lie at z = 6 plus whole multiples of the distance. The
        // tests derive their slice numbers from this height.
        const float centreZ = 6.0f;
        CObjPlane plane(1);
        plane.SetCenter(1.0f, 1.5f, centreZ);
        plane.SetNormal(0.0f, 0.0f, 1.0f);
        // The answer has to be queued before OpenSliceAtPlane, because the dialog is answered
        // while that call runs.
        tools.services.ui.ExpectDialog(CAnaSliceObjParamDlg::IDD, [distance](DialogModel& m) {
            m.SetFloat(CAnaSliceObjParamDlg::IDC_SLICE_DISTANCE, distance);
            return true;
        });
        if (message)
            tools.services.ui.ExpectMessage(message);
        // The plane is a local of this helper, so it ends with this call while the tool stays
        // open.
        CORVASlicing().OpenSliceAtPlane(objects, plane);
        // Checks that every expected dialog and message really appeared. A step skipped by the
        // code would otherwise go unnoticed.
        EXPECT_TRUE(tools.services.ui.Done());
        // Gives null when no tool is open or when the current one is of another type, so callers
        // test the result with ASSERT_NE before using it.
        return dynamic_cast<Tool*>(tools.views.Current());
    }

    // Every object of the document, in list order.
    std::vector<CORVAObject*> DocumentObjects() const
    {
        // The list is copied into a vector, so a caller may remove and delete objects while it
        // walks the result.
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }

    // Members are initialised in the order of their declaration. With tools first, the test
    // document and its services exist before the opener is registered, and they are still there
    // when the destructor body puts the old one back.
    orvena::test::ToolDocument tools;
    CORVASlicing::SlicingToolOpener previous;
};

TEST_F(SlicingToolTest, OpensOnTheSliceThroughThePlaneWithTheObjectsHidden)
{
    // The half unit beyond 0 and 12 keeps the box's bottom and top faces away from the slice
    // planes. A plane lying in a face would be a different case from a clean cut through the
    // sides.
    CORVAObject* box = Add(NewBox(0.0f, 2.0f, 0.0f, 3.0f, -0.5f, 12.5f), "Box");
    Tool* tool = Open({box}, 1.0f);
    ASSERT_NE(tool, nullptr);
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetTemplateId(), Tool::IDD);
    EXPECT_TRUE(w->IsVisible());
    EXPECT_EQ(w->GetCaption(), "Slicing");
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);
    EXPECT_EQ(tools.services.status.GetText(1), "LMB to pick, mouse to transform view, DoubleClick LMB to end");

    // Planes z = 0 .. 12; the plane through z = 6 is the seventh.
    EXPECT_EQ(tool->sliceCount, 13);
    // Slices count from 1, so plane z = k is slice k + 1 and z = 6 is slice 7.
    EXPECT_EQ(tool->currentSlice, 7);
    EXPECT_EQ(w->GetItemText(Tool::IDC_POSITION), "7");
    // The inverted position is 13 - 7 + 1 = 7. The middle slice has the same number both ways, so
    // this line cannot show the inversion; the slider test does.
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_SLIDER), 7);
    EXPECT_EQ(w->GetCheck(Tool::IDC_SHOW_OBJECTS), 0);
    for (int id : {Tool::IDC_SLIDER, Tool::IDC_POSITION, Tool::IDC_STORE})
        EXPECT_TRUE(w->IsControlEnabled(id)) << id;
    // Matches the unchecked box above: while the tool works on the sections, the source object is
    // hidden, and the tool has to bring it back when it ends.
    EXPECT_EQ(box->GetVisible(), 0);

    ASSERT_EQ(tool->CurrentSections().size(), 1u);
    EXPECT_EQ(tool->objects, tool->CurrentSections()) << "picks hit the current sections";
    const auto* loop = dynamic_cast<const CObjPtCloud*>(tool->CurrentSections()[0]);
    ASSERT_NE(loop, nullptr);
    // The source index counts within the list of objects given to the tool, here a list of one. It
    // leads from a section back to the object it was cut from.
    EXPECT_EQ(loop->GetSourceIndex(), 0);
    for (const CORVAPt& p : loop->m_vPoints)
        EXPECT_NEAR(p.z, 6.0f, 1e-5f);
    // The rotation centre is the section's mean point.
    const float* c = tools.views.Main().rotationCentre;
    // Only z is known exactly. The mean of x and y depends on how the points are spread along the
    // loop, so the next check asks only that it lies inside the box.
    EXPECT_NEAR(c[2], 6.0f, 1e-5f);
    EXPECT_TRUE(c[0] > 0.0f && c[0] < 2.0f && c[1] > 0.0f && c[1] < 3.0f);

    float box6[6];
    // The six values come as minimum and maximum of x, then of y, then of z. Entry 3 is therefore
    // the largest y, and entries 4 and 5 are both near 6 because the section is flat.
    ASSERT_TRUE(tool->GetExtent(box6[0], box6[1], box6[2], box6[3], box6[4], box6[5]));
    // The section's box, with the small margin every bounding box has.
    EXPECT_NEAR(box6[0], 0.0f, 0.02f);
    EXPECT_NEAR(box6[3], 3.0f, 0.02f);
    EXPECT_NEAR(box6[4], 6.0f, 0.02f);
    EXPECT_NEAR(box6[5], 6.0f, 0.02f);

    // Cancel has to undo what opening did: the box shows again, the tool is no longer current, and
    // the document still holds just the one object.
    tool->OnCancel();
    EXPECT_EQ(box->GetVisible(), 1);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
}

TEST_F(SlicingToolTest, TheSliderIsInvertedAndATypedPositionIsBroughtIntoRange)
{
    CORVAObject* box = Add(NewBox(0.0f, 2.0f, 0.0f, 3.0f, -0.5f, 12.5f), "Box");
    Tool* tool = Open({box}, 1.0f);
    ASSERT_NE(tool, nullptr);
    CToolWindow* w = tool->GetWindow();

    struct Row {
        const char* what;
        int control;
        std::string typed;   // the edit's text, or the slider position for the slider
        int slice;
    };
    // The order of the rows matters, since each starts from the slice the previous one left. The
    // two last rows expect 5 only because " 5 " was typed before them. Slider rows use slice = 13
    // - position + 1, so position 10 gives slice 4, and typed numbers are brought into 1 .. 13.
    const std::vector<Row> rows = {
        {"slider at the top", Tool::IDC_SLIDER, "1", 13},
        {"slider at the bottom", Tool::IDC_SLIDER, "13", 1},
        {"slider in between", Tool::IDC_SLIDER, "10", 4},
        {"typed in range", Tool::IDC_POSITION, "9", 9},
        {"typed zero", Tool::IDC_POSITION, "0", 1},
        {"typed above the count", Tool::IDC_POSITION, "99", 13},
        {"typed negative", Tool::IDC_POSITION, "-4", 1},
        {"typed with spaces", Tool::IDC_POSITION, " 5 ", 5},
        {"typed text keeps the slice", Tool::IDC_POSITION, "abc", 5},
        {"typed empty keeps the slice", Tool::IDC_POSITION, "", 5},
    };
    const float hit[3] = {0.0f, 0.0f, 6.0f};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A pick comes first in every row, so that a restart of the picks can be seen. The section
        // is fetched anew each time because a change of slice replaces the current sections.
        tool->OnObjectPicked(tool->CurrentSections()[0], 0, -1, hit, MouseKeyLeft);
        const int picks = tool->pickCount;
        // The count of rotation centre changes serves as the sign that a new slice was shown. The
        // view's centre is set when the slice changes.
        const int rotationSets = tools.views.Main().rotationCentreSets;
        if (row.control == Tool::IDC_SLIDER) {
            w->SetSliderPos(Tool::IDC_SLIDER, std::stoi(row.typed));
            tool->OnCommand(Tool::IDC_SLIDER, NotifyScroll);
        } else {
            // Setting the text alone does nothing. The tool reads the edit when it loses the
            // focus, which the command on the next line stands in for.
            w->SetItemText(Tool::IDC_POSITION, row.typed);
            tool->OnCommand(Tool::IDC_POSITION, NotifyKillFocus);
        }
        EXPECT_EQ(tool->currentSlice, row.slice);
        // The edit is rewritten with the slice really shown, so "99" turns into "13" and "abc"
        // goes back to "5".
        EXPECT_EQ(w->GetItemText(Tool::IDC_POSITION), std::to_string(row.slice));
        // Edit and slider have to agree whichever of them was used: slice 4 puts the slider at 13
        // - 4 + 1 = 10.
        EXPECT_EQ(w->GetSliderPos(Tool::IDC_SLIDER), 13 - row.slice + 1);
        // Slice n lies at z = n - 1, since slice 1 is the plane z = 0.
        EXPECT_NEAR(tools.views.Main().rotationCentre[2], static_cast<float>(row.slice - 1), 1e-5f);
        const bool moved = tools.views.Main().rotationCentreSets > rotationSets;
        // In the two rows that keep slice 5 the picks go on counting: 1 after "abc" and 2 after
        // the empty text. In the other rows the slice changes and the count falls to 0.
        EXPECT_EQ(tool->pickCount, moved ? 0 : picks) << "a new slice restarts the picks";
        ASSERT_EQ(tool->CurrentSections().size(), 1u);
        for (const CORVAPt& p : dynamic_cast<const CObjPtCloud*>(tool->CurrentSections()[0])->m_vPoints)
            ASSERT_NEAR(p.z, static_cast<float>(row.slice - 1), 1e-5f);
    }
    tool->OnCancel();
}

TEST_F(SlicingToolTest, PicksShowThePointThenTheDistanceAndAThirdStartsAPair)
{
    // Draw issues OpenGL calls, which need a current context. It is made before the tool and
    // destroyed after everything declared later.
    GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    CORVAObject* box = Add(NewBox(0.0f, 2.0f, 0.0f, 3.0f, -0.5f, 12.5f), "Box");
    Tool* tool = Open({box}, 1.0f);
    ASSERT_NE(tool, nullptr);
    CORVAObject* section = tool->CurrentSections()[0];
    // The points differ by 3 in y and 4 in z, so their distance is 5. Point b does not lie on the
    // section at z = 6, which shows that the tool measures from the hit position it is given.
    const float a[3] = {0.0f, 0.0f, 6.0f}, b[3] = {0.0f, 3.0f, 10.0f};
    tool->OnObjectPicked(section, 0, -1, a, MouseKeyLeft);
    EXPECT_EQ(tool->banner, "Cloud name: Box,  X: 0.000000  Y: 0.000000  Z: 6.000000") << "the source's name";
    tool->OnObjectPicked(section, 0, -1, b, MouseKeyLeft);
    EXPECT_EQ(tool->banner, "Points distance: 5.00000");
    EXPECT_EQ(tool->pickCount, 2);
    // Drawing a finished pair must leave the text alone, which the next line checks.
    tool->Draw();
    EXPECT_EQ(tool->banner, "Points distance: 5.00000");
    // With two points stored, the pick does not extend the pair but becomes the first point of a
    // new one. The count goes back to 1 and the banner shows a position again.
    tool->OnObjectPicked(section, 0, -1, b, MouseKeyLeft);
    EXPECT_EQ(tool->pickCount, 1);
    EXPECT_EQ(tool->banner, "Cloud name: Box,  X: 0.000000  Y: 3.000000  Z: 10.000000");
    // The check mark is set before the command, as it would be after a real click, since the
    // handler works from the state of the control.
    tool->GetWindow()->SetCheck(Tool::IDC_SHOW_OBJECTS, 1);
    const int updates = tools.views.updates;
    tool->OnCommand(Tool::IDC_SHOW_OBJECTS, NotifyClicked);
    EXPECT_GT(tools.views.updates, updates);
    tool->Draw();
    // OpenGL keeps an error until it is asked for, so this one check covers both calls of Draw
    // above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    tool->OnCancel();
}

TEST_F(SlicingToolTest, OkAddsTheStoredSlicesAfterTheKeepOldDataQuestion)
{
    struct Row {
        const char* what;
        bool withCloud;
        int kodSetting;
        bool keepStartsOn;
        bool keep;
    };
    // The rows with setting 0 show the check box starting on for meshes alone and off as soon as a
    // cloud is among the objects. With the setting at 1 it starts on for the cloud too. Each row
    // then answers with its own choice, which may differ from the starting state.
    const std::vector<Row> rows = {
        {"meshes only, kept", false, 0, true, true},
        {"meshes only, taken out", false, 0, true, false},
        {"with a cloud", true, 0, false, true},
        {"with a cloud and the KOD setting", true, 1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The fixture lives through all rows, so the setting is written each time and does not
        // carry over from the row before.
        tools.app.m_Settings.m_nKOD = row.kodSetting;
        CORVAObject* box = Add(NewBox(0.0f, 2.0f, 0.0f, 3.0f, -0.5f, 12.5f), "Box");
        // A status of its own on the source lets the check further down tell whether a slice took
        // over the source's status or got one of its own.
        box->SetStatus("Scan");
        std::vector<CORVAObject*> objects = {box};
        if (row.withCloud)
            objects.push_back(Add(NewStackedRings(), "Rings"));
        // The box is hidden before the tool opens: it must stay hidden.
        if (row.withCloud)
            box->SetVisible(0);
        Tool* tool = Open(objects, 1.0f);
        ASSERT_NE(tool, nullptr);
        // Each object cut by the plane gives one section here, so one store adds one slice for the
        // box alone and two for box and rings.
        const size_t perStore = tool->CurrentSections().size();
        ASSERT_EQ(perStore, row.withCloud ? 2u : 1u);
        // Storing the same slice twice is allowed and adds a second set. The suffix counts the
        // stores and not the slices, so it becomes "_1" and then "_2".
        tool->OnCommand(Tool::IDC_STORE, NotifyClicked);
        tool->OnCommand(Tool::IDC_STORE, NotifyClicked);
        ASSERT_EQ(tool->storedSlices.size(), 2 * perStore);
        for (size_t i = 0; i < tool->storedSlices.size(); ++i) {
            const std::string status = tool->storedSlices[i]->GetStatus();
            const std::string suffix = i < perStore ? "_1" : "_2";
            // The stored slices lie store after store, each in the order of the current sections.
            // With two sections, i = 3 is section 1 of the second store.
            EXPECT_EQ(status, tool->CurrentSections()[i % perStore]->GetStatus() + suffix);
        }

        // The lambda holds the row by reference, which is fine because it runs inside OnOK below,
        // in the same pass of the loop.
        tools.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [&row](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Slice Objects");
            EXPECT_EQ(m.GetBool(dlg::KeepOldDataCheck), row.keepStartsOn);
            m.SetBool(dlg::KeepOldDataCheck, row.keep);
            return true;
        });
        tool->OnOK();
        EXPECT_TRUE(tools.services.ui.Done());
        EXPECT_EQ(tools.views.Current(), nullptr);

        const std::vector<CORVAObject*> all = DocumentObjects();
        // Kept objects stay at the front of the list and the slices follow. The four rows give 1 +
        // 2, 0 + 2, 2 + 4 and 0 + 4 objects.
        const size_t kept = row.keep ? objects.size() : 0;
        ASSERT_EQ(all.size(), kept + 2 * perStore);
        for (size_t i = 0; i < kept; ++i)
            EXPECT_EQ(all[i], objects[i]);
        // The box can be read even in the rows that take it out of the document, because the undo
        // step still needs it. The tool restores the visibility from before it opened and does not
        // simply switch everything on.
        EXPECT_EQ(box->GetVisible(), row.withCloud ? 0 : 1) << "visibility as it was";
        for (size_t i = kept; i < all.size(); ++i) {
            const CORVAObject* slice = all[i];
            // The index refers to the list given to the tool, not to the document, so it still
            // finds the source after the objects were taken out.
            const CORVAObject* source = objects[static_cast<size_t>(slice->GetSourceIndex())];
            EXPECT_EQ(slice->GetName(), source->GetName());
            EXPECT_EQ(slice->GetStatus().substr(slice->GetStatus().size() - 2), i - kept < perStore ? "_1" : "_2");
            // A result of 0 from rfind with start 0 means that the text begins with the given
            // words.
            EXPECT_EQ(slice->GetStatus().rfind("Cross section", 0), 0u) << "its own status, not the source's";
            if (!row.withCloud) {
                EXPECT_EQ(slice->GetDisplayMode(), 5) << "polylines";
            }
        }

        // One undo step takes the slices out and brings the objects back.
        tools.doc.m_Undo.Undo();
        // Compares addresses as well as order: Undo has to bring back the very same objects, not
        // copies.
        EXPECT_EQ(DocumentObjects(), objects);
        for (CORVAObject* o : DocumentObjects())
            tools.doc.GetObjects().RemoveById(o->GetId()), delete o;
        // The next row adds its own objects under a fresh step, apart from the one just undone.
        tools.doc.BeginUndoStep("reset");
    }
}

TEST_F(SlicingToolTest, CancelAndOkWithoutStoringChangeNothing)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CORVAObject* box = Add(NewBox(0.0f, 2.0f, 0.0f, 3.0f, -0.5f, 12.5f), "Box");
        const float centre[3] = {4.0f, 5.0f, 6.5f};
        // Set before the tool opens, because opening moves the centre to the section. A height of
        // 6.5 differs from the section's 6, so a centre left behind would show.
        tools.views.Main().GetOpenGL().SetRotationCenter(centre);
        Tool* tool = Open({box}, 1.0f);
        ASSERT_NE(tool, nullptr);
        if (ok) {
            tool->OnOK();   // nothing stored: no question
        } else {
            // A slice is stored before Cancel on purpose: Cancel has to drop it without asking and
            // without adding it to the document.
            tool->OnCommand(Tool::IDC_STORE, NotifyClicked);
            tool->OnCancel();
        }
        // No dialog was announced after opening, so nothing may be left waiting here.
        EXPECT_TRUE(tools.services.ui.Done());
        EXPECT_EQ(DocumentObjects(), std::vector<CORVAObject*>{box});
        EXPECT_EQ(box->GetVisible(), 1);
        const float* c = tools.views.Main().rotationCentre;
        // The values are compared exactly. The old centre has to come back as it was saved, not be
        // computed again.
        EXPECT_EQ(std::vector<float>(c, c + 3), std::vector<float>(centre, centre + 3)) << "rotation centre restored";
        // The object leaves the document's list before it is deleted, so the list never points to
        // freed memory and the next pass starts empty.
        tools.doc.GetObjects().RemoveById(box->GetId());
        delete box;
    }
}

TEST_F(SlicingToolTest, WithoutASliceTheControlsAreDisabledAndOkAddsNothing)
{
    struct Row {
        const char* what;
        float distance;
        const char* message;
    };
    // A box between z 6.2 and 6.8 crosses no plane z = 6 + k; a distance of 0 defines none.
    for (const Row& row : {Row{"no object crosses a plane", 1.0f, nullptr},
                           Row{"a distance of zero", 0.0f, Tool::WrongParametersText}}) {
        SCOPED_TRACE(row.what);
        CORVAObject* box = Add(NewBox(0.0f, 2.0f, 0.0f, 3.0f, 6.2f, 6.8f), "Thin");
        // Read before opening, so that a change made while the tool opens is counted as well.
        const int rotationSets = tools.views.Main().rotationCentreSets;
        Tool* tool = Open({box}, row.distance, row.message);
        ASSERT_NE(tool, nullptr);
        CToolWindow* w = tool->GetWindow();
        EXPECT_EQ(tool->sliceCount, 0);
        EXPECT_EQ(tool->currentSlice, 0);
        // With a count of 0 there is no valid slice number, and 0 stands for "none". The three
        // controls that need a slice are off together.
        for (int id : {Tool::IDC_SLIDER, Tool::IDC_POSITION, Tool::IDC_STORE})
            EXPECT_FALSE(w->IsControlEnabled(id)) << id;
        EXPECT_TRUE(tool->CurrentSections().empty());
        EXPECT_TRUE(tool->objects.empty());
        EXPECT_EQ(tools.views.Main().rotationCentreSets, rotationSets) << "the rotation centre stays";
        float e[6];
        // GetExtent reports the lack of sections through its result. The array is left without
        // initial values and is not read afterwards.
        EXPECT_FALSE(tool->GetExtent(e[0], e[1], e[2], e[3], e[4], e[5]));
        // A click on the greyed controls reaches nothing.
        tool->OnCommand(Tool::IDC_STORE, NotifyClicked);
        // The handlers are called directly, past the disabled controls. Bringing 3 into a range of
        // no slices must not produce a slice number, so the current slice stays 0.
        w->SetItemText(Tool::IDC_POSITION, "3");
        tool->OnCommand(Tool::IDC_POSITION, NotifyKillFocus);
        tool->OnCommand(Tool::IDC_SLIDER, NotifyScroll);
        EXPECT_TRUE(tool->storedSlices.empty());
        EXPECT_EQ(tool->currentSlice, 0);
        // Here Draw has neither sections nor picks to show and has to cope with the empty lists.
        tool->Draw();
        // Nothing could be stored, so OK ends the tool without the question about the old data.
        tool->OnOK();
        EXPECT_TRUE(tools.services.ui.Done());
        EXPECT_EQ(DocumentObjects(), std::vector<CORVAObject*>{box});
        EXPECT_EQ(box->GetVisible(), 1);
        tools.doc.GetObjects().RemoveById(box->GetId());
        delete box;
    }
}

TEST_F(SlicingToolTest, SliceObjectsStoresSlicesOfAScanFromTheDrawnPlane)
{
    // "Slice Objects": a line drawn down the view at x = 0 gives the plane x = 0.
    orvena::document::RegisterPointToolDispatch();
    // One unit per pixel with x = 0 at column 50, which is why both clicks below use 50 as their
    // first coordinate.
    tools.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);
    CORVAObject* scan = Add(NewBox(-10.5f, 10.5f, -4.0f, 4.0f, 0.0f, 5.0f), "Scan");
    tools.doc.m_nCommandId = orvena::document::cmd::SliceObjects;
    // The command works on the selection, so it is set before the dispatch.
    tools.doc.m_Selection1 = {scan};
    DispatchCommand(&tools.doc);
    CInteractionDlg* picker = dynamic_cast<CInteractionDlg*>(tools.views.Current());
    ASSERT_NE(picker, nullptr);
    picker->OnLButtonDown(50, 70, MouseKeyLeft);
    // Queued between the two clicks, because the second click completes the line and opens the
    // parameter step.
    tools.services.ui.ExpectDialog(CAnaSliceObjParamDlg::IDD, [](DialogModel& m) {
        // The suggested distance comes from the size of the box across the plane: x runs from
        // -10.5 to 10.5, which is 21, and a 120th of that is 0.175.
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CAnaSliceObjParamDlg::IDC_SLICE_DISTANCE)), 21.0f / 120.0f);
        EXPECT_FALSE(m.Field(CAnaSliceObjParamDlg::IDC_NEIGHBORHOOD).enabled) << "meshes only";
        m.SetFloat(CAnaSliceObjParamDlg::IDC_SLICE_DISTANCE, 1.0);
        return true;
    });
    picker->OnLButtonDown(50, 30, MouseKeyLeft);
    EXPECT_TRUE(tools.services.ui.Done());
    Tool* tool = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    // Planes x = -10 .. 10, the eleventh through x = 0.
    EXPECT_EQ(tool->sliceCount, 21);
    // Slice 1 is x = -10, so x = 0 is slice 11.
    EXPECT_EQ(tool->currentSlice, 11);
    ASSERT_EQ(tool->CurrentSections().size(), 1u);
    for (const CORVAPt& p : dynamic_cast<const CObjPtCloud*>(tool->CurrentSections()[0])->m_vPoints)
        ASSERT_NEAR(p.x, 0.0f, 1e-4f);
    tool->OnStore();
    // Position 1 is the top of the inverted slider and stands for slice 21 - 1 + 1 = 21, the plane
    // x = 10. The new position takes effect with OnVScroll.
    tool->GetWindow()->SetSliderPos(Tool::IDC_SLIDER, 1);
    tool->OnVScroll();
    tool->OnStore();
    // The answer leaves the check box as it starts. With a mesh only that means on, so the scan
    // stays in the document.
    tools.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    tool->OnOK();
    EXPECT_TRUE(tools.services.ui.Done());
    const std::vector<CORVAObject*> all = DocumentObjects();
    // The scan and one slice from each of the two stores.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], scan);
    EXPECT_EQ(all[1]->GetName(), "Scan");
    for (const CORVAPt& p : dynamic_cast<const CObjPtCloud*>(all[2])->m_vPoints)
        ASSERT_NEAR(p.x, 10.0f, 1e-4f) << "the second store: the last slice";
    // The dispatcher's entries are static and outlast the test, so the commands are taken out
    // again.
    for (int id : {orvena::document::cmd::MovePoints, orvena::document::cmd::CrossSectionTool,
                   orvena::document::cmd::SliceObjects, orvena::document::cmd::GreyvalueProfile,
                   orvena::document::cmd::AdjustGingivaPressure})
        CORVADispatcher::Unregister(id);
}

TEST(ThreePointAngle, TheAngleAtTheMiddlePointAndAFourthPickStartsAgain)
{
    GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    orvena::test::ToolDocument tools;
    CObjPtCloud cloud;
    cloud.SetName("Scan");
    // Taken before the tool is made, since the constructor itself updates the views.
    const int updates = tools.views.updates;
    auto* tool = new CAnaCalcAngleDlg;
    EXPECT_GT(tools.views.updates, updates);
    EXPECT_EQ(tools.services.status.GetText(1), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
    // The list is set before Create, so the tool has its objects from the moment it becomes
    // active.
    tool->SetObjectList({&cloud});
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);

    struct Row {
        float p[3][3];
        std::string angle;
    };
    // The angle lies at the second point, between the directions to the first and the third. In
    // the second row both directions point along +x and give 0; in the third they are opposite and
    // give 180. In the last row the first two points are the same, so one direction has no length
    // and a text takes the place of the angle.
    const std::vector<Row> rows = {
        {{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, "Angle between lines: 90.00000"},
        {{{2, 0, 0}, {1, 0, 0}, {3, 0, 0}}, "Angle between lines: 0.00000"},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, "Angle between lines: 180.00000"},
        {{{1, 1, 0}, {0, 0, 0}, {1, 0, 0}}, "Angle between lines: 45.00000"},
        {{{1, 1, 0}, {1, 1, 0}, {1, 0, 0}}, CAnaCalcAngleDlg::CoincidentText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angle);
        tool->OnObjectPicked(&cloud, 0, -1, row.p[0], MouseKeyLeft);
        // The list holds three entries for each point, so 3 means a single point. Without the
        // restart the pick would add to the nine entries of the row before.
        EXPECT_EQ(tool->points.size(), 3u) << "a fourth pick starts a new triple";
        EXPECT_EQ(tool->readout.rfind("Cloud name: Scan,  X: ", 0), 0u) << tool->readout;
        // Drawn after every pick, so that one, two and three points each go through Draw.
        tool->Draw();
        tool->OnObjectPicked(&cloud, 0, -1, row.p[1], MouseKeyLeft);
        tool->Draw();
        tool->OnObjectPicked(&cloud, 0, -1, row.p[2], MouseKeyLeft);
        tool->Draw();
        EXPECT_EQ(tool->readout, row.angle);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Escape ends the tool, and the check below sees that it is no longer current.
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

}   // namespace
