// The plane on which a mesh rests when it is lowered onto a table: three
// vertices touch it and every other vertex lies below it. A plane is tipped
// about its highest vertex until a second one touches, then about the line
// through both until a third one does.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

constexpr int SamplePlanePoints = 1000;
// Tilt of the fan of start directions about the sample plane's normal (5
// degrees) and the turn between neighbouring directions (2π / 100).
constexpr float DirectionTilt = 0.08726647f;
constexpr float DirectionTurn = 6.2831853f / 100.0f;
constexpr float Pi = 3.1415927f;

// Look of the "Contact Points" results in the document.
constexpr float ContactPointSize = 5.0f;
constexpr uint32_t ContactColour = 0x0000FFu;   // red (0x00BBGGRR)
constexpr int ContactPlaneDisplayMode = 6;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// v turned by angle about the unit axis (rotation only).
void Rotate(const CORVAMathCore& math, const float* axis, float angle, const float* v, float* out)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float R[9], t[3];
    // The axis passes through the origin, so the motion has no translation part and t can be
    // dropped.
    math.ComputeRotationAboutAxis(origin, axis, angle, R, t);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    math.TransformPoint(v, out, R, zero);
}

// The unit direction from `from` to the foot of q on the plane (from,
// normal); a unit perpendicular of the normal when q projects onto `from`.
void DirectionTowardsFoot(const CORVAMathCore& math, const float* from, const float* q, const float* normal, float* out)
{
    float foot[3];
    math.ProjectPointOnPlane(q, from, normal, foot);
    out[0] = foot[0] - from[0];
    out[1] = foot[1] - from[1];
    out[2] = foot[2] - from[2];
    float x = out[0], y = out[1], z = out[2];
    // With from (0, 0, 5), normal (0, 0, 1) and q (3, 4, 0) the foot is (3, 4, 5), and the
    // difference (3, 4, 0) becomes (0.6, 0.8, 0). A nonzero return means the difference has no
    // usable direction; any direction in the plane then does.
    if (math.Normalize(x, y, z) != 0) {
        math.ComputePerpendicularVector(normal, out);
        return;
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void AppendContact(CObjPtCloud& out, const CORVAPt& vertex)
{
    const float position[3] = {vertex.x, vertex.y, vertex.z};
    out.AddPoint(CORVAPt::At(position));
}

}   // namespace

// Fits a plane to random surface samples, then settles the sign of its normal by a vote: each
// sample is cast back onto the mesh from above the plane, and the triangle hit there says whether
// it faces along the normal or against it. Returns -1 for invalid corners or a failed fit, with
// both outputs unwritten. outCentre may be null.
int CORVAMeshFunc::FitOrientedSamplePlane(CObjTriMesh& mesh, CObjPtCloud& samples, float* outNormal, float* outCentre)
{
    if (!orvena::mesh::HasValidCorners(mesh))
        return -1;
    SampleSurfaceRandom(mesh, samples, SamplePlanePoints);
    float centre[3], normal[3];
    CCalcFitPlane fit;
    fit.m_pMonitor = m_pMonitor;
    if (fit.FitPlane(samples, centre, normal) != 0)
        return -1;

    // The diagonal below is read straight from m_fBBox, stored as min and max per axis, so the box
    // has to be brought up to date first.
    mesh.ComputeBoundingBox();
    const float* box = mesh.m_fBBox;
    const float dx = box[1] - box[0], dy = box[3] - box[2], dz = box[5] - box[4];
    const float diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
    CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    int pos = 0, neg = 0;
    const float down[3] = {-normal[0], -normal[1], -normal[2]};
    for (const CORVAPt& s : samples.m_vPoints) {
        const float p[3] = {s.x, s.y, s.z};
        float start[3];
        m_pMathCore->ProjectPointOnPlane(p, centre, normal, start);
        // The mesh extends at most one box diagonal in any direction, so two diagonals along the
        // normal lift the start clear of it. A box of 30 x 40 x 0 has diagonal 50 and lifts the
        // start by 100.
        for (int k = 0; k < 3; ++k)
            start[k] += 2.0f * diagonal * normal[k];
        int triangle = -1;
        float hit[3];
        // Without a grid every sample counts as failed, the vote ends 0 to 0 and the fitted normal
        // keeps its sign.
        if (!grid || grid->IntersectRay(start, down, triangle, hit, nullptr) < 0.0f || triangle < 0)
            continue;
        const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
        const float n[3] = {t.nx, t.ny, t.nz};
        if (Dot(n, normal) > 0.0f)
            ++pos;
        else
            ++neg;
    }
    // A tie keeps the fitted direction. With 300 triangles facing along the normal and 650 against
    // it, the normal is reversed, and 50 of 1000 samples are logged as failed.
    if (pos < neg)
        for (float& c : normal)
            c = -c;
    const int total = samples.GetNumPoints();
    if (m_pMonitor)
        m_pMonitor->LogFormat("failed = %d, pos = %d, neg = %d, tot = %d\n", total - neg - pos, pos, neg, total);
    std::copy(normal, normal + 3, outNormal);
    if (outCentre)
        std::copy(centre, centre + 3, outCentre);
    return 0;
}

// Turns the plane through pivot about axis in thought and returns the vertex it meets first, with
// the angle in radians in outAngle. Expects unit vectors, axis perpendicular to normal. Pass -1
// for an exclusion that is not needed. Returns -1 and leaves outAngle alone when no vertex
// qualifies. The angle counts against the right-hand sense of axis, so callers turn the normal by
// its negative.
int CORVAMeshFunc::FindFirstTippingContact(const CObjTriMesh& mesh, int excludedA, int excludedB, const float* pivot,
                                           const float* normal, const float* axis, float& outAngle)
{
    float dip[3];
    // For normal (0, 0, 1) and axis (0, -1, 0), dip is (-1, 0, 0): the plane sinks where x is
    // positive, the side with b < 0.
    m_pMathCore->CrossProduct(axis, normal, dip);
    int best = -1;
    float bestAngle = 0.0f;
    const int n = mesh.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        if (i == excludedA || i == excludedB)
            continue;
        const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(i)];
        const float p[3] = {v.x, v.y, v.z};
        float along = 0.0f, foot[3];
        const float r = m_pMathCore->ProjectPointOnLine(p, pivot, axis, &along, foot);
        // A vertex on the axis stays put while the plane turns, so it can't be a new contact, and
        // r = 0 would break the division below. This also drops vertices at the pivot's own
        // position. The negated test rejects NaN as well.
        if (!(r > 0.0f))
            continue;
        const float d[3] = {p[0] - pivot[0], p[1] - pivot[1], p[2] - pivot[2]};
        const float b = Dot(d, dip);
        const float c = Dot(d, normal);
        // The plane dips on the side b < 0. A vertex below the plane there is
        // met after asin(|c| / r); one below it on the other side only after
        // the half turn. A vertex in the plane (c = 0) counts as below: on the
        // dipping side it touches at once, on the other it drops away.
        float angle = std::asin(std::min(std::fabs(c) / r, 1.0f));
        if ((b >= 0.0f && c <= 0.0f) || (b < 0.0f && c > 0.0f))
            angle = Pi - angle;
        // The strict comparison keeps the lowest index among equal angles, so the result is
        // repeatable.
        if (best < 0 || angle < bestAngle) {
            best = i;
            bestAngle = angle;
        }
    }
    if (best >= 0)
        outAngle = bestAngle;
    return best;
}

// Runs one complete tipping from a start direction: the highest vertex, then a turn about it, then
// a turn about the line through two contacts. On success it appends the three contacts to out,
// writes the final normal and returns the triangle's shortest side, which the caller uses as a
// score. On failure it returns -1 with out and outNormal untouched. It changes no member or mesh
// data, since ComputeContactPoints runs it from several threads at once.
float CORVAMeshFunc::TipPlaneOntoMesh(const CObjTriMesh& mesh, const float* planePoint, const float* startNormal,
                                      CObjPtCloud& out, float* outNormal)
{
    const int n = mesh.GetNumPoints();
    if (n < 3)
        return -1.0f;
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    int first = 0;
    float highest = -std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i) {
        const float p[3] = {points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y,
                            points[static_cast<size_t>(i)].z};
        const float h = m_pMathCore->SignedDistancePointPlane(p, planePoint, startNormal);
        // Height is measured along startNormal, and the first of equally high vertices becomes the
        // pivot. The plane is taken as shifted up to that vertex, so from here on pivot and normal
        // describe it fully.
        if (h > highest) {
            highest = h;
            first = i;
        }
    }
    const CORVAPt& p0 = points[static_cast<size_t>(first)];
    const float pivot[3] = {p0.x, p0.y, p0.z};

    float towards[3], axis[3];
    DirectionTowardsFoot(*m_pMathCore, pivot, planePoint, startNormal, towards);
    // The order of the product decides which side sinks: towards x normal makes the plane dip
    // towards the foot of planePoint. Swapping the operands would tip it the other way.
    m_pMathCore->CrossProduct(towards, startNormal, axis);
    float angle1 = 0.0f;
    const int second = FindFirstTippingContact(mesh, first, -1, pivot, startNormal, axis, angle1);
    if (second < 0)
        return -1.0f;
    float normal1[3];
    // The minus sign matches the turning sense in which FindFirstTippingContact measures its
    // angle.
    Rotate(*m_pMathCore, axis, -angle1, startNormal, normal1);

    const CORVAPt& p1 = points[static_cast<size_t>(second)];
    float edge[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    {
        float x = edge[0], y = edge[1], z = edge[2];
        if (m_pMathCore->Normalize(x, y, z) == 0) {
            edge[0] = x;
            edge[1] = y;
            edge[2] = z;
        } else {
            // If the two contacts give no usable direction, any line through the pivot within the
            // tipped plane can serve as the second axis.
            m_pMathCore->ComputePerpendicularVector(normal1, edge);
        }
    }
    float g[3], eg[3];
    DirectionTowardsFoot(*m_pMathCore, pivot, planePoint, normal1, g);
    m_pMathCore->CrossProduct(edge, g, eg);
    // The sign of edge picks the side that sinks in the second turn. With normal1 (0, 0, 1) and g
    // (1, 0, 0), edge (0, -1, 0) gives a product of +1 and stays; edge (0, 1, 0) gives -1 and is
    // reversed, so the plane again dips towards planePoint.
    if (Dot(eg, normal1) < 0.0f)
        for (float& c : edge)
            c = -c;
    float angle2 = 0.0f;
    // Both contacts lie on the new axis, but rounding can leave the second one a tiny distance off
    // it, where it could be reported again; so both are excluded by index.
    const int third = FindFirstTippingContact(mesh, first, second, pivot, normal1, edge, angle2);
    if (third < 0)
        return -1.0f;
    Rotate(*m_pMathCore, edge, -angle2, normal1, outNormal);

    const CORVAPt& p2 = points[static_cast<size_t>(third)];
    AppendContact(out, p0);
    AppendContact(out, p1);
    AppendContact(out, p2);
    return std::min({Distance(p0, p1), Distance(p1, p2), Distance(p2, p0)});
}

// Spreads each side shorter than minLength about its midpoint and moves its ends to the nearest
// mesh vertices, then derives the normal from the new triangle. inOutNormal supplies the side the
// normal must point to. Does nothing unless contacts holds exactly three points.
void CORVAMeshFunc::WidenContactTriangle(CObjTriMesh& mesh, CObjPtCloud& contacts, float minLength, float* inOutNormal)
{
    if (contacts.GetNumPoints() != 3)
        return;
    CObjPtCloud vertices;
    CORVAEditFunc edit;
    edit.m_pMonitor = m_pMonitor;
    edit.CopyMeshPointsToCloud(mesh, vertices);
    if (vertices.GetNumPoints() == 0)
        return;
    std::vector<CORVAPt>& c = contacts.m_vPoints;
    static constexpr int Edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& e : Edges) {
        // These are references into the contact cloud, so side 1-2 is measured with vertex 1 where
        // side 0-1 left it.
        CORVAPt& a = c[static_cast<size_t>(e[0])];
        CORVAPt& b = c[static_cast<size_t>(e[1])];
        const float length = Distance(a, b);
        if (!(length < minLength))
            continue;
        const float m[3] = {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
        float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        if (length > 0.0f)
            for (float& x : d)
                x /= length;
        else
            d[0] = 1.0f;   // coincident contacts: any direction spreads them
        const float h = 0.5f * minLength;
        // For a = (0, 0, 0), b = (2, 0, 0) and minLength 10 the midpoint is (1, 0, 0) and h is 5:
        // a moves to the vertex nearest (6, 0, 0) and b to the one nearest (-4, 0, 0). The ends
        // thus trade sides.
        const CORVAPt* na = vertices.FindNearestPoint(m[0] + h * d[0], m[1] + h * d[1], m[2] + h * d[2]);
        const CORVAPt* nb = vertices.FindNearestPoint(m[0] - h * d[0], m[1] - h * d[1], m[2] - h * d[2]);
        const float pa[3] = {na->x, na->y, na->z};
        const float pb[3] = {nb->x, nb->y, nb->z};
        a = CORVAPt::At(pa);
        b = CORVAPt::At(pb);
        if (m_pMonitor)
            m_pMonitor->LogFormat("Corrected edge %d,%d\n", e[0], e[1]);
    }
    const float p0[3] = {c[0].x, c[0].y, c[0].z};
    const float p1[3] = {c[1].x, c[1].y, c[1].z};
    const float p2[3] = {c[2].x, c[2].y, c[2].z};
    float normal[3];
    m_pMathCore->ComputeTriangleNormal(p0, p1, p2, normal);
    // Moving the contacts can reverse the triangle's winding, so the sign is taken from the normal
    // passed in, not from the corner order.
    if (!(Dot(normal, inOutNormal) > 0.0f))
        for (float& x : normal)
            x = -x;
    std::copy(normal, normal + 3, inOutNormal);
}

// Tips the plane from a fan of start directions and keeps the contact triangle whose shortest side
// is longest. Returns -1, with out, inOutNormal and plane untouched, when the sample plane fails
// or a direction throws. If no direction yields contacts it still returns 0, and inOutNormal
// receives the sample plane's normal. The incoming value of inOutNormal is not read.
int CORVAMeshFunc::ComputeContactPoints(CObjTriMesh& mesh, float threshold, CObjPtCloud& out, float* inOutNormal,
                                        CObjPlane* plane)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Contact points");
    CObjPtCloud samples;
    float normal[3], centre[3];
    if (FitOrientedSamplePlane(mesh, samples, normal, centre) != 0) {
        stopwatch.Cancel();
        return -1;
    }

    std::vector<float> directions(3 * static_cast<size_t>(ContactDirections));
    std::copy(normal, normal + 3, directions.data());
    float perpendicular[3];
    m_pMathCore->ComputePerpendicularVector(normal, perpendicular);
    Rotate(*m_pMathCore, perpendicular, DirectionTilt, normal, directions.data() + 3);
    // Slot 0 is the normal itself and slot 1 its tilted copy; the others turn slot 1 about the
    // normal by 3.6 degrees for i = 2, 7.2 for i = 3 and so on. Turning slot 1 each time, not the
    // preceding slot, keeps rounding from adding up.
    for (int i = 2; i < ContactDirections; ++i)
        Rotate(*m_pMathCore, normal, static_cast<float>(i - 1) * DirectionTurn, directions.data() + 3,
               directions.data() + 3 * static_cast<size_t>(i));

    // Each direction writes only its own slot; the choice below runs in
    // direction order, so the earliest of equal contacts wins whatever the
    // thread count.
    struct Contact {
        CObjPtCloud cloud;
        float normal[3] = {0.0f, 0.0f, 0.0f};
        float minDistance = -1.0f;
    };
    std::vector<Contact> contacts(static_cast<size_t>(ContactDirections));
    // TipPlaneOntoMesh only reads the mesh and this object's math core.
    const CObjTriMesh& vertices = mesh;
    std::atomic<int> status{0};
    {
        ScopedLoggingOff quiet(m_pMonitor);
        const int threads = std::max(1, omp_get_num_procs());
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int i = 0; i < ContactDirections; ++i) {
            // An OpenMP loop can't be left with break, so after a failure the remaining iterations
            // just pass through.
            if (status.load() != 0)
                continue;
            Contact& c = contacts[static_cast<size_t>(i)];
            try {
                c.minDistance = TipPlaneOntoMesh(vertices, centre, directions.data() + 3 * static_cast<size_t>(i),
                                                 c.cloud, c.normal);
            } catch (...) {
                // An exception must not leave the parallel region, or the program terminates; it
                // is turned into a status that is checked after the loop.
                status.store(-1);
            }
        }
    }
    if (status.load() != 0) {
        stopwatch.Cancel();
        return -1;
    }
    int exceeding = 0, best = -1;
    for (int i = 0; i < ContactDirections; ++i) {
        const Contact& c = contacts[static_cast<size_t>(i)];
        if (c.minDistance > threshold)
            ++exceeding;
        if (c.cloud.GetNumPoints() == 3 &&
            (best < 0 || c.minDistance > contacts[static_cast<size_t>(best)].minDistance))
            best = i;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d / %d contact clouds with min dist > %f\n", exceeding, ContactDirections,
                              static_cast<double>(threshold));
    float result[3] = {normal[0], normal[1], normal[2]};
    if (best >= 0) {
        const Contact& c = contacts[static_cast<size_t>(best)];
        out.AppendCloud(c.cloud);
        std::copy(c.normal, c.normal + 3, result);
        // If some direction beat the threshold, the best one did too, and all its sides are long
        // enough. With threshold 10 and a best score of 7 the count is 0, and the sides below 10
        // are widened.
        if (exceeding == 0)
            WidenContactTriangle(mesh, out, threshold, result);
    }
    out.ComputeBoundingBox();
    std::copy(result, result + 3, inOutNormal);
    stopwatch.Stop();

    if (plane && out.GetNumPoints() > 0) {
        ScopedStopwatch planeStopwatch(m_pMonitor, "Plane params");
        // The contacts were appended last, so counting back three finds the first of them even in
        // a cloud that already held points.
        const CORVAPt& p0 = out.m_vPoints[out.m_vPoints.size() - 3];
        float rectangleCentre[3] = {p0.x, p0.y, p0.z};
        float angle = 0.0f, length1 = 0.0f, length2 = 0.0f;
        CCalcFitPlane fit;
        fit.m_pMonitor = m_pMonitor;
        fit.GetMinimumAreaRectangle(mesh.m_vPoints, rectangleCentre, result, &angle, &length1, &length2);
        plane->SetCenter(p0.x, p0.y, p0.z);
        plane->SetNormal(result[0], result[1], result[2]);
        plane->SetRotationAngle(angle);
        plane->SetDir1Length(length1);
        plane->SetDir2Length(length2);
        plane->ComputeBoundingBox();
    }
    return 0;
}

// Adds a contact cloud and a contact plane under each mesh among the objects, within one undo
// step. Other objects are passed over, and a mesh whose computation fails gets neither result.
void CORVAMeshFunc::ContactPointsCommand(const std::vector<CORVAObject*>& objects)
{
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Contact Points");
    app->SetStatusText("Contact Points...", 0);
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : objects) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        if (!doc || !mesh)
            continue;
        auto cloud = std::make_unique<CObjPtCloud>();
        auto plane = std::make_unique<CObjPlane>(0);
        float normal[3] = {0.0f, 0.0f, 1.0f};
        if (ComputeContactPoints(*mesh, ContactThreshold, *cloud, normal, plane.get()) != 0)
            continue;
        // The unique_ptr gives up ownership at this point; the raw pointer stays in use to set the
        // look after the object has been added.
        CObjPtCloud* addedCloud = cloud.release();
        doc->AddObject(mesh, addedCloud, 1);
        addedCloud->SetName("Contact Points");
        addedCloud->SetStatus("Calculated");
        addedCloud->SetPointSize(ContactPointSize);
        addedCloud->m_cDrawFlags = CObjPtCloud::drawSpheres;
        addedCloud->SetColor(ContactColour);
        CObjPlane* addedPlane = plane.release();
        doc->AddObject(mesh, addedPlane, 1);
        addedPlane->SetDisplayMode(ContactPlaneDisplayMode);
        addedPlane->SetName("Contact Plane");
        addedPlane->SetStatus("Calculated");
    }
    if (doc)
        doc->UpdateAllViews(1);
    app->SetStatusText("Ready", 0);
}
