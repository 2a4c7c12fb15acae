// The smoothing, decimation and refinement commands, one row per command id:
// the command's dialog on the primary selection, Cancel changing nothing,
// OK giving one result per object in selection order under the command's
// status text in place of its source, one undo step that brings the
// sources back, and the dispatcher's one view update either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CORVACurvatures.h"
#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/cases/CaseIds.h"
#include "mesh/dialogs/CCollapseEdgesDlg.h"
#include "mesh/dialogs/CEditReduceNoiseDlg.h"
#include "mesh/dialogs/CFilterMeshDlg.h"
#include "mesh/dialogs/CReduceMeshDlg.h"
#include "mesh/dialogs/CReduceSTLDlg.h"
#include "mesh/dialogs/CSharpenMeshDlg.h"
#include "mesh/dialogs/CSmoothMetaDlg.h"
#include "mesh/dialogs/CSmoothPolylineDlg.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CSmoothLaplaceDlg.h"
#include "support/MeshShapes.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::document::CaseNeeds;
using orvena::document::CasePattern;
using orvena::platform::DialogModel;

class RecordingViews : public CORVAViewSet {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

enum class Fixture { Mesh, Polyline, Cloud };

CORVAObject* Make(Fixture fixture)
{
    switch (fixture) {
    case Fixture::Mesh:
        return new CObjTriMesh(orvena::test::MakeSphere(6, 8, 2.0f));
    case Fixture::Polyline: {
        auto* line = new CObjPtCloud();
        for (int i = 0; i < 12; ++i) {
            CORVAPt p{};
            p.x = static_cast<float>(i);
            p.y = (i % 2) ? 0.3f : -0.3f;
            line->m_vPoints.push_back(p);
        }
        return line;
    }
    case Fixture::Cloud: {
        // A gently waved 12 x 12 sheet with upward normals.
        auto* cloud = new CObjPtCloud();
        for (int i = 0; i < 144; ++i) {
            CORVAPt p{};
            p.x = 0.5f * static_cast<float>(i % 12);
            p.y = 0.5f * static_cast<float>(i / 12);
            p.z = (i % 3 == 0) ? 0.05f : 0.0f;
            p.nz = 1.0f;
            cloud->m_vPoints.push_back(p);
        }
        cloud->m_bHasNormals = 1;
        return cloud;
    }
    }
    return nullptr;
}

// One clean document per run, with its scripted services and the curvature
// estimate the program installs at start-up.
struct RowDocument {
    RowDocument()
    {
        doc.SetViewSet(&views);
        previousCurvature = orvena::mesh::SetVertexCurvatureFunction(
            [](CObjTriMesh& mesh, std::vector<float>& values, float maxValue, float radius) {
                return CORVACurvatures().ComputeVertexCurvatures(mesh, values, maxValue, radius);
            });
    }
    ~RowDocument() { orvena::mesh::SetVertexCurvatureFunction(previousCurvature); }
    RowDocument(const RowDocument&) = delete;
    RowDocument& operator=(const RowDocument&) = delete;

    CORVAObject* Add(Fixture fixture, const std::string& name)
    {
        CORVAObject* object = Make(fixture);
        doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        object->SetStatus("Scanned");
        return object;
    }

    void Dispatch(int id, const std::vector<CORVAObject*>& selection)
    {
        doc.m_Undo.Clear();
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        views.hints.clear();
        DispatchCommand(&doc);
    }

    // "name (status)" of every object in list order.
    std::vector<std::string> Objects() const
    {
        std::vector<std::string> objects;
        for (const CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o->GetName() + " (" + o->GetStatus() + ")");
        return objects;
    }

    std::string UndoLabel() const
    {
        std::string label;
        return doc.m_Undo.GetLabel(label) == 1 ? label : "";
    }

    orvena::platform::testing::TestServices services;
    RecordingViews views;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    orvena::mesh::VertexCurvatureFunction previousCurvature;
};

struct Row {
    int id;
    const char* call;
    int dialog;
    const char* caption;   // null where the row names none
    int keepOldData;       // the dialog's "Keep old data" check, 0 where it has none
    std::vector<Fixture> selected;
    const char* status;
    const char* undoLabel;
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {32874,
         "CReduceSTLFunc::OnReduceMesh",
         CReduceSTLDlg::IDD,
         nullptr,
         0,
         {Fixture::Mesh, Fixture::Mesh},
         "Reduced",
         "Reduce Mesh"},
        {33136,
         "CORVASmoother::OnSmoothPolyline",
         CSmoothPolylineDlg::IDD,
         "Smooth Polyline",
         CSmoothPolylineDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Polyline},
         "Smoothed",
         "Smooth Polyline"},
        {33216,
         "CORVAMeshReducer::OnReduceMesh",
         CReduceMeshDlg::IDD,
         nullptr,
         CReduceMeshDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Mesh},
         "Reduced",
         "Reduce Mesh"},
        {33248,
         "CORVARefineMesh::OnRefineMesh",
         dlg::SingleParamTemplate,
         "Refine Mesh",
         dlg::SingleParamKeepOldData,
         {Fixture::Mesh, Fixture::Mesh, Fixture::Mesh},
         "Refined",
         "Refine Mesh"},
        {33251,
         "CORVACollapseEdge::OnCollapseMeshEdges",
         CCollapseEdgesDlg::IDD,
         nullptr,
         CCollapseEdgesDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Mesh},
         "Collapsed",
         "Collapse Mesh Edges"},
        {33278,
         "CORVASmoother::OnSmoothCloud",
         CQRXSmoothingDlg::IDD,
         "Smooth Cloud",
         CQRXSmoothingDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Cloud},
         "Smoothed",
         "Smooth Cloud"},
        {33316,
         "CORVASmoother::OnSmoothMesh",
         CSmoothLaplaceDlg::IDD,
         nullptr,
         CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Mesh},
         "Smoothed",
         "Smoothing"},
        {33343,
         "CORVARefineMesh::OnRelaxEdges",
         dlg::KeepOldDataTemplate,
         "Relax Edges",
         dlg::KeepOldDataCheck,
         {Fixture::Mesh},
         "Relaxed",
         "Relax Edges"},
        {33395,
         "CORVASmoother::OnSmoothMeshCurvature",
         CSmoothLaplaceDlg::IDD,
         nullptr,
         CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Mesh},
         "Smoothed",
         "Smoothing"},
        {33441,
         "CORVASmoother::OnPyramidFilter",
         dlg::DoubleParamTemplate,
         "Pyramid Filter",
         dlg::DoubleParamKeepOldData,
         {Fixture::Mesh},
         "Filtered",
         "Pyramid Filter"},
        {33450,
         "CORVASmoother::OnReduceNoise",
         CEditReduceNoiseDlg::IDD,
         nullptr,
         CEditReduceNoiseDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Cloud},
         "Denoised",
         "Reduce Noise"},
        {33452,
         "CORVASmoother::OnSmoothGeneral",
         CSmoothMetaDlg::IDD,
         "Smoothing",
         CSmoothMetaDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Cloud, Fixture::Mesh},
         "Smoothed",
         "Smooth General"},
        {33454,
         "CORVAMeshSharpening::OnSharpenMesh",
         CSharpenMeshDlg::IDD,
         nullptr,
         CSharpenMeshDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Mesh},
         "Sharpened",
         "Sharpen Mesh"},
        {33455,
         "CORVAMeshSharpening::OnFilterMesh",
         CFilterMeshDlg::IDD,
         nullptr,
         CFilterMeshDlg::IDC_KEEP_OLD_DATA,
         {Fixture::Mesh},
         "Filtered",
         "Filter Mesh"},
        {33586,
         "CORVARefineMesh::OnRefineMeshAbsolute",
         dlg::SingleParamTemplate,
         "Refine Mesh",
         dlg::SingleParamKeepOldData,
         {Fixture::Mesh},
         "Refined",
         "Refine Mesh"},
    };
    return rows;
}

TEST(SmoothingCaseRecords, EachIdIsBoundOnceWithWhatItCalls)
{
    std::vector<int> ids;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.id);
        ids.push_back(row.id);
        const orvena::document::CommandCase* record = CORVADispatcher::Record(row.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->table, "smoothing");
        EXPECT_EQ(record->pattern, CasePattern::Call);
        EXPECT_EQ(record->call, row.call);
        EXPECT_EQ(record->ending, "leaves");
        EXPECT_TRUE(record->requests.empty());
        EXPECT_EQ(record->toolTemplate, 0);
        EXPECT_EQ(record->needs, CaseNeeds::Selections);
    }
    const orvena::document::cases::CaseTable* table = orvena::document::cases::FindCaseTable("smoothing");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ids, ids);
    EXPECT_TRUE(CORVADispatcher::CheckBindings(ids).empty());
}

TEST(SmoothingRows, CancelChangesNothingAndTheViewsAreStillUpdated)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.id);
        RowDocument d;
        std::vector<CORVAObject*> selection;
        for (size_t i = 0; i < row.selected.size(); ++i)
            selection.push_back(d.Add(row.selected[i], std::string(1, static_cast<char>('A' + i))));
        const std::vector<std::string> before = d.Objects();
        std::string caption;
        d.services.ui.ExpectDialog(row.dialog, [&caption](DialogModel& model) {
            caption = model.Title();
            return false;
        });
        d.Dispatch(row.id, selection);
        EXPECT_TRUE(d.services.ui.Done());
        if (row.caption) {
            EXPECT_EQ(caption, row.caption);
        }
        EXPECT_EQ(d.Objects(), before);
        EXPECT_EQ(d.UndoLabel(), "");
        EXPECT_EQ(d.views.hints, std::vector<int>{1});
    }
}

// "Keep old data" off: the results stand in the list in selection order
// under the sources' names, the sources are gone, and one Undo brings them
// back.
TEST(SmoothingRows, OkReplacesEachSourceByItsResultAndUndoBringsThemBack)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.id);
        RowDocument d;
        d.Add(Fixture::Polyline, "Other");
        std::vector<CORVAObject*> selection;
        std::vector<std::string> results = {"Other (Scanned)"};
        for (size_t i = 0; i < row.selected.size(); ++i) {
            const std::string name(1, static_cast<char>('A' + i));
            selection.push_back(d.Add(row.selected[i], name));
            results.push_back(name + " (" + row.status + ")");
        }
        std::vector<std::string> before = d.Objects();
        const int keep = row.keepOldData;
        d.services.ui.ExpectDialog(row.dialog, [keep](DialogModel& model) {
            if (keep)
                model.SetBool(keep, false);
            return true;
        });
        d.Dispatch(row.id, selection);
        EXPECT_TRUE(d.services.ui.Done());
        EXPECT_EQ(d.Objects(), results);
        EXPECT_EQ(d.UndoLabel(), row.undoLabel);
        // The command's own redraw, then the dispatcher's.
        EXPECT_EQ(d.views.hints, (std::vector<int>{1, 1}));

        d.doc.m_Undo.Undo();
        std::vector<std::string> back = d.Objects();
        std::sort(back.begin(), back.end());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(back, before);
    }
}

// The triangle-count reduction starts at the first mesh's count and a
// quarter of it, with "Keep old data" off whatever the setting.
TEST(SmoothingRows, ReduceMeshToACountOffersTheFirstMeshsTrianglesAndAQuarter)
{
    RowDocument d;
    auto* strip = new CObjTriMesh(orvena::test::MakeStrip(5));
    ASSERT_EQ(strip->GetNumTriangles(), 10);
    d.doc.AddObject(nullptr, strip, 0);
    CORVAObject* sphere = d.Add(Fixture::Mesh, "Ball");
    std::string label;
    int target = -1;
    bool keep = true;
    d.services.ui.ExpectDialog(CReduceMeshDlg::IDD, [&](DialogModel& model) {
        label = model.GetText(CReduceMeshDlg::IDC_COUNT_LABEL);
        target = model.GetInt(CReduceMeshDlg::IDC_TRIANGLES);
        keep = model.GetBool(CReduceMeshDlg::IDC_KEEP_OLD_DATA);
        return false;
    });
    d.Dispatch(33216, {strip, sphere});
    EXPECT_TRUE(d.services.ui.Done());
    EXPECT_EQ(label, "of 10");
    EXPECT_EQ(target, 2);
    EXPECT_FALSE(keep);
}

// A maximum edge length of 0 only relaxes the edges: the result has the
// source's triangle count and still says "Refined".
TEST(SmoothingRows, RefineWithNoEdgeLengthOnlyRelaxes)
{
    for (const int id : {33248, 33586}) {
        SCOPED_TRACE(id);
        RowDocument d;
        CORVAObject* mesh = d.Add(Fixture::Mesh, "Ball");
        const int triangles = static_cast<CObjTriMesh*>(mesh)->GetNumTriangles();
        d.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& model) {
            model.SetFloat(dlg::SingleParamValue, 0.0);
            model.SetBool(dlg::SingleParamKeepOldData, false);
            return true;
        });
        d.Dispatch(id, {mesh});
        EXPECT_TRUE(d.services.ui.Done());
        ASSERT_EQ(d.Objects(), std::vector<std::string>{"Ball (Refined)"});
        const auto* result = dynamic_cast<const CObjTriMesh*>(d.doc.GetObjects().GetFirst());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetNumTriangles(), triangles);
    }
}

// The general smoothing enables its mesh options only when the selection
// holds a mesh.
TEST(SmoothingRows, GeneralSmoothingOffersMeshOptionsOnlyWithAMesh)
{
    struct Case {
        std::vector<Fixture> selected;
        bool meshOptions;
    };
    const Case cases[] = {{{Fixture::Cloud, Fixture::Mesh}, true}, {{Fixture::Cloud, Fixture::Cloud}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meshOptions);
        RowDocument d;
        std::vector<CORVAObject*> selection;
        for (size_t i = 0; i < c.selected.size(); ++i)
            selection.push_back(d.Add(c.selected[i], std::string(1, static_cast<char>('A' + i))));
        bool topology = !c.meshOptions, radius = !c.meshOptions;
        d.services.ui.ExpectDialog(CSmoothMetaDlg::IDD, [&](DialogModel& model) {
            topology = model.Field(CSmoothMetaDlg::IDC_TOPOLOGY_CHECK).enabled;
            radius = model.Field(CSmoothMetaDlg::IDC_RADIUS).enabled;
            return false;
        });
        d.Dispatch(33452, selection);
        EXPECT_TRUE(d.services.ui.Done());
        EXPECT_EQ(topology, c.meshOptions);
        EXPECT_EQ(radius, c.meshOptions);
    }
}

}   // namespace
