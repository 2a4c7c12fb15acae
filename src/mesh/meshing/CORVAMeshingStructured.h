#pragma once
// Band meshing between polylines: a single strip of triangles whose vertices
// are exactly the points of the polylines (none added, moved or dropped). The
// points are paired by a monotone path of least summed squared distance; for
// closed loops the best of up to 20 start pairs wins.
//
// A stack object without data of its own; it never owns document objects.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAMeshingStructured : public CORVABase {
public:
    // Predecessors are stored in 16 bits, which bounds the pairing's indices.
    static constexpr int MaxOpenPoints = 32767;
    static constexpr int MaxClosedPoints = 32766;
    // Start pairs tried for closed loops.
    static constexpr int ClosedCandidates = 20;

    // Least path costs of the pairing: rows x columns entries, entry (i, j)
    // at position i + j x rows (i indexes polyline A, j polyline B). A new
    // matrix has every cost -1 and every predecessor 0.
    class CCostMatrix {
    public:
        struct Entry {
            float cost;
            int16_t predA;
            int16_t predB;
        };
        static_assert(sizeof(Entry) == 8);

        // Storage of the entries: large matrices on huge pages where the
        // system grants them (a 2,000-point pairing touches 32 MB), and no
        // zero fill of its own, so that a matrix costs one pass to set up.
        // Released large blocks are kept for the next matrices, up to
        // PoolBytes in all, as pages the system may take back at any time
        // (MADV_FREE): fresh pages cost far more to fault in than a pairing
        // costs to fill, most of all when many threads fault at once.
        template <class T>
        struct Allocator {
            using value_type = T;
            Allocator() = default;
            template <class U>
            Allocator(const Allocator<U>&) noexcept
            {
            }
            T* allocate(size_t n) { return static_cast<T*>(AllocateBytes(n * sizeof(T))); }
            void deallocate(T* p, size_t n) noexcept { FreeBytes(p, n * sizeof(T)); }
            template <class U>
            void construct(U* p) noexcept
            {
                ::new (static_cast<void*>(p)) U;
            }
            template <class U, class... Args>
            void construct(U* p, Args&&... args)
            {
                ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
            }
            friend bool operator==(const Allocator&, const Allocator&) { return true; }
        };
        static constexpr size_t PoolBytes = size_t{512} << 20;
        static void* AllocateBytes(size_t bytes);
        static void FreeBytes(void* p, size_t bytes) noexcept;
        // Bytes of released blocks kept for reuse.
        static size_t PooledBytes();

        // Every entry cost -1, predecessors 0.
        CCostMatrix(int rows, int columns);
        // Entries left unset, for a caller that writes each before reading it.
        struct Unset {};
        CCostMatrix(int rows, int columns, Unset);

        Entry& At(int i, int j) { return m_vEntries[static_cast<size_t>(i) + static_cast<size_t>(j) * m_nRows]; }
        const Entry& At(int i, int j) const
        {
            return m_vEntries[static_cast<size_t>(i) + static_cast<size_t>(j) * m_nRows];
        }
        size_t SizeInBytes() const { return m_vEntries.size() * sizeof(Entry); }

        std::vector<Entry, Allocator<Entry>> m_vEntries;
        int32_t m_nRows = 0;
        int32_t m_nColumns = 0;
    };

    CORVAMeshingStructured();
    ~CORVAMeshingStructured() override;

    // Meshes the band between a and b into out (empty on entry): na + nb
    // vertices, full copies of the points; na + nb - 2 triangles when open,
    // na + nb when closed. The points' normals become unit tangents. 0 on
    // success, -1 on failure with out untouched.
    int MeshBetweenPolylines(CObjPtCloud& a, CObjPtCloud& b, CObjTriMesh& out, uint8_t closed, uint8_t debug);
    // The bands a-b and b-c in one mesh in which b's points appear once.
    int MeshThreePolylines(CObjPtCloud& a, CObjPtCloud& b, CObjPtCloud& c, CObjTriMesh& out, uint8_t closed);

    // ---- band meshing ----------------------------------------------------------------------

    // Command "Mesh Polylines": one band mesh from two or three selected
    // polylines (closed loops); any other count fails with a message.
    void OnMeshPolylines(const std::vector<CORVAObject*>& selection);

    // Two polylines go to MeshBetweenPolylines, three to MeshThreePolylines,
    // any other count returns -1.
    int MeshPolylines(const std::vector<CObjPtCloud*>& polylines, CObjTriMesh& out, uint8_t closed);
    // The points of all polylines as vertices (each point's output index
    // left in its tag), then the band between each neighbouring pair.
    int MeshPolylineSequence(const std::vector<CObjPtCloud*>& polylines, CObjTriMesh& out, uint8_t closed,
                             uint8_t showProgress);

    // Normal of every point: the unit direction from its predecessor to its
    // successor (the ends of an open polyline use themselves).
    void SetTangentNormals(CObjPtCloud& polyline, uint8_t closed);
    // Least-cost monotone pairing of two open polylines from (0, 0) to
    // (na - 1, nb - 1) in m (at least na x nb); the pairs are appended to
    // path as (index in a, index in b). Returns the path's cost.
    float FindOpenCorrespondence(const CObjPtCloud& a, const CObjPtCloud& b, CCostMatrix& m,
                                 std::vector<int32_t>& path);
    // Pairing of two closed loops: the cheapest of up to 20 start pairs; the
    // path starts and ends at the chosen pair. Returns its cost, -1 on failure.
    float FindClosedCorrespondence(const CObjPtCloud& a, const CObjPtCloud& b, std::vector<int32_t>& path);
    // The older closed pairing over every rotation of b.
    float FindClosedCorrespondenceAllShifts(const CObjPtCloud& a, const CObjPtCloud& b, std::vector<int32_t>& path);
    // A tube-like surface between two closed curves: both resampled to n
    // points, their normals smoothed, both turned counter-clockwise in the
    // XY plane and b's start aligned with a's; each pair a[j], b[j] is joined
    // by a spline arc of m points that leaves a[j] along its normal and
    // reaches b[j] along b[j]'s normal (both signed so that a[0]'s normal
    // points towards b[0]). out gets the n·m arc points, arc after arc, and
    // 2·n·(m - 1) triangles. 0; -1 with out untouched for n < 3, m < 2, a
    // curve of fewer than 3 points or an arc that cannot be sampled.
    int LoftBetweenCurves(const CObjPtCloud& a, const CObjPtCloud& b, int n, int m, CObjTriMesh& out);
    // Rotates b (same point count as a) so that it starts at the shift with
    // the least summed squared distance to a, point by point (the first shift
    // wins ties). 0; -1 when the counts differ or the curves are empty.
    int AlignClosedCurveStart(const CObjPtCloud& a, CObjPtCloud& b);
    // One triangle per step of the path, appended to out.
    void BuildBandTriangles(const CObjPtCloud& a, const CObjPtCloud& b, const std::vector<int32_t>& path,
                            uint8_t closed, CObjTriMesh& out);
    // Start indices in a closed loop of `count` points that the closed
    // pairing tries: every point up to 20, else 20 evenly spaced ones.
    static std::vector<int> ClosedStartIndices(int count);

    // Whether a polyline can be paired: 1 to MaxOpenPoints (MaxClosedPoints
    // when closed) points, all coordinates finite.
    static bool CanMesh(const CObjPtCloud& polyline, uint8_t closed);

private:
    // Index of the point of b nearest to p; the first of equally near wins.
    static int NearestPointIndex(const CObjPtCloud& b, float x, float y, float z);
};

namespace orvena::mesh {

// The pairing fills its matrix with the widest vectors the processor offers;
// true keeps it to the baseline width everywhere (the results are the same),
// so that tests reach both kernels on any machine.
void UseBaselinePairingKernel(bool baseline);

}   // namespace orvena::mesh
