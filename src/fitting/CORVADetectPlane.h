#pragma once
// Region-growing detection of a plane, from one seed point of a cloud or one
// seed triangle of a mesh. The region keeps its running mean and scatter
// matrix; its normal is the singular vector of the smallest singular value.
// A cloud neighbour joins when it lies within the distance of the plane
// (asked before its normal) and its normal within the angle of the plane's
// (strict); after the growth one ring of points near the plane (within half
// the region's largest deviation) is appended without being searched from.
// A mesh region grows through edge-adjacent triangles with the mesh's own
// vertex normals.
//
// Cloud normals are estimated into the call's own store and copied into the
// region cloud; the cloud's records keep theirs, their marks stay changed.
// User-interface thread.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CObjPtCloud;
class CObjPlane;
class CObjTriMesh;
class CORVAMeshTri;

namespace orvena::fitting {
class RegionNormals;
}

class CORVADetectPlane : public CORVABase {
public:
    class COneRegion : public CORVABase {
    public:
        COneRegion();
        ~COneRegion() override;

        // Updates the scatter matrix and the mean, then appends.
        void AddPoint(CORVAPt* point);
        void ComputeNormal();
        void AddPointAndUpdate(CORVAPt* point);
        // Adds every point to what is there, then ComputeNormal.
        void AddPoints(const std::vector<CORVAPt*>& points);
        void CopyToCloud(CObjPtCloud& cloud) const;
        // The region mesh: copies of the member vertices (the i-th member
        // marked i in the source, every other vertex -1) and the source
        // triangles whose three vertices are members, in source order; box,
        // edge tables and normals recomputed.
        void ExtractSubMesh(CObjTriMesh& source, CObjTriMesh& regionMesh) const;
        void Clear();
        // |(q - m)·N|.
        float Distance(const CORVAPt& q) const;

        std::vector<CORVAPt*> m_vPoints;
        float m_fScatter[6] = {0, 0, 0, 0, 0, 0};
        float m_fNormal[3] = {0, 0, 0};
        float m_fMean[3] = {0, 0, 0};
        const orvena::fitting::RegionNormals* m_pNormals = nullptr;
    };

    CORVADetectPlane();
    ~CORVADetectPlane() override;

    // Plane with centre, normal, rotation angle and side lengths.
    int DetectFromPoint(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, float maxDistance,
                        float maxAngle, CObjPtCloud& regionCloud, CObjPlane& plane, uint8_t quiet);
    // Plane with centre and normal; its bounding box becomes the region
    // cloud's.
    int DetectFromPointWithBox(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, float maxDistance,
                               float maxAngle, CObjPtCloud& regionCloud, CObjPlane& plane, uint8_t quiet);
    // growRadius is not used: neighbours come from the edge adjacency.
    int DetectInMesh(CObjTriMesh& mesh, int seedTriangle, float growRadius, float initialRadius, float maxDistance,
                     float maxAngle, CObjTriMesh& regionMesh, CObjPlane& plane);

    // `inner` as orvena::fitting::GrowCloudRegion gives it, when wanted.
    int GrowRegion(CObjPtCloud& cloud, float growRadius, float maxDistance, float maxAngle, COneRegion& region,
                   orvena::fitting::RegionNormals& normals, std::vector<uint8_t>* inner = nullptr);
    int GrowRegionInMesh(CObjTriMesh& mesh, float maxDistance, float maxAngle,
                         const std::vector<CORVAMeshTri*>& initialTriangles, COneRegion& region);
    // Largest distance of a member from the region's plane; 0 when empty.
    float MaxRegionDistance(const COneRegion& region) const;
    // Adds the points within the grow radius of a member and within `limit`
    // of the plane. With `inner` (the growth's flags), a member flagged 1,
    // whose points within the radius are all members, is not asked again.
    void CollectFinalRegion(CObjPtCloud& cloud, float growRadius, float limit, COneRegion& region,
                            const std::vector<uint8_t>* inner = nullptr);

private:
    int DetectCloud(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, float maxDistance,
                    float maxAngle, CObjPtCloud& regionCloud, CObjPlane& plane, uint8_t quiet, bool withBox);
};
