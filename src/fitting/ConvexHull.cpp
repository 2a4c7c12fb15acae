/*
 * Finds which points of a 3D cloud are corners of its convex hull and returns their indices in
 * ascending order. A first tetrahedron is grown face by face: a face that still has points above
 * it is replaced, with all other faces its farthest point sees, by a fan around that point. Faces
 * refer to each other by index into one growing vector, and replaced faces stay in it as dead
 * entries so that those indices remain valid. Where no solid hull comes out, the result is the
 * full index list instead.
 */
#include "fitting/ConvexHull.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvena::fitting {

namespace {

struct Vec {
    double x, y, z;
};

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A hull face: vertices counter-clockwise seen from outside, n[k] the face
// across the edge v[k] -> v[k + 1], the outward unit normal and offset, and
// the points above it that no earlier face took.
struct Face {
    int v[3];
    int n[3] = {-1, -1, -1};
    Vec normal{0, 0, 0};
    double offset = 0.0;
    std::vector<int> outside;
    bool alive = true;
    int mark = 0;   // 2 s: visible from the point of step s, 2 s + 1: not
};

// Good for one Run per object, because Start links faces 0 to 3 and nothing clears m_faces.
// Between steps the neighbours of living faces are living faces too, which the search in Expand
// relies on.
class Quickhull {
public:
    Quickhull(const float* xyz, int count) : m_count(count), m_points(static_cast<size_t>(count))
    {
        // The tolerance follows the largest absolute coordinate: a cloud reaching 250 gets 2.5e-7.
        // The lower limit of 1e-30 keeps it above zero when all coordinates are zero.
        double scale = 0.0;
        for (int i = 0; i < count; ++i) {
            m_points[static_cast<size_t>(i)] = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
            scale = std::max({scale, std::fabs(static_cast<double>(xyz[3 * i])),
                              std::fabs(static_cast<double>(xyz[3 * i + 1])),
                              std::fabs(static_cast<double>(xyz[3 * i + 2]))});
        }
        // Float input: its coordinates are exact in doubles, the planes
        // through them good to far below this.
        m_eps = 1e-9 * std::max(scale, 1e-30);
    }

    // False where the hull is flat or the faces do not close up.
    bool Run(std::vector<int>& vertices)
    {
        if (!Start())
            return false;
        m_startOf.assign(static_cast<size_t>(m_count), -1);
        m_endOf.assign(static_cast<size_t>(m_count), -1);
        // Expand appends faces, so the size is read again on each turn and no reference is held.
        // One pass is enough, since points are only handed on to faces behind f.
        for (size_t f = 0; f < m_faces.size(); ++f)
            if (m_faces[f].alive && !m_faces[f].outside.empty() && !Expand(static_cast<int>(f)))
                return false;
        vertices.clear();
        for (const Face& f : m_faces)
            if (f.alive)
                vertices.insert(vertices.end(), f.v, f.v + 3);
        // A corner belongs to several faces and is collected once for each, so duplicates are
        // removed after sorting.
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        return true;
    }

private:
    const Vec& P(int i) const { return m_points[static_cast<size_t>(i)]; }
    double Distance(const Face& f, int i) const { return Dot(f.normal, P(i)) - f.offset; }

    // The normal points outward only if the vertices are counter-clockwise seen from outside.
    // Returns false for collinear or coinciding corners; the negated test also catches NaN.
    bool SetPlane(Face& f) const
    {
        const Vec c = Cross(Sub(P(f.v[1]), P(f.v[0])), Sub(P(f.v[2]), P(f.v[0])));
        const double len = std::sqrt(Dot(c, c));
        if (!(len > 0.0))
            return false;
        f.normal = {c.x / len, c.y / len, c.z / len};
        f.offset = Dot(f.normal, P(f.v[0]));
        return true;
    }

    // The first tetrahedron from the extreme points; the other points go to
    // the first face they are above.
    bool Start()
    {
        if (m_count < 4)
            return false;
        // Entries 2k and 2k + 1 hold the lowest and highest point along axis k; ties keep the
        // earlier index.
        int extreme[6] = {0, 0, 0, 0, 0, 0};
        for (int i = 1; i < m_count; ++i) {
            const double c[3] = {P(i).x, P(i).y, P(i).z};
            for (int k = 0; k < 3; ++k) {
                const double lo[3] = {P(extreme[2 * k]).x, P(extreme[2 * k]).y, P(extreme[2 * k]).z};
                const double hi[3] = {P(extreme[2 * k + 1]).x, P(extreme[2 * k + 1]).y, P(extreme[2 * k + 1]).z};
                if (c[k] < lo[k])
                    extreme[2 * k] = i;
                if (c[k] > hi[k])
                    extreme[2 * k + 1] = i;
            }
        }
        int a = extreme[0], b = extreme[1];
        double best = -1.0;
        for (int s = 0; s < 6; ++s)
            for (int t = s + 1; t < 6; ++t) {
                const Vec d = Sub(P(extreme[s]), P(extreme[t]));
                if (Dot(d, d) > best) {
                    best = Dot(d, d);
                    a = extreme[s];
                    b = extreme[t];
                }
            }
        // The farthest pair still coincides within the tolerance, so the cloud has no extent.
        if (!(std::sqrt(best) > m_eps))
            return false;
        const Vec ab = Sub(P(b), P(a));
        int c = -1;
        best = 0.0;
        for (int i = 0; i < m_count; ++i) {
            // The squared cross product is the squared distance from line ab times |ab|², a
            // constant factor that does not affect the comparison. With ab = (2, 0, 0) and an
            // offset of (1, 3, 0) it is 36, and 36 / 4 gives the distance 3 in the test below.
            const Vec x = Cross(ab, Sub(P(i), P(a)));
            if (Dot(x, x) > best) {
                best = Dot(x, x);
                c = i;
            }
        }
        if (c < 0 || !(std::sqrt(best / Dot(ab, ab)) > m_eps))
            return false;
        Face base;
        base.v[0] = a;
        base.v[1] = b;
        base.v[2] = c;
        if (!SetPlane(base))
            return false;
        int d = -1;
        best = 0.0;
        // Both sides of the plane count here, as the orientation of the base is settled only
        // afterwards.
        for (int i = 0; i < m_count; ++i)
            if (std::fabs(Distance(base, i)) > best) {
                best = std::fabs(Distance(base, i));
                d = i;
            }
        if (d < 0 || !(best > m_eps))
            return false;
        // The fourth point must lie below face a, b, c for its normal to point outward. Exchanging
        // b and c turns the face over, and the corner table depends on this order.
        if (Distance(base, d) > 0.0)
            std::swap(b, c);
        const int corners[4][3] = {{a, b, c}, {a, c, d}, {a, d, b}, {b, d, c}};
        for (const auto& corner : corners) {
            Face f;
            std::copy(corner, corner + 3, f.v);
            if (!SetPlane(f))
                return false;
            m_faces.push_back(std::move(f));
        }
        // Neighbours run through their shared edge in opposite directions: a -> b in face 0 is b
        // -> a in face 2, so n[0] of face 0 becomes 2.
        for (int f = 0; f < 4; ++f)
            for (int k = 0; k < 3; ++k)
                for (int g = 0; g < 4; ++g)
                    for (int l = 0; l < 3; ++l)
                        if (m_faces[static_cast<size_t>(g)].v[l] == m_faces[static_cast<size_t>(f)].v[(k + 1) % 3] &&
                            m_faces[static_cast<size_t>(g)].v[(l + 1) % 3] == m_faces[static_cast<size_t>(f)].v[k])
                            m_faces[static_cast<size_t>(f)].n[k] = g;
        std::vector<int> rest;
        rest.reserve(static_cast<size_t>(m_count));
        for (int i = 0; i < m_count; ++i)
            if (i != a && i != b && i != c && i != d)
                rest.push_back(i);
        Assign(rest, 0);
        return true;
    }

    // Each point to the first face from `firstFace` on that it is above;
    // points above none are inside and dropped.
    void Assign(const std::vector<int>& points, size_t firstFace)
    {
        // Stopping at the first match gives each point a single owner. A copy of a corner lies in
        // that corner's planes, within m_eps, and is dropped.
        for (int i : points)
            for (size_t f = firstFace; f < m_faces.size(); ++f)
                if (Distance(m_faces[f], i) > m_eps) {
                    m_faces[f].outside.push_back(i);
                    break;
                }
    }

    // Adds the farthest point above face `start`: the faces it sees go, a
    // fan of new faces joins it to their horizon.
    bool Expand(int start)
    {
        // Counting up first keeps the marks clear of the initial 0, and marks of earlier steps
        // never match, so none need resetting. Step 1 uses 2 and 3.
        ++m_step;
        const int visibleMark = 2 * m_step, hiddenMark = 2 * m_step + 1;
        Face& first = m_faces[static_cast<size_t>(start)];
        int apex = first.outside.front();
        for (int i : first.outside)
            if (Distance(first, i) > Distance(first, apex))
                apex = i;
        std::vector<int> visible = {start};
        first.mark = visibleMark;
        // Spreads from neighbour to neighbour while the list grows. A face within m_eps of the
        // apex counts as hidden, so nearly coplanar faces are kept.
        for (size_t k = 0; k < visible.size(); ++k)
            for (int neighbour : m_faces[static_cast<size_t>(visible[k])].n) {
                Face& h = m_faces[static_cast<size_t>(neighbour)];
                if (h.mark == visibleMark || h.mark == hiddenMark)
                    continue;
                h.mark = Distance(h, apex) > m_eps ? visibleMark : hiddenMark;
                if (h.mark == visibleMark)
                    visible.push_back(neighbour);
            }

        const size_t firstNew = m_faces.size();
        std::vector<int> touched;
        for (int g : visible)
            for (int k = 0; k < 3; ++k) {
                const int h = m_faces[static_cast<size_t>(g)].n[k];
                // An edge between two visible faces vanishes with them; only edges towards a
                // hidden face form the horizon.
                if (m_faces[static_cast<size_t>(h)].mark == visibleMark)
                    continue;
                Face f;
                // Keeping the edge direction of the visible face keeps the new face
                // counter-clockwise from outside.
                f.v[0] = m_faces[static_cast<size_t>(g)].v[k];
                f.v[1] = m_faces[static_cast<size_t>(g)].v[(k + 1) % 3];
                f.v[2] = apex;
                f.n[0] = h;
                // A table entry already in use means the horizon passes a vertex twice and is no
                // simple loop. Leaving the tables filled is harmless, since Run gives up at once.
                if (!SetPlane(f) || m_startOf[static_cast<size_t>(f.v[0])] >= 0 ||
                    m_endOf[static_cast<size_t>(f.v[1])] >= 0)
                    return false;
                const int index = static_cast<int>(m_faces.size());
                m_startOf[static_cast<size_t>(f.v[0])] = index;
                m_endOf[static_cast<size_t>(f.v[1])] = index;
                touched.push_back(f.v[0]);
                touched.push_back(f.v[1]);
                Face& outer = m_faces[static_cast<size_t>(h)];
                int slot = -1;
                for (int l = 0; l < 3; ++l)
                    if (outer.n[l] == g && outer.v[l] == f.v[1] && outer.v[(l + 1) % 3] == f.v[0])
                        slot = l;
                if (slot < 0)
                    return false;
                // The hidden face must now point to the new one instead of g. This has to happen
                // before the push_back, which may move the faces and invalidate the reference.
                outer.n[slot] = index;
                m_faces.push_back(std::move(f));
            }
        // Around the apex: edge v1 -> apex meets the face starting at v1,
        // edge apex -> v0 the face ending at v0.
        bool closed = true;
        for (size_t f = firstNew; f < m_faces.size(); ++f) {
            Face& face = m_faces[f];
            face.n[1] = m_startOf[static_cast<size_t>(face.v[1])];
            face.n[2] = m_endOf[static_cast<size_t>(face.v[0])];
            closed = closed && face.n[1] >= 0 && face.n[2] >= 0;
        }
        // Resetting only the entries used keeps the cost in line with the horizon length, not the
        // point count.
        for (int v : touched) {
            m_startOf[static_cast<size_t>(v)] = -1;
            m_endOf[static_cast<size_t>(v)] = -1;
        }
        if (!closed || m_faces.size() == firstNew)
            return false;

        // The apex is left out because it is now a corner. The other points are offered to the new
        // faces only, so faces already passed in Run gain none.
        std::vector<int> orphans;
        for (int g : visible) {
            Face& face = m_faces[static_cast<size_t>(g)];
            for (int i : face.outside)
                if (i != apex)
                    orphans.push_back(i);
            face.outside.clear();
            face.outside.shrink_to_fit();
            face.alive = false;
        }
        Assign(orphans, firstNew);
        return true;
    }

    int m_count;
    std::vector<Vec> m_points;
    std::vector<Face> m_faces;
    // For each point, the new face whose horizon edge starts or ends there; -1 outside a step.
    std::vector<int> m_startOf, m_endOf;
    double m_eps = 0.0;
    int m_step = 0;
};

}   // namespace

std::vector<int> ConvexHullVertices3D(const float* xyz, int count)
{
    std::vector<int> vertices;
    if (count > 0 && Quickhull(xyz, count).Run(vertices))
        return vertices;
    // A failed Run leaves the list empty, so all indices are returned: three points give 0, 1, 2,
    // and a count of zero or less gives an empty list. Callers may therefore receive points that
    // are not corners.
    vertices.resize(static_cast<size_t>(std::max(count, 0)));
    std::iota(vertices.begin(), vertices.end(), 0);
    return vertices;
}

}   // namespace orvena::fitting
