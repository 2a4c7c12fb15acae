#pragma once
// The nodes of the marching-cube lattice over a tangent-plane cloud, created
// and evaluated on first request and kept in 262144 hash chains (bucket as
// in CKP_PointCloudHashGrid). Node (i, j, k) sits at the box minimum plus
// (i, j, k) times the cube size; nodes exist from -2 to n + 2 on each axis.
// A node's value is the signed distance of the nearest tangent plane within
// the distance radius, never nearer 0 than 1e-4 (an exact 0 becomes -1e-4),
// or 999998 when no plane is that near. The table owns its nodes.
//
// Not thread-safe: lookups create nodes.

#include <vector>

class CKP_GridCube;
class CKP_PointNormalCloud;

class CKP_GridHashTable {
public:
    CKP_GridHashTable();
    virtual ~CKP_GridHashTable();
    CKP_GridHashTable(const CKP_GridHashTable&) = delete;
    CKP_GridHashTable& operator=(const CKP_GridHashTable&) = delete;

    // Binds the planes, the cube size s and the radius d; node counts
    // floor((max - min) / s + 1) per axis of the planes' box.
    void Init(CKP_PointNormalCloud* planes, float s, float d);
    // The node, created and evaluated on first request; null outside -2 to n + 2.
    CKP_GridCube* GetCube(int i, int j, int k);
    // The values at the eight corners of the cube at `node`, in the marching
    // order (i, j, k), (i+1, j, k), (i+1, j+1, k), (i, j+1, k) and the same at
    // k + 1; 999998 for a corner outside the node range.
    void GetCornerValues(const CKP_GridCube* node, float values[8]);

    int HashIndex(int i, int j, int k) const;
    // Appends an existing node at the end of its chain and counts it.
    void AddCube(CKP_GridCube* cube);
    // Looks a node up without creating it.
    CKP_GridCube* FindCube(int i, int j, int k) const;
    int GetNumCubes() const { return m_nCubes; }

private:
    std::vector<CKP_GridCube*> m_vBuckets;
    CKP_PointNormalCloud* m_pPlanes = nullptr;
    float m_fCubeSize = 0.0f;
    float m_fRadius = 0.0f;
    int m_nMask = 63;
    int m_nx = 0, m_ny = 0, m_nz = 0;
    int m_nCubes = 0;
};
