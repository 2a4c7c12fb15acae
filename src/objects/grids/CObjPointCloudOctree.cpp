/*
 * Builds a tree of boxes over a cloud's points and answers sphere queries by descending only into
 * boxes that the query's bounding cube reaches. The constructor fixes the root box, Build pushes
 * the points down from it, and the queries then read the tree. A query keeps its centre, squared
 * radius and cube in members while it recurses, so two queries on one tree must not overlap. Nodes
 * hold plain pointers, so the points must stay alive while the tree is queried.
 */
#include "objects/grids/CObjPointCloudOctree.h"

#include "objects/CObjPointCloud.h"

CObjPointCloudOctree::OctreeNode::OctreeNode(const float* box, int depth) : m_nDepth(depth)
{
    for (int i = 0; i < 6; ++i)
        m_fBox[i] = box[i];
    for (int a = 0; a < 3; ++a)
        m_fMiddle[a] = (m_fBox[2 * a] + m_fBox[2 * a + 1]) / 2.0f;
}

CObjPointCloudOctree::OctreeNode::~OctreeNode() = default;

void CObjPointCloudOctree::OctreeNode::Insert(CORVAPoint* point)
{
    if (m_bSplit) {
        InsertIntoChild(point);
        return;
    }
    // At the depth limit a leaf keeps everything: coincident points (or
    // points closer than float resolution) cannot be separated by splitting.
    if (m_nPoints < m_nCapacity || m_nDepth >= MaxDepth) {
        m_vPoints.push_back(point);
        ++m_nPoints;
        return;
    }
    m_bSplit = true;
    std::vector<CORVAPoint*> held;
    held.swap(m_vPoints);
    m_nPoints = 0;
    // The eleventh point goes down before the ten held ones, which affects the order in which a
    // query later returns them. If all eleven fall into one child, that child fills up and splits
    // in turn, unless it is at the depth limit.
    InsertIntoChild(point);
    for (CORVAPoint* p : held)
        InsertIntoChild(p);
}

// Half-open halves [min, middle) and [middle, max) per axis; child index
// x + 2y + 4z with 1 for the upper half.
void CObjPointCloudOctree::OctreeNode::InsertIntoChild(CORVAPoint* point)
{
    const float pos[3] = {point->x, point->y, point->z};
    int child = 0;
    float box[6];
    for (int a = 0; a < 3; ++a) {
        const float lo = m_fBox[2 * a], hi = m_fBox[2 * a + 1], mid = m_fMiddle[a];
        // With x from 0 to 8, a point at 4 fails this test and takes the upper half [4, 8),
        // setting bit 0; one at 8 matches neither half.
        if (pos[a] >= lo && pos[a] < mid) {
            box[2 * a] = lo;
            box[2 * a + 1] = mid;
        } else if (pos[a] >= mid && pos[a] < hi) {
            box[2 * a] = mid;
            box[2 * a + 1] = hi;
            child |= 1 << a;
        } else {
            return;   // outside the node's box (or not a number): dropped
        }
    }
    if (!m_pChildren[child])
        m_pChildren[child] = std::make_unique<OctreeNode>(box, m_nDepth + 1);
    m_pChildren[child]->Insert(point);
}

CObjPointCloudOctree::CObjPointCloudOctree(CObjPointCloud* cloud) : m_pCloud(cloud)
{
    float box[6];
    cloud->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (int a = 0; a < 3; ++a)
        box[2 * a + 1] += (box[2 * a + 1] - box[2 * a]) / 10000.0f;
    m_pRoot = std::make_unique<OctreeNode>(box, 0);
}

CObjPointCloudOctree::~CObjPointCloudOctree() = default;

// Adds to the tree without emptying it, so a second call enters the points again. Null entries of
// the cloud are skipped.
CObjPointCloudOctree* CObjPointCloudOctree::Build()
{
    for (CORVAPoint* p : m_pCloud->m_vPoints)
        if (p)
            m_pRoot->Insert(p);
    return this;
}

void CObjPointCloudOctree::CollectNeighbours(const CORVAPoint* point, CObjPointCloud* result, float radius)
{
    CollectPointsInSphere(point->x, point->y, point->z, result, radius);
}

void CObjPointCloudOctree::CollectPointsInSphere(float x, float y, float z, CObjPointCloud* result, float radius)
{
    // Written so that a not-a-number radius is refused along with a negative one. A radius of 0
    // passes but finds nothing, as the distance test is strict.
    if (!(radius >= 0.0f))
        return;
    m_fCentre[0] = x;
    m_fCentre[1] = y;
    m_fCentre[2] = z;
    m_fRadius = radius;
    m_fRadius2 = radius * radius;
    for (int a = 0; a < 3; ++a) {
        m_fQueryBox[2 * a] = m_fCentre[a] - radius;
        m_fQueryBox[2 * a + 1] = m_fCentre[a] + radius;
    }
    CollectFromNode(m_pRoot.get(), result);
}

void CObjPointCloudOctree::CollectFromNode(const OctreeNode* node, CObjPointCloud* result)
{
    bool low[3], high[3];
    for (int a = 0; a < 3; ++a) {
        const float qlo = m_fQueryBox[2 * a], qhi = m_fQueryBox[2 * a + 1];
        // Both halves can be true: for a node from 0 to 8 and a query from 3 to 5, low and high
        // are both visited. One axis that reaches neither half rules out the whole subtree.
        low[a] = qlo < node->m_fMiddle[a] && qhi >= node->m_fBox[2 * a];
        high[a] = qlo < node->m_fBox[2 * a + 1] && qhi >= node->m_fMiddle[a];
        if (!low[a] && !high[a])
            return;
    }
    if (!node->m_bSplit) {
        for (CORVAPoint* p : node->m_vPoints) {
            float dx = p->x - m_fCentre[0], dy = p->y - m_fCentre[1], dz = p->z - m_fCentre[2];
            if (dx * dx + dy * dy + dz * dz < m_fRadius2)
                result->AddPoint(p);
        }
        return;
    }
    for (int child = 0; child < 8; ++child) {
        const OctreeNode* c = node->m_pChildren[child].get();
        if (!c)
            continue;
        if (((child & 1) ? high[0] : low[0]) && ((child & 2) ? high[1] : low[1]) && ((child & 4) ? high[2] : low[2]))
            CollectFromNode(c, result);
    }
}

int CObjPointCloudOctree::CountPoints() const { return CountNodePoints(m_pRoot.get()); }

int CObjPointCloudOctree::CountNodePoints(const OctreeNode* node) const
{
    // A split node's own list is empty, so adding it at each level counts nothing twice.
    int count = static_cast<int>(node->m_vPoints.size());
    for (const auto& child : node->m_pChildren)
        if (child)
            count += CountNodePoints(child.get());
    return count;
}
