/*
 * Finds recesses in radial profiles and joins them across neighbouring slices into upper and lower
 * boundary curves. Each slice is first searched on its own and the normals of the marked pairs are
 * limited; linking then walks round the ring in both directions from each free pair. The tag on a
 * pair's upper point is the shared state that keeps a pair from entering two runs. Linking
 * compares heights in slice coordinates, so the transform has to come last. It finds the slice of
 * each point through the first slice stored in the upper cloud's object tag.
 */
#include "prepline/detection/CORVAPLUndercuts.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

constexpr float Sin5 = 0.08715574f;
constexpr float Cos5 = 0.9961947f;
// Serves as the cosine too, since both are equal at 45 degrees.
constexpr float Sin45 = 0.70710677f;
// The same two limits in radians, for comparison with the result of asin.
constexpr float Rad5 = 0.08726647f;
constexpr float Rad45 = 0.7853982f;

}   // namespace

CORVAPLUndercuts::CORVAPLUndercuts() = default;
CORVAPLUndercuts::~CORVAPLUndercuts() = default;

int CORVAPLUndercuts::FindUndercuts(std::vector<CORVAPLSlice>& slices, std::vector<std::unique_ptr<CObjPtCloud>>& runs)
{
    m_pSlices = &slices;
    for (CORVAPLSlice& slice : slices)
        FindSliceUndercuts(slice);
    NormalizeUndercutNormals();
    int status = LinkUndercutRuns(runs);
    if (status == 0)
        status = TransformRunsToDetectionFrame(runs);
    // The slices belong to the caller, so the pointer is dropped. Without it SliceCount is 0 and
    // the linking methods find nothing to do.
    m_pSlices = nullptr;
    return status < 0 ? -1 : 0;
}

// Example with x = 5.0, 5.2, 5.1, 5.3 and y = 9, 8, 7, 6: the level rises to 5.2, the third point
// opens a recess 0.1 deep, and the fourth closes it. The upper point is (5.2, 8); the lower lies
// half way along the last segment at (5.2, 6.5).
int CORVAPLUndercuts::FindSliceUndercuts(CORVAPLSlice& slice)
{
    CObjPtCloud& pairs = slice.UndercutCloud;
    if (!slice.ProfileCloud || slice.ProfileCloud->GetNumPoints() < 2)
        return pairs.GetNumPoints() / 2;
    std::vector<CORVAPt>& P = slice.ProfileCloud->m_vPoints;
    const int m = static_cast<int>(P.size());

    // c: the level (the outermost x since the last recess), a: the last
    // point on it, d: the depth of the open recess.
    float c = P[0].x;
    int a = 0;
    bool inside = false;
    float d = 0.0f;
    // Tags the profile point before copying it, so the profile and the pair both carry the mark.
    const auto addUpper = [&]() {
        P[static_cast<size_t>(a)].tag = FreePair;
        pairs.AddPoint(P[static_cast<size_t>(a)]);
    };
    for (int i = 1; i < m; ++i) {
        const CORVAPt& p = P[static_cast<size_t>(i)];
        if (!inside) {
            // Equality also moves `a` on, so on a vertical stretch the recess begins at the last
            // point before the profile recedes.
            if (p.x >= c) {
                c = p.x;
                a = i;
                continue;
            }
            inside = true;
            d = 0.0f;
        }
        if (p.x < c) {
            d = std::max(d, c - p.x);
            continue;
        }
        // Back at the level: the segment from the previous point reaches it
        // at the interpolated height.
        if (d >= MinDepth) {
            const CORVAPt& q = P[static_cast<size_t>(i - 1)];
            addUpper();
            CORVAPt lower;
            lower.x = c;
            // While a recess is open the previous point has x below c, and p.x is at least c. The
            // divisor is therefore positive and the fraction lies above 0 and at most 1.
            lower.y = q.y + (p.y - q.y) * (c - q.x) / (p.x - q.x);
            lower.z = p.z;
            lower.nx = q.nx;
            lower.ny = q.ny;
            lower.nz = q.nz;
            lower.colour = CORVAPt::DefaultColour;
            lower.tag = FreePair;
            pairs.AddPoint(lower);
        }
        // The level restarts at this point even when the recess was too shallow to count.
        inside = false;
        a = i;
        c = p.x;
    }
    // The profile ended inside a recess. The lower point takes the height of the last point but
    // stays at the level's x.
    if (inside && d >= MinDepth) {
        const CORVAPt& last = P.back();
        addUpper();
        CORVAPt lower;
        lower.x = c;
        lower.y = last.y;
        lower.z = last.z;
        // Points almost straight down, at about -89 degrees, so NormalizeUndercutNormals turns it
        // into the 45 degree limit.
        float n[3] = {-1.0f, -100.0f, 0.0f};
        m_MathCore.Normalize(n[0], n[1], n[2]);
        lower.nx = n[0];
        lower.ny = n[1];
        lower.nz = n[2];
        lower.colour = CORVAPt::DefaultColour;
        lower.tag = FreePair;
        pairs.AddPoint(lower);
    }
    return pairs.GetNumPoints() / 2;
}

void CORVAPLUndercuts::NormalizeUndercutNormals()
{
    if (!m_pSlices)
        return;
    for (CORVAPLSlice& slice : *m_pSlices) {
        for (CORVAPt& p : slice.UndercutCloud.m_vPoints) {
            float nx = p.nx;
            float ny = p.ny;
            const float length = std::sqrt(nx * nx + ny * ny);
            // Written as a negated range so that a length that is not a number also gets the
            // default normal.
            if (!(length >= 0.9f && length <= 1.1f)) {
                nx = -1.0f;
                ny = 0.0f;
            } else {
                // Both components change sign, which keeps the line of the normal and only
                // reverses its direction.
                if (nx > 0.0f) {
                    nx = -nx;
                    ny = -ny;
                }
                // A length up to 1.1 may carry |ny| above 1, where asin has
                // no value: such a normal is steeper than either limit.
                const float alpha = std::asin(std::clamp(ny, -1.0f, 1.0f));
                // For ny = 0.5 the angle is 30 degrees and is cut to 5; for ny = -0.5 it is -30
                // degrees and stays. Normals within the limits keep their length.
                if (alpha > Rad5) {
                    nx = -Cos5;
                    ny = Sin5;
                } else if (alpha < -Rad45) {
                    nx = -Sin45;
                    ny = -Sin45;
                }
            }
            p.nx = nx;
            p.ny = ny;
            p.nz = 0.0f;
        }
    }
}

// Intervals that merely touch count as overlapping. For the heights 5 to 7 a pair from 6.5 to 8
// fits and one from 7.2 to 8 does not. On -1 the output points are left unchanged.
int CORVAPLUndercuts::FindLinkedUndercut(int slice, float upperHeight, float lowerHeight, CORVAPt& upper,
                                         CORVAPt& lower)
{
    if (slice < 0 || slice >= SliceCount())
        return -1;
    std::vector<CORVAPt>& pairs = (*m_pSlices)[static_cast<size_t>(slice)].UndercutCloud.m_vPoints;
    for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
        CORVAPt& U = pairs[k];
        const CORVAPt& L = pairs[k + 1];
        if (U.tag != FreePair || L.y > upperHeight || U.y < lowerHeight)
            continue;
        U.tag = LinkedPair;
        upper = U;
        lower = L;
        return 0;
    }
    return -1;
}

void CORVAPLUndercuts::TraceRunForward(std::vector<CORVAPt>& upper, std::vector<CORVAPt>& lower, int slice)
{
    const int n = SliceCount();
    for (int i = 1; i < n && !upper.empty(); ++i) {
        CORVAPt u, l;
        // Compares with the pair linked last, not with the run's first pair, so a run can
        // gradually climb or fall. Stopping at n - 1 steps keeps the search from returning to its
        // own slice.
        if (FindLinkedUndercut((slice + i) % n, upper.back().y, lower.back().y, u, l) != 0)
            return;
        upper.push_back(u);
        lower.push_back(l);
    }
}

int CORVAPLUndercuts::TraceRunBackward(std::vector<CORVAPt>& upper, std::vector<CORVAPt>& lower, int slice)
{
    // The first slice is the one of the last pair linked: the slice after
    // the one where the search stopped, and, when it went all the way
    // round, the last slice it tried, so that point j of the run always
    // comes from slice first + j.
    const int n = SliceCount();
    int first = slice;
    for (int i = 1; i < n && !upper.empty(); ++i) {
        const int s = ((slice - i) % n + n) % n;
        CORVAPt u, l;
        if (FindLinkedUndercut(s, upper.back().y, lower.back().y, u, l) != 0)
            break;
        upper.push_back(u);
        lower.push_back(l);
        first = s;
    }
    return first;
}

// Both searches start from the same pair. The forward one runs first and tags what it takes, so
// the backward one can use only pairs still free.
int CORVAPLUndercuts::TraceUndercutRun(int slice, int pair, CObjPtCloud& upper, CObjPtCloud& lower)
{
    if (slice < 0 || slice >= SliceCount())
        return 0;
    const std::vector<CORVAPt>& pairs = (*m_pSlices)[static_cast<size_t>(slice)].UndercutCloud.m_vPoints;
    const size_t k = 2 * static_cast<size_t>(pair);
    if (pair < 0 || k + 1 >= pairs.size())
        return 0;
    std::vector<CORVAPt> forwardUpper{pairs[k]}, forwardLower{pairs[k + 1]};
    std::vector<CORVAPt> backwardUpper{pairs[k]}, backwardLower{pairs[k + 1]};
    TraceRunForward(forwardUpper, forwardLower, slice);
    const int first = TraceRunBackward(backwardUpper, backwardLower, slice);

    // One less than the sum, because the starting pair is in both lists: 3 backward and 5 forward
    // entries make 7 points.
    upper.ReservePoints(upper.GetNumPoints() + static_cast<int>(backwardUpper.size() + forwardUpper.size()) - 1);
    lower.ReservePoints(lower.GetNumPoints() + static_cast<int>(backwardLower.size() + forwardLower.size()) - 1);
    // Written from the far end and without entry 0. For a start in slice 10 with 9 and 8 found
    // backward and 11 forward, the order becomes 8, 9, 10, 11.
    for (size_t i = backwardUpper.size() - 1; i >= 1; --i) {
        upper.AddPoint(backwardUpper[i]);
        lower.AddPoint(backwardLower[i]);
    }
    for (size_t i = 0; i < forwardUpper.size(); ++i) {
        upper.AddPoint(forwardUpper[i]);
        lower.AddPoint(forwardLower[i]);
    }
    upper.SetObjectTag(first);
    return upper.GetNumPoints();
}

int CORVAPLUndercuts::LinkUndercutRuns(std::vector<std::unique_ptr<CObjPtCloud>>& runs)
{
    const int n = SliceCount();
    for (int s = 0; s < n; ++s) {
        std::vector<CORVAPt>& pairs = (*m_pSlices)[static_cast<size_t>(s)].UndercutCloud.m_vPoints;
        for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
            if (pairs[k].tag != FreePair)
                continue;
            // The starting pair is claimed before tracing, as neither search tags it.
            pairs[k].tag = LinkedPair;
            auto upper = std::make_unique<CObjPtCloud>();
            auto lower = std::make_unique<CObjPtCloud>();
            const int count = TraceUndercutRun(s, static_cast<int>(k / 2), *upper, *lower);
            // The pairs of a short run stay tagged, so they are not tried again from a later
            // slice.
            if (count <= MinRunSlices)
                continue;
            if (m_pMonitor)
                m_pMonitor->LogFormat("Undercut at %d for %d slices\n", upper->GetObjectTag(), count);
            runs.push_back(std::move(upper));
            runs.push_back(std::move(lower));
        }
    }
    return 0;
}

// Goes through `runs` from index 0 and changes the points in place, so every pair in it must still
// be in slice coordinates.
int CORVAPLUndercuts::TransformRunsToDetectionFrame(std::vector<std::unique_ptr<CObjPtCloud>>& runs)
{
    const int n = SliceCount();
    if (n == 0)
        return 0;
    CORVAPtCloudFunc cloudFunc;
    for (size_t r = 0; r + 1 < runs.size(); r += 2) {
        CObjPtCloud& upper = *runs[r];
        CObjPtCloud& lower = *runs[r + 1];
        const int first = upper.GetObjectTag();
        const int count = std::min(upper.GetNumPoints(), lower.GetNumPoints());
        for (int j = 0; j < count; ++j) {
            // With 100 slices and a first slice of 97, point 5 belongs to slice 2.
            const CORVAPLSlice& slice = (*m_pSlices)[static_cast<size_t>(((n + j + first) % n + n) % n)];
            CORVAPt& u = upper.m_vPoints[static_cast<size_t>(j)];
            CORVAPt& l = lower.m_vPoints[static_cast<size_t>(j)];
            cloudFunc.TransformPointInverse(u, u, slice.SliceRotation, slice.SliceTranslation);
            cloudFunc.TransformPointInverse(l, l, slice.SliceRotation, slice.SliceTranslation);
        }
        // The points have moved, so the boxes are computed anew.
        upper.ComputeBoundingBox();
        lower.ComputeBoundingBox();
    }
    return 0;
}
