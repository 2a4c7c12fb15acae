/*
 * Reads a binary STL into a triangle cloud as unwelded soup: a facet gets three new points of its
 * own, even where neighbours share a corner, and a new point lists the one triangle it belongs to.
 * The header's facet count is checked against the file length before anything is appended, then
 * the facets are read in blocks and decoded one at a time. Box and shortest side are gathered on
 * the way and handed over after the last block. A failed read is undone by cutting both lists back
 * to the sizes noted at the start.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAFile.h"
#include "document/CORVAImportData.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

static_assert(std::endian::native == std::endian::little, "STL facets are decoded as little-endian memory");

namespace {

constexpr uint64_t HeaderBytes = 84;   // 80-byte text, uint32 facet count
constexpr uint64_t FacetBytes = 50;    // normal, three vertices (12 float32), uint16 attribute word
constexpr uint64_t FacetsPerBlock = 20000;
constexpr uint64_t ProgressStride = 200;

inline float Dist2(const float* p, const float* q)
{
    const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return dx * dx + dy * dy + dz * dz;
}

}   // namespace

int CORVAImportData::ReadBinarySTLToTriangCloud(const std::filesystem::path& path, CObjTriangCloud& cloud)
{
    CORVAFile file;
    if (!file.Open(path, CORVAFile::modeRead))
        return -1;
    const uint64_t length = file.GetLength();
    uint32_t stored = 0;
    if (length < HeaderBytes || !file.Seek(80, CORVAFile::begin) || !file.ReadUInt32(stored))
        return -1;
    const uint64_t n = stored;
    // The integer division lets up to 49 bytes trail the last facet: a count of 2 fits lengths
    // from 184 to 233. The test also bounds the allocations below by the real file size.
    if (n != (length - HeaderBytes) / FacetBytes)
        return -1;
    // Three points per facet must stay countable as int32 (the record format).
    if (3 * n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return -1;

    CORVAApp* app = CORVAApp::GetCurrent();
    std::vector<CSTLDuplexTriangle*>& triangles = *cloud.m_pTriangles;
    std::vector<CSTLDuplexPoint*>& points = *cloud.m_pPoints;
    const size_t firstTriangle = triangles.size();
    const size_t firstPoint = points.size();
    triangles.reserve(firstTriangle + n);
    points.reserve(firstPoint + 3 * n);

    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max()};
    float smallest = std::numeric_limits<float>::max();

    // One buffer of at most 20000 * 50 = 1,000,000 bytes serves the whole file. It is empty for n
    // = 0, when the loop does not run.
    std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(n, FacetsPerBlock) * FacetBytes));
    for (uint64_t done = 0; done < n;) {
        const uint64_t count = std::min<uint64_t>(n - done, FacetsPerBlock);
        if (!file.ReadExact(block.data(), static_cast<size_t>(count * FacetBytes))) {
            // The file changed under us: undo what this call appended.
            for (size_t k = firstTriangle; k < triangles.size(); ++k)
                delete triangles[k];
            for (size_t k = firstPoint; k < points.size(); ++k)
                delete points[k];
            triangles.resize(firstTriangle);
            points.resize(firstPoint);
            return -1;
        }
        for (uint64_t f = 0; f < count; ++f) {
            float v[12];   // normal, then vertices A, B, C
            // The copy is needed because facets lie 50 bytes apart, so the floats need not be
            // aligned. The attribute word in bytes 48 and 49 is skipped.
            std::memcpy(v, block.data() + f * FacetBytes, sizeof v);
            CSTLDuplexPoint* a = new CSTLDuplexPoint(v[3], v[4], v[5]);
            CSTLDuplexPoint* b = new CSTLDuplexPoint(v[6], v[7], v[8]);
            CSTLDuplexPoint* c = new CSTLDuplexPoint(v[9], v[10], v[11]);
            CSTLDuplexTriangle* t = new CSTLDuplexTriangle(a, b, c);
            t->SetNormal(v[0], v[1], v[2]);
            triangles.push_back(t);
            a->triangles.push_back(t);
            b->triangles.push_back(t);
            c->triangles.push_back(t);
            points.push_back(a);
            points.push_back(b);
            points.push_back(c);

            for (int corner = 0; corner < 3; ++corner)
                for (int axis = 0; axis < 3; ++axis) {
                    const float value = v[3 + 3 * corner + axis];
                    lo[axis] = std::min(lo[axis], value);
                    hi[axis] = std::max(hi[axis], value);
                }
            // Lengths stay squared here, which spares three roots per facet; the one root is taken
            // at the end.
            smallest = std::min({smallest, Dist2(v + 3, v + 6), Dist2(v + 3, v + 9), Dist2(v + 6, v + 9)});

            const uint64_t facet = done + f;
            // Progress is in thousandths of the file length: with 1000 facets (50084 bytes), facet
            // 200 reports (84 + 201 * 50) * 1000 / 50084 = 202.
            if (app && facet % ProgressStride == 0)
                app->SetProgress(static_cast<int>((HeaderBytes + (facet + 1) * FacetBytes) * 1000 / length));
        }
        done += count;
    }

    // A file without facets has neither box nor side length to give.
    if (n > 0) {
        cloud.SetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
        cloud.SetMinSideLength(std::sqrt(smallest));
    }
    if (app)
        app->SetProgress(0);
    return 0;
}
