// The fillet experiments of CORVAFeatureDetection: fillet end points on an
// ordered profile from smoothing B-spline fits, the theoretical edge where
// the tangents at both end points meet, and the text files they append to in
// the user's data folder.

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "core/CMathVector.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "fitting/CRegMathCore.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "registration/features/CORVAFeatureDetection.h"

namespace {

constexpr int kPolylineMode = 5;
constexpr float kEndPointSize = 8.0f;
// Curvature samples of the two experiments.
constexpr int kTheoreticalEdgeSamples = 1000;
constexpr int kFilletSamples = 200;
// Points of the re-sampled first curve of the theoretical edge.
constexpr int kResamplePoints = 100;
// Smoothing weight of the working curve whose normal equations are written.
constexpr double kDumpWeight = 0.001;
constexpr int kCubic = 3;

// The user's data folder, made when it is missing (a failure shows when a
// file is written there).
std::filesystem::path DataFolder()
{
    const std::filesystem::path folder = orvena::platform::Env().UserDataFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// Appends one line to the named file in the user's data folder; false (and
// a log line) when it could not be written.
bool AppendToDataFile(CORVAMonitor* monitor, const char* name, const std::string& line)
{
    const std::filesystem::path path = DataFolder() / name;
    FILE* file = std::fopen(path.string().c_str(), "a");
    bool written = file && std::fputs(line.c_str(), file) >= 0;
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written && monitor)
        monitor->LogFormat("%s not written\n", path.string().c_str());
    return written;
}

template <class T>
T* AddBeside(CORVADoc& doc, CObjPointCloud& profile, T* object, const char* status)
{
    doc.AddObject(&profile, object, 1);
    object->SetStatus(status);
    return object;
}

struct CurvePoint {
    double position[3];
    double tangent[3];   // C′(t), not normalised
};

CurvePoint PointAndTangent(CObjBSplineCurve& curve, double t)
{
    CMathVector position(3), tangent(3);
    curve.GetCalculator().EvaluatePointAndTangent(t, position, tangent);
    CurvePoint c;
    for (int k = 0; k < 3; ++k) {
        c.position[k] = position.GetData()[k];
        c.tangent[k] = tangent.GetData()[k];
    }
    return c;
}

CObjLine* TangentLine(const CurvePoint& c)
{
    auto* line = new CObjLine(0);
    line->SetStartPoint(static_cast<float>(c.position[0]), static_cast<float>(c.position[1]),
                        static_cast<float>(c.position[2]));
    line->SetEndPoint(static_cast<float>(c.position[0] + c.tangent[0]),
                      static_cast<float>(c.position[1] + c.tangent[1]),
                      static_cast<float>(c.position[2] + c.tangent[2]));
    line->ComputeBoundingBox();
    return line;
}

void AddPoint(CObjPointCloud& cloud, const double p[3])
{
    cloud.AddNewPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

// Chord-length parameter on the profile polyline of the foot of p on its
// nearest segment (the first of equally near ones); -1 when the profile has
// no length.
double ChordParameterOnProfile(const CObjPointCloud& profile, const CORVAMathCore& math, const double p[3])
{
    const int n = profile.GetNumPoints();
    CMathVector params(n);
    if (profile.ComputeChordParameters(params) != 0)
        return -1.0;
    const float q[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    double best = std::numeric_limits<double>::infinity();
    double parameter = -1.0;
    for (int i = 0; i + 1 < n; ++i) {
        const CORVAPoint* a = profile.GetPoint(i);
        const CORVAPoint* b = profile.GetPoint(i + 1);
        const float A[3] = {a->x, a->y, a->z};
        const float B[3] = {b->x, b->y, b->z};
        float s = 0.0f, foot[3];
        const double d2 = math.SquaredDistancePointSegment(q, A, B, &s, foot);
        if (d2 < best) {
            best = d2;
            const double ti = params.GetData()[i], tj = params.GetData()[i + 1];
            parameter = ti + s * (tj - ti);
        }
    }
    return parameter;
}

}   // namespace

void CORVAFeatureDetection::FitTheoreticalEdge(CObjPointCloud& profile, float sigma)
{
    CORVADoc* doc = m_pDoc ? m_pDoc : GetAfxObject()->m_pDoc;
    if (!doc)
        return;
    auto sampling = std::make_unique<CObjBSplineCurve>(0);
    if (sampling->GetCalculator().FitSmoothingToTolerance(profile, kCubic, sigma / 5.0) != 0) {
        if (m_pMonitor)
            m_pMonitor->LogString("Fitting the sampling curve failed\n");
        return;
    }
    sampling->ComputeBoundingBox();
    CObjBSplineCurve* first = AddBeside(*doc, profile, sampling.release(), "Fitted B-Spline curve (sampling)");
    auto* sample = new CObjPointCloud(0, 1);
    first->GetCalculator().SampleToObject(kResamplePoints, *sample);
    AddBeside(*doc, profile, sample, "Sample Cloud");
    auto analysis = std::make_unique<CObjBSplineCurve>(0);
    if (analysis->GetCalculator().FitSmoothingToTolerance(*sample, kCubic, sigma) != 0) {
        if (m_pMonitor)
            m_pMonitor->LogString("Fitting the analysis curve failed\n");
        return;
    }
    analysis->ComputeBoundingBox();
    CObjBSplineCurve* curve = AddBeside(*doc, profile, analysis.release(), "Fitted B-Spline curve (analyze)");
    double peak = 0.0, before = 0.0, after = 0.0;
    if (curve->GetCalculator().FindCurvaturePeak(kTheoreticalEdgeSamples, peak, before, after) != 0)
        return;
    const CurvePoint start = PointAndTangent(*curve, before);
    const CurvePoint end = PointAndTangent(*curve, after);
    AddBeside(*doc, profile, TangentLine(start), "Tangent1");
    AddBeside(*doc, profile, TangentLine(end), "Tangent2");
    double edge[3];
    CRegMathCore().GetClosestLinesMidpoint(start.position, start.tangent, end.position, end.tangent, edge);
    AppendToDataFile(m_pMonitor, "theoedge.xyz", NumericLocale::Format("%lf  %lf  %lf\n", edge[0], edge[1], edge[2]));
    auto* points = new CObjPointCloud(0, 1);
    AddPoint(*points, start.position);
    AddPoint(*points, edge);
    AddPoint(*points, end.position);
    points->ComputeBoundingBox();
    AddBeside(*doc, profile, points, "Fillet End Points");
    points->SetPointSize(kEndPointSize);
    points->SetDisplayMode(kPolylineMode);
}

void CORVAFeatureDetection::FindFilletEndPoints(CObjPointCloud& profile, int p, float sigma)
{
    CORVADoc* doc = m_pDoc ? m_pDoc : GetAfxObject()->m_pDoc;
    if (!doc)
        return;
    auto fitted = std::make_unique<CObjBSplineCurve>(0);
    if (fitted->GetCalculator().FitSmoothing(profile, p, kCubic, sigma) != 0) {
        if (m_pMonitor)
            m_pMonitor->LogString("Fitting the smoothing curve failed\n");
        return;
    }
    fitted->ComputeBoundingBox();
    CObjBSplineCurve* curve = AddBeside(*doc, profile, fitted.release(), "Fitted B-Spline curve");
    double peak = 0.0, before = 0.0, after = 0.0;
    if (curve->GetCalculator().FindCurvaturePeak(kFilletSamples, peak, before, after) != 0)
        return;
    const CurvePoint start = PointAndTangent(*curve, before);
    const CurvePoint end = PointAndTangent(*curve, after);
    const double t1 = ChordParameterOnProfile(profile, m_MathCore, start.position);
    // The working curve writes its normal equations into the data folder;
    // the curve itself is not kept.
    DataFolder();
    CObjBSplineCurve working(0);
    working.GetCalculator().FitSmoothingDump(profile, kCubic, kDumpWeight);
    AppendToDataFile(m_pMonitor, "sigma.dat", NumericLocale::Format("%lf\n", static_cast<double>(sigma)));
    AppendToDataFile(m_pMonitor, "t1.dat", NumericLocale::Format("%lf\n", t1));
    auto* points = new CObjPointCloud(0, 1);
    AddPoint(*points, start.position);
    AddPoint(*points, end.position);
    points->ComputeBoundingBox();
    AddBeside(*doc, profile, points, "Fillet End Points");
    points->SetPointSize(kEndPointSize);
}
