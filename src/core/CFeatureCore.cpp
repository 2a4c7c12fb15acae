#include "core/CFeatureCore.h"

#include <utility>

#include "core/Hooks.h"

namespace {

constexpr const char* SlotName = "Edge-analysis kernel";
constexpr int NotInitialised = -5;

CFeatureCore::Factory& InstalledFactory()
{
    static CFeatureCore::Factory factory;
    return factory;
}

void ReportMissing() { orvena::hooks::ReportNotInstalledOnce(SlotName); }

}   // namespace

CFeatureCore::CFeatureCore() {}

CFeatureCore::~CFeatureCore() {}

CFeatureCore::Factory CFeatureCore::SetFactory(Factory factory)
{
    Factory previous = std::move(InstalledFactory());
    InstalledFactory() = std::move(factory);
    return previous;
}

std::unique_ptr<CFeatureCore> CFeatureCore::Create()
{
    if (const Factory& factory = InstalledFactory())
        if (std::unique_ptr<CFeatureCore> core = factory())
            return core;
    return std::make_unique<CFeatureCore>();
}

int CFeatureCore::InitEdgeAnalysis() { return 0; }
void CFeatureCore::FreeEdgeAnalysis() {}

int CFeatureCore::LoadEdgeAnalysisPoints(int, const float*, const float*, const float*)
{
    ReportMissing();
    return NotInitialised;
}

double CFeatureCore::GetEdgeAnalysisSpacing() { return 0.0; }
void CFeatureCore::SetEdgeAnalysisRadius(double, double) {}
void CFeatureCore::SetProgressWindow(CESCProgressBarDlg*) {}
int CFeatureCore::GetPointCount() const { return 0; }

void CFeatureCore::GetPointCurvature(int, double& x, double& y, double& z, double& curvature) const
{
    x = y = z = curvature = 0.0;
}

double CFeatureCore::GetQuantileFraction() const { return 0.84; }
void CFeatureCore::SetQuantileFraction(double) {}
double CFeatureCore::GetCurvatureThreshold() const { return 0.0; }
void CFeatureCore::SetCurvatureThreshold(double) {}
void CFeatureCore::SetCurvatureRadius(double) {}

int CFeatureCore::ComputePointCurvatures()
{
    ReportMissing();
    return NotInitialised;
}

double CFeatureCore::GetCurvatureQuantile(double, int) { return 0.0; }
void CFeatureCore::DetectSharpEdgeLines(double) {}
void CFeatureCore::SmoothSharpEdgeLines(double) {}
void CFeatureCore::SetVisibleEdgeLinePercent(int) {}
int CFeatureCore::GetPolylineCount() const { return 0; }
int CFeatureCore::GetPolylinePointCount(int) const { return -1; }

void CFeatureCore::GetPolylinePoint(int, int, double* record) const
{
    for (int k = 0; k < 12; ++k)
        record[k] = 0.0;
}

int CFeatureCore::GetPolylineVisible(int) const { return 1; }
int CFeatureCore::ClearPolylineList() { return 0; }

void CFeatureCore::ResetSectionState() {}
void CFeatureCore::ClearSectionLists() {}
void CFeatureCore::SetGuidePolyline(const float*, int) {}
void CFeatureCore::MeasureDistanceToGuide() {}
double CFeatureCore::GetPointGuideDistance(int) const { return 0.0; }
void CFeatureCore::SampleGuidePolyline(int) {}
int CFeatureCore::GetSampleCount() const { return 0; }

void CFeatureCore::GetSample(int, double position[3], double direction[3]) const
{
    for (int k = 0; k < 3; ++k)
        position[k] = direction[k] = 0.0;
}

void CFeatureCore::SetDistanceLimitPercent(int) {}
double CFeatureCore::GetDistanceLimit() const { return 0.0; }
void CFeatureCore::ComputeTheoreticalEdge(double, double) {}
int CFeatureCore::GetSectionPolylinePointCount(int, int) const { return -1; }

void CFeatureCore::GetSectionPolylinePoint(int, int, int, double xyz[3]) const
{
    for (int k = 0; k < 3; ++k)
        xyz[k] = 0.0;
}

void CFeatureCore::SetBoundaryParameters(float, float, int) {}
void CFeatureCore::DetectRadiusBoundary(const double*, int) {}
