// The triangle cloud's file record (workspaces and triangle-cloud files):
//   int32 N; N x (float32 x, y, z); int32 M; M x (int32 A, B, C, float32 nx, ny, nz)
// little-endian, corners as positions in the record's point list.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/CORVAApp.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "platform/Services.h"

static_assert(std::endian::native == std::endian::little, "records are decoded as little-endian memory");

namespace {

constexpr size_t PointBytes = 12;
constexpr size_t TriangleBytes = 24;
// Progress goes to the status bar only every this many elements.
constexpr int ProgressStride = 200;

inline float Dist2(const CSTLDuplexPoint* p, const CSTLDuplexPoint* q)
{
    const float dx = p->x - q->x, dy = p->y - q->y, dz = p->z - q->z;
    return dx * dx + dy * dy + dz * dz;
}

inline int Permille(uint64_t part, uint64_t whole) { return whole ? static_cast<int>(part * 1000u / whole) : 0; }

// Collects the record in a buffer and hands it to the file in large blocks.
class BlockWriter {
public:
    explicit BlockWriter(CORVAFile& file) : m_file(file) { m_buffer.reserve(BlockSize + 64); }
    template <typename T>
    void Put(T value)
    {
        const size_t at = m_buffer.size();
        m_buffer.resize(at + sizeof value);
        std::memcpy(m_buffer.data() + at, &value, sizeof value);
        if (m_buffer.size() >= BlockSize)
            Flush();
    }
    void Flush()
    {
        if (!m_buffer.empty())
            m_file.Write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr size_t BlockSize = 1 << 20;
    CORVAFile& m_file;
    std::vector<uint8_t> m_buffer;
};

}   // namespace

bool CObjTriangCloud::Save(CORVAFile& file)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const std::vector<CSTLDuplexPoint*>& points = *m_pPoints;
    const std::vector<CSTLDuplexTriangle*>& triangles = *m_pTriangles;
    const size_t n = points.size();
    const size_t m = triangles.size();
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        m > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;

    // The states carry the corner positions; they are left at the positions.
    for (size_t i = 0; i < n; ++i)
        points[i]->state = static_cast<int32_t>(i);
    // A corner outside the point list would be written as a position that
    // reads back wrong or not at all: refuse before writing anything.
    for (const CSTLDuplexTriangle* t : triangles)
        for (const CSTLDuplexPoint* p : {t->pA, t->pB, t->pC})
            if (!p || p->state < 0 || static_cast<size_t>(p->state) >= n || points[static_cast<size_t>(p->state)] != p)
                return false;

    const uint64_t total = static_cast<uint64_t>(n) + m;
    BlockWriter out(file);
    out.Put(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const CSTLDuplexPoint* p = points[i];
        out.Put(p->x);
        out.Put(p->y);
        out.Put(p->z);
        if (app && i % ProgressStride == 0)
            app->SetProgress(Permille(i, total));
    }
    out.Put(static_cast<int32_t>(m));
    for (size_t k = 0; k < m; ++k) {
        const CSTLDuplexTriangle* t = triangles[k];
        out.Put(t->pA->state);
        out.Put(t->pB->state);
        out.Put(t->pC->state);
        out.Put(t->nx);
        out.Put(t->ny);
        out.Put(t->nz);
        if (app && k % ProgressStride == 0)
            app->SetProgress(Permille(n + k, total));
    }
    out.Flush();
    if (app)
        app->SetProgress(0);
    return true;
}

// The whole record is checked against the bytes left and every corner
// position against the record's point count before the first element is
// made, so a short or corrupt record changes neither the cloud nor the file
// position.
bool CObjTriangCloud::Load(CORVAFile& file)
{
    orvena::platform::WaitCursor wait;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const uint64_t start = file.GetPosition();
    const uint64_t length = file.GetLength();
    auto fail = [&]() {
        file.Seek(static_cast<int64_t>(start), CORVAFile::begin);
        return false;
    };

    int32_t n = 0;
    if (!file.ReadCount(n, PointBytes))
        return fail();
    std::vector<float> coords(static_cast<size_t>(n) * 3);
    if (n > 0 && !file.ReadExact(coords.data(), static_cast<size_t>(n) * PointBytes))
        return fail();
    int32_t m = 0;
    if (!file.ReadCount(m, TriangleBytes))
        return fail();
    std::vector<uint8_t> record(static_cast<size_t>(m) * TriangleBytes);
    if (m > 0 && !file.ReadExact(record.data(), record.size()))
        return fail();
    for (int32_t k = 0; k < m; ++k) {
        int32_t corner[3];
        std::memcpy(corner, record.data() + static_cast<size_t>(k) * TriangleBytes, sizeof corner);
        for (int32_t c : corner)
            if (c < 0 || c >= n)
                return fail();
    }

    const uint64_t pointsStart = start + 4;
    const uint64_t trianglesStart = pointsStart + static_cast<uint64_t>(n) * PointBytes + 4;
    const size_t firstPoint = m_pPoints->size();
    m_pPoints->reserve(firstPoint + static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const float* xyz = &coords[static_cast<size_t>(i) * 3];
        m_pPoints->push_back(new CSTLDuplexPoint(xyz[0], xyz[1], xyz[2]));
        if (app && i % ProgressStride == 0)
            app->SetProgress(Permille(pointsStart + (static_cast<uint64_t>(i) + 1) * PointBytes, length));
    }

    m_pTriangles->reserve(m_pTriangles->size() + static_cast<size_t>(m));
    float smallest = std::numeric_limits<float>::infinity();
    for (int32_t k = 0; k < m; ++k) {
        const uint8_t* rec = record.data() + static_cast<size_t>(k) * TriangleBytes;
        int32_t corner[3];
        float normal[3];
        std::memcpy(corner, rec, sizeof corner);
        std::memcpy(normal, rec + sizeof corner, sizeof normal);
        CSTLDuplexPoint* a = (*m_pPoints)[firstPoint + static_cast<size_t>(corner[0])];
        CSTLDuplexPoint* b = (*m_pPoints)[firstPoint + static_cast<size_t>(corner[1])];
        CSTLDuplexPoint* c = (*m_pPoints)[firstPoint + static_cast<size_t>(corner[2])];
        CSTLDuplexTriangle* t = new CSTLDuplexTriangle(a, b, c);
        a->triangles.push_back(t);
        b->triangles.push_back(t);
        c->triangles.push_back(t);

        const float s = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
        if (s == 0.0f) {
            t->ComputeNormal();
        } else if (std::fabs(s - 1.0f) <= 1e-6f) {
            // Already unit length within float rounding: kept as stored, so a
            // record that is loaded and saved again is identical byte for byte.
            t->SetNormal(normal[0], normal[1], normal[2]);
        } else {
            const float len = std::sqrt(s);
            t->SetNormal(normal[0] / len, normal[1] / len, normal[2] / len);
        }
        m_pTriangles->push_back(t);
        smallest = std::min({smallest, Dist2(a, b), Dist2(a, c), Dist2(b, c)});
        if (app && k % ProgressStride == 0)
            app->SetProgress(Permille(trianglesStart + (static_cast<uint64_t>(k) + 1) * TriangleBytes, length));
    }
    // A record without triangles leaves the minimum side length as it was.
    if (m > 0)
        SetMinSideLength(std::sqrt(smallest));
    return true;
}
