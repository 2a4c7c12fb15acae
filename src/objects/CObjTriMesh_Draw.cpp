// How the mesh answers the views: drawing by display mode and colour mode,
// the display lists that cache the normal pass, the reduced drawing copy,
// picking along a ray and the information text.
//
// Drawing runs on the user-interface thread with a view's GL context current;
// the views have set projection, lights, the current colour and material.

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "objects/DrawColours.h"
#include "objects/GLContextKey.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"

using orvena::objects::GLContextId;
using orvena::objects::ObjectColourToRgb;
using orvena::objects::PointColourToRgb;

namespace {

// Geometry streams of the normal pass, each cached in a display list of its own.
enum ListKind : int {
    listFlat = 0,          // face normals, corner colours, texture coordinates (modes 6, 4, 14)
    listSmooth = 1,        // corner normals and colours (mode 12)
    listPoints = 2,        // mode 3
    listWireOverlay = 3,   // face normals and positions only (mode 14 overlay)
    listTransparent = 4,   // positions only (mode 11)
};

// Colour-mode bit that stops the crease-normal build, and vertex tag bits.
constexpr uint8_t kNoCreaseBit = 4;
constexpr int32_t kHighlightBit = 0x10000;
constexpr int32_t kFaceNormalBit = 0x100000;

constexpr float kViolet[3] = {218.0f / 255.0f, 133.0f / 255.0f, 250.0f / 255.0f};
constexpr float kPink[3] = {255.0f / 255.0f, 198.0f / 255.0f, 215.0f / 255.0f};
constexpr float kOrange[3] = {1.0f, 0.5f, 0.0f};
constexpr float kOverlayGrey = 0.1f;

const CORVAApp* AppOf(const CORVABase& object) { return object.m_pApp ? object.m_pApp : CORVAApp::GetCurrent(); }

void Copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// What the colour rules need of the object and the application, taken once per draw.
struct ColourContext {
    float object[3];
    // Plain mode draws the vertex colours: flag 1, "Ignore Colors" off, mosaic off.
    bool vertexColoursOn;
    // The base colour of the tag and ramp rules is the vertex colour: flag
    // non-zero and "Ignore Colors" off (the mosaic flag is not tested there).
    bool baseIsVertexColour;

    explicit ColourContext(const CObjTriMesh& mesh)
    {
        const CORVAApp* app = AppOf(mesh);
        const bool ignoreColours = app && app->m_bIgnoreColors;
        ObjectColourToRgb(mesh.m_nColor, object);
        vertexColoursOn = mesh.m_bVertexColors == 1 && !ignoreColours && mesh.m_nMosaicFlag == 0;
        baseIsVertexColour = mesh.m_bVertexColors != 0 && !ignoreColours;
    }

    void Base(const CORVAPt& p, float* rgb) const
    {
        if (baseIsVertexColour)
            PointColourToRgb(p.colour, rgb);
        else
            Copy3(object, rgb);
    }

    // Tags of 10 or less keep the base colour; above, tag / 1000 runs
    // green - yellow - red.
    void Tag(const CORVAPt& p, float* rgb) const
    {
        if (p.tag <= 10) {
            Base(p, rgb);
            return;
        }
        const float x = static_cast<float>(p.tag) / 1000.0f;
        if (x <= 0.5f) {
            rgb[0] = 2.0f * x;
            rgb[1] = 1.0f;
        } else if (x <= 1.0f) {
            rgb[0] = 1.0f;
            rgb[1] = 1.0f - 2.0f * (x - 0.5f);
        } else {
            rgb[0] = 1.0f;
            rgb[1] = 0.0f;
        }
        rgb[2] = 0.0f;
    }

    void Ramp(const CORVAPt& p, float x, float* rgb) const
    {
        if (x <= 0.0001f) {
            Base(p, rgb);
            return;
        }
        if (x <= 0.25f) {
            rgb[0] = 4.0f * x;
            rgb[1] = 1.0f;
        } else if (x <= 0.5f) {
            rgb[0] = 1.0f;
            rgb[1] = 1.0f - 4.0f * (x - 0.25f);
        } else {
            rgb[0] = 1.0f;
            rgb[1] = 0.0f;
        }
        rgb[2] = 0.0f;
    }

    // Not limited to 0..1: the pipeline limits the shaded result.
    void Heat(const CORVAPt& p, float* rgb) const
    {
        if (p.tag == 0) {
            Copy3(object, rgb);
            return;
        }
        const float x = static_cast<float>(p.tag) / 1000.0f;
        rgb[0] = 0.75f + 0.25f * x;
        rgb[1] = 0.75f - 0.75f * x;
        rgb[2] = 1.0f - x;
    }

    // Highlighted vertices (bit 0x10000) blend towards orange by their
    // strength in bits 0-15 (10000 = fully orange).
    void Highlight(const CORVAPt& p, float* rgb) const
    {
        if ((p.tag & kHighlightBit) == 0) {
            Copy3(object, rgb);
            return;
        }
        const float s = 0.2f + 0.8f * static_cast<float>(p.tag & 0xFFFF) / 10000.0f;
        for (int k = 0; k < 3; ++k)
            rgb[k] = object[k] + (kOrange[k] - object[k]) * s;
    }
};

// ---- geometry emitters ---------------------------------------------------------------

enum class Normals { None, Face, Vertex, Crease, Highlight };

// Corner colour policies: a callable (point, vertex index, rgb out), or NoColour.
struct NoColour {};

bool CornersValid(const CORVAMeshTri& tri, size_t nV)
{
    return static_cast<uint32_t>(tri.i0) < nV && static_cast<uint32_t>(tri.i1) < nV &&
           static_cast<uint32_t>(tri.i2) < nV;
}

// Triangles [begin, end) in one GL_TRIANGLES run. A triangle naming a
// vertex outside the point vector is skipped. texCoords: six floats per
// triangle, or null.
template <Normals N, typename Colour>
void EmitTriangles(const CObjTriMesh& mesh, const Colour& colour, const float* texCoords, size_t begin, size_t end)
{
    const CORVAPt* pts = mesh.m_vPoints.data();
    const size_t nV = mesh.m_vPoints.size();
    const std::vector<int32_t>& creaseTris = mesh.m_vCreaseTriangles;
    const std::vector<int32_t>& creaseCorners = mesh.m_vCreaseCorners;
    const std::vector<float>& creaseNormals = mesh.m_vCreaseNormals;
    size_t crease = 0;
    if constexpr (N == Normals::Crease)
        crease = static_cast<size_t>(std::lower_bound(creaseTris.begin(), creaseTris.end(), static_cast<int64_t>(begin),
                                                      [](int32_t a, int64_t b) { return a < b; }) -
                                     creaseTris.begin());
    glBegin(GL_TRIANGLES);
    for (size_t t = begin; t < end; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        if (!CornersValid(tri, nV))
            continue;
        const int32_t* cornerTable = nullptr;
        if constexpr (N == Normals::Crease) {
            while (crease < creaseTris.size() && creaseTris[crease] < static_cast<int64_t>(t))
                ++crease;
            if (crease < creaseTris.size() && creaseTris[crease] == static_cast<int64_t>(t) &&
                3 * crease + 2 < creaseCorners.size())
                cornerTable = &creaseCorners[3 * crease];
        }
        if constexpr (N == Normals::Face)
            glNormal3f(tri.nx, tri.ny, tri.nz);
        const int32_t corners[3] = {tri.i0, tri.i1, tri.i2};
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = pts[corners[k]];
            if constexpr (N == Normals::Vertex) {
                glNormal3f(p.nx, p.ny, p.nz);
            } else if constexpr (N == Normals::Crease) {
                const int32_t triple = cornerTable ? cornerTable[k] : -1;
                if (triple >= 0 && 3 * static_cast<size_t>(triple) + 2 < creaseNormals.size())
                    glNormal3fv(&creaseNormals[3 * static_cast<size_t>(triple)]);
                else
                    glNormal3f(p.nx, p.ny, p.nz);
            } else if constexpr (N == Normals::Highlight) {
                if (p.tag & kFaceNormalBit)
                    glNormal3f(tri.nx, tri.ny, tri.nz);
                else
                    glNormal3f(p.nx, p.ny, p.nz);
            }
            if constexpr (!std::is_same_v<Colour, NoColour>) {
                float rgb[3];
                colour(p, corners[k], rgb);
                glColor3fv(rgb);
            }
            if (texCoords)
                glTexCoord2f(texCoords[6 * t + 2 * k], texCoords[6 * t + 2 * k + 1]);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
}

template <Normals N, typename Colour>
void EmitTriangles(const CObjTriMesh& mesh, const Colour& colour, const float* texCoords)
{
    EmitTriangles<N>(mesh, colour, texCoords, 0, mesh.m_vTriangles.size());
}

// The same triangles as EmitTriangles<N> (N: None, Vertex or Crease, no
// texture) from vertex arrays (OpenGL 1.1): one index per corner of a valid
// triangle, in triangle order, so the rasteriser gets the very vertices of
// the immediate run. Corners with a crease normal index a copy of their
// vertex with that normal behind the mesh's own vertices; colours are the
// colour policy's per vertex. Afterwards the current normal and colour are
// those of the last corner, as after the immediate run.
template <Normals N, typename Colour>
void DrawTriangleArrays(const CObjTriMesh& mesh, const Colour& colour, size_t begin, size_t end)
{
    static_assert(N == Normals::None || N == Normals::Vertex || N == Normals::Crease);
    constexpr bool coloured = !std::is_same_v<Colour, NoColour>;
    constexpr size_t kBlock = 4096;
    const CORVAPt* pts = mesh.m_vPoints.data();
    const size_t nV = mesh.m_vPoints.size();
    const CORVAMeshTri* tris = mesh.m_vTriangles.data();
    const std::vector<int32_t>& creaseTris = mesh.m_vCreaseTriangles;
    const std::vector<int32_t>& creaseCorners = mesh.m_vCreaseCorners;
    const std::vector<float>& creaseNormals = mesh.m_vCreaseNormals;
    const bool extended = N == Normals::Crease && !creaseNormals.empty();
    const size_t slots = nV + (extended ? creaseNormals.size() / 3 : 0);
    if (begin >= end || nV == 0 || slots > std::numeric_limits<uint32_t>::max())
        return;

    // Positions and normals of the slots (only with crease copies; else the
    // arrays point into the point vector), colours of the slots.
    std::vector<float> vertices(extended ? 6 * slots : 0, 0.0f);
    std::vector<float> colours(coloured ? 3 * slots : 0, 0.0f);
    const int64_t nV64 = static_cast<int64_t>(nV);
    const int vertexThreads = orvena::objects::MeshLoopThreads(nV, orvena::objects::LoopGrain::Scan);
    if (extended || coloured) {
#pragma omp parallel for schedule(static) num_threads(vertexThreads)
        for (int64_t v = 0; v < nV64; ++v) {
            const CORVAPt& p = pts[v];
            if (extended) {
                float* out = &vertices[6 * static_cast<size_t>(v)];
                out[0] = p.x;
                out[1] = p.y;
                out[2] = p.z;
                out[3] = p.nx;
                out[4] = p.ny;
                out[5] = p.nz;
            }
            if constexpr (coloured)
                colour(p, static_cast<int32_t>(v), &colours[3 * static_cast<size_t>(v)]);
        }
    }

    // Blocks of triangles count their valid ones, then write their corners
    // at their final place; a crease copy is written by the one corner that
    // names its triple.
    const size_t nBlocks = (end - begin + kBlock - 1) / kBlock;
    std::vector<size_t> blockStart(nBlocks + 1, 0);
    const int64_t nBlocks64 = static_cast<int64_t>(nBlocks);
    const int triangleThreads = orvena::objects::MeshLoopThreads(end - begin, orvena::objects::LoopGrain::Scan);
#pragma omp parallel for schedule(static) num_threads(triangleThreads)
    for (int64_t b = 0; b < nBlocks64; ++b) {
        const size_t first = begin + static_cast<size_t>(b) * kBlock;
        const size_t last = std::min(end, first + kBlock);
        size_t valid = 0;
        for (size_t t = first; t < last; ++t)
            valid += CornersValid(tris[t], nV) ? 1 : 0;
        blockStart[static_cast<size_t>(b) + 1] = valid;
    }
    for (size_t b = 0; b < nBlocks; ++b)
        blockStart[b + 1] += blockStart[b];
    std::vector<uint32_t> indices(3 * blockStart.back());
#pragma omp parallel for schedule(static) num_threads(triangleThreads)
    for (int64_t b = 0; b < nBlocks64; ++b) {
        const size_t first = begin + static_cast<size_t>(b) * kBlock;
        const size_t last = std::min(end, first + kBlock);
        uint32_t* out = indices.data() + 3 * blockStart[static_cast<size_t>(b)];
        size_t crease = 0;
        if (extended)
            crease =
                static_cast<size_t>(std::lower_bound(creaseTris.begin(), creaseTris.end(), static_cast<int64_t>(first),
                                                     [](int32_t a, int64_t x) { return a < x; }) -
                                    creaseTris.begin());
        for (size_t t = first; t < last; ++t) {
            const CORVAMeshTri& tri = tris[t];
            if (!CornersValid(tri, nV))
                continue;
            const int32_t* cornerTable = nullptr;
            if (extended) {
                while (crease < creaseTris.size() && creaseTris[crease] < static_cast<int64_t>(t))
                    ++crease;
                if (crease < creaseTris.size() && creaseTris[crease] == static_cast<int64_t>(t) &&
                    3 * crease + 2 < creaseCorners.size())
                    cornerTable = &creaseCorners[3 * crease];
            }
            const int32_t corners[3] = {tri.i0, tri.i1, tri.i2};
            for (int k = 0; k < 3; ++k) {
                const int32_t triple = cornerTable ? cornerTable[k] : -1;
                if (triple >= 0 && 3 * static_cast<size_t>(triple) + 2 < creaseNormals.size()) {
                    const size_t slot = nV + static_cast<size_t>(triple);
                    const CORVAPt& p = pts[corners[k]];
                    float* v = &vertices[6 * slot];
                    v[0] = p.x;
                    v[1] = p.y;
                    v[2] = p.z;
                    std::copy_n(&creaseNormals[3 * static_cast<size_t>(triple)], 3, v + 3);
                    if constexpr (coloured)
                        colour(p, corners[k], &colours[3 * slot]);
                    *out++ = static_cast<uint32_t>(slot);
                } else {
                    *out++ = static_cast<uint32_t>(corners[k]);
                }
            }
        }
    }
    if (indices.empty())
        return;

    glEnableClientState(GL_VERTEX_ARRAY);
    if (extended)
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), vertices.data());
    else
        glVertexPointer(3, GL_FLOAT, sizeof(CORVAPt), &pts[0].x);
    if constexpr (N != Normals::None) {
        glEnableClientState(GL_NORMAL_ARRAY);
        if (extended)
            glNormalPointer(GL_FLOAT, 6 * sizeof(float), vertices.data() + 3);
        else
            glNormalPointer(GL_FLOAT, sizeof(CORVAPt), &pts[0].nx);
    }
    if constexpr (coloured) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, colours.data());
    }
    // Counts are GLsizei: at most 2^24 triangles per call.
    constexpr size_t kMaxIndices = size_t(3) << 24;
    for (size_t i = 0; i < indices.size(); i += kMaxIndices)
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(std::min(kMaxIndices, indices.size() - i)), GL_UNSIGNED_INT,
                       indices.data() + i);
    glDisableClientState(GL_VERTEX_ARRAY);
    if constexpr (N != Normals::None)
        glDisableClientState(GL_NORMAL_ARRAY);
    if constexpr (coloured)
        glDisableClientState(GL_COLOR_ARRAY);

    const size_t lastSlot = indices.back();
    if constexpr (N != Normals::None) {
        if (lastSlot >= nV)
            glNormal3fv(&vertices[6 * lastSlot + 3]);
        else
            glNormal3f(pts[lastSlot].nx, pts[lastSlot].ny, pts[lastSlot].nz);
    }
    if constexpr (coloured)
        glColor3fv(&colours[3 * lastSlot]);
}

template <typename Colour>
void EmitPoints(const CObjTriMesh& mesh, int stride, const Colour& colour, size_t begin, size_t end)
{
    const size_t step = static_cast<size_t>(stride < 1 ? 1 : stride);
    glBegin(GL_POINTS);
    for (size_t i = begin; i < end; i += step) {
        const CORVAPt& p = mesh.m_vPoints[i];
        if constexpr (!std::is_same_v<Colour, NoColour>) {
            float rgb[3];
            colour(p, static_cast<int32_t>(i), rgb);
            glColor3fv(rgb);
        }
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}

// Whether the mesh is drawn with its texture: a texture is loaded, "Ignore
// Textures" is off and there are texture coordinates for every triangle.
bool UsesTexture(const CObjTriMesh& mesh)
{
    const CORVAApp* app = AppOf(mesh);
    return mesh.m_bHasTexture == 1 && !(app && app->m_bIgnoreTextures) &&
           mesh.m_vTexCoords.size() >= 6 * mesh.m_vTriangles.size();
}

// Colour modes as flat shading and points read them; 8, 16 and 32 are plain there.
enum class FlatColours { Plain, VertexColours, Violet, Pink, Highlight };

FlatColours FlatColourMode(const CObjTriMesh& mesh, const ColourContext& cc)
{
    switch (mesh.m_cDrawFlags) {
    case 1:
    case 5:
        return FlatColours::Violet;
    case 2:
    case 6:
        return FlatColours::Pink;
    case 7:
        return FlatColours::Highlight;
    default:
        return cc.vertexColoursOn ? FlatColours::VertexColours : FlatColours::Plain;
    }
}

// The policies hold the colour context by value: streams outlive the draw
// call that made them (the idle list compile).
auto MarkColour(const ColourContext& cc, const float* mark)
{
    return [cc, mark](const CORVAPt& p, int32_t, float* rgb) {
        if (p.tag < 0)
            Copy3(mark, rgb);
        else
            cc.Tag(p, rgb);
    };
}

auto VertexColour()
{
    return [](const CORVAPt& p, int32_t, float* rgb) { PointColourToRgb(p.colour, rgb); };
}

auto HighlightColour(const ColourContext& cc)
{
    return [cc](const CORVAPt& p, int32_t, float* rgb) { cc.Highlight(p, rgb); };
}

// Triangles [begin, end) in the colours of the flat colour mode.
template <Normals N>
void EmitByFlatMode(const CObjTriMesh& mesh, FlatColours mode, const ColourContext& cc, const float* texCoords,
                    size_t begin, size_t end)
{
    switch (mode) {
    case FlatColours::Violet:
        EmitTriangles<N>(mesh, MarkColour(cc, kViolet), texCoords, begin, end);
        break;
    case FlatColours::Pink:
        EmitTriangles<N>(mesh, MarkColour(cc, kPink), texCoords, begin, end);
        break;
    case FlatColours::Highlight:
        EmitTriangles<N>(mesh, HighlightColour(cc), texCoords, begin, end);
        break;
    case FlatColours::VertexColours:
        EmitTriangles<N>(mesh, VertexColour(), texCoords, begin, end);
        break;
    case FlatColours::Plain:
        EmitTriangles<N>(mesh, NoColour{}, texCoords, begin, end);
        break;
    }
}

void EmitPointsByFlatMode(const CObjTriMesh& mesh, FlatColours mode, const ColourContext& cc, int stride, size_t begin,
                          size_t end)
{
    switch (mode) {
    case FlatColours::Violet:
        EmitPoints(mesh, stride, MarkColour(cc, kViolet), begin, end);
        break;
    case FlatColours::Pink:
        EmitPoints(mesh, stride, MarkColour(cc, kPink), begin, end);
        break;
    case FlatColours::Highlight:
        EmitPoints(mesh, stride, HighlightColour(cc), begin, end);
        break;
    case FlatColours::VertexColours:
        EmitPoints(mesh, stride, VertexColour(), begin, end);
        break;
    case FlatColours::Plain:
        EmitPoints(mesh, stride, NoColour{}, begin, end);
        break;
    }
}

// ---- fingerprint of what the normal pass draws --------------------------------------------

// One step of a 64-bit hash chain. For a fixed word it is a bijection of the
// running value and for a fixed running value a bijection of the word, so
// two streams that differ in one word always give different results.
inline uint64_t Mix(uint64_t h, uint64_t w)
{
    h ^= w * 0x9E3779B97F4A7C15ull;
    h = (h << 31) | (h >> 33);
    return h * 0xBF58476D1CE4E5B9ull;
}

inline uint64_t Bits(float a, float b)
{
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return static_cast<uint64_t>(ua) << 32 | ub;
}

inline uint64_t Pair(int32_t a, int32_t b)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
}

// One vector's part of the fingerprint: its length and a hash of any range.
struct HashJob {
    size_t count;
    std::function<uint64_t(size_t begin, size_t end, uint64_t seed)> hashRange;
};

template <typename T, typename Words>
HashJob MakeHashJob(const std::vector<T>& v, Words words)
{
    return {v.size(), [&v, words](size_t begin, size_t end, uint64_t h) {
                for (size_t i = begin; i < end; ++i)
                    h = words(v[i], h);
                return h;
            }};
}

// The vectors are cut into fixed chunks that are hashed in one parallel
// loop; the chunk results are chained in order, so the value does not depend
// on the thread count.
uint64_t HashJobs(const std::vector<HashJob>& jobs)
{
    constexpr size_t kChunk = size_t(1) << 15;
    struct Chunk {
        size_t job, begin, end;
    };
    std::vector<Chunk> chunks;
    size_t total = 0;
    for (size_t j = 0; j < jobs.size(); ++j) {
        for (size_t b = 0; b < jobs[j].count; b += kChunk)
            chunks.push_back({j, b, std::min(jobs[j].count, b + kChunk)});
        total += jobs[j].count;
    }
    std::vector<uint64_t> chunkHashes(chunks.size());
    const int64_t nChunks = static_cast<int64_t>(chunks.size());
    const int threads = static_cast<int>(
        std::min<int64_t>(nChunks, orvena::objects::MeshLoopThreads(total, orvena::objects::LoopGrain::Fingerprint)));
#pragma omp parallel for schedule(static) num_threads(std::max(1, threads))
    for (int64_t c = 0; c < nChunks; ++c) {
        const Chunk& chunk = chunks[static_cast<size_t>(c)];
        chunkHashes[static_cast<size_t>(c)] = jobs[chunk.job].hashRange(chunk.begin, chunk.end,
                                                                        static_cast<uint64_t>(c) + 1);
    }
    uint64_t h = 0x5EED;
    size_t c = 0;
    for (const HashJob& job : jobs) {
        for (; c < chunks.size() && &jobs[chunks[c].job] == &job; ++c)
            h = Mix(h, chunkHashes[c]);
        h = Mix(h, job.count);
    }
    return h;
}

uint64_t GeometryFingerprint(const CObjTriMesh& mesh)
{
    auto hashInts = [](int32_t v, uint64_t s) { return Mix(s, static_cast<uint32_t>(v)); };
    auto hashFloats = [](float v, uint64_t s) { return Mix(s, Bits(v, 0.0f)); };
    std::vector<HashJob> jobs;
    jobs.push_back(MakeHashJob(mesh.m_vPoints, [](const CORVAPt& p, uint64_t s) {
        s = Mix(s, Bits(p.x, p.y));
        s = Mix(s, Bits(p.z, p.nx));
        s = Mix(s, Bits(p.ny, p.nz));
        return Mix(s, Pair(static_cast<int32_t>(p.colour), p.tag));
    }));
    jobs.push_back(MakeHashJob(mesh.m_vTriangles, [](const CORVAMeshTri& t, uint64_t s) {
        s = Mix(s, Bits(t.nx, t.ny));
        s = Mix(s, Bits(t.nz, 0.0f) ^ static_cast<uint32_t>(t.tag));
        s = Mix(s, Pair(t.i0, t.i1));
        return Mix(s, static_cast<uint32_t>(t.i2));
    }));
    jobs.push_back(MakeHashJob(mesh.m_vCreaseTriangles, hashInts));
    jobs.push_back(MakeHashJob(mesh.m_vCreaseCorners, hashInts));
    jobs.push_back(MakeHashJob(mesh.m_vCreaseNormals, hashFloats));
    jobs.push_back(MakeHashJob(mesh.m_vVertexValues, hashFloats));
    jobs.push_back(MakeHashJob(mesh.m_vTexCoords, hashFloats));
    return Mix(HashJobs(jobs), mesh.m_bCreaseNormalsValid ? 1 : 0);
}

// The object and application settings a geometry stream depends on.
struct ListState {
    uint8_t drawFlags = 0;
    uint32_t colour = 0;
    uint8_t vertexColours = 0;
    int32_t mosaicFlag = 0;
    bool ignoreColours = false;
    bool textured = false;
    bool operator==(const ListState&) const = default;
};

ListState CurrentListState(const CObjTriMesh& mesh)
{
    const CORVAApp* app = AppOf(mesh);
    ListState s;
    s.drawFlags = mesh.m_cDrawFlags;
    s.colour = mesh.m_nColor;
    s.vertexColours = mesh.m_bVertexColors;
    s.mosaicFlag = mesh.m_nMosaicFlag;
    s.ignoreColours = app && app->m_bIgnoreColors;
    s.textured = UsesTexture(mesh);
    return s;
}

// One geometry stream of the normal pass: its element count (triangles, or
// vertices for points), how to emit a range of it in immediate mode (what a
// display list holds), and how to draw a range from vertex arrays where the
// stream has that form. Made from the mesh's state when drawn or compiled.
struct Stream {
    size_t count = 0;
    std::function<void(size_t begin, size_t end)> immediate;
    std::function<void(size_t begin, size_t end)> arrays;
};

template <typename Colour>
void SetSmoothStream(Stream& s, const CObjTriMesh& mesh, bool creases, Colour colour)
{
    if (creases) {
        s.immediate = [&mesh, colour](size_t b, size_t e) {
            EmitTriangles<Normals::Crease>(mesh, colour, nullptr, b, e);
        };
        s.arrays = [&mesh, colour](size_t b, size_t e) { DrawTriangleArrays<Normals::Crease>(mesh, colour, b, e); };
    } else {
        s.immediate = [&mesh, colour](size_t b, size_t e) {
            EmitTriangles<Normals::Vertex>(mesh, colour, nullptr, b, e);
        };
        s.arrays = [&mesh, colour](size_t b, size_t e) { DrawTriangleArrays<Normals::Vertex>(mesh, colour, b, e); };
    }
}

Stream MakeStream(const CObjTriMesh& mesh, int kind)
{
    Stream s;
    s.count = kind == listPoints ? mesh.m_vPoints.size() : mesh.m_vTriangles.size();
    const ColourContext cc(mesh);
    const bool textured = UsesTexture(mesh);
    const float* texCoords = mesh.m_vTexCoords.data();
    switch (kind) {
    case listFlat:
        if (textured) {
            s.immediate = [&mesh, texCoords](size_t b, size_t e) {
                EmitTriangles<Normals::Face>(mesh, NoColour{}, texCoords, b, e);
            };
        } else {
            const FlatColours mode = FlatColourMode(mesh, cc);
            s.immediate = [&mesh, mode, cc](size_t b, size_t e) {
                EmitByFlatMode<Normals::Face>(mesh, mode, cc, nullptr, b, e);
            };
        }
        break;
    case listSmooth: {
        // Valid crease tables are used whatever the colour mode says now.
        const bool creases = mesh.m_bCreaseNormalsValid;
        if (textured) {
            s.immediate = [&mesh, texCoords, creases](size_t b, size_t e) {
                if (creases)
                    EmitTriangles<Normals::Crease>(mesh, NoColour{}, texCoords, b, e);
                else
                    EmitTriangles<Normals::Vertex>(mesh, NoColour{}, texCoords, b, e);
            };
            break;
        }
        const std::vector<float>& values = mesh.m_vVertexValues;
        switch (mesh.m_cDrawFlags) {
        case 1:
        case 5:
            SetSmoothStream(s, mesh, creases, MarkColour(cc, kViolet));
            break;
        case 2:
        case 6:
            SetSmoothStream(s, mesh, creases, MarkColour(cc, kPink));
            break;
        case 7:
            // Highlight shading takes vertex normals, or the face normal
            // for corners tagged 0x100000; no crease normals.
            s.immediate = [&mesh, cc](size_t b, size_t e) {
                EmitTriangles<Normals::Highlight>(mesh, HighlightColour(cc), nullptr, b, e);
            };
            break;
        case 8:
            SetSmoothStream(s, mesh, creases, [cc](const CORVAPt& p, int32_t, float* rgb) { cc.Heat(p, rgb); });
            break;
        case 16:
            SetSmoothStream(s, mesh, creases, [cc](const CORVAPt& p, int32_t, float* rgb) {
                cc.Ramp(p, static_cast<float>(p.tag) / 1000.0f, rgb);
            });
            break;
        case 32:
            // A vertex beyond the values the tool filled takes the base colour.
            SetSmoothStream(s, mesh, creases, [cc, &values](const CORVAPt& p, int32_t v, float* rgb) {
                cc.Ramp(p, static_cast<size_t>(v) < values.size() ? values[static_cast<size_t>(v)] : 0.0f, rgb);
            });
            break;
        default:
            if (cc.vertexColoursOn)
                SetSmoothStream(s, mesh, creases, VertexColour());
            else
                SetSmoothStream(s, mesh, creases, NoColour{});
            break;
        }
        break;
    }
    case listPoints: {
        const FlatColours mode = FlatColourMode(mesh, cc);
        s.immediate = [&mesh, mode, cc](size_t b, size_t e) { EmitPointsByFlatMode(mesh, mode, cc, 1, b, e); };
        break;
    }
    case listWireOverlay:
        s.immediate = [&mesh](size_t b, size_t e) { EmitTriangles<Normals::Face>(mesh, NoColour{}, nullptr, b, e); };
        break;
    case listTransparent:
        s.immediate = [&mesh](size_t b, size_t e) { EmitTriangles<Normals::None>(mesh, NoColour{}, nullptr, b, e); };
        s.arrays = [&mesh](size_t b, size_t e) { DrawTriangleArrays<Normals::None>(mesh, NoColour{}, b, e); };
        break;
    default:
        s.count = 0;
        break;
    }
    return s;
}

// A stream this long is drawn straight at first and compiled in chunks of
// this many elements while the view is idle: compiling it whole in the first
// frame costs more than drawing it (Mesa's list compiler about 0.5 µs per
// triangle), and a chunk compiles in some 30 ms.
constexpr size_t kListChunk = size_t(1) << 16;

bool IsChunked(size_t count) { return count > kListChunk; }

size_t ChunkCount(size_t count) { return (count + kListChunk - 1) / kListChunk; }

// The range drawn without a list: from vertex arrays when the stream has
// them, else in immediate mode.
void DrawDirect(const Stream& s, size_t begin, size_t end)
{
    if (begin >= end)
        return;
    if (s.arrays)
        s.arrays(begin, end);
    else
        s.immediate(begin, end);
}

}   // namespace

// One entry per (context, geometry stream). A short stream is compiled at
// its first draw (the first frame is drawn from the list), and later only
// when it was drawn unchanged at the previous draw, so a mesh that a tool
// edits at every frame keeps drawing in immediate mode after its first
// frame. A long one (more than one chunk) is never compiled while drawing:
// it is drawn from vertex arrays (or in immediate mode) until the idle work
// has compiled its chunks, in order; compiled chunks are replayed and the
// rest drawn straight, so a half-compiled stream draws the same pixels.
class MeshDisplayListCache {
public:
    struct Entry {
        GLContextId context;
        int kind = 0;
        GLuint list = 0;
        uint64_t listFingerprint = 0;
        ListState listState;
        bool seen = false;
        uint64_t seenFingerprint = 0;
        ListState seenState;
        uint64_t lastPass = 0;
        // Long streams: the element count at the last draw and the lists of
        // the chunks compiled so far (a prefix, all of the fingerprint and
        // state above); compileFailed stops the idle work after running out
        // of memory until the stream changes.
        size_t count = 0;
        std::vector<GLuint> chunks;
        bool compileFailed = false;

        void DeleteLists()
        {
            if (list && glIsList(list))
                glDeleteLists(list, 1);
            list = 0;
            for (GLuint c : chunks)
                if (c && glIsList(c))
                    glDeleteLists(c, 1);
            chunks.clear();
        }
        bool ChunkPending() const { return IsChunked(count) && !compileFailed && chunks.size() < ChunkCount(count); }
    };

    Entry& Find(const GLContextId& context, int kind)
    {
        for (Entry& e : entries)
            if (e.kind == kind && e.context == context)
                return e;
        entries.push_back(Entry{});
        entries.back().context = context;
        entries.back().kind = kind;
        return entries.back();
    }

    // Deletes the lists held in the current context (when one is current).
    void ReleaseCurrent()
    {
        const GLContextId current = orvena::objects::CurrentGLContextId();
        if (!current.key)
            return;
        for (size_t i = 0; i < entries.size();) {
            if (entries[i].context == current) {
                entries[i].DeleteLists();
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }

    std::vector<Entry> entries;
    // Counts normal-pass draws; streams a pass did not use are freed after it.
    uint64_t pass = 0;
    bool fingerprintValid = false;
    uint64_t fingerprint = 0;
    // The pass drew without the cache (inside a list the caller compiles, or
    // no identifiable context): its streams are kept.
    bool bypassed = false;
};

void CObjTriMesh::DisplayListCacheDeleter::operator()(MeshDisplayListCache* cache) const
{
    // Lists of other contexts go with their context.
    if (cache && glGetString(GL_VERSION))
        cache->ReleaseCurrent();
    delete cache;
}

void CObjTriMesh::ReleaseDisplayLists()
{
    if (m_pDisplayLists && glGetString(GL_VERSION))
        m_pDisplayLists->ReleaseCurrent();
}

void CObjTriMesh::DrawCached(int kind)
{
    const Stream stream = MakeStream(*this, kind);
    if (!m_bDisplayListCaching) {
        if (IsChunked(stream.count))
            DrawDirect(stream, 0, stream.count);
        else
            stream.immediate(0, stream.count);
        return;
    }
    // Inside a list the caller is compiling, the geometry goes into that list.
    GLint compiling = 0;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    const GLContextId context = orvena::objects::CurrentGLContextId();
    if (compiling != 0 || !context.key) {
        if (m_pDisplayLists)
            m_pDisplayLists->bypassed = true;
        stream.immediate(0, stream.count);
        return;
    }
    if (!m_pDisplayLists)
        m_pDisplayLists.reset(new MeshDisplayListCache);
    MeshDisplayListCache& cache = *m_pDisplayLists;
    MeshDisplayListCache::Entry& e = cache.Find(context, kind);
    e.lastPass = cache.pass;
    auto fingerprint = [&cache, this]() {
        if (!cache.fingerprintValid) {
            cache.fingerprint = GeometryFingerprint(*this);
            cache.fingerprintValid = true;
        }
        return cache.fingerprint;
    };

    if (IsChunked(stream.count)) {
        if (e.count != stream.count)
            e.compileFailed = false;
        e.count = stream.count;
        e.seen = true;
        // The fingerprint is only taken when there are lists to check: the
        // first frame of a mesh pays for no hash.
        size_t replay = 0;
        if (!e.chunks.empty()) {
            if (e.listFingerprint == fingerprint() && e.listState == CurrentListState(*this) &&
                e.chunks.size() <= ChunkCount(stream.count) &&
                std::all_of(e.chunks.begin(), e.chunks.end(), [](GLuint c) { return glIsList(c); })) {
                replay = e.chunks.size();
            } else {
                e.DeleteLists();
                e.compileFailed = false;
            }
        } else if (e.compileFailed && (e.listFingerprint != fingerprint() || e.listState != CurrentListState(*this))) {
            e.compileFailed = false;
        }
        for (size_t c = 0; c < replay; ++c)
            glCallList(e.chunks[c]);
        DrawDirect(stream, std::min(stream.count, replay * kListChunk), stream.count);
        return;
    }

    const uint64_t current = fingerprint();
    const ListState state = CurrentListState(*this);
    if (e.list && e.listFingerprint == current && e.listState == state && glIsList(e.list)) {
        glCallList(e.list);
        return;
    }
    // A stream is compiled the first time it is drawn, and again once it
    // was drawn unchanged twice; a mesh that changes at every frame draws
    // in immediate mode after its first frame.
    const bool firstSight = !e.seen;
    const bool unchanged = e.seen && e.seenFingerprint == current && e.seenState == state;
    e.seen = true;
    e.seenFingerprint = current;
    e.seenState = state;
    e.count = stream.count;
    e.DeleteLists();
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if ((firstSight || unchanged) && renderMode == GL_RENDER) {
        const GLuint list = glGenLists(1);
        if (list != 0) {
            glNewList(list, GL_COMPILE);
            stream.immediate(0, stream.count);
            glEndList();
            if (glGetError() != GL_OUT_OF_MEMORY) {
                e.list = list;
                e.listFingerprint = current;
                e.listState = state;
                glCallList(list);
                return;
            }
            glDeleteLists(list, 1);
        }
    }
    stream.immediate(0, stream.count);
}

// ---- work left for after the first frame -----------------------------------------------------

bool CObjTriMesh::CreaseNormalsPending() const
{
    return m_nDisplayMode == dispMeshDefault && !m_bCreaseNormalsValid && (m_cDrawFlags & kNoCreaseBit) == 0 &&
           IsChunked(m_vTriangles.size());
}

bool CObjTriMesh::HasPendingDrawWork() const
{
    if (CreaseNormalsPending())
        return true;
    if (!m_pDisplayLists || !m_bDisplayListCaching)
        return false;
    const GLContextId context = orvena::objects::CurrentGLContextId();
    if (!context.key)
        return false;
    for (const MeshDisplayListCache::Entry& e : m_pDisplayLists->entries)
        if (e.context == context && e.lastPass == m_pDisplayLists->pass && e.ChunkPending())
            return true;
    return false;
}

bool CObjTriMesh::DoPendingDrawWork(double budgetSeconds)
{
    // The crease normals first: they change what the smooth stream draws,
    // and so the lists it would compile.
    if (CreaseNormalsPending()) {
        ComputeCreaseNormals();
        return true;
    }
    if (!m_pDisplayLists || !m_bDisplayListCaching)
        return false;
    const GLContextId context = orvena::objects::CurrentGLContextId();
    GLint compiling = 0, renderMode = GL_RENDER;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (!context.key || compiling != 0 || renderMode != GL_RENDER)
        return false;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&start]() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    MeshDisplayListCache& cache = *m_pDisplayLists;
    for (MeshDisplayListCache::Entry& e : cache.entries) {
        if (e.context != context || e.lastPass != cache.pass || !e.ChunkPending())
            continue;
        const Stream stream = MakeStream(*this, e.kind);
        // Taken at every step: an edit since the last one starts the stream
        // over, so that all its chunks hold one state of the mesh.
        const uint64_t fingerprint = GeometryFingerprint(*this);
        const ListState state = CurrentListState(*this);
        if (stream.count != e.count)
            continue;   // the next draw sees the change
        if (!e.chunks.empty() && (e.listFingerprint != fingerprint || e.listState != state))
            e.DeleteLists();
        if (e.chunks.empty()) {
            e.listFingerprint = fingerprint;
            e.listState = state;
        }
        const size_t chunks = ChunkCount(stream.count);
        do {
            const size_t c = e.chunks.size();
            const GLuint list = glGenLists(1);
            bool ok = list != 0;
            if (ok) {
                glNewList(list, GL_COMPILE);
                stream.immediate(c * kListChunk, std::min(stream.count, (c + 1) * kListChunk));
                glEndList();
                ok = glGetError() != GL_OUT_OF_MEMORY;
                if (!ok)
                    glDeleteLists(list, 1);
            }
            if (!ok) {
                // The chunks compiled so far stay in use.
                e.compileFailed = true;
                break;
            }
            e.chunks.push_back(list);
        } while (e.chunks.size() < chunks && elapsed() < budgetSeconds);
        if (elapsed() >= budgetSeconds)
            break;
    }
    return false;
}

// ---- drawing ------------------------------------------------------------------------------

void CObjTriMesh::SetDisplayMode(int mode) { m_nDisplayMode = mode; }

void CObjTriMesh::Draw(int pass, int label)
{
    if (label == 1) {
        if (!m_strLabelText.empty() && !m_vPoints.empty())
            DrawLabel(&m_vPoints[0].x);
        return;
    }
    if (pass == 2) {
        DrawBoundingBox();
        DrawPoints(10, false);
        return;
    }
    if (pass == 7) {
        DrawBoundingBox();
        return;
    }
    if (pass != 1)
        return;

    if (m_pDisplayLists) {
        ++m_pDisplayLists->pass;
        m_pDisplayLists->fingerprintValid = false;
        m_pDisplayLists->bypassed = false;
    }
    switch (m_nDisplayMode) {
    case dispPoints:
        DrawPoints(1, true);
        break;
    case dispWireframe:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        DrawFlat();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    case dispShaded:
        DrawFlat();
        break;
    case dispTransparent:
        DrawTransparentTriangles();
        break;
    case dispMeshDefault:
        DrawSmooth();
        break;
    case dispShadedExtras:
        DrawFlat();
        DrawWireOverlay();
        break;
    default:
        break;
    }
    // Streams of this context that the pass did not draw (the display mode
    // changed) give their memory back.
    if (m_pDisplayLists && m_bDisplayListCaching && !m_pDisplayLists->bypassed) {
        MeshDisplayListCache& cache = *m_pDisplayLists;
        const GLContextId current = orvena::objects::CurrentGLContextId();
        for (size_t i = 0; i < cache.entries.size();) {
            MeshDisplayListCache::Entry& e = cache.entries[i];
            if (current.key && e.context == current && e.lastPass != cache.pass) {
                e.DeleteLists();
                cache.entries.erase(cache.entries.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    if (m_pDisplayLists)
        m_pDisplayLists->fingerprintValid = false;
}

void CObjTriMesh::DrawFlat()
{
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const ColourContext cc(*this);
    if (UsesTexture(*this)) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_nTextureName);
        DrawCached(listFlat);
        glDisable(GL_TEXTURE_2D);
    } else {
        const bool colourMaterial = FlatColourMode(*this, cc) != FlatColours::Plain;
        if (colourMaterial) {
            glColorMaterial(GL_FRONT, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        DrawCached(listFlat);
        if (colourMaterial)
            glDisable(GL_COLOR_MATERIAL);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
}

void CObjTriMesh::DrawSmooth()
{
    // A long mesh's first frames take the vertex normals; the crease normals
    // come with the idle work (DoPendingDrawWork).
    if (!m_bCreaseNormalsValid && (m_cDrawFlags & kNoCreaseBit) == 0 && !CreaseNormalsPending())
        ComputeCreaseNormals();
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const ColourContext cc(*this);
    if (UsesTexture(*this)) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_nTextureName);
        DrawCached(listSmooth);
        glDisable(GL_TEXTURE_2D);
    } else {
        const uint8_t mode = m_cDrawFlags;
        const bool colourMaterial = mode == 1 || mode == 5 || mode == 2 || mode == 6 || mode == 7 || mode == 8 ||
                                    mode == 16 || mode == 32 || cc.vertexColoursOn;
        if (colourMaterial) {
            glColorMaterial(GL_FRONT, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        DrawCached(listSmooth);
        if (colourMaterial)
            glDisable(GL_COLOR_MATERIAL);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
}

void CObjTriMesh::DrawPoints(int stride, bool cached)
{
    const CORVAApp* app = AppOf(*this);
    const float basePointSize = app ? app->m_fDefaultPtSize : 0.0f;
    glPointSize(m_fPointSize + basePointSize);
    if (cached) {
        DrawCached(listPoints);
    } else {
        const ColourContext cc(*this);
        EmitPointsByFlatMode(*this, FlatColourMode(*this, cc), cc, stride, 0, m_vPoints.size());
    }
    glPointSize(basePointSize + 1.0f);
}

void CObjTriMesh::DrawWireOverlay()
{
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1.0f, -1.0f);
    glColor3f(kOverlayGrey, kOverlayGrey, kOverlayGrey);
    DrawCached(listWireOverlay);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
}

// Display mode 11 drawn by the mesh itself (the views' "RealTranspa" 0 path):
// positions only, in the current colour and alpha.
void CObjTriMesh::DrawTransparentTriangles()
{
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    DrawCached(listTransparent);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
}

void CObjTriMesh::DrawWithMarkColours(int mask, const float* unmarkedRgb, const float* markedRgb)
{
    if (!m_bCreaseNormalsValid && (m_cDrawFlags & kNoCreaseBit) == 0)
        ComputeCreaseNormals();
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    auto colour = [mask, unmarkedRgb, markedRgb](const CORVAPt& p, int32_t, float* rgb) {
        Copy3((p.tag & mask) == mask ? markedRgb : unmarkedRgb, rgb);
    };
    if (m_bCreaseNormalsValid)
        EmitTriangles<Normals::Crease>(*this, colour, nullptr);
    else
        EmitTriangles<Normals::Vertex>(*this, colour, nullptr);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
}

void CObjTriMesh::DrawHighlightingMarks(int mask, bool useValues)
{
    if (!m_bCreaseNormalsValid && (m_cDrawFlags & kNoCreaseBit) == 0)
        ComputeCreaseNormals();
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const ColourContext cc(*this);
    const std::vector<float>& values = m_vVertexValues;
    auto colour = [&cc, &values, mask, useValues](const CORVAPt& p, int32_t v, float* rgb) {
        if (useValues)
            cc.Ramp(p, static_cast<size_t>(v) < values.size() ? values[static_cast<size_t>(v)] : 0.0f, rgb);
        else
            Copy3(cc.object, rgb);
        if ((p.tag & mask) == mask) {
            rgb[0] += 0.1f;
            rgb[1] += 0.1f;
        }
    };
    if (m_bCreaseNormalsValid)
        EmitTriangles<Normals::Crease>(*this, colour, nullptr);
    else
        EmitTriangles<Normals::Vertex>(*this, colour, nullptr);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
}

void CObjTriMesh::SetTagColour(const CORVAPt& point, float* rgb) const { ColourContext(*this).Tag(point, rgb); }

void CObjTriMesh::ComputeRampColour(const CORVAPt& point, float value, float* rgb) const
{
    ColourContext(*this).Ramp(point, value, rgb);
}

void CObjTriMesh::SetHeatColour(const CORVAPt& point, float* rgb) const { ColourContext(*this).Heat(point, rgb); }

// ---- reduced copy -------------------------------------------------------------------------

void CObjTriMesh::BuildReducedMesh(float toleranceMm)
{
    if (m_pReducedMesh)
        m_pReducedMesh->Clear();
    else
        m_pReducedMesh = std::make_unique<CObjTriMesh>();
    int result = CORVAMeshDecimation::Failed;
    try {
        CORVAMeshDecimation reducer;
        result = reducer.Decimate(*this, toleranceMm, 0, 3, -1.0f, 0, *m_pReducedMesh);
    } catch (...) {
        // A half-reduced copy must not be drawn.
        m_pReducedMesh.reset();
        throw;
    }
    if (result < 0)
        m_pReducedMesh.reset();
}

// ---- picking ------------------------------------------------------------------------------

float CObjTriMesh::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    const size_t nT = m_vTriangles.size();
    const size_t nV = m_vPoints.size();
    if (nT == 0) {
        if (pnElement)
            *pnElement = -1;
        return -1.0f;
    }

    // Frame with S at the origin and D along +z: the line becomes the z axis
    // and a triangle can only be crossed when its corners straddle x = 0 and y = 0.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    float R[9], T[3];
    m_pMathCore->ComputeAlignmentTransform(S, origin, D, zAxis, R, T, false);

    // One thread per processor; a small mesh is not worth waking them (the
    // result does not depend on the thread count).
    const int threads = orvena::objects::MeshLoopThreads(nT, orvena::objects::LoopGrain::Pick);
    std::vector<float> frame;
    std::vector<int64_t> bestIndex;
    std::vector<float> bestT;
    try {
        frame.resize(3 * nV);
        bestIndex.assign(static_cast<size_t>(threads), -1);
        bestT.assign(static_cast<size_t>(threads), std::numeric_limits<float>::infinity());
    } catch (const std::bad_alloc&) {
        if (pnElement)
            *pnElement = -1;
        return -1.0f;
    }
    const CORVAMathCore* math = m_pMathCore;
    const int64_t nV64 = static_cast<int64_t>(nV);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < nV64; ++i)
        math->TransformPoint(&m_vPoints[static_cast<size_t>(i)].x, &frame[3 * static_cast<size_t>(i)], R, T);

    // No worker may write to the log; nothing after the loop logs either.
    ScopedLoggingOff quiet(m_pMonitor);

    std::atomic<int> status{0};
    const int64_t nT64 = static_cast<int64_t>(nT);
#pragma omp parallel num_threads(threads)
    {
        const size_t slot = static_cast<size_t>(omp_get_thread_num());
#pragma omp for schedule(static)
        for (int64_t i = 0; i < nT64; ++i) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                const CORVAMeshTri& tri = m_vTriangles[static_cast<size_t>(i)];
                if (!CornersValid(tri, nV))
                    continue;
                const float* a = &frame[3 * static_cast<size_t>(tri.i0)];
                const float* b = &frame[3 * static_cast<size_t>(tri.i1)];
                const float* c = &frame[3 * static_cast<size_t>(tri.i2)];
                if ((a[0] < 0.0f && b[0] < 0.0f && c[0] < 0.0f) || (a[0] > 0.0f && b[0] > 0.0f && c[0] > 0.0f) ||
                    (a[1] < 0.0f && b[1] < 0.0f && c[1] < 0.0f) || (a[1] > 0.0f && b[1] > 0.0f && c[1] > 0.0f))
                    continue;
                const float faceNormal[3] = {tri.nx, tri.ny, tri.nz};
                float n[3];
                math->TransformPoint(faceNormal, n, R, origin);
                float point[3], t = 0.0f;
                int location = 0;
                if (math->IntersectLineTriangle(origin, down, a, b, c, n, point, &t, &location) && t < bestT[slot]) {
                    bestT[slot] = t;
                    bestIndex[slot] = i;
                }
            } catch (...) {
                status.store(1, std::memory_order_relaxed);
            }
        }
    }

    // Thread order, strictly smaller replaces: among equal t the lowest index wins.
    int64_t hit = -1;
    float tHit = 0.0f;
    for (size_t s = 0; s < bestIndex.size(); ++s) {
        if (bestIndex[s] < 0)
            continue;
        if (hit < 0 || bestT[s] < tHit || (bestT[s] == tHit && bestIndex[s] < hit)) {
            hit = bestIndex[s];
            tHit = bestT[s];
        }
    }
    if (status.load() != 0 || hit < 0) {
        if (pnElement)
            *pnElement = -1;
        return -1.0f;
    }

    const float H[3] = {S[0] - tHit * D[0], S[1] - tHit * D[1], S[2] - tHit * D[2]};
    const CORVAMeshTri& tri = m_vTriangles[static_cast<size_t>(hit)];
    auto dist2 = [&H](const CORVAPt& p) {
        const float dx = p.x - H[0], dy = p.y - H[1], dz = p.z - H[2];
        return dx * dx + dy * dy + dz * dz;
    };
    const float d0 = dist2(m_vPoints[static_cast<size_t>(tri.i0)]);
    const float d1 = dist2(m_vPoints[static_cast<size_t>(tri.i1)]);
    const float d2 = dist2(m_vPoints[static_cast<size_t>(tri.i2)]);
    int32_t vertex;
    if (d1 > d0)
        vertex = d0 < d2 ? tri.i0 : tri.i2;
    else
        vertex = d1 < d2 ? tri.i1 : tri.i2;
    if (pnIndex)
        *pnIndex = vertex;
    if (pnElement)
        *pnElement = static_cast<int>(hit);
    if (pHitPoint)
        std::memcpy(pHitPoint, H, sizeof H);
    return tHit;
}

// ---- information text ---------------------------------------------------------------------

void CObjTriMesh::GetInfo(std::string& text)
{
    text = StrPrintf("Points: %d\nTriangles: %d\nAverage edge length: %.4f\n", GetNumPoints(), GetNumTriangles(),
                     static_cast<double>(GetAverageEdgeLength()));
    if (m_pMonitor)
        m_pMonitor->LogFormat("Volume: %f\nArea: %f\nEuler Characteristic: %d\n",
                              static_cast<double>(orvena::objects::ComputeVolume(*this)),
                              static_cast<double>(orvena::objects::ComputeSurfaceArea(*this)),
                              orvena::objects::ComputeEulerCharacteristic(*this));
}
