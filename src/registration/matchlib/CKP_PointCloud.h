#pragma once
// The matching library's point cloud: a list of points in input order and a
// bounding box that whoever fills the cloud sets (all zero until then). Points
// made by AddPoint always belong to the cloud; points handed in by pointer
// belong to it only when it owns its points (flag at construction), else
// they stay with their owner.
//
// One thread per cloud.

#include <memory>
#include <vector>

#include "objects/CKP_Point.h"

class CKP_PointCloud {
public:
    explicit CKP_PointCloud(bool ownsPoints);
    virtual ~CKP_PointCloud();
    CKP_PointCloud(const CKP_PointCloud&) = delete;
    CKP_PointCloud& operator=(const CKP_PointCloud&) = delete;

    bool OwnsPoints() const { return m_bOwnsPoints; }

    // Creates and appends a point at (x, y, z); the box stays as it is.
    CKP_Point* AddPoint(float x, float y, float z);
    // Appends the pointer (null is refused and gives null).
    CKP_Point* AddPoint(CKP_Point* point);

    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }
    // Point `index` (0-based, checked): its position and true, or false with
    // the outputs untouched.
    bool GetPoint(int index, float& x, float& y, float& z) const;
    CKP_Point* GetPoint(int index) const;

    void SetBoundingBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
    void GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const;

private:
    bool m_bOwnsPoints;
    std::vector<CKP_Point*> m_vPoints;
    // Points this cloud made or was given to own.
    std::vector<std::unique_ptr<CKP_Point>> m_vOwned;
    float m_fBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
};
