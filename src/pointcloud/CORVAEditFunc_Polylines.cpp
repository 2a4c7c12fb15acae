// The edit function operations on polylines and tagged clouds: random
// samples of tagged points, clouds turned to and from a direction, joined
// polylines and the crossing of a segment with a plane.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/CORVASortPoints.h"

namespace {

// Tags above this mark the candidates of a tagged sample.
constexpr int kTaggedAbove = 10;

// The frame whose z axis is D; false when D is already +-z (within 1e-5).
bool FrameOf(const float D[3], float X[3], float Y[3])
{
    // D is expected to have unit length. Near +-z both X and Y would shrink to zero length and the
    // division below would fail, so such directions are reported as needing no turn.
    const float z2 = D[2] * D[2];
    if (z2 >= 0.999999f && z2 <= 1.00001f)
        return false;
    // X lies in the plane of D and the z axis, Y is z cross D, and both are perpendicular to D.
    // For D = (1, 0, 0) this gives X = (0, 0, -1) and Y = (0, 1, 0), a right-handed frame.
    X[0] = D[0] * D[2];
    X[1] = D[1] * D[2];
    X[2] = -(D[0] * D[0] + D[1] * D[1]);
    Y[0] = -D[1];
    Y[1] = D[0];
    Y[2] = 0.0f;
    for (float* v : {X, Y}) {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k)
            v[k] /= length;
    }
    return true;
}

// Into the frame (X, Y, D) of D, or back out of it.
void TurnCloud(CObjPointCloud& cloud, const float D[3], bool back)
{
    float X[3], Y[3];
    if (FrameOf(D, X, Y)) {
        const float* axes[3] = {X, Y, D};
        for (CORVAPoint* p : cloud.m_vPoints) {
            if (!p)
                continue;
            // The old coordinates are copied out first because each new coordinate needs all three
            // of them.
            const float v[3] = {p->x, p->y, p->z};
            float r[3];
            // Going in, each result is a dot product with one axis; going back, the axes are
            // summed with the coordinates as weights. As the axes are orthonormal, one undoes the
            // other: for D = (1, 0, 0) the point (1, 0, 0) becomes (0, 0, 1), and turning back
            // gives (1, 0, 0) again.
            for (int k = 0; k < 3; ++k)
                r[k] = back ? v[0] * X[k] + v[1] * Y[k] + v[2] * D[k]
                            : axes[k][0] * v[0] + axes[k][1] * v[1] + axes[k][2] * v[2];
            p->SetCoords(r[0], r[1], r[2]);
        }
        // The points have moved, so position grids no longer fit. A rotation keeps distances, so
        // the cached average distance can stay.
        cloud.DeleteGrids();
    }
    cloud.ComputeBoundingBox();
}

// Copies of the positions, tag 0.
void CopyPositions(const CObjPointCloud& from, CObjPtCloud& to)
{
    // Empty slots are dropped, so indices in the copy can differ from those in the original.
    to.m_vPoints.reserve(from.m_vPoints.size());
    for (const CORVAPoint* p : from.m_vPoints) {
        if (!p)
            continue;
        CORVAPt q;
        q.x = p->x;
        q.y = p->y;
        q.z = p->z;
        to.AddPoint(q);
    }
    to.ComputeBoundingBox();
}

// The squared distance ranks pairs just as the distance does and saves the square root.
float Distance2(const CORVAPoint& a, const CORVAPoint& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}   // namespace

// Appends up to sampleSize distinct points whose tag is above kTaggedAbove. From CopyAllSampleSize
// up the whole source is appended without a look at the tags.
void CORVAEditFunc::SampleTaggedPointsRandomly(const CObjPtCloud& source, CObjPtCloud& output, int sampleSize)
{
    output.m_bHasNormals = source.m_bHasNormals;
    const size_t before = output.m_vPoints.size();
    if (sampleSize >= CopyAllSampleSize) {
        output.m_vPoints.insert(output.m_vPoints.end(), source.m_vPoints.begin(), source.m_vPoints.end());
    } else {
        // Holds the source indices of the candidates. With tags 5, 11, 10, 12, 20 the list is 1,
        // 3, 4, since a tag of 10 itself does not qualify.
        m_vIndices.clear();
        for (int i = 0; i < source.GetNumPoints(); ++i)
            if (source.m_vPoints[static_cast<size_t>(i)].tag > kTaggedAbove)
                m_vIndices.push_back(i);
        const int candidates = static_cast<int>(m_vIndices.size());
        const int k = std::min(sampleSize, candidates);
        if (k > 0) {
            output.m_vPoints.reserve(before + static_cast<size_t>(k));
            CORVARandom random(candidates, source.GetNumPoints());
            for (int i = 0; i < k; ++i) {
                // The draw picks a slot in the candidate list, not a point index, so it must stay
                // below the number of candidates left.
                random.Reset(candidates - i);
                const size_t r = static_cast<size_t>(random.Draw());
                output.m_vPoints.push_back(source.m_vPoints[static_cast<size_t>(m_vIndices[r])]);
                // Continuing with the list 1, 3, 4: drawing slot 0 takes point 1, then index 4
                // moves into slot 0 and the next draw chooses between 4 and 3.
                m_vIndices[r] = m_vIndices[static_cast<size_t>(candidates - 1 - i)];
            }
        }
    }
    if (output.m_vPoints.size() != before) {
        output.DeleteSearchGrids();
        output.m_fAvgPointDistance = -1.0f;
    }
    output.ComputeBoundingBox();
}

// Afterwards the direction D is the cloud's z axis; a D along +-z leaves the points where they
// are.
void CORVAEditFunc::RotateCloudToDirection(CObjPointCloud& cloud, const float D[3]) { TurnCloud(cloud, D, false); }

// Undoes RotateCloudToDirection, up to rounding, when given the same D.
void CORVAEditFunc::RotateCloudFromDirection(CObjPointCloud& cloud, const float D[3]) { TurnCloud(cloud, D, true); }

// Repeatedly joins the two polylines whose ends are closest until at most one is left. It takes
// over the polylines passed in and deletes them, so each must come from new, be listed once and
// not be used afterwards. The caller owns the polyline left in the vector.
void CORVAEditFunc::JoinPolylines(std::vector<CObjPointCloud*>& polylines)
{
    // Empty polylines have no ends to join.
    std::vector<CObjPointCloud*> list;
    for (CObjPointCloud* polyline : polylines) {
        if (polyline && polyline->GetNumPoints() > 0)
            list.push_back(polyline);
        else
            delete polyline;
    }
    while (list.size() > 1) {
        // Joins: 0 start-start, 1 start of a to end of b, 2 end of a to start of b, 3 end-end.
        size_t bestA = 0, bestB = 1;
        int bestJoin = 0;
        // If no distance is finite, the starting choice stands (the first two, start to start), so
        // each round still shortens the list and the loop ends.
        float best = std::numeric_limits<float>::infinity();
        for (size_t a = 0; a < list.size(); ++a)
            for (size_t b = a + 1; b < list.size(); ++b) {
                // The end slots are dereferenced directly, so the first and last point of each
                // polyline must not be null.
                const CORVAPoint& sa = *list[a]->m_vPoints.front();
                const CORVAPoint& ea = *list[a]->m_vPoints.back();
                const CORVAPoint& sb = *list[b]->m_vPoints.front();
                const CORVAPoint& eb = *list[b]->m_vPoints.back();
                // The order of these four matches the join codes above, since the array index
                // becomes bestJoin.
                const float d[4] = {Distance2(sa, sb), Distance2(sa, eb), Distance2(ea, sb), Distance2(ea, eb)};
                // The strict comparison keeps the earliest pair and the lowest code on a tie.
                for (int join = 0; join < 4; ++join)
                    if (d[join] < best) {
                        best = d[join];
                        bestA = a;
                        bestB = b;
                        bestJoin = join;
                    }
            }
        const CObjPointCloud& a = *list[bestA];
        const CObjPointCloud& b = *list[bestB];
        auto* joined = new CObjPointCloud(0, 1);
        joined->m_vPoints.reserve(a.m_vPoints.size() + b.m_vPoints.size());
        auto forward = [joined](const CObjPointCloud& c) {
            for (const CORVAPoint* p : c.m_vPoints)
                if (p)
                    joined->AddNewPoint(p->x, p->y, p->z);
        };
        auto backward = [joined](const CObjPointCloud& c) {
            for (auto it = c.m_vPoints.rbegin(); it != c.m_vPoints.rend(); ++it)
                if (*it)
                    joined->AddNewPoint((*it)->x, (*it)->y, (*it)->z);
        };
        // The order is chosen so that the two closest ends meet in the middle. On a line, a = 0, 1
        // and b = 5, 2 have their ends 1 and 2 closest, which is code 3 and gives 0, 1, 2, 5. Both
        // meeting points are kept, even when they coincide.
        switch (bestJoin) {
        case 0:   // reversed a, then b
            backward(a);
            forward(b);
            break;
        case 1:   // b, then a
            forward(b);
            forward(a);
            break;
        case 2:   // a, then b
            forward(a);
            forward(b);
            break;
        default:   // a, then reversed b
            forward(a);
            backward(b);
            break;
        }
        joined->ComputeBoundingBox();
        // Safe to delete at this point and no earlier: a and b refer to these objects, and joined
        // holds copies of their points.
        delete list[bestB];
        delete list[bestA];
        // bestB is larger than bestA, so erasing it first leaves the position of bestA valid.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(bestB));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(bestA));
        list.push_back(joined);
    }
    polylines = list;
}

// Appends the points of cloud in the order in which CORVASortPoints places them along the guide. A
// guide with fewer than two points or a radius that is not positive (NaN included) adds nothing,
// though the box is still recomputed.
void CORVAEditFunc::SortPointsAlongPolyline(const CObjPointCloud& guide, const CObjPointCloud& cloud,
                                            CObjPointCloud& output, float radius)
{
    const size_t before = output.m_vPoints.size();
    if (radius > 0.0f && guide.GetNumPoints() >= 2) {
        // The work is done on record copies, so guide and cloud are not changed.
        CObjPtCloud sorted, input, placed;
        CopyPositions(guide, sorted);
        CopyPositions(cloud, input);
        sorted.GetCloudGrid(radius);
        CORVASortPoints().AssignInputPoints(sorted, input, placed, radius);
        output.m_vPoints.reserve(before + placed.m_vPoints.size());
        for (const CORVAPt& p : placed.m_vPoints)
            output.AddNewPoint(p.x, p.y, p.z);
    }
    if (output.m_vPoints.size() != before) {
        output.DeleteGrids();
        output.m_fAvgPointDistance = -1.0f;
        output.m_fSpacingEstimate = -1.0f;
    }
    output.ComputeBoundingBox();
}

// Three-way comparison for an ascending sort: negative, positive or 0. A NaN key would compare
// equal to everything and spoil the order, so keys have to be real numbers.
int CORVAEditFunc::CompareSortKeys(const CORVAKeyedPoint* first, const CORVAKeyedPoint* second)
{
    if (first->sortKey < second->sortKey)
        return -1;
    if (first->sortKey > second->sortKey)
        return 1;
    return 0;
}

// q is both input and output: the second point going in, the crossing coming out. On false it is
// left untouched. t is not limited to 0..1, so the crossing is that of the whole line through p
// and q.
bool CORVAEditFunc::IntersectSegmentWithPlane(const float p[3], const float P[3], const float N[3], float q[3])
{
    const float den = (q[0] - p[0]) * N[0] + (q[1] - p[1]) * N[1] + (q[2] - p[2]) * N[2];
    // Zero means the segment runs parallel to the plane or has no length; a den that is not finite
    // would spread into the result.
    if (den == 0.0f || !std::isfinite(den))
        return false;
    // With p at height 0, q at height 4, the plane at height 1 and N = (0, 0, 1), den is 4, t is
    // 0.25 and q ends at height 1. The length of N cancels out.
    const float t = ((P[0] - p[0]) * N[0] + (P[1] - p[1]) * N[1] + (P[2] - p[2]) * N[2]) / den;
    for (int k = 0; k < 3; ++k)
        q[k] = p[k] + t * (q[k] - p[k]);
    return true;
}
