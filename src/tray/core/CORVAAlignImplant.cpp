/*
 * Moves implants onto a fixed target frame by finding a circular border curve, deriving a centre,
 * axis and reference direction from it and applying the resulting rigid transform to a copy. The
 * commands run border search, frame detection, display and copying in that order for each selected
 * object, and a failure skips just that object. The border searches differ in which loops they
 * gather, but those that can succeed share one radius test. Loops and patches are raw pointers
 * owned by the search that requested them, and the winning curve is copied out before they are
 * deleted. Triangle and vertex tags of the mesh serve as working storage.
 */
#include "tray/core/CORVAAlignImplant.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAQTrafo.h"
#include "fitting/CCalcFitCircle.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"

namespace {

// 89 and 91 degrees in radians.
constexpr float RightAngleLow = 1.553343f;
// DetectImplantFrame accepts both bounds themselves, while ShowRightAngleEdges excludes them.
constexpr float RightAngleHigh = 1.5882497f;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Squared distance, so the caller compares it with a squared limit and needs no root.
float Distance2(const CORVAPt& p, const float* c)
{
    const float dx = p.x - c[0], dy = p.y - c[1], dz = p.z - c[2];
    return dx * dx + dy * dy + dz * dz;
}

// Frees the clouds as well as emptying the list; clear alone would leak them, since the vector
// holds raw pointers.
void DeleteAll(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* c : clouds)
        delete c;
    clouds.clear();
}

void DeleteAll(std::vector<CObjTriMesh*>& meshes)
{
    for (CObjTriMesh* m : meshes)
        delete m;
    meshes.clear();
}

void ShowError() { orvena::platform::Ui().Message("Error aligning implant!"); }

}   // namespace

CORVAAlignImplant::CORVAAlignImplant() = default;
CORVAAlignImplant::~CORVAAlignImplant() = default;

// ---- the commands ---------------------------------------------------------------------

void CORVAAlignImplant::AddAligned(CORVAObject& source, const float* rotation, const float* translation)
{
    // The copy has to be made as its concrete type. An object that is neither mesh nor cloud
    // returns here with nothing added.
    std::unique_ptr<CORVAObject> moved;
    if (auto* mesh = dynamic_cast<CObjTriMesh*>(&source))
        moved = std::make_unique<CObjTriMesh>(*mesh);
    else if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source))
        moved = std::make_unique<CObjPtCloud>(*cloud);
    else
        return;
    const float* R = rotation;
    CORVAQTrafo trafo;
    // The rotation is stored row by row but passed column by column: R[0], R[3], R[6] are the
    // first column. Passing it in storage order would apply the transposed, that is the inverse,
    // rotation.
    trafo.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], translation[0], translation[1],
                        translation[2]);
    moved->Transform(trafo);
    CORVAObject* added = moved.release();
    m_pDoc->AddObject(&source, added, 1);
    added->SetStatus("Aligned");
}

void CORVAAlignImplant::AlignImplant(const std::vector<CORVAObject*>& selection)
{
    if (m_pDoc == nullptr)
        return;
    static const float targetPoint[3] = {0.0f, 0.001f, 0.0f};
    static const float targetAxis[3] = {0.0f, 1.0f, 0.0f};
    static const float targetReference[3] = {-1.0f, 0.0f, 0.0f};
    // Opened once before the loop, so the copies of the whole selection belong to one undo step.
    m_pDoc->BeginUndoStep("Align Implant");
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor cursor(orvena::document::ActiveViewOf(*this));
    for (CORVAObject* object : selection) {
        if (object == nullptr)
            continue;
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        // Declared inside the loop so that each implant starts with an empty border. R and t hold
        // values only once ShowImplantFrame has returned 0.
        CObjPtCloud border;
        float R[9], t[3];
        // The order of the tests matters: the mesh is dereferenced only after the null check, and
        // the frame is detected only on a border that was found.
        if (mesh == nullptr || FindCircularBorder(*mesh, border, BorderRadius) != 0 ||
            ShowImplantFrame(border, nullptr, targetPoint, targetAxis, targetReference, R, t) != 0) {
            ShowError();
            continue;
        }
        AddAligned(*mesh, R, t);
    }
}

void CORVAAlignImplant::AlignImplantClouds(const std::vector<CORVAObject*>& selection)
{
    if (m_pDoc == nullptr)
        return;
    static const float targetPoint[3] = {0.0f, 0.84f, 0.0f};
    static const float targetAxis[3] = {0.0f, 1.0f, 0.0f};
    static const float targetReference[3] = {-1.0f, 0.0f, 0.0f};
    m_pDoc->BeginUndoStep("Align Implant");
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor cursor(orvena::document::ActiveViewOf(*this));
    for (CORVAObject* object : selection) {
        if (object == nullptr)
            continue;
        auto* cloud = dynamic_cast<CObjPtCloud*>(object);
        float R[9], t[3];
        // The cloud serves as the border itself, so no radius is searched for and frame detection
        // alone decides whether it fits.
        if (cloud == nullptr ||
            ShowImplantFrame(*cloud, nullptr, targetPoint, targetAxis, targetReference, R, t) != 0) {
            ShowError();
            continue;
        }
        AddAligned(*cloud, R, t);
    }
}

// ---- the frame --------------------------------------------------------------------------

int CORVAAlignImplant::ShowImplantFrame(CObjPtCloud& curve, CObjTriMesh* /*result*/, const float* targetPoint,
                                        const float* targetAxis, const float* targetReference, float* rotation,
                                        float* translation)
{
    float c[3], a[3], r[3];
    // Leaving here keeps rotation and translation unwritten and the view unchanged.
    if (DetectImplantFrame(curve, c, a, r) != 0)
        return -1;
    // The reference made exactly perpendicular to the axis, so that the
    // transform between the frames is rigid.
    const float ar = Dot(a, r);
    // Subtracts the part of r that runs along the unit axis a. With a = (0, 1, 0) and r =
    // (-0.99995, 0.01, 0), ar is 0.01 and rp becomes (-0.99995, 0, 0), which normalizes to (-1, 0,
    // 0).
    float rp[3] = {r[0] - ar * a[0], r[1] - ar * a[1], r[2] - ar * a[2]};
    // The length cannot vanish: r lies within 1 degree of perpendicular to a, so rp is at least
    // sin 89 = 0.9998 long.
    m_pMathCore->Normalize(rp[0], rp[1], rp[2]);
    float R[9], t[3];
    m_pMathCore->ComputeTransformBetweenAxisPairs(c, targetPoint, a, targetAxis, rp, targetReference, R, t);
    // Both outputs are optional; AlignImplantByType passes neither and wants just the display.
    if (rotation != nullptr)
        std::copy(R, R + 9, rotation);
    if (translation != nullptr)
        std::copy(t, t + 3, translation);

    // The markers show the frame where it was detected, not at the target, and the reference line
    // uses the measured r rather than the corrected rp.
    if (CORVAView* view = orvena::document::ActiveViewOf(*this)) {
        view->AddTemporaryCloud(curve, 3, 0, 0);
        view->AddMarkerPoint(c, 5.0f, 2);
        const float axisEnd[3] = {c[0] + 10.0f * a[0], c[1] + 10.0f * a[1], c[2] + 10.0f * a[2]};
        view->AddMarkerLine(c, axisEnd, 3.0f, 1);
        const float refEnd[3] = {c[0] + 5.0f * r[0], c[1] + 5.0f * r[1], c[2] + 5.0f * r[2]};
        view->AddMarkerLine(c, refEnd, 3.0f, 5);
    }
    return 0;
}

int CORVAAlignImplant::DetectImplantFrame(CObjPtCloud& curve, float* centre, float* axis, float* reference)
{
    const int n = curve.GetNumPoints();
    if (n < 3)
        return -1;
    float c[3], a[3], rho = -1.0f;
    // A radius still at -1 means that no circle was fitted; c and a are then unwritten and must
    // not be used.
    FitSmallestTripleCircle(curve, c, a, &rho);
    if (rho < 0.0f)
        return -1;

    float m[3] = {0.0f, 0.0f, 0.0f};
    // The circle's normal may point to either side. The summed point normals settle it: if the
    // axis has a positive dot product with them it is reversed, so that it runs against them.
    for (const CORVAPt& p : curve.m_vPoints) {
        m[0] += p.nx;
        m[1] += p.ny;
        m[2] += p.nz;
    }
    m_pMathCore->Normalize(m[0], m[1], m[2]);
    if (Dot(m, a) > 0.0f)
        for (float& v : a)
            v = -v;

    // Points up to 0.01 outside the circle still count as on it. For rho = 1.704 the limit is
    // 1.714, squared about 2.938. There is no lower limit, so points inside the circle count too.
    const float limit2 = (rho + 0.01f) * (rho + 0.01f);
    std::vector<char> near(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        near[static_cast<size_t>(i)] = Distance2(curve.m_vPoints[static_cast<size_t>(i)], c) < limit2 ? 1 : 0;
    int p1 = -1, p2 = -1;
    // p1 is the last near point before the gap and p2 the first one after it, with indices
    // wrapping round. Flags 1 1 0 0 1 1 give p1 = 1 and p2 = 4; a gap across the start, 0 1 1 1 0,
    // gives p1 = 3 and p2 = 1.
    for (int i = 0; i < n && p1 < 0; ++i)
        if (near[static_cast<size_t>(i)] && !near[static_cast<size_t>((i + 1) % n)])
            p1 = i;
    for (int i = 0; i < n && p2 < 0; ++i)
        if (!near[static_cast<size_t>(i)] && near[static_cast<size_t>((i + 1) % n)])
            p2 = (i + 1) % n;
    // A curve whose points are all near, or all far, has no change between the two and so no
    // reference direction.
    if (p1 < 0 || p2 < 0)
        return -1;
    const CORVAPt& P1 = curve.m_vPoints[static_cast<size_t>(p1)];
    const CORVAPt& P2 = curve.m_vPoints[static_cast<size_t>(p2)];
    // From the centre to the midpoint between the two edges of the gap.
    float r[3] = {(P1.x + P2.x) * 0.5f - c[0], (P1.y + P2.y) * 0.5f - c[1], (P1.z + P2.z) * 0.5f - c[2]};
    m_pMathCore->Normalize(r[0], r[1], r[2]);
    const float angle = m_pMathCore->AngleBetweenVectors(a, r);
    // Written as a negated range so that a NaN angle is rejected as well.
    if (!(angle >= RightAngleLow && angle <= RightAngleHigh))
        return -1;
    // Outputs are written after the last test, so a failed call leaves the caller's arrays as they
    // were.
    std::copy(c, c + 3, centre);
    std::copy(a, a + 3, axis);
    std::copy(r, r + 3, reference);
    return 0;
}

void CORVAAlignImplant::FitSmallestTripleCircle(const CObjPtCloud& curve, float* centre, float* normal, float* radius)
{
    *radius = -1.0f;
    const int n = curve.GetNumPoints();
    // The three points of a triple lie a third of the curve apart. With n = 10, k is 3 and the
    // triples are (0, 3, 6), (1, 4, 7) and (2, 5, 8); point 9 is not used. With n below 3, k is 0
    // and the loop does not run.
    const int k = n / 3;
    bool found = false;
    float best = 0.0f, bestCentre[3] = {0, 0, 0}, bestNormal[3] = {0, 0, 1};
    for (int i = 0; i < k; ++i) {
        CObjPtCloud triple;
        triple.AddPoint(curve.m_vPoints[static_cast<size_t>(i)]);
        triple.AddPoint(curve.m_vPoints[static_cast<size_t>(i + k)]);
        triple.AddPoint(curve.m_vPoints[static_cast<size_t>(i + 2 * k)]);
        CCalcFitCircle fit;
        float c[3], rad = 0.0f, nrm[3];
        // A triple that gives no usable circle is passed over and does not end the search.
        if (fit.FitCircle(triple, c, &rad, nrm) != 0 || !std::isfinite(rad) || rad <= 0.0f)
            continue;
        // Smallest first; of equal radii the first fitted stays.
        if (!found || rad < best) {
            found = true;
            best = rad;
            std::copy(c, c + 3, bestCentre);
            std::copy(nrm, nrm + 3, bestNormal);
        }
    }
    if (!found)
        return;
    *radius = best;
    std::copy(bestCentre, bestCentre + 3, centre);
    std::copy(bestNormal, bestNormal + 3, normal);
}

// ---- border searches ----------------------------------------------------------------------

bool CORVAAlignImplant::FirstMatchingLoop(const std::vector<CObjPtCloud*>& loops, CObjPtCloud& curve, float radius)
{
    for (CObjPtCloud* loop : loops) {
        float c[3], nrm[3], rho = -1.0f;
        FitSmallestTripleCircle(*loop, c, nrm, &rho);
        // For a radius of 1.704, rho must lie between 1.654 and 1.754. The -1 of a failed fit
        // falls outside. The first loop in range wins, even if a later one is closer.
        if (rho > radius - RadiusWindow && rho < radius + RadiusWindow) {
            // A copy is needed because the callers delete their loops right after this search.
            curve = *loop;
            return true;
        }
    }
    return false;
}

int CORVAAlignImplant::FindCircularBorder(CObjTriMesh& mesh, CObjPtCloud& curve, float radius)
{
    mesh.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(mesh, loops, 0);
    const bool found = FirstMatchingLoop(loops, curve, radius);
    DeleteAll(loops);
    return found ? 0 : -1;
}

int CORVAAlignImplant::FindCircleOnPlanarPatches(CObjTriMesh& mesh, CObjPtCloud& curve, float radius)
{
    std::vector<CObjTriMesh*> patches;
    // Nothing was appended when this fails, so there are no patches to free.
    if (SplitIntoPlanarPatches(mesh, patches, 50) != 0)
        return -1;
    bool found = false;
    for (CObjTriMesh* patch : patches) {
        patch->EnsureMeshEdges();
        std::vector<CObjPtCloud*> loops;
        CORVAMeshFunc().GetMeshBoundaries(*patch, loops, 0);
        // A flat patch with a hole has at least two loops, its outline and the hole's rim. Patches
        // with one loop are left to FindCircularBorderHalf.
        if (loops.size() >= 2)
            found = FirstMatchingLoop(loops, curve, radius);
        // Freed before the break, so that the loops of the matching patch are released too.
        DeleteAll(loops);
        if (found)
            break;
    }
    DeleteAll(patches);
    return found ? 0 : -1;
}

int CORVAAlignImplant::ShowRightAngleEdges(CObjTriMesh& mesh, CObjPtCloud& /*curve*/)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    std::vector<char> marked(mesh.m_vPoints.size(), 0);
    const int nt = mesh.GetNumTriangles();
    std::vector<CORVAMeshTri*> adjacent;
    // Without edge data the loop does not run and the vertices all end up with tag 0.
    for (int t = 0; t < nt && edges != nullptr; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        adjacent.clear();
        edges->GetAdjacentTriangles(t, adjacent);
        const float n0[3] = {tri.nx, tri.ny, tri.nz};
        // The marking relies on neighbour k lying across the edge from corner k to corner k + 1. A
        // null entry is skipped, since there is no second normal to compare.
        for (int k = 0; k < 3 && k < static_cast<int>(adjacent.size()); ++k) {
            const CORVAMeshTri* other = adjacent[static_cast<size_t>(k)];
            if (other == nullptr)
                continue;
            const float n1[3] = {other->nx, other->ny, other->nz};
            const float angle = m_pMathCore->AngleBetweenVectors(n0, n1);
            if (angle > RightAngleLow && angle < RightAngleHigh) {
                marked[static_cast<size_t>(tri.Corner(k))] = 1;
                marked[static_cast<size_t>(tri.Corner((k + 1) % 3))] = 1;
            }
        }
    }
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        CORVAPt& p = mesh.m_vPoints[i];
        // Overwrites the tag of each vertex, also when no view is active and no marker is drawn.
        p.tag = marked[i] ? 1 : 0;
        if (marked[i] && view != nullptr) {
            const float pos[3] = {p.x, p.y, p.z};
            view->AddMarkerPoint(pos, 4.0f, 1);
        }
    }
    return -1;
}

int CORVAAlignImplant::FindCircularBorderHalf(CObjTriMesh& mesh, CObjPtCloud& curve, float radius)
{
    std::vector<CObjTriMesh*> patches;
    if (SplitIntoPlanarPatches(mesh, patches, 50) != 0)
        return -1;
    bool found = false;
    for (CObjTriMesh* patch : patches) {
        patch->EnsureMeshEdges();
        std::vector<CObjPtCloud*> loops;
        CORVAMeshFunc().GetMeshBoundaries(*patch, loops, 0);
        // Here the circle is taken to be one part of a patch's single outline, so the outline is
        // split at its corners before the radius test.
        if (loops.size() == 1) {
            CObjPtCloud first, second;
            // The first chain is tested before the second. Both are local objects, so the
            // temporary list owns nothing and must not go through DeleteAll.
            if (SplitLoopAtCorners(*loops[0], first, second) == 0)
                found = FirstMatchingLoop({&first, &second}, curve, radius);
        }
        DeleteAll(loops);
        if (found)
            break;
    }
    DeleteAll(patches);
    return found ? 0 : -1;
}

int CORVAAlignImplant::SplitIntoPlanarPatches(CObjTriMesh& mesh, std::vector<CObjTriMesh*>& patches,
                                              int minimumTriangles)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const int nt = mesh.GetNumTriangles();
    // A tag of -1 means not yet assigned; leftover tags would make the fill skip triangles.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = -1;
    constexpr float OneDegree = 0.017453292f;
    int patchCount = 0;
    std::vector<int> stack;
    std::vector<CORVAMeshTri*> adjacent;
    // Neighbours come as pointers into this array, and their distance from base is the index. The
    // triangle vector must not be resized while the fill runs.
    CORVAMeshTri* base = mesh.m_vTriangles.data();
    for (int seed = 0; seed < nt && edges != nullptr; ++seed) {
        if (mesh.m_vTriangles[static_cast<size_t>(seed)].tag != -1)
            continue;
        const int p = patchCount++;
        const CORVAMeshTri& s = mesh.m_vTriangles[static_cast<size_t>(seed)];
        // Neighbours are compared with the seed's normal, not with that of the triangle they were
        // reached from. Along a surface bending 0.8 degrees per triangle, the first neighbour
        // joins and the second, at 1.6 degrees, does not; otherwise a gentle curve would merge
        // into one patch.
        const float ns[3] = {s.nx, s.ny, s.nz};
        stack.assign(1, seed);
        while (!stack.empty()) {
            const int t = stack.back();
            stack.pop_back();
            // The tag is set on removal from the stack, so a triangle can be pushed more than
            // once. It gets the same number each time, because the stack is emptied before the
            // next seed.
            mesh.m_vTriangles[static_cast<size_t>(t)].tag = p;
            adjacent.clear();
            edges->GetAdjacentTriangles(t, adjacent);
            for (CORVAMeshTri* other : adjacent) {
                if (other == nullptr || other->tag != -1)
                    continue;
                const float no[3] = {other->nx, other->ny, other->nz};
                if (m_pMathCore->AngleBetweenVectors(ns, no) < OneDegree)
                    stack.push_back(static_cast<int>(other - base));
            }
        }
    }
    // One list per patch number, filled in a single pass over the triangles.
    std::vector<std::vector<CORVAMeshTri*>> members(static_cast<size_t>(patchCount));
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        if (tri.tag >= 0)
            members[static_cast<size_t>(tri.tag)].push_back(&tri);
    const size_t before = patches.size();
    for (const auto& list : members) {
        // The limit is exclusive: with a minimum of 50, a patch of 50 triangles is dropped and one
        // of 51 kept.
        if (static_cast<int>(list.size()) <= minimumTriangles)
            continue;
        auto patch = std::make_unique<CObjTriMesh>();
        mesh.ExtractSubMesh(list, *patch);
        patches.push_back(patch.release());
    }
    // Compared with the size on entry, because the list may already hold patches of the caller.
    return patches.size() > before ? 0 : -1;
}

int CORVAAlignImplant::SplitLoopAtCorners(const CObjPtCloud& loop, CObjPtCloud& first, CObjPtCloud& second)
{
    const int n = loop.GetNumPoints();
    if (n < 3)
        return -1;
    constexpr float Sixty = 1.0471976f;
    std::vector<int> corners;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = loop.m_vPoints[static_cast<size_t>(i)];
        // The index wraps, so the first and last points of the loop are neighbours.
        const CORVAPt& q = loop.m_vPoints[static_cast<size_t>((i + n - 1) % n)];
        const CORVAPt& s = loop.m_vPoints[static_cast<size_t>((i + 1) % n)];
        float u[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
        float v[3] = {s.x - p.x, s.y - p.y, s.z - p.z};
        // A point without a usable direction to one of its neighbours has no angle and cannot be a
        // corner.
        if (m_pMathCore->Normalize(u[0], u[1], u[2]) != 0 || m_pMathCore->Normalize(v[0], v[1], v[2]) != 0)
            continue;
        // The angle is the opening seen from the point: 180 degrees on a straight run and 90 at a
        // square corner, neither of which counts. Only sharper tips do, such as where an arc meets
        // its chord at a shallow angle.
        if (m_pMathCore->AngleBetweenVectors(u, v) < Sixty)
            corners.push_back(i);
    }
    if (corners.size() != 2)
        return -1;
    const int i1 = corners[0], i2 = corners[1];
    first.Clear();
    second.Clear();
    // Both corners go into both chains. With n = 8 and corners 2 and 5, the first chain is 2, 3,
    // 4, 5 and the second 5, 6, 7, 0, 1, 2.
    for (int i = i1; i <= i2; ++i)
        first.AddPoint(loop.m_vPoints[static_cast<size_t>(i)]);
    // The end is tested after the point is added, so that corner i1 closes the second chain.
    for (int i = i2;; i = (i + 1) % n) {
        second.AddPoint(loop.m_vPoints[static_cast<size_t>(i)]);
        if (i == i1)
            break;
    }
    return 0;
}

// ---- variants without a command ---------------------------------------------------------------

// The border of the implant's head by method 0 (circle on planar patches), 1
// (right-angle edges), 2 (circular border) or 3 (half border): 0 when found.
int CORVAAlignImplant::FindBorderByMethod(CObjTriMesh& mesh, CObjPtCloud& border, float radius, int method)
{
    switch (method) {
    case 0:
        return FindCircleOnPlanarPatches(mesh, border, radius);
    case 1:
        // This method only tags and marks edges and returns -1, so both callers stop after it
        // without a frame.
        return ShowRightAngleEdges(mesh, border);
    case 2:
        return FindCircularBorder(mesh, border, radius);
    case 3:
        return FindCircularBorderHalf(mesh, border, radius);
    default:
        return -1;
    }
}

int CORVAAlignImplant::AlignImplantByType(CObjTriMesh& mesh, CObjTriMesh* result, float radius,
                                          const float* targetPoint, const float* targetAxis,
                                          const float* targetReference, int method)
{
    CObjPtCloud border;
    if (FindBorderByMethod(mesh, border, radius, method) != 0)
        return -1;
    // No transform is requested, so success means that the frame was detected and, with an active
    // view, shown; no moved copy is added.
    return ShowImplantFrame(border, result, targetPoint, targetAxis, targetReference);
}

int CORVAAlignImplant::ComputeImplantTransform(CObjTriMesh& mesh, float radius, float targetHeight, float* rotation,
                                               float* translation, int method)
{
    CObjPtCloud border;
    if (FindBorderByMethod(mesh, border, radius, method) != 0)
        return -1;
    float c[3], a[3], r[3];
    if (DetectImplantFrame(border, c, a, r) != 0)
        return -1;
    const float ar = Dot(a, r);
    // The same correction as in ShowImplantFrame, repeated because this variant draws no frame.
    float rp[3] = {r[0] - ar * a[0], r[1] - ar * a[1], r[2] - ar * a[2]};
    m_pMathCore->Normalize(rp[0], rp[1], rp[2]);
    // A height of 0.001 gives the target of AlignImplant, and 0.84 that of AlignImplantClouds.
    const float targetPoint[3] = {0.0f, targetHeight, 0.0f};
    const float targetAxis[3] = {0.0f, 1.0f, 0.0f};
    const float targetReference[3] = {-1.0f, 0.0f, 0.0f};
    // The results go straight into the caller's arrays, so these must have room for 9 and 3
    // floats.
    m_pMathCore->ComputeTransformBetweenAxisPairs(c, targetPoint, a, targetAxis, rp, targetReference, rotation,
                                                  translation);
    return 0;
}

int CORVAAlignImplant::ShowTaggedPoints(const CObjPtCloud& cloud)
{
    // The result is the same whether or not a view was active and points were marked.
    if (CORVAView* view = orvena::document::ActiveViewOf(*this))
        for (const CORVAPt& p : cloud.m_vPoints)
            if (p.tag == 1) {
                const float pos[3] = {p.x, p.y, p.z};
                view->AddMarkerPoint(pos, 4.0f, 1);
            }
    return -1;
}
