#pragma once
// A fingerprint of meshes, point lists and any other values, to compare runs
// (at one thread and at sixteen, before and after a change) or to pin a
// result: FNV-1a over the bit patterns of what is added, in the order it is
// added. For a mesh: every vertex's position and, as chosen, its normal,
// colour and tag, then every triangle's corners and, as chosen, its tag and
// normal. Equal fingerprints are equal meshes. Several meshes, lists and
// values may go into one fingerprint, one after the other.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

class MeshFingerprint {
public:
    enum Field : unsigned {
        PointNormal = 1u << 0,
        PointColour = 1u << 1,
        PointTag = 1u << 2,
        TriangleTag = 1u << 3,
        TriangleNormal = 1u << 4,
        // Every value of the vertices; of the triangles their corners alone.
        AllPointValues = PointNormal | PointColour | PointTag,
    };

    // FNV-1a's offset basis.
    static constexpr uint64_t Fnv1aBasis = 14695981039346656037ull;
    // The basis the benchmarks' fingerprints start from (FNV-1a's without its
    // last digit), kept so that the figures they printed before stay
    // comparable.
    static constexpr uint64_t BenchBasis = 1469598103934665603ull;

    explicit MeshFingerprint(unsigned fields = AllPointValues, uint64_t basis = BenchBasis)
        : m_fields(fields), m_hash(basis)
    {
    }

    MeshFingerprint& Add(const std::vector<CORVAPt>& points)
    {
        for (const CORVAPt& p : points) {
            Mix(p.x, p.y, p.z);
            if (m_fields & PointNormal)
                Mix(p.nx, p.ny, p.nz);
            if (m_fields & PointColour)
                Mix(p.colour);
            if (m_fields & PointTag)
                Mix(p.tag);
        }
        return *this;
    }
    MeshFingerprint& Add(const CObjTriMesh& mesh)
    {
        Add(mesh.m_vPoints);
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            Mix(t.i0, t.i1, t.i2);
            if (m_fields & TriangleTag)
                Mix(t.tag);
            if (m_fields & TriangleNormal)
                Mix(t.nx, t.ny, t.nz);
        }
        return *this;
    }
    // The bytes of each value, one value after the other.
    template <typename... T>
    MeshFingerprint& Mix(const T&... values)
    {
        (MixBytes(&values, sizeof(T)), ...);
        return *this;
    }
    MeshFingerprint& MixBytes(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_hash ^= bytes[i];
            m_hash *= 1099511628211ull;
        }
        return *this;
    }
    uint64_t Value() const { return m_hash; }

    // The fingerprint of one mesh.
    static uint64_t Of(const CObjTriMesh& mesh, unsigned fields = AllPointValues)
    {
        return MeshFingerprint(fields).Add(mesh).Value();
    }

private:
    unsigned m_fields;
    uint64_t m_hash;
};

}   // namespace orvena::test
