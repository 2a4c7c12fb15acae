// The front-edge set of the advancing-front mesher: the directed-edge table
// chained per start point and the ordered front.

#include <cmath>
#include <cstddef>

#include "mesh/meshing/CORVAMeshing.h"
#include "objects/CObjTriMesh.h"

namespace {

// Degrees per radian as the front angle takes it (single precision).
constexpr float DegreesPerRadian = 57.295776f;
// Records and triangle-list slots reserved per cloud point.
constexpr size_t ReservePerPoint = 7;

}   // namespace

using CEdges = CORVAMeshing::CEdges;

// Binds the set to a cloud and a mesh, neither of which it owns, and gives each point an empty
// chain (-1). The heads match the cloud's size at this moment: when points are added later,
// EdgeHeads must grow with them before their edges are looked up, as FillBorder does. A null cloud
// leaves an empty table.
void CEdges::Reset(CObjPtCloud* cloud, CObjTriMesh* mesh)
{
    m_pCloud = cloud;
    m_pMesh = mesh;
    m_Front.clear();
    m_vTriangleList.clear();
    EdgeRecords.clear();
    const size_t n = cloud ? cloud->m_vPoints.size() : 0;
    EdgeHeads.assign(n, -1);
    EdgeRecords.reserve(ReservePerPoint * n);
    m_vTriangleList.reserve(ReservePerPoint * n);
    m_Cursor = {-1, -1, CORVAMeshing::NoCandidate, 0, CORVAMeshing::AngleNone};
}

void CEdges::Clear()
{
    m_Front.clear();
    // Swapping with an empty vector gives the memory back, which clear() in Reset does not. The
    // heads are gone afterwards, so no edge may be looked up until they are assigned again.
    std::vector<int32_t>().swap(m_vTriangleList);
    std::vector<int32_t>().swap(EdgeHeads);
    std::vector<CRecord>().swap(EdgeRecords);
    m_Cursor = {-1, -1, CORVAMeshing::NoCandidate, 0, CORVAMeshing::AngleNone};
}

// Walks the chain of start point v and appends a record only when w is not in it. For a known edge
// the other arguments are ignored and the record stays as it was; inserted tells the caller which
// case occurred.
int32_t CEdges::FindOrAddEdge(int32_t v, int32_t w, int32_t opposite, int32_t mark, int32_t angle, uint8_t& inserted)
{
    const int32_t added = static_cast<int32_t>(EdgeRecords.size());
    int32_t& head = EdgeHeads[static_cast<size_t>(v)];
    if (head < 0) {
        head = added;
    } else {
        int32_t r = head;
        for (;;) {
            CRecord& record = EdgeRecords[static_cast<size_t>(r)];
            if (record.target == w) {
                inserted = 0;
                return r;
            }
            if (record.next < 0) {
                // The link is written before the push_back below, which may reallocate EdgeRecords
                // and leave this reference dangling. With 12 records, the chain's last one gets
                // next = 12, the index the new record then takes.
                record.next = added;
                break;
            }
            r = record.next;
        }
    }
    EdgeRecords.push_back({w, opposite, mark, angle, -1});
    inserted = 1;
    return added;
}

// Edges are directed: v to w and w to v are separate records in the chains of different points.
int32_t CEdges::FindEdge(int32_t v, int32_t w) const
{
    for (int32_t r = EdgeHeads[static_cast<size_t>(v)]; r >= 0; r = EdgeRecords[static_cast<size_t>(r)].next)
        if (EdgeRecords[static_cast<size_t>(r)].target == w)
            return r;
    return -1;
}

void CEdges::PointNormal(int32_t a, int32_t b, int32_t c, float* n) const
{
    // The arithmetic of CObjTriMesh::ComputeNormalOfPoints.
    const CORVAPt& pa = m_pCloud->m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& pb = m_pCloud->m_vPoints[static_cast<size_t>(b)];
    const CORVAPt& pc = m_pCloud->m_vPoints[static_cast<size_t>(c)];
    const float u[3] = {pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
    const float v[3] = {pc.x - pa.x, pc.y - pa.y, pc.z - pa.z};
    // The corner order sets the sign: swapping b and c turns the normal around.
    m_MathCore.CrossProduct(u, v, n);
    m_MathCore.Normalize(n[0], n[1], n[2]);
}

// Gives the tilt in whole degrees between the given normal and the candidate triangle a, b, c: 0
// when both face the same way, 180 when folded back.
int32_t CEdges::ComputeFrontAngle(int32_t a, int32_t b, int32_t c, const float* direction) const
{
    float n[3];
    PointNormal(a, b, c, n);
    const float angle = m_MathCore.AngleBetweenVectors(direction, n) * DegreesPerRadian;
    // A position that is not finite gives no angle; converting it would be
    // undefined.
    if (!std::isfinite(angle))
        return CORVAMeshing::AngleNone;
    // The cast cuts toward zero, so the branches below round halves away from zero: 12.5 becomes
    // 13 and 12.4 becomes 12.
    int32_t t = static_cast<int32_t>(angle);
    if (angle > 0.0f) {
        if (angle - static_cast<float>(t) >= 0.5f)
            ++t;
    } else if (angle - static_cast<float>(t) <= -0.5f) {
        --t;
    }
    return t;
}

void CEdges::AddToVertexCounter(int32_t point, int32_t delta)
{
    const int32_t vertex = m_pCloud->m_vPoints[static_cast<size_t>(point)].tag;
    // A point with a negative tag has no output vertex and so no counter.
    if (vertex >= 0)
        m_pMesh->m_vPoints[static_cast<size_t>(vertex)].tag += delta;
}

// Enters each side twice: i to j as owned by triangle t, and j to i as a front edge with mark ~t.
// For t = 5 the front mark is -6, so the sign tells front from filled, even for triangle 0. Unlike
// AddEdge, this leaves the vertex counters alone.
void CEdges::AddSeedTriangle(int32_t a, int32_t b, int32_t c, int32_t hBA, int32_t hCB, int32_t hAC, int32_t t)
{
    float n[3];
    PointNormal(a, b, c, n);
    const int32_t corners[3] = {a, b, c};
    const int32_t reversedCandidates[3] = {hBA, hCB, hAC};
    for (int k = 0; k < 3; ++k) {
        const int32_t i = corners[k], j = corners[(k + 1) % 3];
        const int32_t h = reversedCandidates[k];
        uint8_t inserted = 0;
        if (FindEdge(i, j) < 0)
            FindOrAddEdge(i, j, CORVAMeshing::NotSearched, t, CORVAMeshing::AngleNone, inserted);
        const int32_t angle = h < 0 ? CORVAMeshing::AngleNone : ComputeFrontAngle(j, i, h, n);
        if (FindEdge(j, i) < 0)
            FindOrAddEdge(j, i, h, ~t, angle, inserted);
        InsertFront({j, i, h, ~t, angle});
    }
    m_vTriangleList.push_back(a);
    m_vTriangleList.push_back(b);
    m_vTriangleList.push_back(c);
}

// Fills the front edge a to b and passes the other two sides to AddEdge. The entry for a to b is
// not removed here, so the caller must have popped it. With a new apex c, a and b each lose one
// front edge and gain one, while c gains two.
void CEdges::AddTriangle(int32_t a, int32_t b, int32_t c, int32_t hCB, int32_t hAC, int32_t t)
{
    const int32_t r = FindEdge(a, b);
    if (r >= 0)
        EdgeRecords[static_cast<size_t>(r)].mark = t;
    AddToVertexCounter(a, -1);
    AddToVertexCounter(b, -1);
    float n[3];
    PointNormal(a, b, c, n);
    AddEdge(b, c, n, hCB, t);
    AddEdge(c, a, n, hAC, t);
    m_vTriangleList.push_back(a);
    m_vTriangleList.push_back(b);
    m_vTriangleList.push_back(c);
}

void CEdges::AddEdge(int32_t i, int32_t j, const float* n, int32_t h, int32_t t)
{
    uint8_t inserted = 0;
    const int32_t r = FindOrAddEdge(i, j, CORVAMeshing::NotSearched, t, CORVAMeshing::AngleNone, inserted);
    // A new edge has nothing on its other side yet, so its reverse joins the front. An edge
    // already in the table is instead taken as a front edge that this triangle closes.
    if (inserted) {
        const int32_t angle = h < 0 ? CORVAMeshing::AngleNone : ComputeFrontAngle(j, i, h, n);
        FindOrAddEdge(j, i, h, ~t, angle, inserted);
        InsertFront({j, i, h, ~t, angle});
        AddToVertexCounter(i, 1);
        AddToVertexCounter(j, 1);
        return;
    }
    CRecord& record = EdgeRecords[static_cast<size_t>(r)];
    record.mark = t;
    // The front is searched by angle too, so the record must still hold the angle its entry was
    // inserted with.
    RemoveFront(record.angle, i, j);
    AddToVertexCounter(i, -1);
    AddToVertexCounter(j, -1);
}

bool CEdges::IsFreeEdge(int32_t i, int32_t j) const
{
    const int32_t r = FindEdge(i, j);
    // An edge can be used if it is unknown or still open; a mark of 0 or more means a triangle
    // already has it in this direction.
    return r < 0 || EdgeRecords[static_cast<size_t>(r)].mark < 0;
}

void CEdges::SetCandidate(int32_t i, int32_t j, int32_t h)
{
    const int32_t r = FindEdge(i, j);
    if (r < 0)
        return;
    CRecord& record = EdgeRecords[static_cast<size_t>(r)];
    // Kept because the front entry is still filed under this angle after the record changes.
    const int32_t oldAngle = record.angle;
    record.opposite = h;
    if (h < 0 || record.mark >= 0) {
        record.angle = CORVAMeshing::AngleNone;
    } else {
        // On a front edge, ~mark is the triangle across it, which must already be in the mesh for
        // its normal to be read.
        const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(~record.mark)];
        const float n[3] = {tri.nx, tri.ny, tri.nz};
        record.angle = ComputeFrontAngle(i, j, h, n);
    }
    // Only an edge still waiting in the front is filed again; one that was already popped does not
    // return.
    if (RemoveFront(oldAngle, i, j))
        InsertFront({i, j, record.opposite, record.mark, record.angle});
}

// Takes the record out of its chain only. It keeps its slot in EdgeRecords, because the chains
// refer to records by index.
void CEdges::Unlink(int32_t v, int32_t index)
{
    int32_t& head = EdgeHeads[static_cast<size_t>(v)];
    const int32_t next = EdgeRecords[static_cast<size_t>(index)].next;
    if (head == index) {
        head = next;
        return;
    }
    for (int32_t r = head; r >= 0; r = EdgeRecords[static_cast<size_t>(r)].next) {
        CRecord& record = EdgeRecords[static_cast<size_t>(r)];
        if (record.next == index) {
            record.next = next;
            return;
        }
    }
}

// Undoes the edge records of triangles t and up by going through the triangle list. The front, the
// triangle list and the vertex counters are not changed here.
void CEdges::Rollback(int32_t t)
{
    // A record stays when it belongs to an older triangle (code 0 .. t - 1);
    // a front edge opened by a newer triangle (code below -t) goes; an edge of
    // a newer triangle, or a front edge of an older one, stays as a front edge
    // of the older triangle across it when there is one, and goes otherwise.
    const auto older = [t](int32_t code) { return code >= -t && code < t; };
    const size_t corners = m_vTriangleList.size() - m_vTriangleList.size() % 3;
    for (size_t s = 0; s < corners; s += 3) {
        for (int k = 0; k < 3; ++k) {
            const int32_t i = m_vTriangleList[s + static_cast<size_t>(k)];
            const int32_t j = m_vTriangleList[s + static_cast<size_t>((k + 1) % 3)];
            const int32_t r = FindEdge(i, j);
            if (r >= 0) {
                const int32_t code = EdgeRecords[static_cast<size_t>(r)].mark;
                if (code < 0 || code >= t) {
                    const int32_t back = code < -t ? -1 : FindEdge(j, i);
                    const int32_t backCode = back >= 0 ? EdgeRecords[static_cast<size_t>(back)].mark : 0;
                    if (back >= 0 && older(backCode)) {
                        CRecord& record = EdgeRecords[static_cast<size_t>(r)];
                        record.opposite = CORVAMeshing::NoCandidate;
                        // With t = 10, an edge filled by triangle 12 with triangle 3 across it
                        // goes from mark 12 to -4 (~3), open again.
                        record.mark = ~backCode;
                    } else {
                        Unlink(i, r);
                    }
                }
            }
            // The front edge this triangle opened across i -> j goes with it
            // (left in the table it would pass for an open edge later).
            const int32_t opened = FindEdge(j, i);
            if (opened >= 0 && EdgeRecords[static_cast<size_t>(opened)].mark < -t)
                Unlink(j, opened);
        }
    }
}

void CEdges::InsertFront(const CFrontEntry& entry) { m_Front.insert(entry); }

bool CEdges::RemoveFront(int32_t angle, int32_t from, int32_t to)
{
    // Opposite and code are passed as 0, so the ordering of the front must not depend on them.
    return m_Front.erase(CFrontEntry{from, to, 0, 0, angle}) > 0;
}

bool CEdges::PopFront(CFrontEntry& entry)
{
    if (m_Front.empty())
        return false;
    const auto first = m_Front.begin();
    // Copied before the erase, which invalidates the iterator. The edge's record stays in the
    // table as open until AddTriangle marks it.
    entry = *first;
    m_Front.erase(first);
    m_Cursor = entry;
    return true;
}
