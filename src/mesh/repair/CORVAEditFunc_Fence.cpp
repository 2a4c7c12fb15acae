// Cutting and splitting clouds, indexed clouds, triangle clouds and meshes by
// a fence drawn over the active view.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/COpenGLFunc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CCutObjDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/PolygonBands.h"

namespace {

// Cuts objects by a polygon drawn over the active view. CutObjectsByFence asks for the mode, sends
// each object to the split function for its kind and gathers all results before it changes the
// document. The split functions decide by testing projected points against the fence, either in
// the view plane or in window pixels. They fill up to two result objects and return a code saying
// which are empty, and the command picks its document changes from that code. The inside mode
// removes what the fence encloses, the outside mode keeps it, and the split mode keeps both sides
// apart.
constexpr int kModeInside = CCutObjDlg::ModeInside;
constexpr int kModeOutside = CCutObjDlg::ModeOutside;
constexpr int kModeSplit = CCutObjDlg::ModeSplit;
// Cell size of the triangle grid of the fence's projection, in average edge lengths.
constexpr float kProjectionGridCells = 3.0f;

// Bit 1 stands for an empty first result and bit 2 for an empty second: both filled give 0, only
// the first filled gives 2, both empty give 3.
int ResultCode(bool firstEmpty, bool secondEmpty) { return (firstEmpty ? 1 : 0) | (secondEmpty ? 2 : 0); }

bool ValidMode(int mode) { return mode == kModeInside || mode == kModeOutside || mode == kModeSplit; }

// The fence in the plane of a view: x = right . p, y = up . p.
class ViewPlaneFence {
public:
    ViewPlaneFence(const COpenGLFunc& camera, const CObjPtCloud& fence)
    {
        // Both axes must be read before the loop below, because Project uses them.
        camera.GetRightVector(m_right);
        camera.GetUpVector(m_up);
        const size_t n = fence.m_vPoints.size();
        m_xs.resize(n);
        m_ys.resize(n);
        for (size_t i = 0; i < n; ++i)
            Project(fence.m_vPoints[i].x, fence.m_vPoints[i].y, fence.m_vPoints[i].z, m_xs[i], m_ys[i]);
        float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f;
        // An empty fence has no extremes to dereference, so its limits stay at zero.
        if (n > 0) {
            const auto [xLo, xHi] = std::minmax_element(m_xs.begin(), m_xs.end());
            const auto [yLo, yHi] = std::minmax_element(m_ys.begin(), m_ys.end());
            xMin = *xLo, xMax = *xHi, yMin = *yLo, yMax = *yHi;
        }
        m_bands = std::make_unique<orvena::pointcloud::PolygonBands>(m_xs.data(), m_ys.data(), static_cast<int>(n),
                                                                     xMin, xMax, yMin, yMax);
    }

    // Two dot products, so depth along the view drops out: with right = (1,0,0) and up = (0,1,0),
    // the point (3,4,5) lands on (3,4). Points behind one another therefore get the same answer.
    void Project(float x, float y, float z, float& u, float& v) const
    {
        u = m_right[0] * x + m_right[1] * y + m_right[2] * z;
        v = m_up[0] * x + m_up[1] * y + m_up[2] * z;
    }
    // 1 inside, 0 outside.
    int Inside(float x, float y, float z) const
    {
        float u, v;
        Project(x, y, z, u, v);
        return m_bands->Inside(u, v);
    }

private:
    float m_right[3] = {1.0f, 0.0f, 0.0f};
    float m_up[3] = {0.0f, 1.0f, 0.0f};
    std::vector<float> m_xs, m_ys;
    // Declared after the coordinate vectors whose data it was built from, so it is destroyed
    // before them.
    std::unique_ptr<orvena::pointcloud::PolygonBands> m_bands;
};

// The fence in a view's window pixels.
class PixelFence {
public:
    // Holds references, so the camera and the math core must outlive it. The fence is turned into
    // pixels once here, but tested positions only on each call, so the camera must not move in
    // between.
    PixelFence(const COpenGLFunc& camera, const CObjPtCloud& fence, const CORVAMathCore& math)
        : m_camera(camera), m_math(math)
    {
        for (const CORVAPt& p : fence.m_vPoints) {
            int x = 0, y = 0;
            camera.WorldToClient(p.x, p.y, p.z, x, y);
            m_xs.push_back(x);
            m_ys.push_back(y);
        }
        if (!m_xs.empty()) {
            const auto [xLo, xHi] = std::minmax_element(m_xs.begin(), m_xs.end());
            const auto [yLo, yHi] = std::minmax_element(m_ys.begin(), m_ys.end());
            m_xMin = *xLo, m_xMax = *xHi, m_yMin = *yLo, m_yMax = *yHi;
        }
    }
    // 1 inside, 0 outside; a position the camera cannot project is outside.
    int Inside(float x, float y, float z) const
    {
        int px = 0, py = 0;
        // The empty test comes first and also keeps the zero limits of an empty fence from being
        // used.
        if (m_xs.empty() || !m_camera.WorldToClient(x, y, z, px, py))
            return 0;
        // The test works on whole pixels, so positions that fall on the same pixel share one
        // answer.
        return m_math.IsPointInPolygon2DInt(px, py, m_xs.data(), m_ys.data(), static_cast<int>(m_xs.size()), m_xMin,
                                            m_xMax, m_yMin, m_yMax);
    }

private:
    const COpenGLFunc& m_camera;
    const CORVAMathCore& m_math;
    std::vector<int> m_xs, m_ys;
    int m_xMin = 0, m_xMax = 0, m_yMin = 0, m_yMax = 0;
};

// Indices run from 0 to count - 1: with 4 points, 3 passes and 4 fails. InsideCorners indexes
// without a check, so this test has to come before it.
bool ValidTriangle(const CORVAMeshTri& t, int32_t count)
{
    return t.i0 >= 0 && t.i1 >= 0 && t.i2 >= 0 && t.i0 < count && t.i1 < count && t.i2 < count;
}

// Sets every vertex tag of the mesh to its inside flag and puts the old tags
// back when it goes, however the cut ends.
class InsideFlagTags {
public:
    // While this object lives, a tag means 1 for inside and 0 for outside, and nothing else may
    // rely on the mesh's tags.
    InsideFlagTags(CObjTriMesh& mesh, const ViewPlaneFence& fence) : m_mesh(mesh), m_saved(mesh.m_vPoints.size())
    {
        for (size_t i = 0; i < m_saved.size(); ++i) {
            CORVAPt& p = mesh.m_vPoints[i];
            m_saved[i] = p.tag;
            p.tag = fence.Inside(p.x, p.y, p.z);
        }
    }
    // Writes back by position, so the mesh must not lose or reorder points during the cut.
    ~InsideFlagTags()
    {
        for (size_t i = 0; i < m_saved.size(); ++i)
            m_mesh.m_vPoints[i].tag = m_saved[i];
    }
    // A copy would restore the tags a second time, possibly over newer values.
    InsideFlagTags(const InsideFlagTags&) = delete;
    InsideFlagTags& operator=(const InsideFlagTags&) = delete;

    // The tags as they were before the cut, for extraction while the mesh itself still holds
    // flags.
    const std::vector<int32_t>& Saved() const { return m_saved; }

private:
    CObjTriMesh& m_mesh;
    std::vector<int32_t> m_saved;
};

// The sum of the inside flags (vertex tags) of the triangle's corners.
int InsideCorners(const CObjTriMesh& mesh, const CORVAMeshTri& t)
{
    // 0 means all corners are outside, 3 all inside, and 1 or 2 that the triangle straddles the
    // fence. Only corners count, so a fence lying wholly within one large triangle still gives 0.
    return mesh.m_vPoints[static_cast<size_t>(t.i0)].tag + mesh.m_vPoints[static_cast<size_t>(t.i1)].tag +
           mesh.m_vPoints[static_cast<size_t>(t.i2)].tag;
}

// One part of a triangle-cloud split, rebuilt with corners of its own.
void AppendTriangleCopy(CObjTriangCloud& scratch, const CSTLDuplexTriangle& source)
{
    CSTLDuplexPoint* corners[3] = {source.pA, source.pB, source.pC};
    CSTLDuplexPoint* copies[3];
    // Corners are not shared between copies: two triangles with a common edge produce 6 points
    // instead of 4. The caller welds coincident points afterwards to join them again.
    for (int k = 0; k < 3; ++k) {
        copies[k] = new CSTLDuplexPoint(corners[k]->x, corners[k]->y, corners[k]->z);
        scratch.AddPoint(copies[k]);
    }
    auto* triangle = new CSTLDuplexTriangle(copies[0], copies[1], copies[2]);
    triangle->SetNormal(source.nx, source.ny, source.nz);
    scratch.AddTriangle(triangle);
    // Each new corner belongs to this triangle alone, so its list gets exactly one entry.
    for (CSTLDuplexPoint* p : copies)
        p->triangles.push_back(triangle);
}

}   // namespace

// ---- clouds ---------------------------------------------------------------------------------

int CORVAEditFunc::SplitCloudByFence(const CObjPtCloud& source, CObjPtCloud& first, CObjPtCloud& second, int mode,
                                     const CObjPtCloud& fence)
{
    // Points are copied whole, so the normals flag goes with them; it is set before the checks and
    // thus also on results that stay empty.
    first.m_bHasNormals = source.m_bHasNormals;
    second.m_bHasNormals = source.m_bHasNormals;
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    // Without a view, a known mode or a fence, nothing is copied. Fresh results then give code 3,
    // which the command treats as no change.
    if (view && ValidMode(mode) && !fence.m_vPoints.empty()) {
        first.m_vPoints.reserve(source.m_vPoints.size());
        if (mode == kModeSplit)
            second.m_vPoints.reserve(source.m_vPoints.size());
        const ViewPlaneFence polygon(view->GetOpenGL(), fence);
        for (const CORVAPt& p : source.m_vPoints) {
            // Of 10 points with 4 inside, the inside mode puts 6 in first and the outside mode 4,
            // both with code 2 if second came in empty. The split mode puts 4 in first and 6 in
            // second, with code 0.
            const bool inside = polygon.Inside(p.x, p.y, p.z) == 1;
            if (mode == kModeInside) {
                if (!inside)
                    first.m_vPoints.push_back(p);
            } else if (inside) {
                first.m_vPoints.push_back(p);
            } else if (mode == kModeSplit) {
                second.m_vPoints.push_back(p);
            }
        }
    }
    first.ComputeBoundingBox();
    second.ComputeBoundingBox();
    return ResultCode(first.m_vPoints.empty(), second.m_vPoints.empty());
}

int CORVAEditFunc::SplitIndexedCloudByFence(const CObjPointCloud& source, CObjPointCloud& first, CObjPointCloud& second,
                                            int mode, const CObjPtCloud& fence)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (view && ValidMode(mode) && !fence.m_vPoints.empty()) {
        const PixelFence polygon(view->GetOpenGL(), fence, m_MathCore);
        // The cloud stores pointers and may hold null entries, which are skipped.
        for (const CORVAPoint* p : source.m_vPoints) {
            if (!p)
                continue;
            const bool inside = polygon.Inside(p->x, p->y, p->z) == 1;
            if (mode == kModeInside) {
                // The results get points of their own, made from the coordinates alone, and share
                // no pointers with the source.
                if (!inside)
                    first.AddNewPoint(p->x, p->y, p->z);
            } else if (inside) {
                first.AddNewPoint(p->x, p->y, p->z);
            } else if (mode == kModeSplit) {
                second.AddNewPoint(p->x, p->y, p->z);
            }
        }
    }
    first.ComputeBoundingBox();
    second.ComputeBoundingBox();
    return ResultCode(first.GetNumPoints() == 0, second.GetNumPoints() == 0);
}

// ---- triangle clouds ------------------------------------------------------------------------

int CORVAEditFunc::SplitTriangCloudByFence(CObjTriangCloud& source, CObjTriangCloud& first, CObjTriangCloud& second,
                                           int mode, const CObjPtCloud& fence)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (view && ValidMode(mode) && !fence.m_vPoints.empty()) {
        const PixelFence polygon(view->GetOpenGL(), fence, m_MathCore);
        // The flag replaces whatever state held and stays there after the split, unlike the mesh
        // tags, which are restored. All points must be flagged before the triangles add up their
        // corners.
        for (CSTLDuplexPoint* p : *source.m_pPoints)
            p->state = polygon.Inside(p->x, p->y, p->z);
        CObjTriangCloud firstPart(0, true), secondPart(0, true);
        for (const CSTLDuplexTriangle* t : *source.m_pTriangles) {
            // A triangle with two corners inside sums to 2: both cut modes drop it, and the split
            // mode puts it in second. So first never holds a straddling triangle.
            const int inside = t->pA->state + t->pB->state + t->pC->state;
            if (mode == kModeInside) {
                if (inside == 0)
                    AppendTriangleCopy(firstPart, *t);
            } else if (mode == kModeOutside) {
                if (inside == 3)
                    AppendTriangleCopy(firstPart, *t);
            } else if (inside == 3) {
                AppendTriangleCopy(firstPart, *t);
            } else {
                AppendTriangleCopy(secondPart, *t);
            }
        }
        // The scratch parts consist of loose triangles, and the weld turns them into the results.
        // A failed weld returns -1, which is none of the codes 0 to 3, so the command leaves the
        // source alone even if first was already filled.
        const std::pair<CObjTriangCloud*, CObjTriangCloud*> parts[] = {{&firstPart, &first}, {&secondPart, &second}};
        for (const auto& [part, result] : parts) {
            part->ComputeBoundingBox();
            // Taken over from the source before the weld, not measured on the loose triangles.
            part->SetMinSideLength(source.GetMinSideLength());
            CORVASTLStuff welder;
            welder.m_pDoc = m_pDoc;
            welder.m_pView = m_pView;
            welder.m_pApp = m_pApp;
            // The weld has shown its message; a part that could not be welded is no result.
            if (welder.MergeCoincidentPoints(*part, *result) != 0)
                return -1;
        }
    }
    return ResultCode(first.GetNumPoints() == 0, second.GetNumPoints() == 0);
}

// ---- meshes ---------------------------------------------------------------------------------

int CORVAEditFunc::SplitMeshByFence(CObjTriMesh& source, CObjTriMesh& first, CObjTriMesh& second, int mode,
                                    const CObjPtCloud& fence)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!view || !ValidMode(mode) || fence.m_vPoints.empty())
        return ResultCode(first.m_vPoints.empty(), second.m_vPoints.empty());
    const ViewPlaneFence polygon(view->GetOpenGL(), fence);
    // Must stay alive until both extractions are done, since corner sums and the saved tags come
    // from it.
    const InsideFlagTags flags(source, polygon);
    const int32_t count = static_cast<int32_t>(source.m_vPoints.size());
    // Seeds are the candidates for removal: triangles fully inside in the inside mode, fully
    // outside otherwise. Straddling triangles never qualify.
    const int seedCorners = mode == kModeInside ? 3 : 0;
    std::vector<CORVAMeshTri*> seeds;
    // The lists hold pointers into the source's triangle vector, so that vector must not grow or
    // be reordered before the extractions.
    for (CORVAMeshTri& t : source.m_vTriangles)
        if (ValidTriangle(t, count) && InsideCorners(source, t) == seedCorners)
            seeds.push_back(&t);
    std::vector<uint8_t> marked(source.m_vTriangles.size(), 0);
    // Candidates pass through the visibility test before anything is marked. Without candidates
    // the test is skipped and all valid triangles are kept.
    if (!seeds.empty()) {
        CObjTriMesh seedMesh;
        source.ExtractSubMesh(seeds, seedMesh);
        std::vector<int32_t> visible;
        CollectVisiblePartTriangles(seedMesh, visible);
        for (const int32_t t : visible)
            if (t >= 0 && static_cast<size_t>(t) < marked.size())
                marked[static_cast<size_t>(t)] = 1;
    }
    std::vector<CORVAMeshTri*> kept, removed;
    kept.reserve(source.m_vTriangles.size());
    for (size_t i = 0; i < source.m_vTriangles.size(); ++i) {
        CORVAMeshTri& t = source.m_vTriangles[i];
        // Triangles with a bad index go into neither list, so they appear in neither result.
        if (!ValidTriangle(t, count))
            continue;
        (marked[i] ? removed : kept).push_back(&t);
    }
    // The saved tags are passed along because the mesh's own tags hold inside flags at this
    // moment.
    source.ExtractSubMeshWithVertexMap(kept, first, flags.Saved());
    // The cut modes discard the removed triangles; second then stays as it came in.
    if (mode == kModeSplit)
        source.ExtractSubMeshWithVertexMap(removed, second, flags.Saved());
    return ResultCode(first.m_vPoints.empty(), second.m_vPoints.empty());
}

// Sorts by corner sums alone, with no visibility test, so the fence acts through the full depth of
// the mesh. Straddling triangles, with a sum of 1 or 2, are lost in both cut modes and go to
// second in the split mode, whereas SplitMeshByFence keeps them in first.
int CORVAEditFunc::SplitMeshByFenceSimple(CObjTriMesh& source, CObjTriMesh& first, CObjTriMesh& second, int mode,
                                          const CObjPtCloud& fence)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!view || !ValidMode(mode) || fence.m_vPoints.empty())
        return ResultCode(first.m_vPoints.empty(), second.m_vPoints.empty());
    const ViewPlaneFence polygon(view->GetOpenGL(), fence);
    const InsideFlagTags flags(source, polygon);
    const int32_t count = static_cast<int32_t>(source.m_vPoints.size());
    std::vector<CORVAMeshTri*> firstList, secondList;
    for (CORVAMeshTri& t : source.m_vTriangles) {
        if (!ValidTriangle(t, count))
            continue;
        const int inside = InsideCorners(source, t);
        if (mode == kModeInside) {
            if (inside == 0)
                firstList.push_back(&t);
        } else if (inside == 3) {
            firstList.push_back(&t);
        } else if (mode == kModeSplit) {
            secondList.push_back(&t);
        }
    }
    source.ExtractSubMeshWithVertexMap(firstList, first, flags.Saved());
    if (mode == kModeSplit)
        source.ExtractSubMeshWithVertexMap(secondList, second, flags.Saved());
    return ResultCode(first.m_vPoints.empty(), second.m_vPoints.empty());
}

// Projects the fence points onto the mesh and has the curve through the hits traced into first.
// Nothing is written to second; it only takes part in the result code, so an empty one always adds
// 2.
int CORVAEditFunc::CutMeshAlongProjectedFence(CObjTriMesh& mesh, CObjTriMesh& first, CObjTriMesh& second,
                                              const CObjPtCloud& fence)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    // The cell size follows the mesh's resolution: an average edge of 0.5 asks for cells of 1.5.
    // No grid means no trace.
    CORVAMeshGrid* grid = mesh.GetMeshGrid(kProjectionGridCells * mesh.GetAverageEdgeLength());
    if (view && grid && fence.m_vPoints.size() > 1) {
        float direction[3];
        view->GetViewDirection(direction);
        // The rays run against the view direction, starting at the fence points.
        for (float& d : direction)
            d = -d;
        CObjPtCloud curve;
        // The last fence point casts no ray: 5 points give 4 rays. The size check above guarantees
        // at least one.
        for (size_t i = 0; i + 1 < fence.m_vPoints.size(); ++i) {
            const CORVAPt& p = fence.m_vPoints[i];
            const float start[3] = {p.x, p.y, p.z};
            // Stays -1 on a miss. Such fence points are skipped, so the curve may have fewer
            // points than the fence, or none.
            int triangle = -1;
            float hit[3] = {0.0f, 0.0f, 0.0f};
            grid->IntersectRay(start, direction, triangle, hit, nullptr);
            if (triangle < 0 || static_cast<size_t>(triangle) >= mesh.m_vTriangles.size())
                continue;
            const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
            const float normal[3] = {t.nx, t.ny, t.nz};
            curve.AddPoint(CORVAPt::At(hit, 0, normal));
        }
        // Each curve point was added with the normal of the triangle it hit, so the flag holds for
        // the whole curve.
        curve.m_bHasNormals = 1;
        curve.ComputeBoundingBox();
        CORVAMeshFunc meshFunc;
        meshFunc.m_pDoc = m_pDoc;
        meshFunc.m_pView = m_pView;
        meshFunc.TraceCurveOnMeshBySections(mesh, first, curve);
    }
    return ResultCode(first.m_vPoints.empty(), second.m_vPoints.empty());
}

// ---- the command ----------------------------------------------------------------------------

void CORVAEditFunc::CutObjectsByFence(const std::vector<CORVAObject*>& objects, const CObjPtCloud& fence)
{
    // Fewer than three points enclose no area, so the dialog does not even open.
    if (fence.m_vPoints.size() < 3)
        return;
    CCutObjDlg dialog;
    dialog.m_nCutMode = CCutObjDlg::ModeInside;
    dialog.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dialog.DoModal())
        return;
    CORVADoc* doc = m_pDoc;
    // An answer without a mode says nothing about what to keep.
    if (!doc || !ValidMode(dialog.m_nCutMode))
        return;
    const int mode = dialog.m_nCutMode;
    // Any nonzero answer becomes 1, the form in which it is passed to AddObject.
    const int keep = dialog.m_nKeepOldData != 0 ? 1 : 0;

    // The source is only borrowed, while both results are owned here until the document takes
    // them. Results that are never added are freed with the list.
    struct Cut {
        CORVAObject* source;
        std::unique_ptr<CORVAObject> first, second;
        int code;
    };
    // All cuts are computed before the document changes. If the third object fails, the results of
    // the first two are dropped and the document stays as it was.
    std::vector<Cut> cuts;
    {
        orvena::document::ScopedViewWaitCursor wait(orvena::document::ActiveViewOf(*this));
        try {
            for (CORVAObject* object : objects) {
                if (!object)
                    continue;
                Cut cut{object, nullptr, nullptr, 3};
                // The kind decides the static_cast below, so each kind value must match its class
                // exactly.
                switch (object->GetKind()) {
                case kindPtCloud: {
                    auto a = std::make_unique<CObjPtCloud>(), b = std::make_unique<CObjPtCloud>();
                    cut.code = SplitCloudByFence(static_cast<CObjPtCloud&>(*object), *a, *b, mode, fence);
                    cut.first = std::move(a);
                    cut.second = std::move(b);
                    break;
                }
                case kindPointCloud: {
                    auto a = std::make_unique<CObjPointCloud>(0, 1), b = std::make_unique<CObjPointCloud>(0, 1);
                    cut.code = SplitIndexedCloudByFence(static_cast<CObjPointCloud&>(*object), *a, *b, mode, fence);
                    cut.first = std::move(a);
                    cut.second = std::move(b);
                    break;
                }
                case kindTriangCloud: {
                    auto a = std::make_unique<CObjTriangCloud>(0, true);
                    auto b = std::make_unique<CObjTriangCloud>(0, true);
                    cut.code = SplitTriangCloudByFence(static_cast<CObjTriangCloud&>(*object), *a, *b, mode, fence);
                    cut.first = std::move(a);
                    cut.second = std::move(b);
                    break;
                }
                case kindTriMesh: {
                    auto a = std::make_unique<CObjTriMesh>(), b = std::make_unique<CObjTriMesh>();
                    cut.code = SplitMeshByFence(static_cast<CObjTriMesh&>(*object), *a, *b, mode, fence);
                    cut.first = std::move(a);
                    cut.second = std::move(b);
                    break;
                }
                default:
                    // Continues the object loop, not the switch, so objects of other kinds get no
                    // entry and stay untouched.
                    continue;
                }
                cuts.push_back(std::move(cut));
            }
        } catch (...) {
            // Escape in the visibility test, or its failure (logged there):
            // no result, no message, and the undo step of the last command stays.
            return;
        }

        doc->BeginUndoStep("Cut");
        const std::string single = mode == kModeSplit ? "Split" : "Cut";
        for (Cut& cut : cuts) {
            CORVAObject* source = cut.source;
            // Read up front, so the source need not be looked at again once AddObject has been
            // called with it.
            const int displayMode = source->GetDisplayMode();
            // Ownership passes to the document on release. Status and display mode are set
            // afterwards through the plain pointer, so they replace any values given on adding.
            auto add = [&](std::unique_ptr<CORVAObject> result, int keepSource, const std::string& status) {
                CORVAObject* added = result.release();
                doc->AddObject(source, added, keepSource);
                added->SetStatus(status);
                added->SetDisplayMode(displayMode);
                return added;
            };
            switch (cut.code) {
            case 0: {
                // The first part is added with 1 whatever the user chose, because the source is
                // needed again as an argument for the second. Only that last call carries the real
                // choice.
                add(std::move(cut.first), 1, "Split");
                CORVAObject* outside = add(std::move(cut.second), keep, "Split_2");
                // The index is the part's own id, read after it has been added to the document.
                outside->SetMosaicIndex(outside->GetId());
                break;
            }
            // Only second has content, as when a split finds nothing inside the fence. The one
            // result gets the plain status, without the _2 ending.
            case 1:
                add(std::move(cut.second), keep, single);
                break;
            case 2:
                add(std::move(cut.first), keep, single);
                break;
            default:
                // Nothing left, or a part that could not be built: the source stays.
                break;
            }
        }
    }
    // Runs once after all parts are in, since parts of one source or of several may have ended up
    // with equal names.
    doc->GetObjects().MakeDisplayNamesUnique();
    doc->UpdateAllViews(1);
}
