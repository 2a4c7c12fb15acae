#pragma once
// Region-growing detection of a cylinder from one seed point of a cloud: the
// points within the initial radius whose normals can be estimated start the
// region; the axis follows the normals (the direction least represented
// among them), base, top and radius come from algebraic circle fits across
// the axis every 50 members below 5000; a neighbour joins when its normal is
// within the angle of perpendicular to the axis and its distance from the
// axis within the deviation of the radius (strict). The region is finally
// fitted by least squares (CCalcFitCylinder::FitCylinderToCloud).
//
// Normals are estimated with the grow radius into the call's own store; the
// cloud's records keep theirs (the region cloud's copies carry the
// estimates). The marks of the cloud's records are working storage and stay
// changed (see RegionGrowth.h). Radii and deviations are absolute, angles in
// radians. User-interface thread; two detections on one cloud must not
// overlap.

#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

class CObjCylinder;

namespace orvena::fitting {
class RegionNormals;
}

class CORVADetectCylinder : public CORVABase {
public:
    // Members at and above which the position and radius stay fixed.
    static constexpr int RefitLimit = 5000;
    // The refit runs at member counts that are multiples of this.
    static constexpr int RefitStep = 50;

    class COneRegion : public CORVABase {
    public:
        COneRegion();
        ~COneRegion() override;

        // Adds n·nᵀ of the point's normal (from the store when given, else
        // the record's) and appends the point.
        void AddPoint(CORVAPt* point);
        // The axis: the singular vector of the smallest singular value of the
        // normal tensor.
        void ComputeAxis();
        // Algebraic circle of the members across the axis: base, top (one
        // unit along the axis) and radius on 0; unchanged on failure. The
        // circle's result.
        int FitCylinder();
        // AddPoint, ComputeAxis, and FitCylinder when the count is below the
        // refit limit and a multiple of the refit step.
        void AddPointAndUpdate(CORVAPt* point);
        // Empties the region, adds every point, ComputeAxis, FitCylinder.
        int SetPoints(const std::vector<CORVAPt*>& points);
        // Appends copies of the members and recomputes the cloud's box.
        void CopyToCloud(CObjPtCloud& cloud) const;
        void Clear();

        std::vector<CORVAPt*> m_vPoints;
        float m_fSums[6] = {0, 0, 0, 0, 0, 0};
        float m_fAxis[3] = {0, 0, 0};
        float m_fBase[3] = {0, 0, 0};
        float m_fTop[3] = {0, 0, 0};
        float m_fRadius = 0.0f;
        // The members' x y z in their order, for the circle fits.
        std::vector<double> m_vCoords;
        // The detection's normal store (not owned); null reads the records.
        const orvena::fitting::RegionNormals* m_pNormals = nullptr;
    };

    CORVADetectCylinder();
    ~CORVADetectCylinder() override;

    // 0, -1 when the seed lies outside the cloud, the initial region or its
    // cylinder fails or the growth fails, else the final fit's code.
    int DetectFromPoint(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, float maxDeviation,
                        float maxAngle, CObjPtCloud& regionCloud, CObjCylinder& cylinder);
    int GrowRegion(CObjPtCloud& cloud, float growRadius, float maxDeviation, float maxAngle, COneRegion& region,
                   orvena::fitting::RegionNormals& normals);
};
