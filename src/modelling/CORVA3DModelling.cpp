/*
 * Moves the part of a mesh inside a sphere along one direction, with a falloff and optional limits
 * from boundary meshes. The flood selection must come first, since it fills the area list and the
 * per-vertex distances that the displacement and the weight colours read. Limits are held per area
 * vertex, in the order of the area list. Displaced points go to a separate array indexed by vertex
 * number.
 */
#include "modelling/CORVA3DModelling.h"

#include <algorithm>
#include <cmath>

#include "modelling/C3DModelParamsDlg.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

CORVA3DModelling::CORVA3DModelling() : CORVAModellingCore(UndoLabel) {}

CORVA3DModelling::~CORVA3DModelling() = default;

void CORVA3DModelling::Start3DModelling(CObjTriMesh& mesh) { C3DModelParamsDlg::OpenForMesh(Mode, mesh); }

void CORVA3DModelling::SelectMeshArea(float R, int startTriangle, const float* centre)
{
    const float R2 = R * R;
    // -1 means outside, because 0 is a valid distance for a vertex at the centre. With R = 2, a
    // vertex 1.5 away gives 2.25 < 4 and returns 1.5; one exactly 2 away is outside.
    FloodArea(startTriangle, [&](const CORVAPt& v) {
        const float d[3] = {v.x - centre[0], v.y - centre[1], v.z - centre[2]};
        const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        return d2 < R2 ? std::sqrt(d2) : -1.0f;
    });
}

void CORVA3DModelling::EstimateDirection(const float* centre, float radius, float* direction) const
{
    float picked[3] = {0.0f, 0.0f, 0.0f};
    // The first area triangle serves as the picked one, so the selection has to run before this.
    if (!m_vAreaTriangles.empty()) {
        const CORVAMeshTri& tri = *m_vAreaTriangles.front();
        picked[0] = tri.nx;
        picked[1] = tri.ny;
        picked[2] = tri.nz;
    }
    float sum[3] = {picked[0], picked[1], picked[2]};
    if (m_pWorkingMesh) {
        const float r2 = radius * radius;
        for (const CORVAPt& v : m_pWorkingMesh->m_vPoints) {
            const float d[3] = {v.x - centre[0], v.y - centre[1], v.z - centre[2]};
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r2) {
                sum[0] += v.nx;
                sum[1] += v.ny;
                sum[2] += v.nz;
            }
        }
    }
    // Normals that cancel out leave the picked triangle's own.
    if (m_MathCore.Normalize(sum[0], sum[1], sum[2]) < 0) {
        sum[0] = picked[0];
        sum[1] = picked[1];
        sum[2] = picked[2];
    }
    direction[0] = sum[0];
    direction[1] = sum[1];
    direction[2] = sum[2];
}

void CORVA3DModelling::GetBoundaryLimits(const float* point, float& lower, float& upper, const float* direction) const
{
    if (m_nBoundaryCount <= 0) {
        lower = -m_fMaxMaterial;
        upper = m_fMaxMaterial;
        return;
    }
    float u[3] = {direction[0], direction[1], direction[2]};
    m_MathCore.Normalize(u[0], u[1], u[2]);
    const float ahead = CastBoundaryRay(point, u);
    upper = ahead >= 0.0f ? ahead : m_fMaxMaterial;
    const float back[3] = {-u[0], -u[1], -u[2]};
    const float behind = CastBoundaryRay(point, back);
    // A miss behind allows no backward movement, unlike a miss ahead: a hit 3 ahead and none
    // behind gives the range 0 to 3.
    lower = behind >= 0.0f ? -behind : 0.0f;
}

void CORVA3DModelling::ComputeBoundaries(const float* direction) { ComputeLimits(direction, true); }

float CORVA3DModelling::TransitionWeight(float distance, float R, int transition)
{
    // With T = 40 and R = 5 the inner radius is 3, and a distance of 4 gives u = 0.5 and weight
    // 0.5. T = 0 would make inner equal to R and the divisor zero, hence the test below.
    const float inner = static_cast<float>(100 - transition) / 100.0f * R;
    if (distance >= inner && transition != 0 && R != 0.0f) {
        const float u = (distance - inner) / (R - inner);
        return 2.0f * u * u * u - 3.0f * u * u + 1.0f;
    }
    return 1.0f;
}

void CORVA3DModelling::DisplaceArea(float M, float R, int transition, const float* direction)
{
    if (!m_pWorkingMesh)
        return;
    const bool limited = m_nBoundaryCount > 0;
    if (limited && (m_vLimits.size() != m_vAreaVertices.size() || m_vLimitsMinus.size() != m_vAreaVertices.size()))
        ComputeBoundaries(direction);
    for (size_t i = 0; i < m_vAreaVertices.size(); ++i) {
        CORVAPt* v = m_vAreaVertices[i];
        const size_t index = static_cast<size_t>(VertexIndex(v));
        float a = TransitionWeight(m_vVertexValues[index], R, transition) * M;
        if (limited) {
            a = std::min(a, m_vLimits[i]);
            // The minus limits are distances against the direction, so they are negated: a = -2
            // with a minus limit of 1.5 becomes -1.5.
            a = std::max(a, -m_vLimitsMinus[i]);
        }
        m_vDisplaced[index] = DisplacedPoint(*v, direction, a);
    }
}

void CORVA3DModelling::GetWeightColor(int vertex, float R, int transition, float* rgba) const
{
    if (vertex < 0 || vertex >= static_cast<int>(m_vVertexValues.size())) {
        GetBaseColor(rgba);
        return;
    }
    WeightColor(TransitionWeight(m_vVertexValues[static_cast<size_t>(vertex)], R, transition), rgba);
}
