// Inspection aids of the flipper: the quad under test drawn in the view, and
// the empty-sphere test of a triangle against nearby points.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVADelaunay.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"

namespace {

// Both limits are in radians and in double, so the float search also compares its angles in
// double.
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxAngle = 170.0 * kPi / 180.0;
constexpr double kMinAngle = 10.0 * kPi / 180.0;

template <class T>
T Dot3(const T* a, const T* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <class T>
T Distance3(const T* a, const T* b)
{
    const T d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot3(d, d));
}

// Compares exactly, so it recognises copies of a corner but not points that merely lie close to
// one.
template <class T>
bool SamePoint(const T* a, const T* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The sphere search shared by the float and double forms. The candidate
// spheres pass through the triangle's circumcircle (centre m, radius r, unit
// normal n) with centre m + t n; each point narrows the range of t in which it
// lies outside.
template <class T>
bool FindEmptySphereT(CORVAMonitor* monitor, const T* m, const T* n, T r, T bound, T tol, const T* a, const T* b,
                      const T* c, const std::vector<const T*>& candidates, T* centre, T* radius)
{
    // Every failure past the circumcircle leaves through here, so the caller then finds the
    // circumcircle itself in centre and radius. A null reason fails without a log line.
    const auto fail = [&](const char* why) {
        if (why && monitor)
            monitor->LogString(why);
        for (int k = 0; k < 3; ++k)
            centre[k] = m[k];
        *radius = r;
        return false;
    };
    if (r > bound)
        return fail(nullptr);
    // The spheres of radius bound through the circumcircle have their centres at low and high, s
    // to either side of m. The check above keeps the root real. With r = 3 and bound = 5, s is 4.
    const T s = std::sqrt(bound * bound - r * r);
    const T low[3] = {m[0] - s * n[0], m[1] - s * n[1], m[2] - s * n[2]};
    const T high[3] = {m[0] + s * n[0], m[1] + s * n[1], m[2] + s * n[2]};
    T lo = -bound;
    T hi = bound;
    for (const T* q : candidates) {
        if (SamePoint(q, a) || SamePoint(q, b) || SamePoint(q, c))
            continue;
        const T dLow = Distance3(q, low) - bound;
        const T dHigh = Distance3(q, high) - bound;
        // The two end spheres meet in the circumcircle, so a point almost on both lies almost on
        // that circle and no shift of the centre gets rid of it. This has to come before the sign
        // tests, which rounding would decide here.
        if (std::abs(dLow) < tol && std::abs(dHigh) < tol)
            return fail("Q almost cocircular!\n");
        // A point outside both end spheres is outside every sphere centred between them, so it
        // does not narrow the range.
        if (dLow > 0 && dHigh > 0)
            continue;
        // A point inside both end spheres is inside every sphere centred between them, so no shift
        // can exclude it.
        if (dLow < 0 && dHigh < 0)
            return fail(nullptr);
        const T qm[3] = {q[0] - m[0], q[1] - m[1], q[2] - m[2]};
        const T w = Dot3(n, qm);
        // t0 is the shift at which the sphere passes exactly through q, from |qm - t n|^2 = r^2 +
        // t^2. With r = 3 and q six units from m along n, t0 = (36 - 9) / 12 = 2.25. A point in
        // the triangle's plane is equally far from low and high, so apart from rounding the tests
        // above settle it before this division by w.
        const T t0 = (Dot3(qm, qm) - r * r) / (2 * w);
        // The sign of w tells on which side of the plane q lies. Below it the centre must move up
        // to at least t0, above it the centre must stay at or below t0.
        if (w < 0) {
            lo = std::max(lo, t0);
            if (t0 > hi)
                return fail("Empty intersection!\n");
        } else {
            hi = std::min(hi, t0);
            if (t0 < lo)
                return fail("Empty intersection!\n");
        }
    }
    // Takes the end of the range nearer to the circumcentre, which gives the smaller sphere of the
    // two; a tie takes hi. In the example above the range is -5 to 2.25, so t = 2.25 and the
    // radius is sqrt(9 + 5.0625) = 3.75, with q exactly on the sphere.
    const T t = std::abs(lo) < std::abs(hi) ? lo : hi;
    for (int k = 0; k < 3; ++k)
        centre[k] = m[k] + t * n[k];
    *radius = std::sqrt(r * r + t * t);
    return true;
}

}   // namespace

int CORVADelaunay::ShowQuad(const float* P, const float* Q, const float* R, const float* S, int colourFlag)
{
    // Leaves before anything is drawn or asked, and 0 reads as "continue" to the caller.
    if (m_nCriterion == CriterionMinMaxAngle)
        return 0;
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (view) {
        view->ClearTemporaryObjects();
        // A half-edge without opposite is drawn whichever way it runs, since no second one stands
        // for the same edge.
        for (int i = 0; i < m_HalfEdges.GetNumHalfEdges(); ++i) {
            const CHalfEdge* h = m_HalfEdges.GetHalfEdge(i);
            const CHalfEdgeVertex* a = m_HalfEdges.StartVertex(h);
            const CHalfEdgeVertex* b = h->vertex;
            // Inner edges once, from their lower end.
            if (!a || !b || (h->opposite && b < a))
                continue;
            const float p[3] = {a->x, a->y, a->z};
            const float q[3] = {b->x, b->y, b->z};
            view->AddMarkerLine(p, q, 1.0f, 3);
        }
        view->AddMarkerLine(P, Q, 3.0f, 1);
        view->AddMarkerLine(Q, R, 2.0f, 1);
        view->AddMarkerLine(R, P, 2.0f, 1);
        view->AddMarkerPoint(P, 5.0f, 3);
        view->AddMarkerPoint(Q, 5.0f, 3);
        view->AddMarkerPoint(R, 5.0f, 3);
        // Only the marker of S depends on the caller: flag 0 gives 0 and flag 1 gives 2.
        view->AddMarkerPoint(S, 5.0f, 2 * colourFlag);
        float centre[3], normal[3], radius = 0.0f;
        if (m_MathCore.ComputeCircumcircle(P, Q, R, centre, normal, &radius) == 0)
            view->AddTemporaryCircle(centre, normal, radius, 15);
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    else if (view)
        view->Redraw();
    using orvena::platform::MsgButtons;
    using orvena::platform::MsgResult;
    // The question comes even when there is no view to draw in. Any answer other than No counts as
    // going on.
    return orvena::platform::Ui().Message("Continue?", MsgButtons::YesNo) == MsgResult::No ? -1 : 0;
}

bool CORVADelaunay::FindEmptySphere(const float* a, const float* b, const float* c, float radiusBound,
                                    const std::vector<const float*>& candidates, float* centre, float* radius) const
{
    const float largest = m_MathCore.ComputeMaxTriangleAngle(a, b, c);
    const float smallest = m_MathCore.ComputeMinTriangleAngle(a, b, c);
    // Written as negated comparisons so that an angle that is not a number is refused too. This
    // return and the next leave centre and radius unwritten.
    if (!(largest <= kMaxAngle) || !(smallest >= kMinAngle))
        return false;
    float m[3], n[3], r = 0.0f;
    if (m_MathCore.ComputeCircumcircle(a, b, c, m, n, &r) != 0)
        return false;
    return FindEmptySphereT<float>(m_pMonitor, m, n, r, radiusBound, 1e-4f, a, b, c, candidates, centre, radius);
}

bool CORVADelaunay::FindEmptySphereDouble(const double* a, const double* b, const double* c, double radiusBound,
                                          const std::vector<const double*>& candidates, double* centre,
                                          double* radius) const
{
    double angle[3];
    if (m_MathCore.ComputeTriangleAnglesDouble(a, b, c, &angle[0], &angle[1], &angle[2]) != 0)
        return false;
    const double largest = std::max({angle[0], angle[1], angle[2]});
    const double smallest = std::min({angle[0], angle[1], angle[2]});
    if (!(largest <= kMaxAngle) || !(smallest >= kMinAngle))
        return false;
    double m[3], n[3], r = 0.0;
    if (m_MathCore.ComputeCircumcircleDouble(a, b, c, m, n, &r) != 0)
        return false;
    return FindEmptySphereT<double>(m_pMonitor, m, n, r, radiusBound, 1e-3, a, b, c, candidates, centre, radius);
}

bool CORVADelaunay::TestTriangleSphere(const CObjTriMesh& mesh, int v0, int v1, int v2) const
{
    const int count = mesh.GetNumPoints();
    if (v0 < 0 || v1 < 0 || v2 < 0 || v0 >= count || v1 >= count || v2 >= count)
        return false;
    std::array<int, 3> corner{v0, v1, v2};
    // Sorting makes the result independent of the order in which the caller names the corners: 7,
    // 2, 5 and 5, 7, 2 both run as 2, 5, 7, with the same rounding.
    std::sort(corner.begin(), corner.end());
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& pt = mesh.m_vPoints[static_cast<size_t>(corner[k])];
        p[k][0] = pt.x;
        p[k][1] = pt.y;
        p[k][2] = pt.z;
    }
    const double centroid[3] = {(p[0][0] + p[1][0] + p[2][0]) / 3.0, (p[0][1] + p[1][1] + p[2][1]) / 3.0,
                                (p[0][2] + p[1][2] + p[2][2]) / 3.0};
    std::vector<std::array<double, 3>> near;
    for (int i = 0; i < count; ++i) {
        const CORVAPt& pt = mesh.m_vPoints[static_cast<size_t>(i)];
        const double q[3] = {pt.x, pt.y, pt.z};
        // The triangle's own corners may pass this filter as well; the search skips them because
        // they equal a corner exactly.
        if (Distance3(q, centroid) <= 5.0)
            near.push_back({q[0], q[1], q[2]});
    }
    // The pointers refer into the elements of near, so they are gathered only once it has stopped
    // growing; a later push_back could move the elements.
    std::vector<const double*> candidates;
    candidates.reserve(near.size());
    for (const auto& q : near)
        candidates.push_back(q.data());
    double centre[3], radius = 0.0;
    return FindEmptySphereDouble(p[0], p[1], p[2], 10.0, candidates, centre, &radius);
}

int CORVADelaunay::ShowSphereFailures(const CObjPtCloud& cloud, int centreIndex, float radiusBound,
                                      const std::vector<int>& indices,
                                      const std::vector<const float*>& candidates) const
{
    const int count = cloud.GetNumPoints();
    const auto valid = [count](int i) { return i >= 0 && i < count; };
    if (!valid(centreIndex) || indices.size() < 2)
        return 0;
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    int failures = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        // The last index pairs with the first. Two indices therefore give the same triangle twice:
        // centre 6 with 4 and 9 is tested as 4, 6, 9 both times, and a failure counts as 2.
        std::array<int, 3> corner{centreIndex, indices[i], indices[(i + 1) % indices.size()]};
        // A pair with an index outside the cloud is passed over and does not count as a failure.
        if (!valid(corner[1]) || !valid(corner[2]))
            continue;
        std::sort(corner.begin(), corner.end());
        float p[3][3];
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& pt = cloud.m_vPoints[static_cast<size_t>(corner[k])];
            p[k][0] = pt.x;
            p[k][1] = pt.y;
            p[k][2] = pt.z;
        }
        float centre[3], radius = 0.0f;
        // A triangle refused for its angles counts as a failure just like one without an empty
        // sphere.
        if (FindEmptySphere(p[0], p[1], p[2], radiusBound, candidates, centre, &radius))
            continue;
        ++failures;
        if (view) {
            view->AddMarkerLine(p[0], p[1], 3.0f, 0);
            view->AddMarkerLine(p[1], p[2], 3.0f, 0);
            view->AddMarkerLine(p[2], p[0], 3.0f, 0);
        }
    }
    return failures;
}
