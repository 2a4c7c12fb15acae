// How sensitive the rotation-axis calibration is to errors of the fitted
// cylinders: the axis is recomputed from disturbed copies of eight nominal
// cylinders, and a test point turned by 0°, 45° and 90° with the disturbed
// axis is compared with where the nominal axis puts it.

#include <cmath>
#include <memory>
#include <string>

#include "core/CORVAMonitor.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "platform/Services.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROCalibration.h"
#include "scanners/velkor/CRivIRORotCalibration.h"
#include "scanners/velkor/CRivIRORotScanning.h"

namespace {

// Base and top centres of the nominal cylinders, in slot order (camera
// coordinates, mm): one cylinder standing tilted on the table, 45° apart.
constexpr float NominalCylinders[CRivIRORotCalibration::StandardScanCount][6] = {
    {-8.865494f, -9.2548f, 1.002372f, -8.835357f, -18.520973f, 17.07896f},
    {-8.837365f, -8.599078f, 0.473946f, -8.343131f, -18.576395f, 18.425663f},
    {-8.548533f, -8.639306f, 0.977216f, -7.547555f, -18.568977f, 18.625076f},
    {-8.264974f, -8.324898f, 0.348651f, -6.949493f, -18.49585f, 17.538767f},
    {-8.000045f, -8.869739f, 0.714295f, -6.922087f, -18.41728f, 15.913605f},
    {-8.080662f, -9.139672f, 0.475573f, -7.429127f, -18.376719f, 14.688331f},
    {-8.38131f, -9.146255f, 0.143425f, -8.186482f, -18.381325f, 14.506528f},
    {-8.699339f, -8.967457f, 0.009673f, -8.77944f, -18.43307f, 15.494395f},
};

constexpr int Simulations = 1000;
constexpr int Levels = 11;
// One level's bounds: 0.05° of axis tilt (in radians), 0.01 mm of shift and
// of radius error.
constexpr float TiltStep = 0.0008726647f;
constexpr float ShiftStep = 0.01f;
constexpr float RawMax = static_cast<float>(CORVARandom::RawMax);

float Draw() { return static_cast<float>(CORVARandom::NextRaw()); }

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

std::unique_ptr<CObjCylinder> MakeNominal(int slot)
{
    float base[3], top[3];
    CRivIRORotCalibration::GetNominalCylinder(slot, base, top);
    auto cylinder = std::make_unique<CObjCylinder>(0);
    cylinder->SetBaseCenter(base[0], base[1], base[2]);
    cylinder->SetTopCenter(top[0], top[1], top[2]);
    cylinder->SetRadius(CRivIRORotCalibration::NominalRadius);
    cylinder->ComputeBoundingBox();
    return cylinder;
}

}   // namespace

void CRivIRORotCalibration::GetNominalCylinder(int slot, float base[3], float top[3])
{
    const int s = slot < 0 || slot >= StandardScanCount ? 0 : slot;
    for (int k = 0; k < 3; ++k) {
        base[k] = NominalCylinders[s][k];
        top[k] = NominalCylinders[s][3 + k];
    }
}

CRivIRORotCalibration::ValidationTables CRivIRORotCalibration::ValidateByCylinderErrors()
{
    CRivIRORotScanning rotation;
    CRivIROCalibration perturbation;
    orvena::platform::WaitCursor wait;
    if (m_pMonitor)
        m_pMonitor->m_bLogging = false;
    CORVARandom::SeedGenerator(1);

    CloseCompareTool();
    SetScanCount(0);
    std::unique_ptr<CObjCylinder> nominal[StandardScanCount];
    for (int k = 0; k < StandardScanCount; ++k) {
        nominal[k] = MakeNominal(k);
        cylinders.push_back(MakeNominal(k));
    }
    ComputeRotationAxis(calibration->RotMatrix, calibration->RotOrigin);
    calibration->rotValid = 1;

    // The nominal set made exact for that axis: every cylinder the first one
    // turned by its table angle.
    for (int k = 1; k < StandardScanCount; ++k) {
        *nominal[k] = *nominal[0];
        rotation.RotateCylinder(*nominal[k], static_cast<float>(k * 45) * 3.1415927f / 180.0f);
    }

    // A test point, moved 5 mm further from the axis.
    const float P[3] = {-13.0f, -11.0f, 11.0f};
    const float axisPoint[3] = {calibration->RotOrigin[0], calibration->RotOrigin[1], calibration->RotOrigin[2]};
    const float axisDirection[3] = {calibration->RotMatrix[2], calibration->RotMatrix[5], calibration->RotMatrix[8]};
    float parameter = 0.0f;
    float foot[3];
    m_pMathCore->ProjectPointOnLine(P, axisPoint, axisDirection, &parameter, foot);
    const float axisDistance = Distance(P, foot);
    float moved[3];
    for (int k = 0; k < 3; ++k)
        moved[k] = P[k] + 5.0f * (P[k] - foot[k]) / axisDistance;

    const float angles[3] = {0.0f, 0.7853982f, 1.5707964f};
    float nominalPoints[3][3];
    for (int a = 0; a < 3; ++a) {
        float R[9], t[3];
        rotation.ComputeRotation(angles[a], R, t);
        m_pMathCore->InverseTransformPoint(moved, nominalPoints[a], R, t);
    }

    float direction[3];
    nominal[0]->GetUnitDirection(direction[0], direction[1], direction[2]);
    const float L = std::sqrt(direction[1] * direction[1] + direction[2] * direction[2]);

    ValidationTables tables;
    std::string rows1 = CRivIROCalibration::ValidationHeader;
    std::string rows2 = CRivIROCalibration::ValidationHeader;
    for (int i = 0; i < Levels; ++i) {
        const float level = static_cast<float>(i);
        CRivIROCalibration::ValidationLevel d1, d2;
        for (int simulation = 0; simulation < Simulations; ++simulation) {
            // The radius error, scaled so that lowering the ends by it moves
            // the axis as a radius error of that size would.
            const float e = L * (Draw() / RawMax - 0.5f) * 0.02f * level / std::fabs(direction[1]);
            for (int k = 0; k < StandardScanCount; ++k) {
                const float x = Draw() * level * TiltStep / RawMax;
                const float s = Draw() * ShiftStep * level / RawMax;
                perturbation.PerturbCylinder(*nominal[k], x, s, e, *cylinders[static_cast<size_t>(k)]);
            }
            ComputeRotationAxis(calibration->RotMatrix, calibration->RotOrigin);

            float turned[3][3];
            for (int a = 0; a < 3; ++a) {
                float R[9], t[3];
                rotation.ComputeRotation(angles[a], R, t);
                m_pMathCore->TransformPoint(nominalPoints[a], turned[a], R, t);
            }
            d1.Add(simulation, Distance(turned[0], turned[1]));
            d2.Add(simulation, Distance(turned[1], turned[2]));
        }
        const float bound = ShiftStep * level;
        rows1 += d1.Row(i + 1, 0.05f * level, bound, bound, Simulations);
        rows2 += d2.Row(i + 1, 0.05f * level, bound, bound, Simulations);
    }

    if (m_pMonitor) {
        m_pMonitor->m_bLogging = true;
        m_pMonitor->Log("*** Rot Validierung ***\n");
        m_pMonitor->LogFormat("Anzahl Simulationen: %d\n", Simulations);
        m_pMonitor->Log("Abstand 00 --> 45:\n");
        m_pMonitor->Log(rows1);
        m_pMonitor->Log("\nAbstand 45 --> 90:\n");
        m_pMonitor->Log(rows2);
        m_pMonitor->LogFormat("Abstand 00 -> Rotationsachse = %f\n", static_cast<double>(axisDistance));
    }
    tables.d1 = std::move(rows1);
    tables.d2 = std::move(rows2);
    tables.axisDistance = axisDistance;
    return tables;
}
