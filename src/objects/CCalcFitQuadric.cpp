/*
 * Evaluates a quadratic height patch and samples it as a grid of points in space. The calculator
 * reads origin, axis, size and coefficients through bound pointers at each call, so later changes
 * to those values take effect without rebinding. SampleToObject gets each height from GetHeight
 * and carries it into space along the frame built from the axis.
 */
#include "objects/CCalcFitQuadric.h"

#include "objects/CObjPointCloud.h"
#include "objects/PrimitiveObjectUtils.h"

CCalcFitQuadric::CCalcFitQuadric() : m_pOrigin(nullptr), m_pAxis(nullptr), m_pSize(nullptr), m_pCoefficients(nullptr) {}

CCalcFitQuadric::CCalcFitQuadric(float* origin, float* axis, float* size, float* coefficients)
    : m_pOrigin(origin), m_pAxis(axis), m_pSize(size), m_pCoefficients(coefficients)
{
}

CCalcFitQuadric::~CCalcFitQuadric() = default;

float CCalcFitQuadric::GetHeight(float u, float v) const
{
    const float* c = m_pCoefficients;
    // There is no constant term, so h(0, 0) = 0 and the patch passes through the origin point.
    return c[0] * u * u + c[1] * u * v + c[2] * v * v + c[3] * u + c[4] * v;
}

void CCalcFitQuadric::SampleToObject(int nu, int nv, CObjPointCloud* cloud) const
{
    if (!cloud)
        return;
    // An owning cloud's points would be lost, not freed, by RemoveAllPoints.
    if (cloud->OwnsPoints())
        for (CORVAPoint* point : cloud->m_vPoints)
            delete point;
    // Runs even when nu or nv is 0 or less; the loops then add nothing and the cloud stays empty.
    cloud->RemoveAllPoints();
    float eu[3], ev[3], ew[3];
    orvena::objects::GetFrameRows(m_pAxis, eu, ev, ew);
    const float width = m_pSize[0];
    const float length = m_pSize[1];
    // A single row would divide by zero; it samples the middle line instead.
    const float stepU = nu > 1 ? width / static_cast<float>(nu - 1) : 0.0f;
    // The grid is centred on the origin: length 10 and nv = 3 give step 5 and start 5, so v runs
    // -5, 0, 5.
    const float stepV = nv > 1 ? length / static_cast<float>(nv - 1) : 0.0f;
    const float startU = nu > 1 ? width / 2.0f : 0.0f;
    const float startV = nv > 1 ? length / 2.0f : 0.0f;
    for (int i = 0; i < nu; ++i) {
        const float u = stepU * static_cast<float>(i) - startU;
        for (int j = 0; j < nv; ++j) {
            const float v = stepV * static_cast<float>(j) - startV;
            const float h = GetHeight(u, v);
            cloud->AddNewPoint(m_pOrigin[0] + u * eu[0] + v * ev[0] + h * ew[0],
                               m_pOrigin[1] + u * eu[1] + v * ev[1] + h * ew[1],
                               m_pOrigin[2] + u * eu[2] + v * ev[2] + h * ew[2]);
        }
    }
}
