#include "document/MeshReadSupport.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "document/MeshFileSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace orvena::document {

namespace {

inline bool IsFiniteBits(const float* v)
{
    uint32_t b;
    std::memcpy(&b, v, sizeof b);
    return (b & 0x7F800000u) != 0x7F800000u;
}

// Triangles per parallel read; 200 KB of records.
constexpr uint64_t RecordsPerBlock = 4096;
constexpr uint64_t RecordSize = 50;

}   // namespace

bool AllFinite(const float* values, size_t n)
{
    bool ok = true;
    for (size_t i = 0; i < n; ++i)
        ok &= IsFiniteBits(values + i);
    return ok;
}

uint32_t ReadSTLCount(const InputFile& file)
{
    uint8_t b[4] = {0, 0, 0, 0};
    file.ReadSomeAt(80, b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

bool ReadBinarySTLCorners(const InputFile& file, uint64_t n, float* corners,
                          const std::function<void(int)>& progress, std::string& error)
{
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
    // Progress steps of a multiple of 200 records, about twenty per file.
    const uint64_t step = std::max<uint64_t>(200, (n / 20 / 200 + 1) * 200);
    std::atomic<int> status{0};   // 1 read error, 2 non-finite coordinate
    for (uint64_t first = 0; first < n && status.load() == 0; first += step) {
        if (progress)
            progress(static_cast<int>(static_cast<double>(first) / static_cast<double>(n) * 1000.0));
        const uint64_t last = std::min(n, first + step);
        const int64_t blocks = static_cast<int64_t>((last - first + RecordsPerBlock - 1) / RecordsPerBlock);
#pragma omp parallel num_threads(threads)
        {
            std::vector<uint8_t> buffer(RecordsPerBlock * RecordSize);
#pragma omp for schedule(static)
            for (int64_t b = 0; b < blocks; ++b) {
                const uint64_t a = first + static_cast<uint64_t>(b) * RecordsPerBlock;
                const uint64_t count = std::min(RecordsPerBlock, last - a);
                if (status.load(std::memory_order_relaxed) != 0)
                    continue;
                if (!file.ReadAt(84 + a * RecordSize, buffer.data(), count * RecordSize)) {
                    status.store(1);
                    continue;
                }
                float* out = corners + 9 * a;
                for (uint64_t i = 0; i < count; ++i)
                    std::memcpy(out + 9 * i, buffer.data() + RecordSize * i + 12, 36);
                if (!AllFinite(out, 9 * count))
                    status.store(2);
            }
        }
    }
    if (status.load() == 1)
        error = "The file could not be read to its end";
    else if (status.load() == 2)
        error = "The file holds a coordinate that is not a finite number";
    return status.load() == 0;
}

void AppendWeldedCorners(const float* corners, size_t nCorners, CObjTriMesh& mesh,
                         const std::function<void()>& releaseCorners)
{
    const int threads = orvena::objects::MeshLoopThreads(nCorners / 3);
    const size_t nTriangles = nCorners / 3;
    std::vector<uint32_t> ids;
    FindFirstEqualPositions(corners, nCorners, threads, ids);
    std::vector<uint32_t> order;
    NumberFirstOccurrences(ids, threads, order);

    const size_t base = mesh.m_vPoints.size();
    const int64_t nVertices = static_cast<int64_t>(order.size());
    mesh.m_vPoints.resize(base + order.size());
    CORVAPt* points = mesh.m_vPoints.data() + base;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < nVertices; ++k) {
        const float* p = corners + 3 * static_cast<size_t>(order[static_cast<size_t>(k)]);
        points[k].x = p[0];
        points[k].y = p[1];
        points[k].z = p[2];
    }
    std::vector<uint32_t>().swap(order);
    if (releaseCorners)
        releaseCorners();

    const size_t triBase = mesh.m_vTriangles.size();
    mesh.m_vTriangles.resize(triBase + nTriangles);
    CORVAMeshTri* tris = mesh.m_vTriangles.data() + triBase;
    const uint32_t* id = ids.data();
    const int32_t offset = static_cast<int32_t>(base);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < static_cast<int64_t>(nTriangles); ++t) {
        tris[t].i0 = offset + static_cast<int32_t>(id[3 * t]);
        tris[t].i1 = offset + static_cast<int32_t>(id[3 * t + 1]);
        tris[t].i2 = offset + static_cast<int32_t>(id[3 * t + 2]);
    }
}

}   // namespace orvena::document
