/*
 * Evaluates the marching-cube lattice lazily: GetCube checks the index range, looks for the node
 * in its hash chain and otherwise asks the plane cloud for the distance at the node's position and
 * stores the result. Init has to run first, since it supplies the planes, the cube size and the
 * node counts. Stored values are not recomputed, so the planes should stay as they are once nodes
 * exist. Node pointers stay valid until the table is destroyed.
 */
#include "registration/matchlib/CKP_GridHashTable.h"

#include <cmath>

#include "registration/matchlib/CKP_GridCube.h"
#include "registration/matchlib/CKP_GridIndex.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"

namespace {

constexpr int kBuckets = 64 * 64 * 64;
// The value of a node without a tangent plane within the radius.
constexpr float kUndefined = 999998.0f;

// The integer part of a node count; 0 when it is no finite int.
int NodeCount(float v) { return v >= 0.0f && v < 2147483648.0f ? static_cast<int>(v) : 0; }

}   // namespace

CKP_GridHashTable::CKP_GridHashTable() : m_vBuckets(kBuckets, nullptr) {}

CKP_GridHashTable::~CKP_GridHashTable()
{
    for (CKP_GridCube* head : m_vBuckets)
        while (head) {
            CKP_GridCube* next = head->next;
            delete head;
            head = next;
        }
}

void CKP_GridHashTable::Init(CKP_PointNormalCloud* planes, float s, float d)
{
    m_pPlanes = planes;
    m_fCubeSize = s;
    m_fRadius = d;
    float b[6];
    planes->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // An extent of 10 with s = 4 gives 3.5, so 3 nodes at 0, 4 and 8.
    m_nx = NodeCount((b[1] - b[0]) / s + 1.0f);
    m_ny = NodeCount((b[3] - b[2]) / s + 1.0f);
    m_nz = NodeCount((b[5] - b[4]) / s + 1.0f);
}

int CKP_GridHashTable::HashIndex(int i, int j, int k) const { return orvena::matchlib::BucketIndex(i, j, k, m_nMask); }

CKP_GridCube* CKP_GridHashTable::FindCube(int i, int j, int k) const
{
    // Indices such as 1, -1 and 65 share a bucket, so all three are compared.
    for (CKP_GridCube* c = m_vBuckets[static_cast<size_t>(HashIndex(i, j, k))]; c; c = c->next)
        if (c->i == i && c->j == j && c->k == k)
            return c;
    return nullptr;
}

void CKP_GridHashTable::AddCube(CKP_GridCube* cube)
{
    CKP_GridCube** slot = &m_vBuckets[static_cast<size_t>(HashIndex(cube->i, cube->j, cube->k))];
    // No check for duplicates: GetCube adds a node only after FindCube found none. The destructor
    // deletes the cube, so it must come from new.
    while (*slot)
        slot = &(*slot)->next;
    *slot = cube;
    cube->next = nullptr;
    ++m_nCubes;
}

CKP_GridCube* CKP_GridHashTable::GetCube(int i, int j, int k)
{
    if (i > m_nx + 2 || j > m_ny + 2 || k > m_nz + 2 || i < -2 || j < -2 || k < -2)
        return nullptr;
    if (CKP_GridCube* found = FindCube(i, j, k))
        return found;
    float x0, y0, z0;
    m_pPlanes->GetMinCorner(x0, y0, z0);
    const float x = x0 + static_cast<float>(i) * m_fCubeSize;
    const float y = y0 + static_cast<float>(j) * m_fCubeSize;
    const float z = z0 + static_cast<float>(k) * m_fCubeSize;
    float value = kUndefined;
    float distance = 0.0f;
    if (m_pPlanes->SignedDistance(x, y, z, m_fRadius, distance)) {
        value = distance;
        if (std::fabs(value) < 1e-4f)
            value = value > 0.0f ? 1e-4f : -1e-4f;
    }
    auto* cube = new CKP_GridCube(i, j, k, value);
    AddCube(cube);
    return cube;
}

void CKP_GridHashTable::GetCornerValues(const CKP_GridCube* node, float values[8])
{
    static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int c = 0; c < 8; ++c) {
        // Reading corners may create up to eight nodes.
        const CKP_GridCube* n = GetCube(node->i + corner[c][0], node->j + corner[c][1], node->k + corner[c][2]);
        values[c] = n ? n->value : kUndefined;
    }
}
