// Fairing of a stitch band by the bi-Laplacian with normalised
// inverse-distance weights, solved once for the band's new points.

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "core/CMathFloatSpMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "objects/CObjTriMesh.h"

namespace {

// Smallest distance a weight is taken over, so that coincident points give a
// large finite weight instead of an infinite one (mm).
constexpr float MinWeightDistance = 1.0e-6f;

// One member of a vertex ring: its position and, when it is a band point the
// solve moves, its unknown's index (-1 for a fixed point).
struct RingMember {
    // Not owned: it points into the position buffers of FairBandBySolve, which must neither move
    // nor be resized while the rings are in use.
    const float* position;
    int unknown;
};

struct Ring {
    std::vector<RingMember> members;
    // Parallel to members: weights[a] belongs to members[a]. The weights are not normalised; users
    // divide by sum, and a sum of 0 marks a ring that was never filled.
    std::vector<float> weights;
    float sum = 0.0f;
};

// The neighbour lists of every vertex of the mesh, each neighbour once.
std::vector<std::vector<int32_t>> Neighbours(const CObjTriMesh& mesh)
{
    std::vector<std::vector<int32_t>> out(mesh.m_vPoints.size());
    // Neighbours keep the order in which they were first met. The matrix assembly relies on that
    // order being the same for a vertex's list and the ring built from it.
    auto link = [&out](int32_t a, int32_t b) {
        for (int32_t n : out[a])
            if (n == b)
                return;
        out[a].push_back(b);
    };
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            // Linking each corner to both others makes the relation symmetric whatever the
            // winding: if b is in a's list, a is in b's.
            link(t.Corner(k), t.Corner((k + 1) % 3));
            link(t.Corner(k), t.Corner((k + 2) % 3));
        }
    return out;
}

}   // namespace

void CORVAStitchMeshes::ComputeRingWeights(const float* p, const std::vector<const float*>& neighbours,
                                           std::vector<float>& weights, float& sum)
{
    // The sum is reset but the weights are appended, so the caller must pass an empty vector.
    sum = 0.0f;
    for (const float* q : neighbours) {
        const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        // A neighbour 0.5 mm away weighs 2, one 2 mm away 0.5, and a coincident one 1000000
        // through the lower bound.
        const float w = 1.0f / std::max(std::sqrt(dx * dx + dy * dy + dz * dz), MinWeightDistance);
        weights.push_back(w);
        sum += w;
    }
}

// Solves x_i - 2 * sum(w_ij x_j) + sum(w_ij * sum(w_jk x_k)) = 0 for every band point with a
// negative tag, the w normalised per ring. Points with other tags stay fixed and supply the
// right-hand side. If the solve fails, no point has moved.
void CORVAStitchMeshes::FairBandBySolve(CObjTriMesh& band)
{
    const int nBand = band.GetNumPoints();
    // Corners index the arrays below without further tests, so a band with a corner out of range
    // is left as it is.
    for (const CORVAMeshTri& t : band.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            if (t.Corner(k) < 0 || t.Corner(k) >= nBand)
                return;
    // Maps a band vertex to its row and inner maps back. Tags 5, -1, 7, -1 give unknown = -1, 0,
    // -1, 1 and inner = 1, 3.
    std::vector<int> unknown(nBand, -1);
    std::vector<int32_t> inner;
    for (int v = 0; v < nBand; ++v)
        if (band.m_vPoints[v].tag < 0) {
            unknown[v] = static_cast<int>(inner.size());
            inner.push_back(v);
        }
    const int n = static_cast<int>(inner.size());
    m_pMonitor->LogFormat("Inner vertices %d out of %d\n", n, nBand);
    if (n == 0)
        return;
    const int timer = m_pMonitor->StartTimer();

    // Positions relative to the band's centre keep the single-precision
    // system well scaled far from the origin.
    band.ComputeBoundingBox();
    // Summed in double, and subtracted in double in positionOf, so digits are dropped only once
    // the values have become small.
    double centre[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : band.m_vPoints) {
        centre[0] += p.x;
        centre[1] += p.y;
        centre[2] += p.z;
    }
    for (double& c : centre)
        c /= nBand;
    auto positionOf = [&centre](const CORVAPt& p) {
        return std::vector<float>{static_cast<float>(p.x - centre[0]), static_cast<float>(p.y - centre[1]),
                                  static_cast<float>(p.z - centre[2])};
    };
    // Filled completely before any ring is built, because ring members keep pointers into these
    // vectors.
    std::vector<std::vector<float>> bandPos(nBand);
    for (int v = 0; v < nBand; ++v)
        bandPos[v] = positionOf(band.m_vPoints[v]);

    const std::vector<std::vector<int32_t>> bandRing = Neighbours(band);
    // The seam's rings in the meshes the band joins: second mesh vertices
    // below its count, first mesh vertices above it.
    const int nSecond = m_pSecondMesh ? m_pSecondMesh->GetNumPoints() : 0;
    // A missing mesh counts as 0 vertices. The range tests on the tags then fail for it, which
    // keeps the null pointer from being dereferenced.
    const int nFirst = m_pFirstMesh ? m_pFirstMesh->GetNumPoints() : 0;
    std::vector<std::vector<int32_t>> secondRing, firstRing;
    bool needSecond = false, needFirst = false;
    for (const CORVAPt& p : band.m_vPoints) {
        // With 100 vertices in the second mesh and 50 in the first, tag 30 is vertex 30 of the
        // second, tag 120 is vertex 20 of the first, and tag 150 belongs to neither and falls back
        // to the band's own ring.
        needSecond |= p.tag >= 0 && p.tag < nSecond;
        needFirst |= p.tag >= nSecond && p.tag - nSecond < nFirst;
    }
    if (needSecond)
        secondRing = Neighbours(*m_pSecondMesh);
    if (needFirst)
        firstRing = Neighbours(*m_pFirstMesh);
    // Positions of the input ring members; a deque keeps them in place as it grows.
    std::deque<std::vector<float>> meshPos;

    std::vector<Ring> rings(nBand);
    std::vector<uint8_t> ringBuilt(nBand, 0);
    // A seam point takes its ring from the input mesh it came from, as fixed members, plus its
    // band neighbours that are unknowns. This lets the surface beyond the seam shape the band.
    // Fixed band neighbours are left out there, since the input mesh's ring may already hold them.
    auto buildRing = [&](int v) -> const Ring& {
        Ring& ring = rings[v];
        if (ringBuilt[v])
            return ring;
        ringBuilt[v] = 1;
        const int32_t tag = band.m_vPoints[v].tag;
        const std::vector<std::vector<int32_t>>* source = nullptr;
        const CObjTriMesh* mesh = nullptr;
        int32_t vertex = -1;
        if (unknown[v] < 0 && tag >= 0 && tag < nSecond && needSecond) {
            source = &secondRing;
            mesh = m_pSecondMesh;
            vertex = tag;
        } else if (unknown[v] < 0 && tag >= nSecond && tag - nSecond < nFirst && needFirst) {
            source = &firstRing;
            mesh = m_pFirstMesh;
            vertex = tag - nSecond;
        }
        if (source) {
            for (int32_t q : (*source)[vertex]) {
                meshPos.push_back(positionOf(mesh->m_vPoints[q]));
                ring.members.push_back({meshPos.back().data(), -1});
            }
            for (int32_t q : bandRing[v])
                if (unknown[q] >= 0)
                    ring.members.push_back({bandPos[q].data(), unknown[q]});
        } else {
            for (int32_t q : bandRing[v])
                ring.members.push_back({bandPos[q].data(), unknown[q]});
        }
        return ring;
    };
    // The equation of an unknown reads its own ring and those of its direct neighbours, so only
    // these are built.
    for (int v = 0; v < nBand; ++v) {
        if (unknown[v] >= 0)
            buildRing(v);
        for (int32_t q : bandRing[v])
            if (unknown[v] >= 0)
                buildRing(q);
    }
    for (int v = 0; v < nBand; ++v) {
        if (!ringBuilt[v])
            continue;
        std::vector<const float*> positions;
        for (const RingMember& m : rings[v].members)
            positions.push_back(m.position);
        ComputeRingWeights(bandPos[v].data(), positions, rings[v].weights, rings[v].sum);
    }

    CMathFloatSpMatrix A(n);
    // One matrix serves all three coordinates. b and x hold them as consecutive columns: x in
    // 0..n-1, y in n..2n-1, z in 2n..3n-1.
    CMathFloatVector b(3 * n), x(3 * n);
    auto addTerm = [&](int row, const RingMember& m, float c) {
        // Terms of unknowns stay on the left; terms of fixed points are known and change sides. A
        // coefficient of -0.5 on a fixed x of 2 adds 1 to b.
        if (m.unknown >= 0) {
            A.rows[row][m.unknown] += c;
        } else {
            for (int d = 0; d < 3; ++d)
                b.data[d * n + row] -= c * m.position[d];
        }
    };
    for (int row = 0; row < n; ++row) {
        const int i = inner[row];
        // Accumulated rather than assigned: vertex i is also a member of its neighbours' rings, so
        // the second-order terms add to the diagonal too.
        A.rows[row][row] += 1.0f;
        const Ring& ri = rings[i];
        if (!(ri.sum > 0.0f))
            continue;
        for (size_t a = 0; a < ri.members.size(); ++a) {
            const float wij = ri.weights[a] / ri.sum;
            addTerm(row, ri.members[a], -2.0f * wij);
        }
        for (size_t a = 0; a < ri.members.size(); ++a) {
            const float wij = ri.weights[a] / ri.sum;
            // Position a means the same neighbour in both lists, because the ring of an unknown is
            // copied straight from bandRing without skipping an entry.
            const int j = bandRing[i][a];
            const Ring& rj = rings[j];
            if (!(rj.sum > 0.0f))
                continue;
            for (size_t c = 0; c < rj.members.size(); ++c)
                addTerm(row, rj.members[c], wij * rj.weights[c] / rj.sum);
        }
    }
    m_pMonitor->StopTimer(timer, "Filling matrix");
    const int solveTimer = m_pMonitor->StartTimer();
    const int solved = x.SolveSparseColumns(&A, &b, n, 3, true);
    m_pMonitor->StopTimer(solveTimer, "Solving system");
    if (solved != 0) {
        m_pMonitor->Log("Pardiso aborted!\n");
        return;
    }
    // Only the unknowns are written back, shifted by the centre that positionOf took off.
    for (int row = 0; row < n; ++row) {
        CORVAPt& p = band.m_vPoints[inner[row]];
        p.x = static_cast<float>(x.data[row] + centre[0]);
        p.y = static_cast<float>(x.data[n + row] + centre[1]);
        p.z = static_cast<float>(x.data[2 * n + row] + centre[2]);
    }
}
