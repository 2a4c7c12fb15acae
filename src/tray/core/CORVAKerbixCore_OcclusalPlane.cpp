// The occlusal plane of three picked points: a square grid over the work
// model's outline in the picks' plane, facing like the insertion direction.

#include <cmath>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CFitMath.h"
#include "core/CORVAApp.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

// Fits a plane to the picks, turns its normal to the side the insertion direction points to, and
// projects the work model's vertices onto it to find the smallest rectangle around them. Three
// corners of that rectangle, widened by a margin, span the grid; a "FoldPoint" object, when there
// is one, then moves the grid along its normal. The final centre and normal give the two points of
// the direction cloud. Each return of Failure comes before the plane or the direction is cleared,
// so both keep their old content then.
float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

template <class Object>
Object* FindNamed(CORVADoc* doc, const char* name)
{
    // The cast turns an object of another type into null, so callers test for a missing and a
    // mistyped object at once.
    return doc ? dynamic_cast<Object*>(doc->GetObjects().FindByName(name)) : nullptr;
}

// The rectangle fit measures its angle in the frame that turns its own
// normal onto +z (CCalcFitPlane::GetMinimumAreaRectangle). With that normal
// opposite to n the frame is mirrored against the one the corners are laid
// out in, so the rectangle's first side is carried into n's frame: for the
// usual frames this is the negated angle, and it holds for any tilt.
float AngleInPlaneFrame(const CORVAMathCore& math, const float* fitNormal, float fitAngle, const float* u,
                        const float* v)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f}, plusZ[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    math.ComputeAlignmentTransform(origin, origin, fitNormal, plusZ, R, t, false);
    const float side[3] = {std::cos(fitAngle), std::sin(fitAngle), 0.0f};
    float world[3];
    math.InverseTransformPoint(side, world, R, t);
    // Only the ratio and the signs of the two components count: 0.88 along u and -0.48 along v
    // give about -0.5 rad.
    return std::atan2(Dot(world, v), Dot(world, u));
}

}   // namespace

int CORVAKerbixCore::BuildOcclusalPlane(CObjPtCloud& picks, CObjTriMesh& plane, CObjPtCloud& direction)
{
    auto* optDir = FindNamed<CObjPtCloud>(m_pDoc, "OptDir");
    auto* workModel = FindNamed<CObjTriMesh>(m_pDoc, "WorkModel");
    if (!optDir || optDir->m_vPoints.empty() || !workModel || workModel->m_vPoints.empty())
        return Failure;
    const CORVAPt& first = optDir->m_vPoints.front();
    const float d[3] = {first.nx, first.ny, first.nz};

    CCalcFitPlane fit;
    float centre[3], n[3];
    if (fit.FitPlane(picks, centre, n) != Success)
        return Failure;
    // Only the sign is used, so the direction need not have unit length; at exactly zero the
    // fitted side stays.
    if (Dot(n, d) < 0.0f) {
        n[0] = -n[0];
        n[1] = -n[1];
        n[2] = -n[2];
    }

    CObjPtCloud projected;
    projected.m_vPoints.reserve(workModel->m_vPoints.size());
    for (const CORVAPt& p : workModel->m_vPoints) {
        float foot[3];
        // Passing &p.x as a point relies on x, y and z lying next to each other in CORVAPt.
        m_pMathCore->ProjectPointOnPlane(&p.x, centre, n, foot);
        projected.m_vPoints.push_back(CORVAPt::At(foot));
    }
    projected.ComputeBoundingBox();
    float c0[3], fitNormal[3], angle = 0.0f, length = 0.0f, width = 0.0f;
    if (fit.FitPlaneWithRectangle(projected, c0, fitNormal, &angle, &length, &width) != Success)
        return Failure;
    // The margin is added to the whole side, so the outline gains half of it at each end.
    length += PlaneMargin;
    width += PlaneMargin;

    float R[9];
    if (fit.m_FitMath.GetRotationToZ(n, R) != Success)
        return Failure;
    // The first two rows of the rotation that takes n to +z are the in-plane axes u and v.
    const float* u = R;
    const float* v = R + 3;
    if (Dot(fitNormal, n) < 0.0f)
        angle = AngleInPlaneFrame(*m_pMathCore, fitNormal, angle, u, v);

    float turn[4];
    fit.m_FitMath.GetRotation2D(angle, turn);
    float corners[3][3];
    // Three corners are enough, as the grid spans a parallelogram from P0. With length 60 and
    // width 40 they are (30, 20), (-30, 20) and (30, -20), so P1 - P0 runs along -u and P2 - P0
    // along -v. Their cross product points along +n, which the triangle winding below relies on.
    const float layout[3][2] = {{0.5f * length, 0.5f * width},
                                {-0.5f * length, 0.5f * width},
                                {0.5f * length, -0.5f * width}};
    for (int k = 0; k < 3; ++k) {
        float x = layout[k][0], y = layout[k][1];
        fit.m_FitMath.Rotate2D(turn, &x, &y);
        for (int j = 0; j < 3; ++j)
            corners[k][j] = c0[j] + x * u[j] + y * v[j];
    }
    const float* P0 = corners[0];
    const float* P1 = corners[1];
    const float* P2 = corners[2];

    plane.Clear();
    constexpr int side = PlaneGridSide;
    plane.ReserveTrianglesAndPoints(2 * (side - 1) * (side - 1), side * side);
    const float last = static_cast<float>(side - 1);
    for (int s = 0; s < side; ++s)
        for (int t = 0; t < side; ++t) {
            // Dividing by side - 1 puts the last row and column exactly on the rectangle's edge;
            // it needs a side of at least 2.
            const float fs = static_cast<float>(s) / last, ft = static_cast<float>(t) / last;
            float p[3];
            for (int j = 0; j < 3; ++j)
                p[j] = P0[j] + fs * (P2[j] - P0[j]) + ft * (P1[j] - P0[j]);
            CORVAPt& vertex = plane.m_vPoints.emplace_back(CORVAPt::At(p, 0, n));
            vertex.colour = PlaneColour;
        }
    for (int s = 1; s < side; ++s)
        for (int t = 0; t < side - 1; ++t) {
            // Vertex (s, t) has index side * s + t. With a side of 5, s = 1 and t = 0 give e = 5
            // and the triangles (0, 1, 5) and (5, 1, 6), both wound to face along n like the
            // normals stored below.
            const int e = side * s + t;
            for (const CORVAMeshTri& tri :
                 {CORVAMeshTri(e - side, e - side + 1, e), CORVAMeshTri(e, e - side + 1, e + 1)}) {
                CORVAMeshTri& added = plane.m_vTriangles.emplace_back(tri);
                added.nx = n[0];
                added.ny = n[1];
                added.nz = n[2];
                added.tag = 0;
            }
        }
    plane.ComputeBoundingBox();
    plane.m_bCenterValid = 0;

    if (auto* fold = FindNamed<CObjPtCloud>(m_pDoc, "FoldPoint"); fold && !fold->m_vPoints.empty()) {
        CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        float c[3];
        plane.GetCenter(c);
        const CORVAPt& f = fold->m_vPoints.front();
        const float toFold[3] = {f.x - c[0], f.y - c[1], f.z - c[2]};
        // Signed height of the fold point over the grid's centre plus the default distance: -3 and
        // 5 shift the plane by +2 along n. Any sideways offset of the fold point is ignored.
        const float h = Dot(toFold, n) + app->m_Settings.m_fDefFoldDistance;
        CORVAQTrafo shift;
        shift.m_dTx = h * n[0];
        shift.m_dTy = h * n[1];
        shift.m_dTz = h * n[2];
        plane.Transform(shift);
        plane.m_bCenterValid = 0;
        plane.ComputeBoundingBox();
    }

    float c[3];
    // Read again after the shift, so that the direction starts from the plane's final position.
    plane.GetCenter(c);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    direction.Clear();
    const float near[3] = {c[0] + PlaneDirNearDistance * n[0], c[1] + PlaneDirNearDistance * n[1],
                           c[2] + PlaneDirNearDistance * n[2]};
    const float far[3] = {c[0] + PlaneDirFarDistance * n[0], c[1] + PlaneDirFarDistance * n[1],
                          c[2] + PlaneDirFarDistance * n[2]};
    // The near point comes first and alone carries the normal; the far one has a zero normal.
    direction.m_vPoints.push_back(CORVAPt::At(near, 0, n));
    direction.m_vPoints.push_back(CORVAPt::At(far, 0, zero));
    direction.m_bHasNormals = 1;
    direction.ComputeBoundingBox();
    return Success;
}
