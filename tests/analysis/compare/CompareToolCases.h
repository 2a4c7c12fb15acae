#pragma once
// Small scenes of the compare tool tests: a nominal plane z = 0 (normal +z)
// and a measured cloud "Scan" whose points lie at known heights above it,
// one of them beyond every search radius the tests use.

#include <string>
#include <vector>

#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::test::compare {

// Points (x, y, z): (0, 0, 0.5), (5, 0, -0.25), (-5, 0, 0.1), (0, 5, 7).
inline CObjPtCloud* AddScan(CORVADoc& doc, const std::string& name = "Scan")
{
    auto* cloud = new CObjPtCloud;
    for (const auto& [x, y, z] : {std::array{0.0f, 0.0f, 0.5f}, std::array{5.0f, 0.0f, -0.25f},
                                  std::array{-5.0f, 0.0f, 0.1f}, std::array{0.0f, 5.0f, 7.0f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.z = z;
        cloud->AddPoint(p);
    }
    cloud->ComputeBoundingBox();
    cloud->SetName(name);
    doc.AddObject(nullptr, cloud, 1);
    return cloud;
}

inline CObjPlane* AddPlane(CORVADoc& doc)
{
    auto* plane = new CObjPlane(0);
    plane->SetCenter(0.0f, 0.0f, 0.0f);
    plane->SetNormal(0.0f, 0.0f, 1.0f);
    plane->SetDir1Length(20.0f);
    plane->SetDir2Length(20.0f);
    plane->ComputeBoundingBox();
    plane->SetName("Plane");
    doc.AddObject(nullptr, plane, 1);
    return plane;
}

// A single triangle (0,0,0), (10,0,0), (0,10,0): every edge is open.
inline CObjTriMesh* AddOpenTriangle(CORVADoc& doc)
{
    auto* mesh = new CObjTriMesh;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 10.0f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.nz = 1.0f;
        mesh->m_vPoints.push_back(p);
    }
    CORVAMeshTri t;
    t.i0 = 0;
    t.i1 = 1;
    t.i2 = 2;
    mesh->m_vTriangles.push_back(t);
    mesh->ComputeBoundingBox();
    mesh->SetName("Triangle");
    doc.AddObject(nullptr, mesh, 1);
    return mesh;
}

}   // namespace orvena::test::compare
