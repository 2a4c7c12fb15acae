/*
 * Builds a fixed set of fourteen objects and puts them into the caller's document. Each object
 * gets its geometry first and then goes through one local helper, which adds it to the document
 * and gives it attributes computed from a running number. That number depends on the order of the
 * calls, so inserting or moving an object changes the attributes of those after it. Values that
 * must differ from the computed or assigned ones are set after the helper has run.
 */
#include "WorkspaceTestSupport.h"

#include <memory>

#include "objects/CObjBSplineCurve.h"
#include "objects/CObjCircle.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjEllipse.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSphere.h"
#include "objects/CObjSplineCurve.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "support/MeshShapes.h"

namespace orvena::test {

namespace {

CORVAPt Point(float x, float y, float z, float nx, float ny, float nz, int32_t tag)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.tag = tag;
    return p;
}

// Attributes every object gets, varied by a seed so that no two are alike.
void Decorate(CORVAObject& o, int seed)
{
    // Name, colour and mosaic index differ for every seed, while the other attributes repeat in
    // short cycles. Seed 2, for example, gives an empty status, tag "tag2", point size 3 and draw
    // flags 2.
    o.SetName("Object " + std::to_string(seed));
    o.SetStatus(seed % 2 ? "Imported" : "");
    o.SetTag(seed % 3 ? "tag" + std::to_string(seed) : "");
    o.SetColor(0x00102030u + static_cast<uint32_t>(seed));
    o.SetPointSize(static_cast<float>(1 + seed % 4));
    o.SetMosaicIndex(seed + 3);
    o.m_cDrawFlags = static_cast<uint8_t>(seed % 5);
    // Odd seeds store -1; even ones store 3 in the upper 16 bits and the seed in the lower, so
    // seed 2 gives 196610.
    o.m_nScanGridSize = seed % 2 ? -1 : (3 << 16) + seed;
    // Hides seeds 1, 5, 9 and 13, which are the first cloud, the line, the ellipse and the indexed
    // cloud.
    o.SetVisible(seed % 4 == 1 ? 0 : 1);
}

}   // namespace

void FillWithEveryStoredKind(CORVADoc& doc)
{
    int seed = 0;
    // The seed is incremented before use, so the first object gets 1. Decorating after AddObject
    // lets these attributes replace any that AddObject sets.
    auto add = [&](CORVAObject* o) {
        doc.AddObject(nullptr, o, 0);
        Decorate(*o, ++seed);
        return o;
    };

    auto* cloud = new CObjPtCloud();
    cloud->AddPoint(Point(0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 7));
    cloud->AddPoint(Point(-1.5f, 0.25f, 3.0f, 1.0f, 0.0f, 0.0f, -2));
    // Negative zero equals zero in a float comparison, so only its sign bit shows whether it was
    // kept. The tag 65536 does not fit in 16 bits.
    cloud->AddPoint(Point(4.0f, -0.0f, 1e-3f, 0.0f, 1.0f, 0.0f, 65536));
    cloud->m_fAvgPointDistance = 0.75f;
    cloud->m_bHasNormals = 1;
    add(cloud);
    // Shaded display needs the normals, which the record carries after the header.
    cloud->SetDisplayMode(dispShaded);

    auto* mesh = new CObjTriMesh(MakeTetrahedron());
    mesh->m_vPoints[1].colour = 0x00123456u;
    mesh->m_vPoints[2].tag = 9;
    mesh->m_vTriangles[0].tag = -1;
    mesh->m_fAverageEdgeLength = 1.25f;
    mesh->m_fMinEdgeLength = 0.5f;
    auto reduced = std::make_unique<CObjTriMesh>(MakeTetrahedron());
    // Both meshes start as the same tetrahedron; this coordinate tells the reduced one from the
    // full one.
    reduced->m_vPoints[0].x = 0.125f;
    add(mesh);
    mesh->SetReducedMesh(std::move(reduced));
    mesh->m_bVertexColors = 1;
    mesh->SetDisplayMode(dispShaded);
    // Must follow add, because AddObject assigns an id of its own.
    mesh->SetId(40);
    mesh->m_nLockFlag = 1;
    mesh->m_vAttachedInts = {0, 2, 40};
    mesh->m_ParamRecord.m_nType = 5;
    mesh->m_ParamRecord.m_nVersion = 2;
    // Five bytes, so the length is not a multiple of four.
    mesh->m_ParamRecord.m_Bytes = {1, 2, 3, 4, 5};

    auto* cylinder = new CObjCylinder(0);
    cylinder->SetBaseCenter(0.0f, 0.0f, 0.0f);
    cylinder->SetTopCenter(0.0f, 0.0f, 5.0f);
    cylinder->SetRadius(2.5f);
    add(cylinder);

    auto* plane = new CObjPlane(0);
    plane->SetCenter(1.0f, 2.0f, 3.0f);
    plane->SetNormal(0.0f, 0.0f, 1.0f);
    plane->SetDir1Length(4.0f);
    plane->SetDir2Length(6.0f);
    add(plane);

    auto* line = new CObjLine(0);
    line->SetStartPoint(0.0f, 0.0f, 0.0f);
    line->SetEndPoint(1.0f, 2.0f, 3.0f);
    add(line);

    auto* spline = new CObjSplineCurve();
    // Four control points of a cubic need 4 + 3 + 1 = 8 knots. The only interval of non-zero
    // length runs from knot 3 to knot 4, hence span 3 below.
    spline->m_vKnots = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        spline->m_ControlPoints.AddPoint(Point(static_cast<float>(i), static_cast<float>(i * i), 0.0f, 0, 0, 0, 0));
    spline->SetSpan(3);
    add(spline);

    auto* sphere = new CObjSphere(0);
    sphere->SetCenter(1.0f, -1.0f, 0.5f);
    sphere->SetRadius(3.0f);
    add(sphere);

    auto* circle = new CObjCircle();
    circle->SetCenter(0.0f, 1.0f, 0.0f);
    circle->SetNormal(0.0f, 1.0f, 0.0f);
    circle->SetRadius(2.0f);
    add(circle);

    auto* ellipse = new CObjEllipse(0);
    ellipse->SetCenter(0.0f, 0.0f, 1.0f);
    ellipse->SetNormal(0.0f, 0.0f, 1.0f);
    // The axes are unequal, so the angle below changes the shape's position; on a circle it would
    // have no effect.
    ellipse->SetAxes(3.0f, 2.0f);
    ellipse->SetAngle(0.5f);
    add(ellipse);

    auto* cone = new CObjCone(0);
    cone->SetBaseCenter(0.0f, 0.0f, 0.0f);
    cone->SetTopCenter(0.0f, 0.0f, 4.0f);
    cone->SetBaseRadius(2.0f);
    cone->SetTopRadius(1.0f);
    add(cone);

    auto* quadric = new CObjQuadric(0);
    quadric->m_fOrigin[0] = 1.0f;
    quadric->m_fCoefficients[0] = 0.5f;
    quadric->m_fCoefficients[3] = -0.25f;
    quadric->m_fSize[0] = 4.0f;
    quadric->m_fSize[1] = 3.0f;
    add(quadric);

    auto* triangles = new CObjTriangCloud(0, true);
    auto* a = new CSTLDuplexPoint(0.0f, 0.0f, 0.0f);
    auto* b = new CSTLDuplexPoint(1.0f, 0.0f, 0.0f);
    auto* c = new CSTLDuplexPoint(0.0f, 1.0f, 0.0f);
    auto* t = new CSTLDuplexTriangle(a, b, c);
    t->SetNormal(0.0f, 0.0f, 1.0f);
    for (CSTLDuplexPoint* p : {a, b, c}) {
        // Links each corner back to the triangle that uses it, so the connection can be followed
        // from either side.
        p->triangles.push_back(t);
        triangles->AddPoint(p);
    }
    triangles->AddTriangle(t);
    add(triangles);

    auto* indexed = new CObjPointCloud(0, 1);
    indexed->AddNewPoint(1.0f, 2.0f, 3.0f);
    indexed->AddNewPoint(-4.0f, 5.5f, 0.0f);
    add(indexed);

    // A B-spline curve stores the record of a spline curve (kind 6).
    auto* bspline = new CObjBSplineCurve(3, 1, 2, 4);
    bspline->SetKind(kindSplineCurve);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            bspline->SetControlValue(i, k, i + 0.5 * k);
    // Only the last two knots are set here; the first two keep what the constructor gave them.
    bspline->SetKnot(2, 1.0);
    bspline->SetKnot(3, 1.0);
    add(bspline);
}

}   // namespace orvena::test
