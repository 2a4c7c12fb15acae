// The emergence profile of an implant site: 100 sections of 20 points from
// the platform curve A ("_pl") to the gingival curve B ("_zp"), each along the
// model surface where a plane section of the band near B reaches B, else
// along a spline.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVAAlignImplant.h"

namespace {

constexpr int ProfileSections = 100;
constexpr int SectionPoints = 20;
constexpr uint32_t ProfileColour = 0xD488AAu;

// The text after the last underscore, in lower case; empty without one.
std::string NameEnding(const std::string& name)
{
    // The search runs from the right, so "Site_3_PL" gives "pl". A name that ends in an underscore
    // gives an empty text, just like a name without one.
    const size_t at = name.rfind('_');
    if (at == std::string::npos)
        return {};
    std::string ending = name.substr(at + 1);
    // std::tolower is defined for values of unsigned char and EOF, so the lambda takes unsigned
    // char; a negative char passed directly would be undefined behaviour.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return ending;
}

// Normals of the points of `curve` from the nearest model vertex within
// `reach`; the others take `axis`. Logs the count of the others.
void NormalsFromModel(CObjTriMesh& model, CObjPtCloud& curve, const float* axis, float reach, CORVAMonitor* monitor)
{
    // The grid and the pointers it returns refer to this local copy of the vertices, so the
    // normals are copied into the curve by value.
    CObjPtCloud vertices;
    model.CopyVerticesToCloud(vertices);
    vertices.ComputeBoundingBox();
    const float spacing = vertices.GetAveragePointDistance();
    // The cells follow the mean vertex spacing: 0.1 gives cells of 0.3. Without a positive spacing
    // there is no grid, and every point of the curve takes the axis.
    CORVACloudGrid* grid = spacing > 0.0f ? vertices.GetCloudGrid(3.0f * spacing) : nullptr;
    int without = 0;
    for (CORVAPt& p : curve.m_vPoints) {
        const CORVAPt* q = grid != nullptr ? grid->FindNearestPoint(p.x, p.y, p.z, reach) : nullptr;
        if (q != nullptr) {
            p.nx = q->nx;
            p.ny = q->ny;
            p.nz = q->nz;
        } else {
            p.nx = axis[0];
            p.ny = axis[1];
            p.nz = axis[2];
            ++without;
        }
    }
    if (monitor != nullptr)
        monitor->LogFormat("Emergence PL: %d/%d points without neighbors\n", without, curve.GetNumPoints());
}

}   // namespace

// Handles the selected objects one by one under a single undo step. An object that fails is
// reported and skipped, so the others still get their profile. Nothing is changed if the question
// about the old data is not confirmed or there is no document.
void CORVAAlignImplant::CreateEmergenceProfile(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request{"Emergence Profile", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request) || m_pDoc == nullptr)
        return;
    m_pDoc->BeginUndoStep("Create Emergence Profile");
    {
        orvena::platform::WaitCursor wait;
        orvena::document::ScopedViewWaitCursor cursor(orvena::document::ActiveViewOf(*this));
        orvena::platform::Status().SetText(0, "Creating emergence profiles...");
        for (CORVAObject* object : selection) {
            if (object == nullptr)
                continue;
            auto* model = dynamic_cast<CObjTriMesh*>(object);
            std::vector<CObjPtCloud*> elements;
            float axis[3];
            // The curves are looked up in the whole document, not in the selection, so two
            // selected models are both paired with the same two curves.
            if (FindProfileElements(elements, axis) != 0) {
                orvena::platform::Ui().Message(object->GetName() + ": Unable to get needed elements!");
                continue;
            }
            auto result = std::make_unique<CObjTriMesh>();
            // A selected object that is no mesh leaves model null and is reported like a failed
            // build. On this path the unique_ptr frees the unfinished mesh.
            if (model == nullptr || BuildEmergenceProfile(*model, *elements[0], *elements[1], axis, *result) != 0) {
                orvena::platform::Ui().Message(object->GetName() + ": Creating emergence profile failed!");
                continue;
            }
            // The document receives the raw pointer, so the unique_ptr must let go first or the
            // mesh would be destroyed at the end of this pass.
            CObjTriMesh* added = result.release();
            m_pDoc->AddObject(model, added, request.keepOldData);
            added->SetNameSuffix("EP");
            added->SetStatus("Emergence profile");
            added->SetColor(ProfileColour);
        }
        orvena::platform::Status().SetText(0, "Ready");
    }
}

// Gives the platform curve in elements[0] and the gingival curve in elements[1], both still owned
// by the document. The axis is the unit normal of the plane fitted to the platform curve and is
// written on success alone; on failure the result is -1 and elements may hold one curve or none.
int CORVAAlignImplant::FindProfileElements(std::vector<CObjPtCloud*>& elements, float* axis)
{
    elements.assign(2, nullptr);
    if (m_pDoc == nullptr)
        return -1;
    // The walk does not stop at a match, so among several curves with the same ending the last one
    // in the document's list is used.
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o != nullptr; o = o->GetNext()) {
        auto* curve = dynamic_cast<CObjPtCloud*>(o);
        if (curve == nullptr)
            continue;
        const std::string ending = NameEnding(o->GetName());
        if (ending == "pl")
            elements[0] = curve;
        else if (ending == "zp")
            elements[1] = curve;
    }
    if (elements[0] == nullptr || elements[1] == nullptr)
        return -1;
    CCalcFitPlane fit;
    float centre[3], normal[3];
    if (fit.FitPlane(*elements[0], centre, normal) != 0)
        return -1;
    m_pMathCore->Normalize(normal[0], normal[1], normal[2]);
    // A plane has two opposite normals, and the fit may return either. Taking the one with z not
    // negative makes the axis point upwards: (0.6, 0, -0.8) becomes (-0.6, 0, 0.8).
    if (normal[2] < 0.0f)
        for (float& v : normal)
            v = -v;
    std::copy(normal, normal + 3, axis);
    return 0;
}

// Samples all sections into one list of points, section after section, and then joins neighbouring
// sections with triangles. The result is touched after the last check, so a return of -1 leaves it
// as it was.
int CORVAAlignImplant::BuildEmergenceProfile(CObjTriMesh& model, const CObjPtCloud& pl, const CObjPtCloud& zp,
                                             const float* axis, CObjTriMesh& result)
{
    CObjPtCloud a, b;
    if (PrepareProfileCurves(model, pl, zp, a, b, axis, ProfileSections) < 0)
        return -1;
    // Both curves are read with the same index up to 99 below, so a shorter one would be read past
    // its end.
    if (a.GetNumPoints() != ProfileSections || b.GetNumPoints() != ProfileSections)
        return -1;
    CObjTriMesh band;
    // Keeps the model surface nearer than 1.0 to B and farther than 0.4 from A. An empty band is
    // no error: the sections then take the spline path.
    if (ExtractProfileBand(model, a, b, 0.4f, 1.0f, band) < 0)
        return -1;
    CObjPtCloud points;
    points.ReservePoints(ProfileSections * SectionPoints);
    for (int i = 0; i < ProfileSections; ++i)
        TraceProfileSection(band, a, b, axis, i, SectionPoints, points);
    // Point k of section i is found as 20 * i + k. One section with a missing point would shift
    // all later ones, so the full 2000 points are required.
    if (points.GetNumPoints() != ProfileSections * SectionPoints)
        return -1;

    result.Clear();
    // 100 sections with 19 gaps of two triangles each make 3800 triangles over 2000 points.
    result.ReserveTrianglesAndPoints(ProfileSections * (SectionPoints - 1) * 2, ProfileSections * SectionPoints);
    for (const CORVAPt& p : points.m_vPoints)
        result.AddVertex(p);
    for (int i = 0; i < ProfileSections; ++i) {
        // The modulo joins section 99 to section 0, which closes the ring.
        const int j = (i + 1) % ProfileSections;
        for (int k = 0; k + 1 < SectionPoints; ++k) {
            // The two triangles share the diagonal from point k of section i to point k + 1 of
            // section j and have the same winding. For i = 0 and k = 0 they are (0, 1, 21) and
            // (21, 20, 0).
            CORVAMeshTri t1(SectionPoints * i + k, SectionPoints * i + k + 1, SectionPoints * j + k + 1);
            CORVAMeshTri t2(SectionPoints * j + k + 1, SectionPoints * j + k, SectionPoints * i + k);
            t1.tag = 0;
            t2.tag = 0;
            result.m_vTriangles.push_back(t1);
            result.m_vTriangles.push_back(t2);
        }
    }
    CORVASmoother().SmoothMeshLaplacian(result, result, 3);
    return 0;
}

// Makes a and b a list of pairs: a[i] and b[i] are the two ends of section i. The order of steps
// matters. Normals are set before resampling so that the resampled points can carry them, and both
// curves are turned the same way before AlignCurveStart, which can rotate a list but not reverse
// it.
int CORVAAlignImplant::PrepareProfileCurves(CObjTriMesh& model, const CObjPtCloud& pl, const CObjPtCloud& zp,
                                            CObjPtCloud& a, CObjPtCloud& b, const float* axis, int count)
{
    CObjPtCloud z(zp);
    NormalsFromModel(model, z, axis, 10.0f * model.GetAverageEdgeLength(), m_pMonitor);
    CORVAPtCloudFunc cloudFunc;
    a.Clear();
    b.Clear();
    cloudFunc.ResampleClosedPolylineByCount(pl, a, count);
    CObjPtCloud resampled;
    cloudFunc.ResampleClosedPolylineByCount(z, resampled, count);
    // Mean window of 11 points, closed, 10 passes, no step limit.
    CORVASmoother().SmoothPolylineNormals(resampled, 1, 5, 1, b, 10, -1.0f);
    // If smoothing gives another number of points, the unsmoothed curve is used, because the
    // caller needs exactly the resampled count.
    if (b.GetNumPoints() != resampled.GetNumPoints())
        b = resampled;
    if (!cloudFunc.IsCounterClockwiseByTurning(a))
        a.ReverseOrder();
    if (!cloudFunc.IsCounterClockwiseByTurning(b))
        b.ReverseOrder();
    AlignCurveStart(a, b);
    return 0;
}

// Rotates the list of b so that points with equal index lie closest together, measured by the sum
// of squared distances. Every shift is tried, which for 100 points means 10,000 distances.
void CORVAAlignImplant::AlignCurveStart(const CObjPtCloud& a, CObjPtCloud& b)
{
    const int n = std::min(a.GetNumPoints(), b.GetNumPoints());
    if (n == 0)
        return;
    double best = 0.0;
    int shift = 0;
    for (int s = 0; s < n; ++s) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
            const CORVAPt& p = a.m_vPoints[static_cast<size_t>(j)];
            const CORVAPt& q = b.m_vPoints[static_cast<size_t>((j + s) % n)];
            const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            sum += dx * dx + dy * dy + dz * dz;
        }
        // The strict comparison keeps the smallest shift among equal sums. The value logged as
        // bestLen is this sum of squares, not a length.
        if (s == 0 || sum < best) {
            best = sum;
            shift = s;
        }
    }
    if (m_pMonitor != nullptr)
        m_pMonitor->LogFormat("bestLen = %f, idx = %d\n", best, shift);
    if (shift == 0)
        return;
    std::vector<CORVAPt> turned;
    turned.reserve(b.m_vPoints.size());
    const int total = b.GetNumPoints();
    // With a shift of 3 in 100 points, old point 3 becomes point 0 and old point 2 becomes point
    // 99.
    for (int j = 0; j < total; ++j)
        turned.push_back(b.m_vPoints[static_cast<size_t>((shift + j) % total)]);
    b.m_vPoints.swap(turned);
    // A grid built on the old order would no longer match the list.
    b.DeleteSearchGrids();
}

// Works by marking: vertices inside the band get tag 1 and others -1, then triangles to drop get
// -1. This overwrites the tags of the model that is passed in. The result is 0 even when nothing
// lies in the band.
int CORVAAlignImplant::ExtractProfileBand(CObjTriMesh& model, const CObjPtCloud& a, const CObjPtCloud& b, float minToA,
                                          float maxToB, CObjTriMesh& band)
{
    const int nv = model.GetNumPoints();
    // Each vertex writes only its own tag; the distance queries only read.
#pragma omp parallel for schedule(static) if (nv > 4000)
    for (int v = 0; v < nv; ++v) {
        CORVAPt& p = model.m_vPoints[static_cast<size_t>(v)];
        const float pos[3] = {p.x, p.y, p.z};
        CORVAPtCloudFunc local;
        const float toB = local.GetDistanceToPolyline(pos, b, true);
        // A negative distance counts as outside. The distance to A is measured just for vertices
        // that pass the test for B. A vertex 0.5 from B is inside if it is 0.9 from A, but not if
        // it is 0.3 from A.
        bool inside = toB >= 0.0f && toB < maxToB;
        if (inside) {
            const float toA = local.GetDistanceToPolyline(pos, a, true);
            inside = toA > minToA;
        }
        p.tag = inside ? 1 : -1;
    }
    for (CORVAMeshTri& t : model.m_vTriangles) {
        // One outside corner drops the whole triangle; none is cut, so the band's border follows
        // model edges.
        const bool out = model.m_vPoints[static_cast<size_t>(t.i0)].tag < 0 ||
                         model.m_vPoints[static_cast<size_t>(t.i1)].tag < 0 ||
                         model.m_vPoints[static_cast<size_t>(t.i2)].tag < 0;
        t.tag = out ? -1 : 0;
    }
    CObjTriMesh kept;
    model.CopyWithoutDeletedTriangles(kept);
    kept.ComputeBoundingBox();
    band.Clear();
    if (kept.GetNumTriangles() == 0)
        return 0;
    // A failed clean-up must not leave a partly filled band, so it is emptied and the sections
    // fall back to splines.
    if (CORVAMeshFunc().RemoveSmallParts(kept, band, -1.0f) != 0)
        band.Clear();
    band.ComputeBoundingBox();
    return 0;
}

// Appends one section of count points, running from P on A to Z on B, to the shared list. It
// relies on a and b being paired by index.
void CORVAAlignImplant::TraceProfileSection(CObjTriMesh& band, const CObjPtCloud& a, const CObjPtCloud& b,
                                            const float* axis, int index, int count, CObjPtCloud& points)
{
    const CORVAPt& pa = a.m_vPoints[static_cast<size_t>(index)];
    const CORVAPt& pb = b.m_vPoints[static_cast<size_t>(index)];
    const float P[3] = {pa.x, pa.y, pa.z};
    const float Z[3] = {pb.x, pb.y, pb.z};
    const float c[3] = {Z[0] - P[0], Z[1] - P[1], Z[2] - P[2]};
    float q[3];
    // The plane through P with normal q contains both Z and the axis direction, so the section
    // stands upright at its place on the ring.
    m_pMathCore->CrossProduct(c, axis, q);
    m_pMathCore->Normalize(q[0], q[1], q[2]);

    // The section piece whose end lies nearest to Z, turned to run towards Z.
    CObjPtCloud section;
    bool haveSection = false;
    if (band.GetNumTriangles() > 0) {
        std::vector<CObjPtCloud*> pieces;
        CORVAMeshFunc().IntersectWithPlane(band, P, q, pieces, false);
        float best = 0.0f;
        const CObjPtCloud* winner = nullptr;
        bool firstNearest = false;
        for (const CObjPtCloud* piece : pieces) {
            if (piece->GetNumPoints() == 0)
                continue;
            const CORVAPt* ends[2] = {&piece->m_vPoints.front(), &piece->m_vPoints.back()};
            for (int e = 0; e < 2; ++e) {
                const float dx = ends[e]->x - Z[0], dy = ends[e]->y - Z[1], dz = ends[e]->z - Z[2];
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (winner == nullptr || d2 < best) {
                    best = d2;
                    winner = piece;
                    firstNearest = e == 0;
                }
            }
        }
        // The value is a squared distance, so 0.2 accepts an end up to about 0.45 from Z.
        // Otherwise no piece counts as reaching B.
        if (winner != nullptr && best < 0.2f) {
            // The winner is copied because all pieces are deleted below.
            section = *winner;
            if (firstNearest)
                section.ReverseOrder();
            haveSection = true;
        }
        for (CObjPtCloud* piece : pieces)
            delete piece;
    }

    float t0[3];
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // Removing the part along the axis makes the curve leave P within the platform's plane,
    // heading for Z. With axis (0, 0, 1), c = (3, 0, 4) gives (1, 0, 0) after normalizing.
    m_pMathCore->ProjectPointOnPlane(c, origin, axis, t0);
    m_pMathCore->Normalize(t0[0], t0[1], t0[2]);

    CORVASmoother smoother;
    CObjPtCloud curve;
    if (haveSection && section.GetNumPoints() >= 2) {
        const CORVAPt& s0 = section.m_vPoints[0];
        const CORVAPt& s1 = section.m_vPoints[1];
        float t1[3] = {s1.x - s0.x, s1.y - s0.y, s1.z - s0.z};
        m_pMathCore->Normalize(t1[0], t1[1], t1[2]);
        CObjPtCloud ends;
        ends.AddPoint(CORVAPt::At(P));
        const float S0[3] = {s0.x, s0.y, s0.z};
        ends.AddPoint(CORVAPt::At(S0));
        // The spline bridges the gap from P to the start of the section and arrives in the
        // direction of the section's first step, which avoids a kink at the joint.
        smoother.ResamplePolylineBySplineSpacing(ends, t0, t1, 0.05f, curve);
        const int last = section.GetNumPoints() - 1;
        // The spline already ends at the section's first point, so copying starts with the second.
        // The last point is replaced by Z, which puts the end of the profile exactly on B.
        for (int k = 1; k < last; ++k)
            curve.AddPoint(section.m_vPoints[static_cast<size_t>(k)]);
        curve.AddPoint(CORVAPt::At(Z));
    } else {
        float g[3];
        const float n[3] = {pb.nx, pb.ny, pb.nz};
        // Without a section, the end direction comes from the normal at Z. Its part within the
        // section plane is g, and c without its part along g runs tangentially to the surface
        // there.
        m_pMathCore->ProjectPointOnPlane(n, origin, q, g);
        m_pMathCore->Normalize(g[0], g[1], g[2]);
        float t1[3];
        m_pMathCore->ProjectPointOnPlane(c, origin, g, t1);
        m_pMathCore->Normalize(t1[0], t1[1], t1[2]);
        CObjPtCloud ends;
        ends.AddPoint(CORVAPt::At(P));
        ends.AddPoint(CORVAPt::At(Z));
        smoother.ResamplePolylineBySplineSpacing(ends, t0, t1, 0.05f, curve);
    }
    CObjPtCloud sampled;
    CORVAPtCloudFunc().ResampleOpenPolylineByCount(curve, sampled, count, true);
    for (const CORVAPt& p : sampled.m_vPoints)
        points.AddPoint(p);
}

// Builds the profile by one structured loft between the two curves, without band or plane
// sections. The points of A take the axis as normal, those of B the normal of a model vertex
// within three average edge lengths.
int CORVAAlignImplant::LoftEmergenceProfile(CObjTriMesh& model, const CObjPtCloud& pl, const CObjPtCloud& zp,
                                            const float* axis, CObjTriMesh& result)
{
    CObjPtCloud a(pl), z(zp);
    for (CORVAPt& p : a.m_vPoints) {
        p.nx = axis[0];
        p.ny = axis[1];
        p.nz = axis[2];
    }
    NormalsFromModel(model, z, axis, 3.0f * model.GetAverageEdgeLength(), m_pMonitor);
    if (CORVAMeshingStructured().LoftBetweenCurves(a, z, ProfileSections, SectionPoints, result) < 0)
        return -1;
    CORVASmoother().SmoothMeshLaplacian(result, result, 5);
    return 0;
}
