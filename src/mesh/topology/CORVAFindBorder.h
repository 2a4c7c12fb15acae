#pragma once
// The border of a point cloud that samples one surface patch (a scanned
// stump, an inlay cavity, a fissure region). A triangulation is grown over
// the cloud from seed triangles, one triangle per step, in the manner of ball
// pivoting: the third corner beyond an open edge is the point that sees the
// edge under the largest angle on the far side of the edge, subject to an
// empty-circumcircle test and a limit on the triangle's angles. The open
// edges of the grown triangulation are chained into closed loops and the
// longest loop comes back as an ordered polyline cloud; the triangulation
// itself is scratch.
//
// Point tags of the input cloud during and after a search:
//   -1  not (yet) part of a triangle, or a seed that found no triangle;
//   -2  excluded: a seed without neighbours, or a point of a finished region;
//   >=0 the point's position in the vertex list (only while its region grows).
// A finished search leaves every corner at -2.
//
// Directed edges are keyed by (from, to) cloud point indices. A directed
// edge is a side of at most one triangle. An edge present in the side map
// with a negative triangle field is open: the triangle on its other side is
// the bitwise complement of the field, and it waits in the front (ordered by
// the angle in whole degrees between the two triangles' normals, then from,
// then to) to be expanded.
//
// Radii are in millimetres, angles of the interface in radians. One thread;
// the cloud's cached grid is used (and built) through CObjPtCloud.

#include <cstdint>
#include <set>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CObjPtCloud;
class CORVAObject;

class CORVAFindBorder : public CORVABase {
public:
    static constexpr int TagFree = -1;
    static constexpr int TagExcluded = -2;
    // The command's conversion of the dialog's degrees.
    static constexpr float DegreesToRadians = 3.1415927f / 180.0f;

    class CEdges : public CORVABase {
    public:
        // Candidate: -2 not searched yet, -1 none, else the third corner found
        // beyond the edge. Triangle: the triangle having this edge as a side,
        // or (open edge) the complement of the one on the other side. Angle:
        // whole degrees, 180 without a candidate.
        struct Side {
            int32_t candidate;
            int32_t triangle;
            int32_t angle;
        };
        struct FrontEdge {
            int32_t angle;
            int32_t from;
            int32_t to;
            int32_t candidate;
            int32_t triangle;   // complemented
            bool operator<(const FrontEdge& o) const
            {
                if (angle != o.angle)
                    return angle < o.angle;
                if (from != o.from)
                    return from < o.from;
                return to < o.to;
            }
        };

        CEdges();
        ~CEdges() override;
        CEdges(const CEdges&) = delete;
        CEdges& operator=(const CEdges&) = delete;

        // Clears the front and takes the owner's cloud and lists.
        void Reset(CObjPtCloud* cloud, std::vector<CORVAPt>* normals, std::vector<CORVAPt>* vertices);
        // Room in the side map for the triangulation of a cloud of that many points.
        void ReserveForPoints(size_t points);
        void ClearFront() { m_Front.clear(); }
        // Both maps.
        void Clear();

        // The stored candidate, or -2 when the edge is absent.
        int GetCandidate(int from, int to) const;
        // Absent, or present as an open edge.
        bool IsUsable(int from, int to) const;
        const Side* FindSide(int from, int to) const;
        size_t GetSideCount() const { return m_Sides.Size(); }
        size_t GetFrontSize() const { return m_Front.size(); }

        // The seed (i, j, k) as triangle t with normal n: its three sides, and
        // their reverses as open edges with the candidates beyond (j, i),
        // (k, j) and (i, k), in that order.
        void AddSeedEdges(int i, int j, int k, const int* candidates, const float* normal, int t);
        // Triangle t = (a, b, c) over the open edge (a, b): d is the candidate
        // beyond (c, b), e beyond (a, c).
        void AddTriangleEdges(int a, int b, int c, int d, int e, const float* normal, int t);
        // Side (u, v) of triangle t: a new side opens its reverse (v, u) with
        // the candidate; a side that was open is closed.
        void AddSide(int u, int v, const float* normal, int candidate, int t);
        // False when the front is empty; else the first front edge, removed,
        // with the triangle on its other side.
        bool PopFront(int& from, int& to, int& triangle);

        // The longest loop of triangle sides whose reverse is open, into out
        // (created empty by the caller), turned so that the triangles' normals
        // point to +z on the whole; 0, or -1 with out untouched when there is
        // no border edge.
        int ExtractBorder(CObjPtCloud& out);
        // Every triangle side as a marker line (width 1, palette colour 2) in
        // the active view.
        void DrawTriangleSides() const;

    private:
        static uint64_t Key(int from, int to)
        {
            return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
        }
        static int From(uint64_t key) { return static_cast<int>(key >> 32); }
        static int To(uint64_t key) { return static_cast<int>(key & 0xffffffffu); }

        // The side map as one open-addressing table (linear probing): a
        // lookup costs about one cache line where a node map costs several,
        // and a grown triangulation holds some six entries per point. Entries
        // are never removed before the whole table is emptied.
        class SideTable {
        public:
            struct Slot {
                uint64_t key;
                Side side;
            };
            static constexpr uint64_t EmptyKey = ~0ull;

            // Room for about `entries` entries without growing.
            void Reserve(size_t entries);
            // Empties the table and gives its memory back.
            void Release();
            size_t Size() const { return m_nSize; }
            Side* Find(uint64_t key);
            const Side* Find(uint64_t key) const;
            // Inserts unless the key is there; the entry either way.
            Side& Emplace(uint64_t key, const Side& side);
            const std::vector<Slot>& Slots() const { return m_vSlots; }

        private:
            // Both directions of an edge hash to neighbouring slots, mostly in
            // one cache line, as the search looks up an edge and its reverse
            // together.
            size_t SlotOf(uint64_t key) const
            {
                const uint32_t from = static_cast<uint32_t>(key >> 32), to = static_cast<uint32_t>(key);
                const uint64_t pair = from < to ? key : (static_cast<uint64_t>(to) << 32) | from;
                const size_t slot = static_cast<size_t>((pair * 0x9E3779B97F4A7C15ull) >> m_nShift);
                return from < to ? slot : slot ^ 1u;
            }
            void Rehash(size_t capacity);

            std::vector<Slot> m_vSlots;
            size_t m_nSize = 0;
            size_t m_nMask = 0;
            int m_nShift = 64;
        };

        // Angle of the open edge (v, u) against the triangle normal n.
        int EdgeAngle(int v, int u, const float* normal, int candidate) const;
        void ChangeFrontCount(int point, int delta);
        // Border walk over m_vBorder: the next unvisited edge leaving the end
        // of edge `current` (or the loop's start edge), or -1.
        int NextBorderEdge(size_t current, size_t start) const;
        // One loop walk from border edge `start` into out.
        void ExtractLoop(size_t start, CObjPtCloud& out);

        SideTable m_Sides;
        std::set<FrontEdge> m_Front;
        CObjPtCloud* m_pCloud = nullptr;
        std::vector<CORVAPt>* m_pNormals = nullptr;
        std::vector<CORVAPt>* m_pVertices = nullptr;
        // Border edges in key order and their visit marks (ExtractBorder).
        std::vector<uint64_t> m_vBorder;
        std::vector<uint8_t> m_vVisited;
    };

    CORVAFindBorder();
    ~CORVAFindBorder() override;
    CORVAFindBorder(const CORVAFindBorder&) = delete;
    CORVAFindBorder& operator=(const CORVAFindBorder&) = delete;

    // The longest border loop of the triangulation grown over cloud, copied
    // into outCloud (created empty by the caller): 0, or -1 (outCloud
    // untouched) when no triangle or no border edge came about. radius: the
    // neighbourhood of every search (mm); maxAngle: the largest angle a new
    // triangle may have at the corners of its base edge (radians). quiet
    // suppresses progress, stopwatch and log output.
    int FindBorder(CObjPtCloud* cloud, float radius, float maxAngle, CObjPtCloud& outCloud, int quiet);
    // "Find Border" (command 33223) on the selected clouds.
    void FindBorderCommand(const std::vector<CORVAObject*>& selection);

    // ---- steps of the search ------------------------------------------------

    void GrowRegion(int seed);
    // Seed triangle (i, j, k) and the candidates beyond its reversed sides;
    // false when there is none (i is tagged -2 when it has no neighbour).
    bool FindSeedTriangle(int i, int& j, int& k, int* candidates, float* normal);
    // Third corner beyond the directed edge a -> b whose other triangle has
    // normal n, or -1.
    int Pivot(int a, int b, const float* normal);
    // The pivot result c with the new triangle's normal and the candidates
    // beyond its edges (c, b) and (a, c); -1 (outputs untouched) when there is
    // none. A side of the new triangle that closes an open edge needs no
    // candidate: it gets -2 without a search.
    int TryTriangle(int a, int b, const float* normal, float* newNormal, int& d, int& e);
    void AddTriangle(int a, int b, int c, const float* normal);
    // False for excluded points and for vertices without an open edge.
    bool IsVertexUsable(int point) const;

    const std::vector<CORVAPt>& GetVertices() const { return m_vVertices; }
    const std::vector<CORVAPt>& GetNormals() const { return m_vNormals; }
    const CEdges& GetEdges() const { return m_Edges; }

private:
    // Position and tag of a cloud point, kept together in 16 bytes so that a
    // neighbourhood walk touches few cache lines; the cloud's tags follow
    // every change (SetTag).
    struct CompactPoint {
        float x, y, z;
        int32_t tag;
    };

    const float* Position(int point) const;
    int TagOf(int point) const;
    void SetTag(int point, int tag);
    // Fills m_vNeighbours with the indices within the radius of a position.
    void QueryNeighbours(const float* position);
    // m_vNeighbours and m_vSecondNeighbours for two positions from one query.
    void QueryNeighbourPair(const float* first, const float* second);
    void Midpoint(int a, int b, float* mid) const;
    // The pivot's answer from the side map, when it has one (true).
    bool CachedPivot(int a, int b, int& result) const;
    // The search of Pivot among the given neighbours of the edge's midpoint.
    int SearchPivot(int a, int b, const float* normal, const std::vector<int>& neighbours) const;

    float m_fRadius = -1.0f;
    float m_fMaxAngle = -1.0f;
    CObjPtCloud* m_pCloud = nullptr;
    // Corners in the order they became corners; tag = their open-edge count.
    std::vector<CORVAPt> m_vVertices;
    // Unit triangle normals in the positions; index = triangle index.
    std::vector<CORVAPt> m_vNormals;
    CEdges m_Edges;
    int m_nVertexCounter = 0;
    std::vector<CORVAPt*> m_vNeighbourPtrs;
    std::vector<int> m_vNeighbours;
    std::vector<int> m_vSecondNeighbours;
    std::vector<CompactPoint> m_vPoints;
    uint8_t m_bQuiet = 0;
    // Cloud index of every vertex-list entry of the growing region, so that
    // only they are excluded when it ends.
    std::vector<int> m_vRegionPoints;
};
