// The conversions between the two cloud classes and the two mesh classes:
// the copying of the mesh classes into each other and the four commands
// that put a converted object in place of each selected one.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Converts triangle clouds to indexed meshes and back, and swaps objects in the document for their
// converted counterparts. The four commands at the end each give ConvertSelection the kind they
// accept and a callback that builds the new object. ConvertSelection adds that object, carries the
// display attributes over and only then deletes the old one. The mesh conversions translate
// between triangles that point at their corners and triangles that number them.
void CopyBoundingBox(const CORVAObject& from, CORVAObject& to)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    from.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    to.SetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
}

// Compares pointers only and erases every occurrence; a list without the object stays as it is.
void Forget(std::vector<CORVAObject*>& selection, const CORVAObject* object)
{
    selection.erase(std::remove(selection.begin(), selection.end(), object), selection.end());
}

}   // namespace

// Expects an empty target, because the corner numbers count from 0. The source is not const: its
// points' state fields are overwritten.
void CORVAEditFunc::ConvertTriangCloudToTriMesh(CObjTriangCloud& source, CObjTriMesh& target)
{
    target.ReserveTrianglesAndPoints(source.GetNumTriangles(), source.GetNumPoints());
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        CSTLDuplexPoint* point = source.GetPoint(i);
        // Triangles know their corners only by pointer, so each point carries its own index. All
        // points must be numbered before the triangle loop reads the numbers: a corner that is
        // point 5 yields index 5.
        point->state = i;
        const float position[3] = {point->x, point->y, point->z};
        target.m_vPoints.push_back(CORVAPt::At(position));
    }
    for (int t = 0; t < source.GetNumTriangles(); ++t) {
        const CSTLDuplexTriangle* triangle = source.GetTriangle(t);
        target.m_vTriangles.emplace_back(triangle->GetPointA()->state, triangle->GetPointB()->state,
                                         triangle->GetPointC()->state);
    }
    CopyBoundingBox(source, target);
    target.EnsureMeshEdges();
    target.UpdateNormals(false);
}

void CORVAEditFunc::ConvertTriMeshToTriangCloud(const CObjTriMesh& source, CObjTriangCloud& target)
{
    target.Reserve(source.GetNumTriangles(), source.GetNumPoints());
    // Indices are shifted past points the target already holds: with 10 present, i0 = 3 means
    // point 13.
    const int firstPoint = target.GetNumPoints();
    for (const CORVAPt& p : source.m_vPoints)
        target.AddNewPoint(p.x, p.y, p.z);
    for (const CORVAMeshTri& t : source.m_vTriangles) {
        auto* triangle = new CSTLDuplexTriangle();
        triangle->SetNormal(t.nx, t.ny, t.nz);
        CSTLDuplexPoint* a = target.GetPoint(firstPoint + t.i0);
        CSTLDuplexPoint* b = target.GetPoint(firstPoint + t.i1);
        CSTLDuplexPoint* c = target.GetPoint(firstPoint + t.i2);
        triangle->SetPoints(a, b, c);
        // The links must run both ways, so each corner also lists the triangle. A triangle that
        // names one point twice is listed twice there.
        a->triangles.push_back(triangle);
        b->triangles.push_back(triangle);
        c->triangles.push_back(triangle);
        target.AddTriangle(triangle);
    }
    CopyBoundingBox(source, target);
    target.ComputeMinSideLength();
}

// The callback must return an object, since the result is used without a null check. It runs
// before the document is touched, so if it throws, the object in hand stays as it was.
void CORVAEditFunc::ConvertSelection(const std::vector<CORVAObject*>& objects, int sourceKind,
                                     const std::function<std::unique_ptr<CORVAObject>(CORVAObject&)>& convert)
{
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor viewWait(orvena::document::ActiveViewOf(*this));
    // The list may be the document's own selection, which loses every object destroyed here.
    const std::vector<CORVAObject*> selection = objects;
    for (CORVAObject* old : selection) {
        // The id must lead back to this very pointer, so an object that is not in the document is
        // skipped.
        if (!old || old->GetKind() != sourceKind || doc->m_Objects.FindById(old->GetId()) != old)
            continue;
        std::unique_ptr<CORVAObject> converted = convert(*old);
        CORVAObject* added = converted.release();
        doc->AddObject(nullptr, added, 0);
        // Set after AddObject, so these values replace any given on adding, and before DeleteById,
        // while the old object can still be read.
        added->SetName(old->GetName());
        added->SetStatus(old->GetStatus());
        added->SetColor(old->GetColor());
        added->SetMosaicIndex(old->GetMosaicIndex());
        added->SetPointSize(old->GetPointSize());
        added->SetDisplayMode(old->GetDisplayMode());
        added->SetVisible(old->GetVisible());
        // Both selection lists must drop the pointer before the object is destroyed, or they would
        // keep a dangling one.
        Forget(doc->m_Selection1, old);
        Forget(doc->m_Selection2, old);
        doc->m_Objects.DeleteById(old->GetId());
    }
    // No undo step covers the replacement, so the history is emptied, even if no object matched.
    doc->m_Undo.Clear();
}

void CORVAEditFunc::OnOldToNewCloud(const std::vector<CORVAObject*>& objects)
{
    ConvertSelection(objects, kindPointCloud, [this](CORVAObject& old) -> std::unique_ptr<CORVAObject> {
        auto cloud = std::make_unique<CObjPtCloud>();
        ConvertPointCloudToPtCloud(dynamic_cast<CObjPointCloud&>(old), *cloud);
        return cloud;
    });
}

void CORVAEditFunc::OnNewToOldCloud(const std::vector<CORVAObject*>& objects)
{
    ConvertSelection(objects, kindPtCloud, [this](CORVAObject& old) -> std::unique_ptr<CORVAObject> {
        auto cloud = std::make_unique<CObjPointCloud>(0, 1);
        ConvertPtCloudToPointCloud(dynamic_cast<const CObjPtCloud&>(old), *cloud);
        return cloud;
    });
}

void CORVAEditFunc::OnOldToNewMesh(const std::vector<CORVAObject*>& objects)
{
    ConvertSelection(objects, kindTriangCloud, [this](CORVAObject& old) -> std::unique_ptr<CORVAObject> {
        auto mesh = std::make_unique<CObjTriMesh>();
        // The source's state fields are overwritten here, which does no harm as the source is
        // deleted right afterwards.
        ConvertTriangCloudToTriMesh(dynamic_cast<CObjTriangCloud&>(old), *mesh);
        return mesh;
    });
}

void CORVAEditFunc::OnNewToOldMesh(const std::vector<CORVAObject*>& objects)
{
    ConvertSelection(objects, kindTriMesh, [this](CORVAObject& old) -> std::unique_ptr<CORVAObject> {
        auto cloud = std::make_unique<CObjTriangCloud>(0, true);
        ConvertTriMeshToTriangCloud(dynamic_cast<const CObjTriMesh&>(old), *cloud);
        return cloud;
    });
}
