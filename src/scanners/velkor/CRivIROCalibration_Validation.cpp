// How sensitive the XY calibration is to errors of the fitted cylinders:
// from a fixed nominal set of six cylinders, 11 error levels of 1000
// recalibrations each from randomly disturbed copies, reporting the maximum
// and mean of distances between points that should coincide (or of angles
// between directions that should agree). The draws come from the program's
// generator seeded with 1, in a fixed order, so a run's tables are the same
// every time. Logging is off during the simulations and on at the end.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CObjCylinder.h"
#include "platform/Services.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROCalibration.h"
#include "scanners/velkor/CRivIROScanning.h"

namespace {

constexpr int kSimulations = 1000;
// Levels run from 0 to 10 and scale the bounds below: level 0 disturbs nothing and shows the
// rounding error alone, level 10 allows 0.5 degrees of tilt and 0.1 mm of length error.
constexpr int kLevels = 11;
constexpr float kRadToDeg = 57.295776f;
// One level's tilt bound: 0.05 degrees in radians.
constexpr float kTiltStep = 0.0008726647f;
// One level's shift, height and radius bound (mm).
constexpr float kLengthStep = 0.01f;
constexpr float kRawMax = static_cast<float>(CORVARandom::RawMax);

constexpr float kNominalRadius = 5.474685f;
// Base and top centre of the nominal X1, X2, Y1, Y2, X3, Y3 (camera coordinates).
constexpr float kNominal[CRivIROCalibration::SlotCount][2][3] = {
    {{-15.844666f, -7.07119f, 7.304985f}, {-1.257355f, -6.946664f, 6.874115f}},
    {{-15.846606f, -7.082323f, 7.248446f}, {-1.274007f, -6.990686f, 6.8028f}},
    {{-8.809399f, -12.613664f, 6.668118f}, {-8.81659f, -1.2046f, 6.761733f}},
    {{-8.814812f, -12.617104f, 6.703812f}, {-8.821797f, -1.20802f, 6.790402f}},
    {{-15.833447f, -7.064949f, 3.205715f}, {-1.287221f, -6.940539f, 2.808686f}},
    {{-8.940361f, -12.603986f, 2.588528f}, {-8.923656f, -1.19286f, 2.704908f}},
};

// Every call advances the one shared generator, so adding, dropping or reordering a draw changes
// the numbers after it and with them the tables.
float Draw() { return static_cast<float>(CORVARandom::NextRaw()); }

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The order is that of the calibration's slots, since the callers pair both by index; the vector
// owns the cylinders.
std::vector<std::unique_ptr<CObjCylinder>> MakeNominalCylinders()
{
    std::vector<std::unique_ptr<CObjCylinder>> nominal;
    for (const auto& ends : kNominal) {
        auto c = std::make_unique<CObjCylinder>(0);
        c->SetBaseCenter(ends[0][0], ends[0][1], ends[0][2]);
        c->SetTopCenter(ends[1][0], ends[1][1], ends[1][2]);
        c->SetRadius(kNominalRadius);
        c->ComputeBoundingBox();
        nominal.push_back(std::move(c));
    }
    return nominal;
}

// Mᵀ·v for a row-by-row matrix: a scanner direction in camera coordinates.
void ToCamera(const CORVAMathCore& math, const float* matrix, const float* v, float* out)
{
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    math.InverseTransformPoint(v, out, matrix, zero);
}

}   // namespace

void CRivIROCalibration::ValidationLevel::Add(int simulation, float value)
{
    // Simulation 0 starts the level from its own value, so the first call must pass 0 and no
    // earlier contents matter.
    if (simulation == 0) {
        max = value;
        sum = value;
    } else {
        if (value > max)
            max = value;
        sum += value;
    }
}

std::string CRivIROCalibration::ValidationLevel::Row(int nr, float tilt, float shift, float radius,
                                                     int simulations) const
{
    return StrPrintf("%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\n", nr, tilt, shift, radius, max,
                     sum / static_cast<float>(simulations));
}

// Shifts the middle of the nominal axis, leans the axis about it and drops the nominal ends onto
// the new line, so the target keeps nearly the nominal length.
void CRivIROCalibration::PerturbCylinder(const CObjCylinder& nominal, float tilt, float shift, float radiusError,
                                         CObjCylinder& target)
{
    float d[3];
    nominal.GetUnitDirection(d[0], d[1], d[2]);
    float u[3];
    for (float& c : u)
        c = Draw() / kRawMax;
    m_MathCore.Normalize(u[0], u[1], u[2]);
    float m[3];
    for (int k = 0; k < 3; ++k)
        m[k] = 0.5f * (nominal.m_fBaseCenter[k] + nominal.m_fTopCenter[k]) + shift * u[k];

    // A random direction across the axis (drawn again until it is not zero).
    float w[3];
    do {
        for (float& c : w)
            c = Draw() / kRawMax;
        float t = 0.0f;
        float foot[3];
        // foot is the point of the axis line nearest to w, so w minus foot stands at right angles
        // to d. If the draw lies on the axis nothing is left, Normalize reports that with a
        // nonzero result and three new numbers are drawn.
        m_MathCore.ProjectPointOnLine(w, m, d, &t, foot);
        for (int k = 0; k < 3; ++k)
            w[k] -= foot[k];
    } while (m_MathCore.Normalize(w[0], w[1], w[2]) != 0);

    const float t = std::atan(tilt);
    float tilted[3];
    // d and w are unit vectors at right angles, so the sum leans from d towards w by the angle
    // whose tangent is t; its length is no longer 1 unless t is 0, hence the second Normalize.
    for (int k = 0; k < 3; ++k)
        tilted[k] = d[k] + t * w[k];
    m_MathCore.Normalize(tilted[0], tilted[1], tilted[2]);
    m_pMonitor->LogFormat("Soll = %f, Ist = %f\n", tilt, m_MathCore.AngleBetweenVectors(d, tilted));

    target.SetRadius(nominal.GetRadius() + radiusError);
    float param = 0.0f;
    float base[3], top[3];
    m_MathCore.ProjectPointOnLine(nominal.m_fBaseCenter, m, tilted, &param, base);
    m_MathCore.ProjectPointOnLine(nominal.m_fTopCenter, m, tilted, &param, top);
    // The axis goes down in camera z by what the radius grows, so the top of the surface stays
    // about where it was: with an error of 0.05 the radius becomes 5.524685 and the axis drops
    // 0.05. A negative error raises it.
    target.SetBaseCenter(base[0], base[1], base[2] - radiusError);
    target.SetTopCenter(top[0], top[1], top[2] - radiusError);
    target.ComputeBoundingBox();
}

namespace {

// The common start of both validations: logging off, the generator seeded,
// the slots filled with copies of the nominal cylinders and the nominal
// calibration in the record.
std::vector<std::unique_ptr<CObjCylinder>> StartValidation(CRivIROCalibration& calibration)
{
    // Both validations switch this back on before they report; a return added in between would
    // leave logging off.
    calibration.m_pMonitor->m_bLogging = false;
    CORVARandom::SeedGenerator(1);
    std::vector<std::unique_ptr<CObjCylinder>> nominal = MakeNominalCylinders();
    for (int k = 0; k < CRivIROCalibration::SlotCount; ++k) {
        CObjCylinder*& slot = calibration.cylinders[static_cast<size_t>(k)];
        // Deleting null does nothing, so empty slots are fine. The slots get their own copies
        // because the runs overwrite them while the nominal set must stay unchanged.
        delete slot;
        slot = new CObjCylinder(0);
        *slot = *nominal[static_cast<size_t>(k)];
    }
    // Precondition: calibration points to a record. Its XY arrays are rewritten here and by every
    // Recalibrate.
    VelkorCalibrationData& record = *calibration.calibration;
    calibration.AlignCylinderPairs();
    calibration.ComputeCalibration(record.XTrans, record.YTrans, record.CamTrans, record.Matrix, record.Origin);
    record.xyValid = 1;
    return nominal;
}

void Recalibrate(CRivIROCalibration& calibration)
{
    VelkorCalibrationData& record = *calibration.calibration;
    calibration.AlignCylinderPairs();
    calibration.ComputeCalibration(record.XTrans, record.YTrans, record.CamTrans, record.Matrix, record.Origin);
}

}   // namespace

// One scanner point, looked at from different raster positions, should come back to the same place
// through a good calibration. So the nominal calibration gives its camera coordinates, each
// simulation disturbs the cylinders, recalibrates and maps them back, and the gaps between the
// results are the error.
void CRivIROCalibration::ValidateByCylinderErrors()
{
    orvena::platform::WaitCursor wait;
    const std::vector<std::unique_ptr<CObjCylinder>> nominal = StartValidation(*this);
    VelkorCalibrationData& record = *calibration;
    CRivIROScanning scanning;

    // The test point in camera coordinates as the nominal calibration sees
    // it at three raster positions, and 5 mm up the camera move.
    const float p[3] = {4.0f, -5.0f, -3.0f};
    // The transform works in place, so each position starts from its own copy of p. This has to
    // come before the first Recalibrate, while the nominal calibration still stands.
    float q00[3] = {p[0], p[1], p[2]}, q10[3] = {p[0], p[1], p[2]}, q01[3] = {p[0], p[1], p[2]};
    scanning.InverseTransformPointAtRaster(q00, 0, 0);
    scanning.InverseTransformPointAtRaster(q10, 1, 0);
    scanning.InverseTransformPointAtRaster(q01, 0, 1);
    float qTop[3];
    for (int k = 0; k < 3; ++k)
        qTop[k] = p[k] + 5.0f * record.CamTrans[k];
    scanning.InverseTransformPointAtRaster(qTop, 0, 0);

    std::string tables[3];
    for (int i = 0; i < kLevels; ++i) {
        const float level = static_cast<float>(i);
        ValidationLevel stats[3];
        for (int n = 0; n < kSimulations; ++n) {
            // Drawn once per simulation, so all six cylinders share one radius error of either
            // sign: at level 10 it lies within 0.1 mm of zero. Tilt and shift below are drawn per
            // cylinder and start at 0.
            const float e = (Draw() / kRawMax - 0.5f) * 0.02f * level;
            for (int k = 0; k < SlotCount; ++k) {
                const float x = Draw() * level * kTiltStep / kRawMax;
                const float s = Draw() * kLengthStep * level / kRawMax;
                // Starts from the nominal cylinder each time, so errors do not pile up over the
                // simulations.
                PerturbCylinder(*nominal[static_cast<size_t>(k)], x, s, e, *cylinders[static_cast<size_t>(k)]);
            }
            Recalibrate(*this);

            float a[3] = {q00[0], q00[1], q00[2]}, b[3] = {q10[0], q10[1], q10[2]};
            float c[3] = {q01[0], q01[1], q01[2]}, d[3] = {qTop[0], qTop[1], qTop[2]};
            scanning.TransformPointAtRaster(a, 0, 0);
            scanning.TransformPointAtRaster(b, 1, 0);
            scanning.TransformPointAtRaster(c, 0, 1);
            scanning.TransformPointAtRaster(d, 0, 0);
            // Taken off with the recalibrated camera move, not the nominal one, so an error in
            // that direction shows in the distance.
            for (int k = 0; k < 3; ++k)
                d[k] -= 5.0f * record.CamTrans[k];
            stats[0].Add(n, Distance(a, b));
            stats[1].Add(n, Distance(a, c));
            stats[2].Add(n, Distance(a, d));
        }
        // Level i goes to row i + 1; row 11 shows 0.5000 degrees of tilt and 0.1000 mm for both
        // shift and radius.
        for (int t = 0; t < 3; ++t)
            tables[t] += stats[t].Row(i + 1, level * kRadToDeg * kTiltStep, kLengthStep * level, kLengthStep * level,
                                      kSimulations);
    }

    m_pMonitor->m_bLogging = true;
    m_pMonitor->Log("*** XY Validierung ***\n");
    m_pMonitor->LogFormat("Anzahl Simulationen: %d\n", kSimulations);
    const char* const titles[3] = {"Abstand 0-0 --> 1-0:\n", "\nAbstand 0-0 --> 0-1:\n",
                                   "\nAbstand 0-0 --> 0-0 oben:\n"};
    m_vValidationTables.clear();
    for (int t = 0; t < 3; ++t) {
        m_pMonitor->Log(titles[t]);
        m_pMonitor->Log(ValidationHeader);
        m_pMonitor->Log(tables[t]);
        m_vValidationTables.push_back(tables[t]);
    }
}

// Disturbs height alone: both ends of a cylinder move by the same amount in camera z, so radius
// and axis direction stay nominal. Measured are one distance and the angles by which the X, Y and
// camera moves turn from their nominal directions.
void CRivIROCalibration::ValidateByHeightErrors()
{
    orvena::platform::WaitCursor wait;
    const std::vector<std::unique_ptr<CObjCylinder>> nominal = StartValidation(*this);
    VelkorCalibrationData& record = *calibration;
    CRivIROScanning scanning;
    const float deltaX = m_pApp ? m_pApp->m_Settings.m_RivIRO.m_fDeltaX : 0.0f;
    const float deltaY = m_pApp ? m_pApp->m_Settings.m_RivIRO.m_fDeltaY : 0.0f;

    // The record's step and camera directions, in camera coordinates.
    auto directions = [&](float* x, float* y, float* c) {
        const float xs[3] = {record.XTrans[0] / deltaX, record.XTrans[1] / deltaX, record.XTrans[2] / deltaX};
        const float ys[3] = {record.YTrans[0] / deltaY, record.YTrans[1] / deltaY, record.YTrans[2] / deltaY};
        // Compared in camera coordinates because the matrix is itself recomputed by every
        // simulation, so the scanner axes would differ from one to the next.
        ToCamera(m_MathCore, record.Matrix, xs, x);
        ToCamera(m_MathCore, record.Matrix, ys, y);
        ToCamera(m_MathCore, record.Matrix, record.CamTrans, c);
    };
    float xN[3], yN[3], cN[3];
    directions(xN, yN, cN);
    m_pMonitor->Log("\n");

    // 38 mm along Y at (0, 0) against the origin two Y steps away.
    const float offset[3] = {0.0f, 38.0f, 0.0f};
    // Both points are brought to camera coordinates under the nominal calibration; later the
    // offset is taken off the first, so under an unchanged calibration both return to the origin
    // and their distance is 0 up to rounding.
    float q1[3] = {offset[0], offset[1], offset[2]};
    float q2[3] = {0.0f, 0.0f, 0.0f};
    scanning.InverseTransformPointAtRaster(q1, 0, 0);
    scanning.InverseTransformPointAtRaster(q2, 0, 2);

    std::string tables[4];
    for (int f = 1; f <= kLevels; ++f) {
        const float h = kLengthStep * static_cast<float>(f - 1);
        ValidationLevel stats[4];
        for (int n = 0; n < kSimulations; ++n) {
            // Draws kept where the cylinder-error run draws the radius and tilt,
            // unused here.
            (void)Draw();
            for (int k = 0; k < SlotCount; ++k) {
                (void)Draw();
                // One draw per cylinder, between 0 and 0.01 mm times f - 1, so up to 0.1 mm at f =
                // 11 and none at f = 1.
                const float delta = Draw() * static_cast<float>(f - 1) * kLengthStep / kRawMax;
                const CObjCylinder& from = *nominal[static_cast<size_t>(k)];
                CObjCylinder& to = *cylinders[static_cast<size_t>(k)];
                to.SetBaseCenter(from.m_fBaseCenter[0], from.m_fBaseCenter[1], from.m_fBaseCenter[2] + delta);
                to.SetTopCenter(from.m_fTopCenter[0], from.m_fTopCenter[1], from.m_fTopCenter[2] + delta);
            }
            Recalibrate(*this);

            float x[3], y[3], c[3];
            directions(x, y, c);
            float a[3] = {q1[0], q1[1], q1[2]}, b[3] = {q2[0], q2[1], q2[2]};
            scanning.TransformPointAtRaster(a, 0, 0);
            for (int k = 0; k < 3; ++k)
                a[k] -= offset[k];
            scanning.TransformPointAtRaster(b, 0, 2);
            stats[0].Add(n, Distance(a, b));
            stats[1].Add(n, m_MathCore.AngleBetweenVectors(x, xN) * kRadToDeg);
            stats[2].Add(n, m_MathCore.AngleBetweenVectors(y, yN) * kRadToDeg);
            stats[3].Add(n, m_MathCore.AngleBetweenVectors(c, cN) * kRadToDeg);
        }
        // f starts at 1 and is the row number itself; the tilt and radius columns are 0, and the
        // height bound stands in the shift column.
        for (int t = 0; t < 4; ++t)
            tables[t] += stats[t].Row(f, 0.0f, h, 0.0f, kSimulations);
    }

    m_pMonitor->m_bLogging = true;
    m_pMonitor->Log("*** XY Validierung ***\n");
    m_pMonitor->LogFormat("Anzahl Simulationen: %d\n", kSimulations);
    const char* const titles[4] = {"\nAbstand 0-0 --> 0-2:\n", "\nWinkel X-Verschieberichtung [°]:\n",
                                   "\nWinkel Y-Verschieberichtung [°]:\n", "\nWinkel Kamera Verschieberichtung [°]:\n"};
    // Replaces the tables of whichever validation ran before; this run leaves four, in the order
    // of the titles.
    m_vValidationTables.clear();
    for (int t = 0; t < 4; ++t) {
        m_pMonitor->Log(titles[t]);
        m_pMonitor->Log(ValidationHeader);
        m_pMonitor->Log(tables[t]);
        m_vValidationTables.push_back(tables[t]);
    }
}
