/*
 * Runs the iterative best fit: both public entry points go through RunBestFit and differ only in
 * the twoLevels flag. RunBestFit keeps the prepared clouds and their pairs in a local
 * CRegiMatchingData; each pass searches pairs, lets AdjustAndApply solve for a motion and write it
 * back, then asks a CMultiDiffCheck whether to go on. The transforms are read out only after the
 * loop, so a run that loses its pairs leaves the caller's array untouched. The log flag is copied
 * into the matcher and its adjustment at the start of a run, because AdjustAndApply reads m_bLog
 * and takes no such parameter.
 */
#include "registration/matching/CORVARegiMatching.h"

#include <cstdio>
#include <vector>

#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "fitting/CMultiDiffCheck.h"
#include "registration/matching/CRegiMatchingData.h"

namespace {

constexpr float kStopLimit = 0.01f;
constexpr int kSingleLevelWindow = 50;
constexpr int kFirstLevelWindow = 5;
constexpr int kSecondLevelWindow = 40;

// A line written while the monitor's logging is switched off, too.
void LogEvenWhenOff(CORVAMonitor* monitor, const char* text)
{
    // The former value is put back rather than false, so a monitor that was already logging stays
    // on.
    const bool logging = monitor->m_bLogging;
    monitor->m_bLogging = true;
    monitor->LogString(text);
    monitor->m_bLogging = logging;
}

}   // namespace

CORVARegiMatching::CORVARegiMatching()
{
    m_bShow = false;
    m_bLog = true;
}

CORVARegiMatching::~CORVARegiMatching() = default;

int CORVARegiMatching::BestFitRegistration(CORVAObject* nominal, const std::vector<CORVAObject*>& measured,
                                           float factor, int samples, int maxIterations, int minimumPairs, bool show,
                                           bool log, float* transforms, float& averageDistance, int& pairs)
{
    return RunBestFit(nominal, measured, factor, samples, maxIterations, minimumPairs, show, log, false, transforms,
                      averageDistance, pairs);
}

int CORVARegiMatching::BestFitRegistrationTwoLevels(CORVAObject* nominal, const std::vector<CORVAObject*>& measured,
                                                    float factor, int samples, int maxIterations, int minimumPairs,
                                                    bool show, bool log, float* transforms, float& averageDistance,
                                                    int& pairs)
{
    return RunBestFit(nominal, measured, factor, samples, maxIterations, minimumPairs, show, log, true, transforms,
                      averageDistance, pairs);
}

int CORVARegiMatching::RunBestFit(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, float factor,
                                  int samples, int maxIterations, int minimumPairs, bool show, bool log, bool twoLevels,
                                  float* transforms, float& averageDistance, int& pairs)
{
    CRegiMatchingData data;
    CMultiDiffCheck check;
    m_fSearchFactor = factor;
    m_bLog = log;
    m_Adjustment.m_bLog = log;
    check.Init(twoLevels ? kFirstLevelWindow : kSingleLevelWindow, kStopLimit, log);
    if (log) {
        m_pMonitor->LogString("\n*******  Best Fit Registration\n\n");
        m_pMonitor->LogString("*** Preparing clouds\n");
    }
    SetStatus("Preparing clouds...");
    data.Prepare(nominal, measured, samples, minimumPairs, log);

    SetStatus("Matching...");
    m_nLevel = 1;
    if (log)
        m_pMonitor->LogString("\n--- Level 1 ---\n");
    data.SetSearchRadii(factor);
    // One counter serves both levels, so maxIterations caps their sum: with 60, a first level that
    // settles at i = 9 leaves 50 passes for the second. Using up the cap still returns 0.
    for (int i = 0; i < maxIterations; ++i) {
        if (log)
            m_pMonitor->LogFormat("\n*** Iteration %d:\n", i);
        const int n = data.FindCorrespondences();
        pairs = n;
        if (n < 0) {
            // The monitor is used here even with log off, so m_pMonitor has to be set for a quiet
            // run too.
            LogEvenWhenOff(m_pMonitor, "NO OVERLAPPING, NO REGISTRATION!!!!\n");
            SetStatus("Ready");
            return NoPairs;
        }
        if (log)
            m_pMonitor->LogFormat("Average number of corresponding pairs: %d\n", n);
        AdjustAndApply(data, averageDistance);
        if (show)
            data.ShowSamplePoints();
        if (check.Check(averageDistance) != 0)
            continue;
        if (!twoLevels)
            break;
        // Check returned 0, so the level has settled. The first time the level becomes 2 and the
        // loop goes on; the second time it becomes 3 and the loop ends.
        ++m_nLevel;
        if (m_nLevel != 2)
            break;
        if (log)
            m_pMonitor->LogString("\n--- Level 2 ---\n");
        check.Init(kSecondLevelWindow, kStopLimit, log);
        data.SetSearchRadii(1.0f);
    }
    data.GetTransforms(transforms);
    SetStatus("Ready");
    return 0;
}

void CORVARegiMatching::SetStatus(const std::string& text)
{
    if (m_pApp)
        m_pApp->SetStatusText(text, 0);
}

int CORVARegiMatching::AdjustAndApply(CRegiMatchingData& data, float& averageDistance)
{
    CStorePtrMatrix<CORVAMatchMatrixElement>& matrix = data.GetPairMatrix();
    // Six parameters for each row but one, as one object stays fixed: 4 rows give 6 * 3 = 18
    // values.
    CMathFloatVector parameters(6 * (matrix.GetRows() - 1));
    averageDistance = m_Adjustment.AdjustPartTransforms(matrix, parameters, nullptr);
    data.ApplyUpdate(parameters);
    if (m_bLog) {
        m_pMonitor->LogFormat("Resulting average point distance: %f\n", static_cast<double>(averageDistance));
        char text[64];
        // snprintf cuts the text to 63 characters, so a huge distance shortens the line instead of
        // overrunning the buffer.
        std::snprintf(text, sizeof text, "Average point distance: %f\n", static_cast<double>(averageDistance));
        SetStatus(text);
    }
    return 0;
}
