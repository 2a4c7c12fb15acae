#pragma once
// A mesh converted into the tolerance reducer's linked records, every point
// live, for the tests of its single steps.

#include <algorithm>
#include <vector>

#include "mesh/resolution/CReduceSTLFunc.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

struct LiveCloud {
    using Point = CReduceSTLFunc::CReducePoint;
    using Triangle = CReduceSTLFunc::CReduceTriangle;

    CReduceSTLFunc::Cloud cloud;
    CTemplateTriangCloudFunc<Triangle, Point> func;

    explicit LiveCloud(const CObjTriMesh& mesh)
    {
        func.BuildFromMesh(mesh, cloud);
        for (Point* p : cloud.m_vPoints)
            p->state = 0;
    }
    Point* operator[](int i) const { return cloud.m_vPoints[static_cast<size_t>(i)]; }
    int Index(const Point* p) const
    {
        return static_cast<int>(std::find(cloud.m_vPoints.begin(), cloud.m_vPoints.end(), p) - cloud.m_vPoints.begin());
    }
};

}   // namespace orvena::test
