#pragma once
// Principal curvatures at a picked point of a point cloud (kind 17) or a
// triangle cloud (kind 15): the curvature tensor of the normal curvatures
// towards the neighbours within a radius, each weighted by the angular
// sector it covers around the fitted normal; its tangent eigenvalues m1, m2
// give 3 m1 - m2 and 3 m2 - m1. k1 is the one of larger magnitude; signs
// follow the fitted normal's orientation.
//
// An estimator copies the object it is given on the first call and reuses
// the copy (and, for clouds, its neighbour grid) while later calls pass the
// same object with as many points (and triangles) and the picked point where
// the copy has it; another object, a changed count or a moved point is
// copied anew. User-interface thread only.

#include <memory>
#include <vector>

#include "pointcloud/CPointCloud.h"
#include "pointcloud/CTemplatePointCloudFunc.h"
#include "pointcloud/CTemplateTriangCloudFunc.h"
#include "pointcloud/CTriangCloud.h"

class CObjPointCloud;
class CObjTriangCloud;
class CORVAObject;

class CORVAPrincCurvature {
public:
    class CCrvTriangle;

    class CCrvPoint {
    public:
        CCrvPoint() = default;
        CCrvPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
        virtual ~CCrvPoint() {}
        void GetPosition(float& px, float& py, float& pz) const
        {
            px = x;
            py = y;
            pz = z;
        }
        void SetPosition(float px, float py, float pz)
        {
            x = px;
            y = py;
            z = pz;
        }

        float x = 0.0f, y = 0.0f, z = 0.0f;
        // nx below -5: no normal.
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        float spare = 0.0f;
        // Polar angle around the normal of the point under evaluation; -1
        // for a neighbour left out.
        float angleKey = 0.0f;
        // 1 = not visited, 3 = visited during a neighbourhood search.
        int state = 1;
        // The triangles that use the point.
        std::vector<CCrvTriangle*> ring;
    };

    class CCrvTriangle {
    public:
        CCrvTriangle() = default;
        CCrvTriangle(float x, float y, float z) : nx(x), ny(y), nz(z) {}
        virtual ~CCrvTriangle() {}
        void GetNormal(float& x, float& y, float& z) const
        {
            x = nx;
            y = ny;
            z = nz;
        }
        void SetNormal(float x, float y, float z)
        {
            nx = x;
            ny = y;
            nz = z;
        }
        void GetCorners(CCrvPoint*& a, CCrvPoint*& b, CCrvPoint*& c) const
        {
            a = p0;
            b = p1;
            c = p2;
        }
        void SetCorners(CCrvPoint* a, CCrvPoint* b, CCrvPoint* c)
        {
            p0 = a;
            p1 = b;
            p2 = c;
        }
        void GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const;
        // (B - A) x (C - A) normalised; left as computed when it has no length.
        void ComputeNormal();

        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        int state = 1;
        // Corners A, B, C.
        CCrvPoint* p0 = nullptr;
        CCrvPoint* p1 = nullptr;
        CCrvPoint* p2 = nullptr;
    };

    using PointCloud = CPointCloud<CCrvPoint>;
    using TriangCloud = CTriangCloud<CCrvTriangle, CCrvPoint>;

    CORVAPrincCurvature();
    virtual ~CORVAPrincCurvature();
    CORVAPrincCurvature(const CORVAPrincCurvature&) = delete;
    CORVAPrincCurvature& operator=(const CORVAPrincCurvature&) = delete;

    // At point `index` of the cloud from the points closer than r, the point
    // itself included. `neighbourhood` gets a point at every neighbour (its
    // old points deleted when it owns them), also on failure; `normal` the
    // fitted normal once the plane fit ran. 0 on success; -1 for fewer than
    // 6 neighbours, neighbours all within r / 500 of their plane, fewer than
    // 3 neighbours at least 0.0001 r² away, a failed eigen decomposition, an
    // index outside the cloud or a radius that is not positive.
    int ComputeAtCloudPoint(CObjPointCloud& cloud, int index, float r, CObjPointCloud& neighbourhood, float& k1,
                            float& k2, float& kmean, float direction1[3], float direction2[3], float normal[3]);
    // The same at vertex `index` of the triangle cloud from the points linked
    // to it through triangles within r (the vertex itself not included); also
    // -1 when the triangle cloud's links are inconsistent.
    int ComputeAtMeshVertex(CObjTriangCloud& mesh, int index, float r, CObjPointCloud& neighbourhood, float& k1,
                            float& k2, float& kmean, float direction1[3], float direction2[3], float normal[3]);

    // The curvature computer of the principal-curvature tool: dispatches on
    // the kind (17 or 15; any other fails) and writes kmax = k1, kmin = k2,
    // kavg = kmean into values and direction1, direction2 and the normal
    // into directions.
    int Compute(CORVAObject& object, int index, float r, CObjPointCloud& neighbourhood, float values[3],
                float directions[9]);

    const PointCloud& GetPointCloud() const { return *m_pPointCloud; }
    const TriangCloud& GetTriangCloud() const { return *m_pTriangCloud; }

private:
    struct Source {
        const void* object = nullptr;
        int id = 0;
        int points = -1;
        int triangles = -1;
        bool Matches(const void* o, int i, int p, int t) const
        {
            return object == o && id == i && points == p && triangles == t;
        }
    };

    int Evaluate(std::vector<CCrvPoint*>& neighbours, CCrvPoint& point, float r, CObjPointCloud& neighbourhood,
                 float& k1, float& k2, float& kmean, float* direction1, float* direction2, float* normal) const;

    std::unique_ptr<PointCloud> m_pPointCloud;
    std::unique_ptr<TriangCloud> m_pTriangCloud;
    CTemplatePointCloudFunc<CCrvPoint> m_CloudFunc;
    CTemplateTriangCloudFunc<CCrvTriangle, CCrvPoint> m_TriangFunc;
    Source m_CloudSource, m_MeshSource;
};
