// Cutting meshes by a polygon drawn in the plane of the active view.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/CORVAMathCore.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/COpenGLFunc.h"
#include "objects/document/ObjectCommand.h"
#include "pointcloud/CCutObjDlg.h"
#include "pointcloud/CORVAEditFunc.h"

// Cuts the mesh in place. Polygon and vertices are projected onto the view's right and up vectors
// and compared there, so depth plays no part and the cut runs through the whole mesh along the
// viewing direction. The mode names the side that is taken away: 0 leaves the triangles outside
// the polygon, 1 those inside.
int CORVAEditFunc::CutMeshByViewPolygon(CObjTriMesh& mesh, int mode, const CObjPtCloud& polygon)
{
    // Only "inside" (0) and "outside" (1) say which triangles stay.
    if ((mode != 0 && mode != 1) || !m_pView || polygon.m_vPoints.empty())
        return 0;
    const COpenGLFunc& camera = m_pView->GetOpenGL();
    float right[3], up[3];
    camera.GetRightVector(right);
    camera.GetUpVector(up);
    // A plain dot product without an origin. Any shift would be the same for polygon and mesh, so
    // the comparison does not need one.
    const auto screenX = [&](float x, float y, float z) { return right[0] * x + right[1] * y + right[2] * z; };
    const auto screenY = [&](float x, float y, float z) { return up[0] * x + up[1] * y + up[2] * z; };
    const size_t n = polygon.m_vPoints.size();
    std::vector<float> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = polygon.m_vPoints[i];
        xs[i] = screenX(p.x, p.y, p.z);
        ys[i] = screenY(p.x, p.y, p.z);
    }
    // These are iterators into xs and ys, so both vectors must keep their size until the vertex
    // loop ends. The test for an empty polygon above makes them valid to dereference.
    const auto [xMin, xMax] = std::minmax_element(xs.begin(), xs.end());
    const auto [yMin, yMax] = std::minmax_element(ys.begin(), ys.end());
    const CORVAMathCore math;
    // Each vertex is classified once and the answer is shared by the triangles that meet there.
    // Only a result of exactly 1 counts as inside.
    std::vector<char> inside(mesh.m_vPoints.size());
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        inside[v] =
            static_cast<char>(math.IsPointInPolygon2D(screenX(p.x, p.y, p.z), screenY(p.x, p.y, p.z), xs.data(),
                                                      ys.data(), static_cast<int>(n), *xMin, *xMax, *yMin, *yMax) == 1);
    }
    // A triangle stays only if its three corners are on the wanted side. One with two corners
    // inside and one outside fails for both modes, so the cut follows existing edges and no
    // triangle is divided.
    const char keepWhen = mode == 0 ? 0 : 1;
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        const bool keep = inside[static_cast<size_t>(t.i0)] == keepWhen &&
                          inside[static_cast<size_t>(t.i1)] == keepWhen &&
                          inside[static_cast<size_t>(t.i2)] == keepWhen;
        // The tag is set on each triangle, kept ones included, so marks from earlier work do not
        // decide what the purge removes.
        t.tag = keep ? 0 : -1;
    }
    mesh.PurgeDeletedTriangles();
    mesh.ComputeBoundingBox();
    return 0;
}

void CORVAEditFunc::OnCutMeshesByPolygon(const std::vector<CORVAObject*>& selection, const CObjPtCloud& polygon)
{
    // Without a view plane or a polygon there is no cut to ask for.
    if (!m_pView || polygon.m_vPoints.empty())
        return;
    CCutObjDlg dlg;
    dlg.m_nCutMode = CCutObjDlg::ModeInside;
    if (!dlg.DoModal())
        return;
    const int mode = dlg.m_nCutMode;
    // Checked before RunObjectCommand is reached, so an unknown mode changes nothing.
    if (mode != CCutObjDlg::ModeInside && mode != CCutObjDlg::ModeOutside && mode != CCutObjDlg::ModeSplit)
        return;
    CORVADoc* doc = m_pDoc;
    const orvena::document::ObjectCommand command{.undoLabel = "Cut",
                                                  .showsStatus = false,
                                                  .resultStatus = "Cut",
                                                  .copiesDisplayMode = true};
    // The static_cast in the cut below rests on this kind test.
    const auto isMesh = [](const CORVAObject& object) { return object.GetKind() == kindTriMesh; };
    const auto cut = [&](CORVAObject& object) -> std::unique_ptr<CORVAObject> {
        auto& source = static_cast<CObjTriMesh&>(object);
        if (mode == CCutObjDlg::ModeSplit) {
            // The inside part goes beside the source, which the outside part
            // then replaces.
            auto inside = std::make_unique<CObjTriMesh>(source);
            // Taking away the outside leaves the inside part, hence the mode that seems reversed.
            CutMeshByViewPolygon(*inside, CCutObjDlg::ModeOutside, polygon);
            CORVAObject* added = inside.release();
            doc->AddObject(&source, added, 1);
            added->SetStatus("Cut");
            added->SetDisplayMode(source.GetDisplayMode());
        }
        auto result = std::make_unique<CObjTriMesh>(source);
        // A split takes the inside away from this second copy. Both copies start from the
        // untouched source, so the first cut has no effect on the second, and triangles crossing
        // the border are in neither part.
        CutMeshByViewPolygon(*result, mode == CCutObjDlg::ModeSplit ? CCutObjDlg::ModeInside : mode, polygon);
        return result;
    };
    orvena::document::ScopedViewWaitCursor viewWait(orvena::document::ActiveViewOf(*this));
    orvena::document::RunObjectCommand(*this, command, selection, isMesh, cut);
}
