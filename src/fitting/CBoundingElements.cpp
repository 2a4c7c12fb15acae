/*
 * Fits enclosing and inscribed circles and an enclosing box by repeated linear programs. A round
 * linearises the problem at the current centre (for the box also at its angles and sides), lets
 * m_Simplex find the best step and applies it. The circle fits go through PreparePlane into plane
 * coordinates, stored as u, v pairs, and through FinishCircle back to space. The simplex tolerance
 * is a hundredth of the mean point distance and is set before the first solve. A solver failure
 * ends the rounds but still returns 0 with the result reached so far; 1 means too few points or no
 * plane, with the outputs unwritten.
 */
#include "fitting/CBoundingElements.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "fitting/ConvexHull.h"
#include "objects/CObjPointCloud.h"

namespace {

// Upper limit of rounds for FitCircle, FitEnclosingBox and the BestOfTen rule. They have no
// convergence test: only a failed solve ends them sooner.
constexpr int kRounds = 10;

// Largest (enclosing) or smallest distance of the in-plane points from (cx, cy).
float ExtremeDistance(const CMathFloatVector& coords, int n, float cx, float cy, bool largest)
{
    // The first point sets the value whatever it is; compared with the initial 0, no distance
    // could count as smaller. Points (3, 4) and (0, 1) seen from the origin give 5 as largest and
    // 1 as smallest.
    float best = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float du = coords.data[2 * i] - cx;
        const float dv = coords.data[2 * i + 1] - cy;
        const float d = std::sqrt(du * du + dv * dv);
        if (i == 0 || (largest ? d > best : d < best))
            best = d;
    }
    return best;
}

// Circle programs on more points than this start from this many rows, box
// programs on more points from the rows of this many points.
constexpr int kActiveStart = 256;
// Most rows (circle) or points (box) one check adds.
constexpr int kActiveAdd = 256;

void AllRows(int n, std::vector<int>& rows)
{
    rows.resize(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
}

// The kActiveStart points farthest from (enclosing) or nearest to (cx, cy),
// ascending.
void FirstActiveRows(const CMathFloatVector& coords, int n, float cx, float cy, bool enclosing, std::vector<int>& rows)
{
    // Needs at least kActiveStart points, since that many entries are read below; FitCircle calls
    // it only with more. Keys are squared distances, negated for the enclosing case so that the
    // farthest come first: distances 3 and 5 become -9 and -25, and -25 sorts ahead. Equal keys
    // are ordered by index.
    std::vector<std::pair<float, int>> keyed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float du = coords.data[2 * i] - cx, dv = coords.data[2 * i + 1] - cy;
        const float d2 = du * du + dv * dv;
        keyed[static_cast<size_t>(i)] = {enclosing ? -d2 : d2, i};
    }
    // Only splits off the kActiveStart smallest keys, which is cheaper than sorting them all;
    // their order among themselves doesn't matter.
    std::nth_element(keyed.begin(), keyed.begin() + kActiveStart, keyed.end());
    rows.clear();
    for (int k = 0; k < kActiveStart; ++k)
        rows.push_back(keyed[static_cast<size_t>(k)].second);
    // AddBrokenRows walks the list in step with the point index and needs it ascending.
    std::sort(rows.begin(), rows.end());
}

// Adds (in index order) the rows not in `rows` that the step x breaks, the
// kActiveAdd worst of them; false when it breaks none.
bool AddBrokenRows(const CMathFloatVector& coords, int n, float cx, float cy, const float* x, bool enclosing,
                   std::vector<int>& rows)
{
    // `rows` must be ascending and free of duplicates. One pass over the points then tells active
    // from inactive rows with the single cursor `next`; in an unsorted list active rows would be
    // missed and could be added twice.
    std::vector<std::pair<float, int>> broken;
    size_t next = 0;
    for (int i = 0; i < n; ++i) {
        if (next < rows.size() && rows[next] == i) {
            ++next;
            continue;
        }
        const float u = coords.data[2 * i], v = coords.data[2 * i + 1];
        const float d2 = (cx - u) * (cx - u) + (cy - v) * (cy - v);
        // Linearised distance after the step minus the new radius x[2], multiplied by the old
        // distance to avoid a division. For a centre at the origin, point (3, 4), step (1, 0) and
        // radius 4.5 it is 25 - 3 - 22.5 = -0.5, so the enclosing row holds.
        const float e = d2 + (cx - u) * x[0] + (cy - v) * x[1] - std::sqrt(d2) * x[2];
        // The enclosing rows want e <= 0, the inscribed rows e >= 0.
        const float excess = enclosing ? e : -e;
        // Compared with exactly 0, without a tolerance. Only inactive rows are tested, so active
        // rows that rounding leaves slightly broken don't keep the caller's loop running.
        if (excess > 0.0f)
            broken.emplace_back(-excess, i);
    }
    if (broken.empty())
        return false;
    // Taking only the worst rows keeps the next program small; rows still broken after it are
    // found by the next check.
    if (broken.size() > static_cast<size_t>(kActiveAdd)) {
        std::nth_element(broken.begin(), broken.begin() + kActiveAdd, broken.end());
        broken.resize(static_cast<size_t>(kActiveAdd));
    }
    for (const auto& b : broken)
        rows.push_back(b.second);
    std::sort(rows.begin(), rows.end());
    return true;
}

// The kActiveStart of the points `used` (indices into the xyz array) nearest
// to a face of the box of centre c, rotation m and sides s, as positions in
// `used`, ascending.
void NearestToFaces(const std::vector<float>& xyz, const std::vector<int>& used, const float* c, const float* m,
                    const float* s, std::vector<int>& rows)
{
    // Returns positions in `used`, not cloud indices, and needs at least kActiveStart of them,
    // which its caller ensures.
    const int count = static_cast<int>(used.size());
    std::vector<std::pair<float, int>> keyed(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float* p = xyz.data() + 3 * static_cast<size_t>(used[static_cast<size_t>(i)]);
        const float q[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        float gap = FLT_MAX;
        for (int j = 0; j < 3; ++j) {
            const float u = m[3 * j] * q[0] + m[3 * j + 1] * q[1] + m[3 * j + 2] * q[2];
            // Distance to the nearer of the two faces across axis j. With a side of 10, u = 4
            // gives 1 and u = -6 gives -1, so points outside the box have negative gaps and are
            // picked first.
            gap = std::min(gap, 0.5f * s[j] - std::fabs(u));
        }
        keyed[static_cast<size_t>(i)] = {gap, i};
    }
    std::nth_element(keyed.begin(), keyed.begin() + kActiveStart, keyed.end());
    rows.clear();
    for (int k = 0; k < kActiveStart; ++k)
        rows.push_back(keyed[static_cast<size_t>(k)].second);
    std::sort(rows.begin(), rows.end());
}

// Partial derivatives of BoxRotation by the three angles.
void BoxRotationDerivatives(const float* angles, float* dx, float* dy, float* dz)
{
    // Must follow any change to BoxRotation term by term, in the same row by row layout. The first
    // row of dx and the last column of dz are zero because those matrix elements don't contain
    // that angle.
    const float sa = std::sin(angles[0]), ca = std::cos(angles[0]);
    const float sb = std::sin(angles[1]), cb = std::cos(angles[1]);
    const float sc = std::sin(angles[2]), cc = std::cos(angles[2]);
    const float mx[9] = {0.0f,
                         0.0f,
                         0.0f,
                         sb * ca * cc + sc * sa,
                         sb * ca * sc - cc * sa,
                         cb * ca,
                         -sb * sa * cc + sc * ca,
                         -sb * sa * sc - cc * ca,
                         -cb * sa};
    const float my[9] = {-cc * sb, -sc * sb,     -cb,          cb * sa * cc, cb * sa * sc,
                         -sb * sa, cb * ca * cc, cb * ca * sc, -sb * ca};
    const float mz[9] = {-sc * cb,
                         cc * cb,
                         0.0f,
                         -sb * sa * sc - cc * ca,
                         sb * sa * cc - sc * ca,
                         0.0f,
                         -sb * ca * sc + cc * sa,
                         sb * ca * cc + sc * sa,
                         0.0f};
    for (int k = 0; k < 9; ++k) {
        dx[k] = mx[k];
        dy[k] = my[k];
        dz[k] = mz[k];
    }
}

}   // namespace

CBoundingElements::CBoundingElements() = default;

CBoundingElements::~CBoundingElements() = default;

// Row j of m is the direction of box axis j, so m times an offset from the centre gives box
// coordinates and the transpose leads back. Angles are in radians. Zero angles give the identity;
// a quarter turn in angles[2] alone turns the first axis to +y and the second to -x.
void CBoundingElements::BoxRotation(const float* angles, float* m)
{
    const float sa = std::sin(angles[0]), ca = std::cos(angles[0]);
    const float sb = std::sin(angles[1]), cb = std::cos(angles[1]);
    const float sc = std::sin(angles[2]), cc = std::cos(angles[2]);
    m[0] = cc * cb;
    m[1] = sc * cb;
    m[2] = -sb;
    m[3] = sb * sa * cc - sc * ca;
    m[4] = sb * sa * sc + cc * ca;
    m[5] = cb * sa;
    m[6] = sb * ca * cc + sc * sa;
    m[7] = sb * ca * sc - cc * sa;
    m[8] = cb * ca;
}

bool CBoundingElements::PreparePlane(CObjPointCloud& cloud, CMathFloatVector& coords, float* normal, float* planeCentre)
{
    // Set before the point count is checked, and later passed to m_Simplex by the circle fits.
    m_fTolerance = 0.01f * cloud.GetAveragePointDistance();
    const int n = cloud.GetNumPoints();
    if (n < 3)
        return false;
    // Two floats per point: point i has u at 2 * i and v at 2 * i + 1, the layout the loops in
    // this class index directly.
    coords = CMathFloatVector(2 * n);
    return m_FitMath.GetPlaneCoordinates(cloud, &coords, normal, planeCentre) == 0;
}

void CBoundingElements::FinishCircle(const float* normal, const float* planeCentre, float cx, float cy, float r,
                                     bool enclosing, float* centre, float* radius)
{
    // Only the centre needs converting; the radius measured in the plane is handed on unchanged.
    m_FitMath.PlaneToSpace(normal, planeCentre, cx, cy, centre);
    *radius = r;
    if (m_pMonitor)
        m_pMonitor->LogFormat("  3D result: %6.4f  %6.4f  %6.4f  %6.4f:\n**End fit %s circle**\n",
                              static_cast<double>(centre[0]), static_cast<double>(centre[1]),
                              static_cast<double>(centre[2]), static_cast<double>(r), enclosing ? "outer" : "inner");
}

int CBoundingElements::FitOuterCircle(CObjPointCloud& cloud, float* normal, float* centre, float* radius)
{
    return FitCircle(cloud, true, normal, centre, radius);
}

int CBoundingElements::FitInnerCircle(CObjPointCloud& cloud, float* normal, float* centre, float* radius)
{
    return FitCircle(cloud, false, normal, centre, radius);
}

int CBoundingElements::FitCircle(CObjPointCloud& cloud, bool enclosing, float* normal, float* centre, float* radius)
{
    if (m_pMonitor)
        m_pMonitor->LogString(enclosing ? "**Start fit outer circle**\n" : "**Start fit inner circle**\n");
    CMathFloatVector coords(0);
    float planeNormal[3], planeCentre[3];
    if (!PreparePlane(cloud, coords, planeNormal, planeCentre))
        return 1;
    const int n = cloud.GetNumPoints();

    // The centroid with its farthest or nearest distance is the starting circle and also the first
    // best one, so the result can't have a worse radius than this start.
    float cx = 0.0f, cy = 0.0f;
    for (int i = 0; i < n; ++i) {
        cx += coords.data[2 * i];
        cy += coords.data[2 * i + 1];
    }
    cx /= static_cast<float>(n);
    cy /= static_cast<float>(n);
    float r = ExtremeDistance(coords, n, cx, cy, enclosing);
    float bestX = cx, bestY = cy, bestR = r;
    m_Simplex.SetTolerance(m_fTolerance);
    if (m_pMonitor)
        m_pMonitor->LogFormat("  Simplex starting values = %6.4f  %6.4f  %6.4f:\n", static_cast<double>(cx),
                              static_cast<double>(cy), static_cast<double>(r));

    CMathFloatMatrix tableau;
    CMathFloatVector x(3);
    std::vector<int> active;
    for (int k = 0; k < kRounds; ++k) {
        // Each round's program over a few rows first, rows its solution
        // breaks added until it breaks none: then it solves the program of
        // all points (every other row holds at its optimum).
        if (m_bCircleProgramsOnActiveRows && n > kActiveStart)
            FirstActiveRows(coords, n, cx, cy, enclosing, active);
        else
            AllRows(n, active);
        int status = 0;
        for (;;) {
            const int m = static_cast<int>(active.size());
            const int rows = m + 1;
            // Row 0 is the objective, and one row per active point follows. Storage is by column,
            // so element (row, col) is t[row + col * rows]; column 0 is the constant, 1 and 2 the
            // centre step, 3 the radius.
            tableau.Resize(rows, 4);
            float* t = tableau.data;
            // The solver maximises: -1 on the radius makes the enclosing circle as small as
            // possible, +1 the inscribed one as large as possible.
            t[3 * rows] = enclosing ? -1.0f : 1.0f;
            for (int row = 0; row < m; ++row) {
                const int i = active[static_cast<size_t>(row)];
                const float u = coords.data[2 * i], v = coords.data[2 * i + 1];
                const float d2 = (cx - u) * (cx - u) + (cy - v) * (cy - v);
                const float d = std::sqrt(d2);
                // For a centre at the origin the point (3, 4) gives the row 25, -3, -4, -5, that
                // is 25 - 3 dx - 4 dy - 5 r. With no step it is zero at r = 5, the point's
                // distance.
                t[row + 1] = d2;
                t[row + 1 + rows] = cx - u;
                t[row + 1 + 2 * rows] = cy - v;
                t[row + 1 + 3 * rows] = -d;
            }
            float objective = 0.0f;
            // Two unknowns, the centre step, may take either sign. The argument that receives m
            // decides the sense of the rows: at most 0 for enclosing, at least 0 for inscribed.
            status = enclosing ? m_Simplex.Solve(tableau, 2, 0, m, 0, x, objective)
                               : m_Simplex.Solve(tableau, 2, m, 0, 0, x, objective);
            const bool usable = status == 0 && std::isfinite(x.data[0]) && std::isfinite(x.data[1]);
            // The test m < n limits this retry to one per round: with the full set in place a
            // failure falls through to the break below.
            if (!usable && m < n) {
                // The solver may fail on a few rows where it solves all of
                // them: the round is decided on every row then.
                AllRows(n, active);
                continue;
            }
            // Ends the round when no inactive row is broken. A set that was extended grows by at
            // least one row, and a full set has none left to add, so the loop must end.
            if (!usable || !AddBrokenRows(coords, n, cx, cy, x.data, enclosing, active))
                break;
        }
        // Leaves with the best circle so far. The finite test keeps a NaN out of cx and cy, from
        // which it would spread to later distances.
        if (status != 0 || !std::isfinite(x.data[0]) || !std::isfinite(x.data[1]))
            break;
        cx += x.data[0];
        cy += x.data[1];
        // The radius is measured from the points instead of taken from x[2], because the
        // linearised distance is at most the true one: from (0, 0) to point (3, 0), a step of (0,
        // 4) leaves it at 3 while the distance becomes 5.
        r = ExtremeDistance(coords, n, cx, cy, enclosing);
        if (m_pMonitor)
            m_pMonitor->LogFormat("  %d: result: Center = %6.4f  %6.4f, radius = %6.4f:\n", k, static_cast<double>(cx),
                                  static_cast<double>(cy), static_cast<double>(r));
        // A round may end up worse than the one before. The next round still starts from the
        // newest centre, and the best circle is kept apart from it.
        if (enclosing ? r < bestR : r > bestR) {
            bestX = cx;
            bestY = cy;
            bestR = r;
        }
    }

    if (m_pMonitor)
        m_pMonitor->LogFormat(enclosing ? "  min result: Center = %6.4f  %6.4f, radius = %6.4f:\n"
                                        : "  max result: Center = %6.4f  %6.4f, radius = %6.4f:\n",
                              static_cast<double>(bestX), static_cast<double>(bestY), static_cast<double>(bestR));
    for (int k = 0; k < 3; ++k)
        normal[k] = planeNormal[k];
    FinishCircle(planeNormal, planeCentre, bestX, bestY, bestR, enclosing, centre, radius);
    return 0;
}

int CBoundingElements::FitEnclosingBox(CObjPointCloud& cloud, float* centre, float* angles, float* lengths)
{
    const auto logBox = [this](const char* head, const float* c, const float* phi, const float* s, float v) {
        if (m_pMonitor)
            m_pMonitor->LogFormat(
                "%sc = %6.4f  %6.4f  %6.4f, phi = %6.4f  %6.4f  %6.4f, b = %6.4f  %6.4f  %6.4f, "
                "V = %6.4f\n",
                head, static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2]),
                static_cast<double>(phi[0]), static_cast<double>(phi[1]), static_cast<double>(phi[2]),
                static_cast<double>(s[0]), static_cast<double>(s[1]), static_cast<double>(s[2]),
                static_cast<double>(v));
    };
    if (m_pMonitor)
        m_pMonitor->LogString("**Start fit minimum enclsoing box**\n");
    // The box fit sets the tolerance itself, as it doesn't go through PreparePlane.
    m_fTolerance = 0.01f * cloud.GetAveragePointDistance();
    const int n = cloud.GetNumPoints();
    if (n < 3)
        return 1;

    float xmin, xmax, ymin, ymax, zmin, zmax;
    cloud.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // The start is the box along the coordinate axes with zero angles. It already holds the
    // points, so it is a valid answer even if no program can be solved.
    float c[3] = {0.5f * (xmin + xmax), 0.5f * (ymin + ymax), 0.5f * (zmin + zmax)};
    float phi[3] = {0.0f, 0.0f, 0.0f};
    float s[3] = {xmax - xmin, ymax - ymin, zmax - zmin};
    m_Simplex.SetTolerance(m_fTolerance);
    logBox("      ", c, phi, s, s[0] * s[1] * s[2]);

    // Every row is affine in its point, so a point inside the hull only
    // repeats what the hull's vertices demand: the programs take those.
    std::vector<float> xyz(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float* p = xyz.data() + 3 * static_cast<size_t>(i);
        cloud.GetPoint(i)->GetCoords(p[0], p[1], p[2]);
    }
    std::vector<int> used;
    // `used` holds indices into xyz, either the hull's vertices or the whole cloud. The programs
    // see only these points; the final fit after the rounds goes over the full cloud.
    if (m_bBoxProgramOnHull) {
        used = orvena::fitting::ConvexHullVertices3D(xyz.data(), n);
    } else {
        used.resize(static_cast<size_t>(n));
        std::iota(used.begin(), used.end(), 0);
    }
    const int count = static_cast<int>(used.size());

    CMathFloatMatrix tableau;
    CMathFloatVector x(10);
    bool solved = false;
    char head[32];
    std::vector<int> active;
    for (int k = 0; k < kRounds; ++k) {
        float m[9], dx[9], dy[9], dz[9];
        // Matrix and derivatives are computed anew from the angles of the last round, so the
        // linearisation belongs to the box being improved.
        BoxRotation(phi, m);
        BoxRotationDerivatives(phi, dx, dy, dz);
        // The six rows of point i for the current box: the right-hand side,
        // then the coefficients of x1..x9 (x10 has none in these rows).
        const auto pointRows = [&](int i, float(*r)[10]) {
            const float* p = xyz.data() + 3 * static_cast<size_t>(used[static_cast<size_t>(i)]);
            const float q[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            for (int j = 0; j < 3; ++j) {
                const float* mj = m + 3 * j;
                // Coordinate of the point along box axis j; w below is how fast it changes with
                // the three angles.
                const float u = mj[0] * q[0] + mj[1] * q[1] + mj[2] * q[2];
                const float w[3] = {dx[3 * j] * q[0] + dx[3 * j + 1] * q[1] + dx[3 * j + 2] * q[2],
                                    dy[3 * j] * q[0] + dy[3 * j + 1] * q[1] + dy[3 * j + 2] * q[2],
                                    dz[3 * j] * q[0] + dz[3 * j + 1] * q[1] + dz[3 * j + 2] * q[2]};
                float* a = r[j];       // row A_j
                float* b = r[j + 3];   // row B_j
                std::fill(a, a + 10, 0.0f);
                std::fill(b, b + 10, 0.0f);
                // The constants are the distances to the two faces across axis j: a side of 10 and
                // u = 3 give 2 and 8. The rows must stay at least 0 after the step, which keeps
                // the point between both faces.
                a[0] = 0.5f * s[j] - u;
                b[0] = 0.5f * s[j] + u;
                for (int l = 0; l < 3; ++l) {
                    // Moving the centre along the axis lowers the point's coordinate, which widens
                    // the gap in row A and narrows it in row B; a turn that raises the coordinate
                    // does the opposite.
                    a[1 + l] = mj[l];
                    b[1 + l] = -mj[l];
                    a[4 + l] = -w[l];
                    b[4 + l] = w[l];
                }
                // The box grows evenly about its centre, so a change of the side moves either face
                // by half of it.
                a[7 + j] = 0.5f;
                b[7 + j] = 0.5f;
            }
        };
        // Each round's program over the points nearest to the box's faces
        // first, the points whose rows its solution breaks added until it
        // breaks none: then it solves the program of all points (every
        // other row holds at its optimum).
        if (m_bBoxProgramsOnActiveRows && count > kActiveStart)
            NearestToFaces(xyz, used, c, m, s, active);
        else
            AllRows(count, active);
        bool usable = false;
        for (;;) {
            const int points = static_cast<int>(active.size());
            // Six rows per point, the objective in row 0 and one volume row at the end. The 11
            // columns are the constant, three steps each for centre, angles and sides, and the
            // volume x10.
            const int rows = 6 * points + 2;
            tableau.Resize(rows, 11);
            float* t = tableau.data;
            // Only x10 is in the objective, with -1, so maximising makes the volume as small as
            // possible.
            t[10 * rows] = -1.0f;
            float r[6][10];
            for (int i = 0; i < points; ++i) {
                pointRows(active[static_cast<size_t>(i)], r);
                for (int row = 0; row < 6; ++row)
                    for (int l = 0; l < 10; ++l)
                        t[1 + 6 * i + row + l * rows] = r[row][l];
            }
            const int e = rows - 1;
            // States that x10 equals the volume to first order. A box of 2 by 3 by 4 gives 24 + 12
            // ds0 + 8 ds1 + 6 ds2 - x10 = 0.
            t[e] = s[0] * s[1] * s[2];
            t[e + 7 * rows] = s[1] * s[2];
            t[e + 8 * rows] = s[0] * s[2];
            t[e + 9 * rows] = s[0] * s[1];
            t[e + 10 * rows] = -1.0f;
            float objective = 0.0f;
            // The nine steps may have either sign, while x10, the unknown left over, can't be
            // negative. The point rows are passed as at least 0 and the single volume row as an
            // equation.
            usable = m_Simplex.Solve(tableau, 9, 6 * points, 0, 1, x, objective) == 0;
            for (int l = 0; l < 10; ++l)
                usable = usable && std::isfinite(x.data[l]);
            // As in the circle fit, the retry happens only while points are left out, so it can't
            // repeat on the full set.
            if (!usable && points < count) {
                // The solver may fail on some points where it solves all of
                // them: the round is decided on every point then.
                AllRows(count, active);
                continue;
            }
            if (!usable)
                break;
            // The points whose rows the step breaks, the kActiveAdd worst.
            std::vector<std::pair<float, int>> broken;
            // The same walk as in AddBrokenRows: `active` has to be ascending for this cursor to
            // recognise the active points.
            size_t next = 0;
            for (int i = 0; i < count; ++i) {
                if (next < active.size() && active[next] == i) {
                    ++next;
                    continue;
                }
                pointRows(i, r);
                float worst = 0.0f;
                for (int row = 0; row < 6; ++row) {
                    // Column l of a row belongs to x.data[l - 1], since column 0 is the constant.
                    float v = r[row][0];
                    for (int l = 1; l < 10; ++l)
                        v += r[row][l] * x.data[l - 1];
                    // Keeps the most negative of the six rows. As broken rows have negative
                    // values, ascending order puts the worst points first without changing the
                    // sign.
                    worst = std::min(worst, v);
                }
                if (worst < 0.0f)
                    broken.emplace_back(worst, i);
            }
            if (broken.empty())
                break;
            if (broken.size() > static_cast<size_t>(kActiveAdd)) {
                std::nth_element(broken.begin(), broken.begin() + kActiveAdd, broken.end());
                broken.resize(static_cast<size_t>(kActiveAdd));
            }
            for (const auto& b : broken)
                active.push_back(b.second);
            // Restores the order the cursor above depends on in the next pass.
            std::sort(active.begin(), active.end());
        }
        if (!usable)
            break;
        // The unknowns are changes, so they are added to the current box. The volume logged below
        // is the linearised x10, which can differ from the product of the new sides.
        for (int l = 0; l < 3; ++l) {
            c[l] += x.data[l];
            phi[l] += x.data[3 + l];
            s[l] += x.data[6 + l];
        }
        // One successful round is enough for the final fit; without it the starting box goes out
        // unchanged.
        solved = true;
        std::snprintf(head, sizeof head, "  %d: ", k);
        logBox(head, c, phi, s, x.data[9]);
    }

    if (solved) {
        // The rotation is only linearised: points may stand out of the last
        // box. Its orientation is kept, centre and sides fit the points.
        float m[9];
        BoxRotation(phi, m);
        float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
        // Runs over the whole cloud, not just `used`, so the final sides cover points that were
        // left out of the programs as well.
        for (int i = 0; i < n; ++i) {
            const float* p = xyz.data() + 3 * static_cast<size_t>(i);
            const float q[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            for (int j = 0; j < 3; ++j) {
                const float u = m[3 * j] * q[0] + m[3 * j + 1] * q[1] + m[3 * j + 2] * q[2];
                // The first point sets both limits, because the initial 0 need not lie within the
                // points' range.
                if (i == 0 || u < lo[j])
                    lo[j] = u;
                if (i == 0 || u > hi[j])
                    hi[j] = u;
            }
        }
        float mid[3];
        for (int j = 0; j < 3; ++j) {
            // Limits of -4 and 6 give a centre shift of 1 along the axis and a side of 10.
            mid[j] = 0.5f * (lo[j] + hi[j]);
            s[j] = hi[j] - lo[j];
        }
        // Columns of m are used here, the transpose, to turn the shift from box axes back into
        // space before it is added to the centre.
        for (int l = 0; l < 3; ++l)
            c[l] += m[l] * mid[0] + m[3 + l] * mid[1] + m[6 + l] * mid[2];
        logBox("  box: ", c, phi, s, s[0] * s[1] * s[2]);
    }

    for (int l = 0; l < 3; ++l) {
        centre[l] = c[l];
        angles[l] = phi[l];
        lengths[l] = s[l];
    }
    if (m_pMonitor)
        m_pMonitor->LogString("**End fit enclosing box**\n");
    return 0;
}

// Solves one program with the step split into non-negative parts, and takes its result even if the
// starting circle was better.
int CBoundingElements::FitOuterCircleSingle(CObjPointCloud& cloud, float* normal, float* centre, float* radius)
{
    return FitCircleSquared(cloud, true, SquaredRule::Single, normal, centre, radius);
}

int CBoundingElements::FitInnerCircleSingle(CObjPointCloud& cloud, float* normal, float* centre, float* radius)
{
    return FitCircleSquared(cloud, false, SquaredRule::Single, normal, centre, radius);
}

// Goes on only as long as the radius gets smaller, for at most 30 rounds.
int CBoundingElements::FitOuterCircleShrinking(CObjPointCloud& cloud, float* normal, float* centre, float* radius)
{
    return FitCircleSquared(cloud, true, SquaredRule::Shrinking, normal, centre, radius);
}

// Runs up to ten rounds regardless of setbacks and returns the smallest circle met.
int CBoundingElements::FitOuterCircleSquared(CObjPointCloud& cloud, float* normal, float* centre, float* radius)
{
    return FitCircleSquared(cloud, true, SquaredRule::BestOfTen, normal, centre, radius);
}

// Works with squared distances: after a step dc the squared distance is d^2 - 2 (p - c).dc +
// |dc|^2. The last term is the same for all points and is absorbed in rho, which keeps the rows
// linear without roots. The program thus optimises rho and not the radius itself, which is why the
// radius is measured afterwards and two of the rules repeat the step. Unlike FitCircle it puts
// every point into the program.
int CBoundingElements::FitCircleSquared(CObjPointCloud& cloud, bool enclosing, SquaredRule rule, float* normal,
                                        float* centre, float* radius)
{
    if (m_pMonitor)
        m_pMonitor->LogString(enclosing ? "**Start fit outer circle**\n" : "**Start fit inner circle**\n");
    CMathFloatVector coords(0);
    float planeNormal[3], planeCentre[3];
    if (!PreparePlane(cloud, coords, planeNormal, planeCentre))
        return 1;
    const int n = cloud.GetNumPoints();

    float cx = 0.0f, cy = 0.0f;
    for (int i = 0; i < n; ++i) {
        cx += coords.data[2 * i];
        cy += coords.data[2 * i + 1];
    }
    cx /= static_cast<float>(n);
    cy /= static_cast<float>(n);
    float r = ExtremeDistance(coords, n, cx, cy, enclosing);
    float bestX = cx, bestY = cy, bestR = r;
    m_Simplex.SetTolerance(m_fTolerance);
    const bool single = rule == SquaredRule::Single;
    if (m_pMonitor)
        m_pMonitor->LogFormat(single ? "  Simplex starting values = %6.2f  %6.2f  %6.2f:\n"
                                     : "  Simplex starting values = %6.4f  %6.4f  %6.4f:\n",
                              static_cast<double>(cx), static_cast<double>(cy), static_cast<double>(r));

    // Single: columns a+, a-, b+, b-, rho (all non-negative); otherwise the
    // free step dcx, dcy and rho. Rows d^2 - 2 (p - c).dc - rho, at most 0
    // (enclosing) or at least 0 (inscribed).
    const int columns = single ? 6 : 4;
    const int rows = n + 1;
    const int rounds = single ? 1 : (rule == SquaredRule::Shrinking ? 30 : kRounds);
    CMathFloatMatrix tableau;
    // One value per unknown; the constant column has none.
    CMathFloatVector x(columns - 1);
    for (int k = 0; k < rounds; ++k) {
        tableau.Resize(rows, columns);
        float* t = tableau.data;
        // The last column is rho; its sign makes the solver shrink it for an enclosing circle and
        // raise it for an inscribed one.
        t[(columns - 1) * rows] = enclosing ? -1.0f : 1.0f;
        for (int i = 0; i < n; ++i) {
            const float du = coords.data[2 * i] - cx, dv = coords.data[2 * i + 1] - cy;
            // A point offset of (3, 4) from the centre gives 25 - 6 dcx - 8 dcy - rho; the split
            // form writes -6 and +6, then -8 and +8.
            t[i + 1] = du * du + dv * dv;
            if (single) {
                t[i + 1 + rows] = -2.0f * du;
                t[i + 1 + 2 * rows] = 2.0f * du;
                t[i + 1 + 3 * rows] = -2.0f * dv;
                t[i + 1 + 4 * rows] = 2.0f * dv;
            } else {
                t[i + 1 + rows] = -2.0f * du;
                t[i + 1 + 2 * rows] = -2.0f * dv;
            }
            t[i + 1 + (columns - 1) * rows] = -1.0f;
        }
        float objective = 0.0f;
        // The split columns are non-negative already, so the Single rule declares no free unknown;
        // the other rules leave both step components free.
        const int freeCount = single ? 0 : 2;
        const int status = enclosing ? m_Simplex.Solve(tableau, freeCount, 0, n, 0, x, objective)
                                     : m_Simplex.Solve(tableau, freeCount, n, 0, 0, x, objective);
        // Puts the split step together again: parts 0 and 1.5 mean a step of -1.5.
        const float stepX = single ? x.data[0] - x.data[1] : x.data[0];
        const float stepY = single ? x.data[2] - x.data[3] : x.data[1];
        const bool usable = status == 0 && std::isfinite(stepX) && std::isfinite(stepY);
        // After a failed solve the old circle is carried along, so that the Shrinking log line
        // still has values to print before the loop ends.
        const float nx = usable ? cx + stepX : cx, ny = usable ? cy + stepY : cy;
        const float nr = usable ? ExtremeDistance(coords, n, nx, ny, enclosing) : r;
        if (m_pMonitor && rule == SquaredRule::Shrinking)
            m_pMonitor->LogFormat("  %d: err = %d, simplex resulting values = %6.4f  %6.4f  %6.4f:\n", k, status,
                                  static_cast<double>(nx), static_cast<double>(ny), static_cast<double>(nr));
        else if (m_pMonitor && usable && !single)
            m_pMonitor->LogFormat("  %d: result: Center = %6.4f  %6.4f, radius = %6.4f:\n", k, static_cast<double>(nx),
                                  static_cast<double>(ny), static_cast<double>(nr));
        if (!usable)
            break;
        // Stops before the new centre is taken over, so the previous, smaller circle stays.
        // Written as a negation, the test also stops on a NaN radius.
        if (rule == SquaredRule::Shrinking && !(nr < r))
            break;
        cx = nx;
        cy = ny;
        r = nr;
        // The Single rule takes its only step without comparing; the others replace the best
        // circle only by a better one.
        if (single || (enclosing ? r < bestR : r > bestR)) {
            bestX = cx;
            bestY = cy;
            bestR = r;
        }
    }

    if (m_pMonitor) {
        if (single)
            m_pMonitor->LogFormat("  Simplex resulting values = %6.2f  %6.2f  %6.2f:\n", static_cast<double>(bestX),
                                  static_cast<double>(bestY), static_cast<double>(bestR));
        else if (rule == SquaredRule::Shrinking)
            m_pMonitor->LogFormat("  result= %6.4f  %6.4f  %6.4f:\n", static_cast<double>(bestX),
                                  static_cast<double>(bestY), static_cast<double>(bestR));
        else
            m_pMonitor->LogFormat("  min result: Center = %6.4f  %6.4f, radius = %6.4f:\n", static_cast<double>(bestX),
                                  static_cast<double>(bestY), static_cast<double>(bestR));
    }
    for (int k = 0; k < 3; ++k)
        normal[k] = planeNormal[k];
    FinishCircle(planeNormal, planeCentre, bestX, bestY, bestR, enclosing, centre, radius);
    return 0;
}
