#pragma once
// Region-growing detection of a sphere from one seed point of a cloud: the
// points within the initial radius whose normals can be estimated start the
// region, whose algebraic sphere is kept current point by point (running
// mean, scatter matrix and third moments); a neighbour joins when its normal
// is within the angle of the radial direction and its distance from the
// centre within the deviation of the radius (strict). The region is finally
// fitted by least squares (CCalcFitSphere::FitSphere).
//
// A scatter matrix that is singular to working precision (members in one
// plane, on a line or equal) determines no sphere: such an update keeps the
// previous sphere, and an initial region with one fails the detection.
//
// Normals are estimated into the call's own store and copied into the
// region cloud; the cloud's records keep theirs, their marks stay changed.
// User-interface thread.

#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CObjPtCloud;
class CObjSphere;

namespace orvena::fitting {
class RegionNormals;
}

class CORVADetectSphere : public CORVABase {
public:
    class COneRegion : public CORVABase {
    public:
        COneRegion();
        ~COneRegion() override;

        // Updates T, the scatter matrix and the mean, then appends.
        void AddPoint(CORVAPt* point);
        // The algebraic sphere of the members: 0, or -1 (sphere unchanged)
        // when the decomposition fails or the scatter matrix is singular.
        int ComputeSphere();
        int AddPointAndUpdate(CORVAPt* point);
        // Empties the region, adds every point, ComputeSphere's result.
        int SetPoints(const std::vector<CORVAPt*>& points);
        void CopyToCloud(CObjPtCloud& cloud) const;
        void Clear();

        std::vector<CORVAPt*> m_vPoints;
        float m_fScatter[6] = {0, 0, 0, 0, 0, 0};
        float m_fMean[3] = {0, 0, 0};
        float m_fThird[3] = {0, 0, 0};
        float m_fCentre[3] = {0, 0, 0};
        float m_fRadius = 0.0f;
        const orvena::fitting::RegionNormals* m_pNormals = nullptr;
    };

    CORVADetectSphere();
    ~CORVADetectSphere() override;

    int DetectFromPoint(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, float maxDeviation,
                        float maxAngle, CObjPtCloud& regionCloud, CObjSphere& sphere);
    int GrowRegion(CObjPtCloud& cloud, float growRadius, float maxDeviation, float maxAngle, COneRegion& region,
                   orvena::fitting::RegionNormals& normals);
};
