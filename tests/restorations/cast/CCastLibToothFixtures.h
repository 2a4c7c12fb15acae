#pragma once
// Fixtures of the library tooth and retention tool tests: a tool document
// seen from above with the test package written into the program folder (two
// library teeth with region tags, the three retention elements), a thick
// plate and the closed crowned jaw as models, the picks the views would
// make, and snapshots of the document.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/ObjectParamRecord.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastElementTool.h"
#include "restorations/cast/CCastLibToothShapes.h"
#include "support/ElementPackageFiles.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace orvena::test::tooth {

inline constexpr int kViewSize = 400;

// The package of the tests in the program folder; the other 26 teeth are
// missing.
inline void WriteToothPackage(ToolDocument& td)
{
    td.app.SetProgramFolder(td.services.env.programFolder);
    WritePackage(td.app.GetProgramFolder() / "SurfData.bin", ToothPackageEntries(ToothShape(3.5f, 3.0f, 5.0f)),
                 td.app.m_Settings.GetPasswords().m_strSurfData);
}

// A plate 30 x 30, 8 thick, top at z = 2 on a 1 mm grid.
inline CObjTriMesh Plate()
{
    CObjTriMesh plate = MakeGridBox(Steps(-15, 15, 1), Steps(-15, 15, 1), Steps(-6, 2, 1));
    plate.UpdateNormals();
    plate.ComputeBoundingBox();
    return plate;
}

inline const CObjTriMesh& Jaw()
{
    static const CObjTriMesh jaw = [] {
        CObjTriMesh m = MakeClosedSyntheticJaw(12000);
        m.UpdateNormals();
        m.ComputeBoundingBox();
        return m;
    }();
    return jaw;
}

// What the document holds, object by object: id, name, status, geometry.
using Snapshot = std::vector<std::tuple<int, std::string, std::string, uint64_t>>;
inline Snapshot Snap(ToolDocument& td)
{
    Snapshot s;
    for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        const auto* mesh = dynamic_cast<const CObjTriMesh*>(o);
        s.emplace_back(o->GetId(), o->GetName(), o->GetStatus(), mesh ? MeshFingerprint::Of(*mesh) : 0u);
    }
    return s;
}

// Where the model lies under a world (x, y), seen from above: the hit and
// its triangle.
struct SurfaceHit {
    std::array<float, 3> p{};
    int triangle = -1;
};
inline SurfaceHit HitFromAbove(CObjTriMesh& model, float x, float y)
{
    SurfaceHit h;
    CORVAMeshGrid* grid = model.GetMeshGrid(model.GetAverageEdgeLength());
    const float start[3] = {x, y, 100.0f}, down[3] = {0.0f, 0.0f, -1.0f};
    grid->IntersectRay(start, down, h.triangle, h.p.data(), nullptr);
    return h;
}

// A tool document looking down -z at 0.1 mm per pixel around (cx, cy), the
// package written, "StoreDimensions" off and nothing remembered, the model
// added as "WorkModel".
template <class Tool>
struct ElementDocument {
    explicit ElementDocument(const CObjTriMesh& shape, float cx = 0.0f, float cy = 0.0f, float half = 20.0f)
    {
        td.views.Main().LookDownZ(cx, cy, half, kViewSize, kViewSize);
        td.app.m_Settings.m_nStoreDimensions = 0;
        RememberedCastDimensions() = CastRememberedDimensions{};
        WriteToothPackage(td);
        model = new CObjTriMesh(shape);
        td.doc.AddObject(nullptr, model, 0);
        model->SetName("WorkModel");
    }
    Tool* Open(CORVAObject* edit = nullptr)
    {
        auto* tool = new Tool;
        tool->SetObjectList({model});
        tool->SetElementToEdit(edit);
        tool->Create(Tool::TemplateId);
        return Current();
    }
    Tool* Current() { return dynamic_cast<Tool*>(td.views.Current()); }
    // The pick the view makes at world (x, y) from above.
    void PickAt(Tool* tool, float x, float y)
    {
        const SurfaceHit h = HitFromAbove(*model, x, y);
        ASSERT_GE(h.triangle, 0) << x << " " << y;
        tool->OnObjectPicked(model, -1, h.triangle, h.p.data(), MouseKeyLeft);
    }
    CObjTriMesh* Element(const char* name) { return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName(name)); }
    ToolDocument td;
    CObjTriMesh* model = nullptr;
};

// The largest depth of the mesh's vertices inside the model (0 when none is
// inside).
inline float DeepestInside(const CObjTriMesh& mesh, CObjTriMesh& model)
{
    float deepest = 0.0f;
    for (const CORVAPt& p : mesh.m_vPoints)
        deepest = std::max(deepest, -SignedDistanceTo(model, {p.x, p.y, p.z}, 1.0f));
    return deepest;
}

// Cancel from the panel, the views' Close and the views' Cancel, each after
// a placement on the plate: the document as it was, ids and geometry.
template <class Tool>
void ExpectEveryCancelRestores()
{
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        ElementDocument<Tool> d(Plate());
        const Snapshot before = Snap(d.td);
        Tool* tool = d.Open();
        d.PickAt(tool, 0.0f, 0.0f);
        ASSERT_NE(d.Element(Tool::ElementName), nullptr);
        if (how == 0)
            tool->OnCommand(Tool::IDCANCEL, NotifyClicked);
        else if (how == 1)
            d.td.views.Current()->Close();
        else
            d.td.views.Current()->Cancel();
        EXPECT_EQ(d.Current(), nullptr);
        EXPECT_EQ(Snap(d.td), before) << "no element in progress is left";
    }
}

// Elements the tool cannot reopen (no record, the other tool's record, a
// record without its mesh): 380, the tool closed, the document as it was.
template <class Tool>
void ExpectUnreadableRecordsRefused(int ownType)
{
    const CObjTriMesh post = Post(), none;
    const int32_t ints[4] = {0, 0, 0, 0};
    const float points[15] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<std::pair<int, std::function<void(ObjectParamRecord&)>>> records = {
        {0, [](ObjectParamRecord&) {}},
        {ObjectParamRecord::typeLibTooth, [&](ObjectParamRecord& r) { r.StoreLibTooth(ints, points, &post); }},
        {-ObjectParamRecord::typeLibTooth, [&](ObjectParamRecord& r) { r.StoreLibTooth(ints, points, &none); }},
        {ObjectParamRecord::typeRetention,
         [&](ObjectParamRecord& r) { r.StoreRetention(ints, 4.0f, points, &post, &post); }},
        {-ObjectParamRecord::typeRetention,
         [&](ObjectParamRecord& r) { r.StoreRetention(ints, 4.0f, points, &none, &none); }},
    };
    for (const auto& [type, write] : records) {
        if (type == ownType)
            continue;
        SCOPED_TRACE(type);
        ElementDocument<Tool> d(Plate());
        auto* element = new CObjTriMesh(Post());
        d.td.doc.AddObject(nullptr, element, 0);
        element->SetName(Tool::ElementName);
        element->SetStatus("CastConst");
        write(element->m_ParamRecord);
        const Snapshot before = Snap(d.td);
        d.td.services.ui.ExpectMessage(CCastElementTool::EditingImpossibleText);
        d.Open(element);
        EXPECT_TRUE(d.td.services.ui.Done());
        EXPECT_EQ(d.Current(), nullptr);
        EXPECT_EQ(Snap(d.td), before);
        EXPECT_EQ(element->m_nLockFlag, 0);
    }
}

}   // namespace orvena::test::tooth
