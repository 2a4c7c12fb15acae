// Pre-registration of meshes by their principal axes: each mesh gets a frame
// from the singular vectors of its vertices' inertia matrix, the first axis
// the one nearest the mean vertex normal (pointing along it), the second the
// next one in cyclic order (pointing to the side with more area), the third
// their cross product; the measured frame is then laid onto the nominal one.
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "registration/matching/CORVARegiMatching.h"

namespace {

constexpr int kKindTriMesh = 2;
constexpr int kSvdWorkSize = 100;
constexpr float kMarkerLength = 2.0f;
constexpr float kMarkerWidth = 3.0f;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float TriangleArea(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c)
{
    const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5f * std::sqrt(Dot(n, n));
}

}   // namespace

int CORVARegiMatching::ComputePrincipalFrame(CObjTriMesh& mesh, float* centre, float* axis1, float* axis2, float* axis3)
{
    const int count = mesh.GetNumPoints();
    if (count < 2)
        return -1;
    mesh.GetCenter(centre);
    double sxx = 0.0, syy = 0.0, szz = 0.0, sxy = 0.0, sxz = 0.0, syz = 0.0;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : mesh.m_vPoints) {
        const double dx = p.x - centre[0];
        const double dy = p.y - centre[1];
        const double dz = p.z - centre[2];
        sxx += dx * dx;
        syy += dy * dy;
        szz += dz * dz;
        sxy += dx * dy;
        sxz += dx * dz;
        syz += dy * dz;
        normal[0] += p.nx;
        normal[1] += p.ny;
        normal[2] += p.nz;
    }
    // Column-major inertia matrix about the centre.
    float A[9] = {static_cast<float>(syy + szz), static_cast<float>(-sxy),      static_cast<float>(-sxz),
                  static_cast<float>(-sxy),      static_cast<float>(sxx + szz), static_cast<float>(-syz),
                  static_cast<float>(-sxz),      static_cast<float>(-syz),      static_cast<float>(sxx + syy)};
    const int n = 3;
    const int lwork = kSvdWorkSize;
    float s[3];
    float U[9];
    float vt[1];
    const int ldvt = 1;
    float work[kSvdWorkSize];
    int info = 0;
    sgesvd_("A", "N", &n, &n, A, &n, s, U, &n, vt, &ldvt, work, &lwork, &info, 1, 1);
    if (info != 0)
        return -1;
    m_pMonitor->LogFormat("lambda1 = %f, lambda2 = %f, lambda3 = %f\n", static_cast<double>(s[0]),
                          static_cast<double>(s[1]), static_cast<double>(s[2]));
    const float* u[3] = {U, U + 3, U + 6};
    const float length = std::sqrt(Dot(normal, normal));
    if (length > 0.0f)
        for (float& c : normal)
            c /= length;

    if (m_pView) {
        const int palette[4] = {0, 3, 2, 1};
        const float* directions[4] = {u[0], u[1], u[2], normal};
        for (int k = 0; k < 4; ++k) {
            const float end[3] = {centre[0] + kMarkerLength * directions[k][0],
                                  centre[1] + kMarkerLength * directions[k][1],
                                  centre[2] + kMarkerLength * directions[k][2]};
            m_pView->AddMarkerLine(centre, end, kMarkerWidth, palette[k]);
        }
    }
    const float sp[3] = {Dot(u[0], normal), Dot(u[1], normal), Dot(u[2], normal)};
    m_pMonitor->LogFormat("sp1 = %f, sp2 = %f, sp3 = %f\n", static_cast<double>(sp[0]), static_cast<double>(sp[1]),
                          static_cast<double>(sp[2]));
    int first = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(sp[k]) > std::fabs(sp[first]))
            first = k;
    const float sign = sp[first] < 0.0f ? -1.0f : 1.0f;
    for (int c = 0; c < 3; ++c)
        axis1[c] = sign * u[first][c];
    const int second = (first + 1) % 3;
    for (int c = 0; c < 3; ++c)
        axis2[c] = u[second][c];

    // Side of every vertex along the second axis, then the area of the
    // triangles wholly on either side.
    std::vector<uint8_t> positive(static_cast<size_t>(count));
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        const float d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
        positive[i] = Dot(d, axis2) > 0.0f ? 1 : 0;
    }
    int positiveCount = 0;
    int negativeCount = 0;
    float positiveArea = 0.0f;
    float negativeArea = 0.0f;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        const int sides = positive[static_cast<size_t>(tri.i0)] + positive[static_cast<size_t>(tri.i1)] +
                          positive[static_cast<size_t>(tri.i2)];
        if (sides != 0 && sides != 3)
            continue;
        const float area = TriangleArea(mesh.m_vPoints[static_cast<size_t>(tri.i0)],
                                        mesh.m_vPoints[static_cast<size_t>(tri.i1)],
                                        mesh.m_vPoints[static_cast<size_t>(tri.i2)]);
        if (sides == 3) {
            ++positiveCount;
            positiveArea += area;
        } else {
            ++negativeCount;
            negativeArea += area;
        }
    }
    m_pMonitor->LogFormat("tot: %d, pos: %d, area = %.1f, neg: %d, area = %.1f\n", mesh.GetNumTriangles(),
                          positiveCount, static_cast<double>(positiveArea), negativeCount,
                          static_cast<double>(negativeArea));
    if (negativeArea > positiveArea)
        for (int c = 0; c < 3; ++c)
            axis2[c] = -axis2[c];
    axis3[0] = axis1[1] * axis2[2] - axis1[2] * axis2[1];
    axis3[1] = axis1[2] * axis2[0] - axis1[0] * axis2[2];
    axis3[2] = axis1[0] * axis2[1] - axis1[1] * axis2[0];
    return 0;
}

int CORVARegiMatching::ComputePrincipalAxesTransform(CObjTriMesh& nominal, CObjTriMesh& measured, float* rotation,
                                                     float* translation)
{
    float nc[3], n1[3], n2[3], n3[3];
    float mc[3], m1[3], m2[3], m3[3];
    if (ComputePrincipalFrame(nominal, nc, n1, n2, n3) != 0 || ComputePrincipalFrame(measured, mc, m1, m2, m3) != 0)
        return -1;
    m_MathCore.ComputeTransformBetweenFrames(mc, nc, m1, n1, m2, n2, m3, n3, rotation, translation);
    return 0;
}

int CORVARegiMatching::PreRegisterByPrincipalAxes(const std::vector<CORVAObject*>& nominals,
                                                  const std::vector<CORVAObject*>& measured)
{
    if (nominals.empty() || measured.empty())
        return NoPairs;
    for (const std::vector<CORVAObject*>* side : {&nominals, &measured})
        for (const CORVAObject* object : *side)
            if (!object || object->GetKind() != kKindTriMesh)
                return NoPairs;
    // One mesh per side: the single mesh, or a temporary merge.
    auto single = [](const std::vector<CORVAObject*>& objects, std::unique_ptr<CObjTriMesh>& merged) -> CObjTriMesh* {
        if (objects.size() == 1)
            return static_cast<CObjTriMesh*>(objects.front());
        std::vector<CObjTriMesh*> meshes;
        for (CORVAObject* object : objects)
            meshes.push_back(static_cast<CObjTriMesh*>(object));
        merged = std::make_unique<CObjTriMesh>();
        return CORVAMeshFunc().MergeMeshes(meshes, *merged) == 0 ? merged.get() : nullptr;
    };
    std::unique_ptr<CObjTriMesh> mergedNominal;
    std::unique_ptr<CObjTriMesh> mergedMeasured;
    CObjTriMesh* nominal = single(nominals, mergedNominal);
    CObjTriMesh* one = single(measured, mergedMeasured);
    float R[9];
    float t[3];
    if (!nominal || !one || ComputePrincipalAxesTransform(*nominal, *one, R, t) != 0)
        return -1;
    m_pDoc->BeginUndoStep("Pre-Registration");
    for (CORVAObject* object : measured)
        ReplaceByTransformedMesh(static_cast<CObjTriMesh*>(object), t, R, "Pre-Registrated");
    return 0;
}
