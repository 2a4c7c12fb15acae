#pragma once
// Octree over the points of a CObjPointCloud, ten points per leaf. The box
// is the cloud's stored bounding box with its maxima enlarged by a ten-
// thousandth of the extent so that the largest coordinates fall inside the
// half-open child ranges. Splitting stops at MaxDepth, where a leaf keeps
// every further point: coincident points would otherwise split forever.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAPoint.h"

class CObjPointCloud;

class CObjPointCloudOctree {
public:
    static constexpr int MaxDepth = 24;

    class OctreeNode {
    public:
        OctreeNode(const float* box, int depth);
        virtual ~OctreeNode();
        // Appends to a leaf with room; a full leaf splits and passes the new
        // point and then its own ten points down; a split node passes down.
        void Insert(CORVAPoint* point);
        // Child (low/high per axis, x fastest), created on first use; a point
        // outside the node's box is dropped.
        void InsertIntoChild(CORVAPoint* point);

        int m_nCapacity = 10;
        bool m_bSplit = false;
        int m_nPoints = 0;
        float m_fBox[6];   // xmin, xmax, ymin, ymax, zmin, zmax
        float m_fMiddle[3];
        int m_nDepth;
        std::unique_ptr<OctreeNode> m_pChildren[8];
        std::vector<CORVAPoint*> m_vPoints;
    };

    explicit CObjPointCloudOctree(CObjPointCloud* cloud);
    virtual ~CObjPointCloudOctree();
    CObjPointCloudOctree(const CObjPointCloudOctree&) = delete;
    CObjPointCloudOctree& operator=(const CObjPointCloudOctree&) = delete;

    CObjPointCloudOctree* Build();
    void CollectNeighbours(const CORVAPoint* point, CObjPointCloud* result, float radius);
    // Appends the points with squared distance < r², children in order.
    void CollectPointsInSphere(float x, float y, float z, CObjPointCloud* result, float radius);
    int CountPoints() const;
    const OctreeNode* GetRoot() const { return m_pRoot.get(); }

private:
    int CountNodePoints(const OctreeNode* node) const;
    void CollectFromNode(const OctreeNode* node, CObjPointCloud* result);

    std::unique_ptr<OctreeNode> m_pRoot;
    CObjPointCloud* m_pCloud;
    float m_fCentre[3] = {0, 0, 0};
    float m_fRadius = 0.0f;
    float m_fRadius2 = 0.0f;
    float m_fQueryBox[6] = {0, 0, 0, 0, 0, 0};
};
