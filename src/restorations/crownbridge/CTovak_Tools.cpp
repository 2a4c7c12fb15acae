#include "restorations/crownbridge/CTovak_Tools.h"

#include <algorithm>
#include <cmath>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

CTovak_Tools::CTovak_Tools() {}

CTovak_Tools::~CTovak_Tools() {}

// ---- raster word --------------------------------------------------------------

int CTovak_Tools::GetMeridianCount(const CORVAObject& shape)
{
    return static_cast<int>(static_cast<uint32_t>(shape.m_nScanGridSize) & 0xFFFFu);
}

int CTovak_Tools::GetRingCount(const CORVAObject& shape)
{
    return static_cast<int>((static_cast<uint32_t>(shape.m_nScanGridSize) >> 16) & 0xFFFFu);
}

void CTovak_Tools::SetShapeRaster(CORVAObject& shape, int meridians, int rings)
{
    shape.m_nScanGridSize =
        static_cast<int32_t>((static_cast<uint32_t>(meridians) & 0xFFFFu) | (static_cast<uint32_t>(rings) << 16));
}

// ---- shape kind -------------------------------------------------------------------

bool CTovak_Tools::IsPonticShape(CObjPtCloud& cloud)
{
    const int M = GetMeridianCount(cloud);
    const int N = cloud.GetNumPoints();
    if (M <= 0 || N < M)
        return false;
    const auto dist2 = [&](int i, int j) {
        const CORVAPt& p = cloud.m_vPoints[i];
        const CORVAPt& q = cloud.m_vPoints[j];
        const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        return dx * dx + dy * dy + dz * dz;
    };
    const double d0 = dist2(N - M, N - M + M / 2);
    // Below four meridians the quarter index would lie past the last point.
    const double d1 = dist2(std::min(N - 1, N - M / 4), std::min(N - 1, N - M / 2));
    const double tenth = 0.1 * static_cast<double>(cloud.GetAveragePointDistance());
    const double limit = tenth * tenth;
    return d0 <= limit && d1 <= limit;
}

int CTovak_Tools::IsClosedShapeMesh(const CObjTriMesh& mesh)
{
    const long long M = GetMeridianCount(mesh);
    const long long P = GetRingCount(mesh);
    return static_cast<long long>(mesh.GetNumPoints()) != (P - 1) * M + 1 ? 1 : 0;
}

// ---- cloud accessors ------------------------------------------------------------------

int CTovak_Tools::GetCloudMeridian(const CObjPtCloud& shape, int meridian, CObjPtCloud& target)
{
    const int M = GetMeridianCount(shape);
    const int N = shape.GetNumPoints();
    if (M == 0 || GetRingCount(shape) == 0 || N == 0 || meridian < 0)
        return -1;
    for (long long i = meridian; i < N; i += M)
        target.AddPoint(shape.m_vPoints[static_cast<size_t>(i)]);
    return 0;
}

int CTovak_Tools::SetCloudMeridian(CObjPtCloud& shape, int meridian, const CObjPtCloud& source)
{
    const int M = GetMeridianCount(shape);
    const long long N = shape.GetNumPoints();
    if (M == 0 || GetRingCount(shape) == 0 || N == 0 || meridian < 0)
        return -1;
    // A source longer than the meridian would write past the grid: its
    // surplus points are left out.
    for (long long i = 0; i < source.GetNumPoints(); ++i) {
        const long long k = meridian + i * M;
        if (k >= N)
            break;
        shape.m_vPoints[static_cast<size_t>(k)] = source.m_vPoints[static_cast<size_t>(i)];
    }
    return 0;
}

int CTovak_Tools::GetCloudRing(const CObjPtCloud& shape, int ring, CObjPtCloud& target)
{
    const int M = GetMeridianCount(shape);
    const long long N = shape.GetNumPoints();
    if (M == 0 || GetRingCount(shape) == 0 || N == 0 || ring < 0)
        return -1;
    for (long long k = static_cast<long long>(ring) * M; k < static_cast<long long>(ring + 1) * M && k < N; ++k)
        target.AddPoint(shape.m_vPoints[static_cast<size_t>(k)]);
    return 0;
}

int CTovak_Tools::SetCloudRing(CObjPtCloud& shape, int ring, const CObjPtCloud& source)
{
    const int M = GetMeridianCount(shape);
    const long long N = shape.GetNumPoints();
    if (M == 0 || GetRingCount(shape) == 0 || N == 0 || ring < 0)
        return -1;
    for (long long i = 0; i < source.GetNumPoints(); ++i) {
        const long long k = static_cast<long long>(ring) * M + i;
        if (k >= N)
            break;
        shape.m_vPoints[static_cast<size_t>(k)] = source.m_vPoints[static_cast<size_t>(i)];
    }
    return 0;
}

// ---- mesh accessors -------------------------------------------------------------------

int CTovak_Tools::GetMeshVertexIndex(const CObjTriMesh& mesh, int ring, int meridian, int closed)
{
    const int M = GetMeridianCount(mesh);
    const int P = GetRingCount(mesh);
    const int V = mesh.GetNumPoints();
    if (V == 0 || M == 0 || ring < 0 || ring >= P)
        return -1;
    const long long m = ((meridian % M) + M) % M;
    long long index;
    if (ring == 0)
        index = 0;
    else if (ring < P - 1)
        index = static_cast<long long>(ring - 1) * M + 1 + m;
    else if (closed == 1)
        index = V - 1;
    else
        index = static_cast<long long>(P - 2) * M + 1 + m;
    // A raster word that does not fit the vertex count names no vertex.
    return index < V ? static_cast<int>(index) : -1;
}

CORVAPt* CTovak_Tools::GetMeshVertex(CObjTriMesh& mesh, int ring, int meridian, int closed)
{
    const int index = GetMeshVertexIndex(mesh, ring, meridian, closed);
    return index < 0 ? nullptr : &mesh.m_vPoints[static_cast<size_t>(index)];
}

int CTovak_Tools::GetMeshMeridian(const CObjTriMesh& mesh, int meridian, CObjPtCloud& target, int closed)
{
    if (mesh.GetNumPoints() == 0)
        return -1;
    const int P = GetRingCount(mesh);
    for (int r = 0; r < P; ++r) {
        const int index = GetMeshVertexIndex(mesh, r, meridian, closed);
        if (index < 0)
            return -1;
        target.AddPoint(mesh.m_vPoints[static_cast<size_t>(index)]);
    }
    return 0;
}

int CTovak_Tools::GetMeshMeridianVertices(CObjTriMesh& mesh, int meridian, std::vector<CORVAPt*>& vertices, int closed)
{
    if (mesh.GetNumPoints() == 0)
        return -1;
    const int P = GetRingCount(mesh);
    for (int r = 0; r < P; ++r) {
        CORVAPt* vertex = GetMeshVertex(mesh, r, meridian, closed);
        if (!vertex)
            return -1;
        vertices.push_back(vertex);
    }
    return 0;
}

int CTovak_Tools::InterpolateMeshGridPoints(CObjTriMesh& mesh, const std::vector<std::pair<float, float>>& places,
                                            CObjPtCloud& target)
{
    const int closed = IsClosedShapeMesh(mesh);
    uint32_t colour = CORVAPt::DefaultColour;
    int32_t tag = 0;
    for (const auto& [r, m] : places) {
        const int e = static_cast<int>(r);
        const int f = static_cast<int>(m);
        const CORVAPt* v00 = GetMeshVertex(mesh, e, f, closed);
        const CORVAPt* v10 = GetMeshVertex(mesh, e + 1, f, closed);
        const CORVAPt* v01 = GetMeshVertex(mesh, e, f + 1, closed);
        const CORVAPt* v11 = GetMeshVertex(mesh, e + 1, f + 1, closed);
        if (!v00 || !v01)
            continue;
        const long rr = std::lround(r);
        const long mr = std::lround(m);
        const bool onGrid = std::fabs(r - static_cast<float>(rr)) <= 0.001f &&
                            std::fabs(m - static_cast<float>(mr)) <= 0.001f;
        if (!v10 || !v11 || onGrid) {
            const CORVAPt* v = GetMeshVertex(mesh, static_cast<int>(rr), static_cast<int>(mr), closed);
            if (!v)
                continue;
            CORVAPt point = *v;
            point.nx = static_cast<float>(mr);
            point.ny = static_cast<float>(rr);
            point.nz = 1.0f;
            colour = v->colour;
            tag = v->tag;
            target.AddPoint(point);
            continue;
        }
        const float u = r - static_cast<float>(e);
        const float w = m - static_cast<float>(f);
        const float a = (1 - u) * (1 - w), b = (1 - u) * w, c = u * (1 - w), d = u * w;
        CORVAPt point;
        point.x = a * v00->x + b * v01->x + c * v10->x + d * v11->x;
        point.y = a * v00->y + b * v01->y + c * v10->y + d * v11->y;
        point.z = a * v00->z + b * v01->z + c * v10->z + d * v11->z;
        point.nx = m;
        point.ny = r;
        point.nz = -1.0f;
        point.colour = colour;
        point.tag = tag;
        target.AddPoint(point);
    }
    return 0;
}

bool CTovak_Tools::IsFirstPointHigher(const CObjPtCloud& cloud)
{
    if (cloud.GetNumPoints() == 0)
        return false;
    return cloud.m_vPoints.front().z > cloud.m_vPoints.back().z;
}
