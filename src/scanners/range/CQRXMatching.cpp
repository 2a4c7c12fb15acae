/*
 * Aligns several range scans step by step and, for the dialog command, replaces them in the
 * document by moved copies. MatchClouds and MatchCloudsQuotientStop build the working data and a
 * stop rule and pass both to Iterate, which repeats projecting, grouping and adjusting until the
 * rule has ended two levels or the iteration limit is reached. The working data carries the
 * transforms between iterations; they reach the caller only after a successful run. MatchInDialog
 * takes the matching as a callback, which keeps dialog, undo step and replacement independent of
 * the stop rule.
 */
#include "scanners/range/CQRXMatching.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/CFloatHistogram.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "fitting/CConvCheck.h"
#include "fitting/CMultiDiffCheck.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVAMultiMatching.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/range/CQRXMatchingData.h"
#include "scanners/range/CQRXMatchingDlg.h"
#include "scanners/range/CScanMatchingData.h"

// Lets one loop serve both end tests. Begin has to come before the first GoOn of a level: Iterate
// calls Begin(1) ahead of the loop and Begin(2) when GoOn first returns false.
class CQRXMatching::StopRule {
public:
    virtual ~StopRule() = default;
    // Sets the test of level 1 or 2.
    virtual void Begin(int32_t level) = 0;
    // False when the current level has ended.
    virtual bool GoOn(float meanDistance) = 0;
};

namespace {

// Holds its own copy of the preset because level 2's numbers are needed only later, when Iterate
// reaches Begin(2).
class ConvergenceStop : public CQRXMatching::StopRule {
public:
    ConvergenceStop(const CQRXMatching::PrecisionPreset& preset, bool log) : m_Preset(preset), m_bLog(log) {}
    void Begin(int32_t level) override
    {
        const int k = level == 1 ? 0 : 1;
        // Signed differences: a rise of the mean distance counts as small.
        m_Check.Init(m_Preset.minimum[k], m_Preset.maximum[k], m_Preset.inRow[k], m_Preset.tolerance[k], m_bLog, false);
    }
    bool GoOn(float meanDistance) override { return m_Check.Check(meanDistance) != 0; }

private:
    CQRXMatching::PrecisionPreset m_Preset;
    bool m_bLog;
    CConvCheck m_Check;
};

// Uses fixed numbers instead of a preset; the levels differ only in the first Init argument, 5 and
// then 20.
class QuotientStop : public CQRXMatching::StopRule {
public:
    explicit QuotientStop(bool log) : m_bLog(log) {}
    void Begin(int32_t level) override { m_Check.Init(level == 1 ? 5 : 20, 0.01f, m_bLog); }
    bool GoOn(float meanDistance) override { return m_Check.Check(meanDistance) != 0; }

private:
    bool m_bLog;
    CMultiDiffCheck m_Check;
};

}   // namespace

CQRXMatching::CQRXMatching() = default;

CQRXMatching::~CQRXMatching() = default;

void CQRXMatching::Log(const std::string& text) const
{
    if (m_cLog && m_pMonitor)
        m_pMonitor->Log(text);
}

// Reports even in a run whose logging is off: the monitor's flag is raised for this one text and
// then put back, so later output follows the earlier setting.
void CQRXMatching::LogAlways(const std::string& text) const
{
    if (!m_pMonitor)
        return;
    const bool was = m_pMonitor->m_bLogging;
    m_pMonitor->m_bLogging = true;
    m_pMonitor->Log(text);
    m_pMonitor->m_bLogging = was;
}

void CQRXMatching::SetStatusText(const std::string& text) const
{
    if (CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent())
        app->SetStatusText(text, 0);
}

int32_t CQRXMatching::SampleSizeForCloudCount(int32_t clouds)
{
    if (clouds <= 10)
        return 300;
    if (clouds >= 30)
        return 100;
    // The weight x falls from 1 at 10 clouds to 0 at 30. For 15 clouds x = 0.75, giving 0.25 · 100
    // + 0.75 · 300 = 250 points per cloud.
    const float x = static_cast<float>(30 - clouds) / 20.0f;
    return static_cast<int32_t>((1.0f - x) * 100.0f + x * 300.0f);
}

// The numbers are positional: after the total come minimum, maximum, run length and tolerance of
// level 1, then the same four for level 2.
CQRXMatching::PrecisionPreset CQRXMatching::MakePreset(int32_t total, int32_t min1, int32_t max1, int32_t row1,
                                                       float tol1, int32_t min2, int32_t max2, int32_t row2, float tol2)
{
    PrecisionPreset p;
    p.total = total;
    p.minimum[0] = min1;
    p.maximum[0] = max1;
    p.inRow[0] = row1;
    p.tolerance[0] = tol1;
    p.minimum[1] = min2;
    p.maximum[1] = max2;
    p.inRow[1] = row2;
    p.tolerance[1] = tol2;
    return p;
}

CQRXMatching::PrecisionPreset CQRXMatching::PrecisionPresetFor(int32_t precision, int32_t clouds)
{
    const auto make = MakePreset;
    // In cases 1 to 6 the total is the sum of the two maxima, for example 80 + 100 = 180 in case
    // 4, so a level 1 that uses its whole maximum still leaves level 2 its own. Only case 6
    // depends on the number of clouds.
    switch (precision) {
    case 1:
        return make(200, 5, 100, 5, 0.001f, 40, 100, 40, 0.001f);
    case 2:
        return make(500, 20, 250, 10, 0.0005f, 20, 250, 10, 0.0002f);
    case 3:
        return make(1000, 20, 500, 20, 0.00001f, 20, 500, 20, 0.00001f);
    case 4:
        return make(180, 20, 80, 10, 0.0005f, 50, 100, 10, 0.00001f);
    case 5:
        return make(500, 50, 250, 10, 0.0005f, 70, 250, 10, 0.0002f);
    case 6: {
        // Between the set for 10 clouds or fewer (x = 1) and the one for 30
        // or more (y = 1), in single precision, truncated.
        const int32_t m = std::clamp(clouds, 10, 30);
        // For 20 clouds x = y = 0.5: maximum 125, run length 25, total 250, minima 40 and 50,
        // tolerances 0.00035 and 0.00015. Three clouds are clamped to 10 and get 150, 30, 300, 50
        // and 60.
        const float x = static_cast<float>(30 - m) / 20.0f;
        const float y = 1.0f - x;
        const auto max1 = static_cast<int32_t>(100.0f * y + 150.0f * x);
        const auto row1 = static_cast<int32_t>(20.0f * y + 30.0f * x);
        // The total doubles the truncated maximum, which keeps it equal to the sum of both levels:
        // 11 clouds give 147.5, so 147 and a total of 294, not 295.
        return make(max1 + max1, static_cast<int32_t>(30.0f * y + 50.0f * x), max1, row1, 0.0005f * y + 0.0002f * x,
                    static_cast<int32_t>(40.0f * y + 60.0f * x), max1, row1, 0.0002f * y + 0.0001f * x);
    }
    default:
        return make(20, 20, 20, 20, 0.01f, 20, 20, 20, 0.01f);
    }
}

CQRXMatching::PrecisionPreset CQRXMatching::GetPrecisionPreset(int32_t precision, int32_t clouds)
{
    const PrecisionPreset p = PrecisionPresetFor(precision, clouds);
    // Whatever the run's log flag.
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Precision:\nLevel1: %d (%d - %d) having less difference than %f\n", p.inRow[0],
                              p.minimum[0], p.maximum[0], static_cast<double>(p.tolerance[0]));
        m_pMonitor->LogFormat("Level2: %d (%d - %d) having less difference than %f\n\n", p.inRow[1], p.minimum[1],
                              p.maximum[1], static_cast<double>(p.tolerance[1]));
    }
    return p;
}

// More than one part means the scans do not share one frame, so the rating is 0 however small the
// distance is. With one part the distance in millimetres decides, and a value exactly on a limit
// falls into the better band.
uint32_t CQRXMatching::RateMatching(int32_t parts, float meanDistance)
{
    const float u = meanDistance;
    if (parts != 1)
        return 0;
    if (u > 0.1f)
        return 1;
    // The middle band drops one point per 0.01 mm, with the fraction cut off: 0.075 gives 4.5 and
    // so 4, 0.095 gives 2.5 and so 2.
    if (u > 0.05f)
        return static_cast<uint32_t>((0.12f - u) * 100.0f);
    if (u > 0.04f) {
        // 0.05 − u is exact in single precision here; q lies in [0, 1), so
        // the quality is 7 or 8.
        const auto q = static_cast<float>(static_cast<double>(0.05f - u) / 0.01);
        return static_cast<uint32_t>(static_cast<double>(q) * 2.0 + 7.0);
    }
    return 10;
}

// Solves each part on its own and applies its result at once. The samples have therefore moved
// when the next iteration projects them, and the returned mean describes the iteration just
// adjusted.
int32_t CQRXMatching::AdjustParts(CScanMatchingData& data, float& meanDistance, int32_t parts)
{
    float sum = 0.0f;
    for (int32_t p = 0; p < parts; ++p) {
        const auto m = static_cast<int32_t>(data.GetPart(p).m_vMembers.size());
        // Six unknowns for each member but the first, which is the fixed reference: a part of four
        // scans has 18. ApplyPartParameters relies on the same layout.
        CMathFloatVector parameters(6 * (m - 1));
        sum += m_Adjustment.AdjustPartTransforms(data.GetPartMatrix(p), parameters, nullptr);
        data.ApplyPartParameters(p, parameters);
    }
    // Each part counts equally, whatever its number of scans.
    meanDistance = parts > 0 ? sum / static_cast<float>(parts) : 0.0f;
    if (m_cLog && m_pMonitor)
        m_pMonitor->LogFormat("Resulting average point distance: %f\n", static_cast<double>(meanDistance));
    char text[64];
    std::snprintf(text, sizeof text, "Average point distance: %f\n", static_cast<double>(meanDistance));
    SetStatusText(text);
    return 0;
}

// The run succeeds also when the iteration limit ends it before the stop rule does; the transforms
// reached so far are then the result. On NothingMatched neither transforms nor quality is written,
// so callers must look at the return value first.
int32_t CQRXMatching::Iterate(CScanMatchingData& data, const std::vector<CORVAObject*>& objects, float searchFactor,
                              int32_t sampleSize, int32_t overlapMinimum, uint8_t log, int32_t total, StopRule& stop,
                              int32_t fullPassPeriod, std::vector<float>* values, int32_t& lastLevel1,
                              float* transforms, uint32_t& quality)
{
    m_fSearchFactor = searchFactor;
    m_cLog = log;
    m_Adjustment.m_bLog = log != 0;
    lastLevel1 = -1;
    stop.Begin(1);

    Log("\n*******  Matching\n\n");
    Log("*** Preparing clouds\n");
    SetStatusText("Preparing clouds...");
    data.PrepareClouds(objects, sampleSize, overlapMinimum, log);
    SetStatusText("Matching...");

    // One mean distance is stored per iteration; the clamp keeps a negative limit from turning
    // into a huge unsigned size.
    if (values)
        values->reserve(static_cast<size_t>(std::max(total, 0)) + 1);
    m_nLevel = 1;
    Log("\n--- Level 1 ---\n");
    data.SetSearchRadii(searchFactor);
    int32_t parts = 0;
    float u = 0.0f;
    for (int32_t i = 0; i < total; ++i) {
        if (log && m_pMonitor)
            m_pMonitor->LogFormat("\n*** Iteration %d:\n", i);
        // With a period of 10 the full passes are iterations 0, 10, 20 and so on; with 0 only the
        // first is full. ComputeProjections gets 0 for a full pass and 1 otherwise.
        const bool full = fullPassPeriod > 0 ? i % fullPassPeriod == 0 : i == 0;
        const uint32_t pairs = data.ComputeProjections(full ? 0 : 1);
        if (i == 0 && log)
            data.DumpProjections();
        // The parts are rebuilt in every iteration because the projections they rest on have just
        // been recomputed. Clouds can therefore drop out of a part or join one during the run, and
        // a later iteration can still end with no part.
        parts = data.BuildParts();
        if (i == 0 && log)
            data.DumpParts();
        if (parts == 0) {
            LogAlways("JUST SINGLE OBJECTS, NO MATCHING!!!!\n");
            SetStatusText("Ready");
            return NothingMatched;
        }
        if (log && m_pMonitor)
            m_pMonitor->LogFormat("Average number of corresponding pairs: %u\n", pairs);
        AdjustParts(data, u, parts);
        if (values)
            values->push_back(u);
        if (stop.GoOn(u))
            continue;
        // The first end of a level starts level 2, the second leaves the loop. The iteration that
        // ended level 1 still counts as level 1, so if GoOn fails at i = 24, level 2 begins with
        // iteration 25 and the narrower radius.
        ++m_nLevel;
        if (m_nLevel == 2) {
            Log("\n--- Level 2 ---\n");
            stop.Begin(2);
            data.SetSearchRadii(1.0f);
            lastLevel1 = i;
        } else {
            break;
        }
    }
    // A limit of 0 iterations projects nothing: the clouds form no part.
    if (total <= 0) {
        LogAlways("JUST SINGLE OBJECTS, NO MATCHING!!!!\n");
        SetStatusText("Ready");
        return NothingMatched;
    }
    // Here parts and u are those of the last iteration run, so the rating belongs to the
    // transforms being copied out.
    data.GetTransforms(transforms);
    quality = RateMatching(parts, u);
    if (log && m_pMonitor)
        m_pMonitor->LogFormat("Quality of matching: %u\n", quality);
    SetStatusText("Ready");
    return 0;
}

int32_t CQRXMatching::IterateToConvergence(CScanMatchingData& data, const std::vector<CORVAObject*>& objects,
                                           float searchFactor, int32_t sampleSize, int32_t overlapMinimum, uint8_t log,
                                           const PrecisionPreset& preset, int32_t fullPassPeriod,
                                           std::vector<float>& values, int32_t& lastLevel1, float* transforms,
                                           uint32_t& quality)
{
    ConvergenceStop stop(preset, log != 0);
    return Iterate(data, objects, searchFactor, sampleSize, overlapMinimum, log, preset.total, stop, fullPassPeriod,
                   &values, lastLevel1, transforms, quality);
}

int32_t CQRXMatching::MatchClouds(const std::vector<CORVAObject*>& objects, float searchFactor, int32_t sampleSize,
                                  int32_t precision, int32_t overlapMinimum, uint8_t log, float* transforms,
                                  uint32_t& quality)
{
    // The number of list entries, not of points, selects between the presets for few and many
    // clouds.
    const PrecisionPreset preset = GetPrecisionPreset(precision, static_cast<int32_t>(objects.size()));
    CQRXMatchingData data;
    std::vector<float> values;
    int32_t lastLevel1 = -1;
    const int32_t rc = IterateToConvergence(data, objects, searchFactor, sampleSize, overlapMinimum, log, preset, 0,
                                            values, lastLevel1, transforms, quality);
    // A failed run opens no plots, even if earlier iterations recorded distances.
    if (rc == 0)
        ShowConvergencePlots(values, lastLevel1);
    return rc;
}

int32_t CQRXMatching::MatchCloudsQuotientStop(const std::vector<CORVAObject*>& objects, float searchFactor,
                                              int32_t sampleSize, int32_t iterationLimit, int32_t overlapMinimum,
                                              uint8_t log, float* transforms, uint32_t& quality)
{
    CQRXMatchingData data;
    QuotientStop stop(log != 0);
    int32_t lastLevel1 = -1;
    return Iterate(data, objects, searchFactor, sampleSize, overlapMinimum, log, iterationLimit, stop, 0, nullptr,
                   lastLevel1, transforms, quality);
}

void CQRXMatching::ShowConvergencePlots(const std::vector<float>& values, int32_t lastLevel1)
{
    const auto last = static_cast<int32_t>(values.size()) - 1;
    if (last < 0)
        return;
    // Without level 2 the level-1 plot takes every value; the level-2 plot
    // opens only over values of its own.
    const int32_t end1 = lastLevel1 < 0 ? last : std::min(lastLevel1, last);
    struct Plot {
        const char* title;
        int32_t first, last;
    };
    std::vector<Plot> plots{{"Matching Convergence Level1", 0, end1}};
    // With 40 values and lastLevel1 = 24 the plots cover 0..24 and 25..39. With lastLevel1 = 39
    // level 2 was begun but has no value, so there is one plot.
    if (lastLevel1 >= 0 && end1 < last)
        plots.push_back({"Matching Convergence Level2", end1 + 1, last});
    for (const Plot& plot : plots) {
        std::unique_ptr<IHistogramWindow> window = CFloatHistogram::MakeWindow(plot.title);
        if (!window)
            continue;
        window->SetCurve(values, plot.first, plot.last);
        // The window owns itself once created.
        window.release()->Create();
    }
}

void CQRXMatching::AddMatchedCloud(CObjPtCloud& source, const float* t, const float* R, const std::string& status)
{
    auto* copy = new CObjPtCloud;
    CORVAPtCloudFunc func;
    func.TransformCloud(source, *copy, R, t);
    if (m_pDoc)
        m_pDoc->AddObject(&source, copy, 0);
    copy->SetStatus(status);
    // Only the index-number bit is taken over from the source: it is cleared in the copy first and
    // then set as in the source, while the copy's other drawing bits stay.
    copy->m_cDrawFlags = static_cast<uint8_t>((copy->m_cDrawFlags & ~CObjPtCloud::drawIndexNumbers) |
                                              (source.m_cDrawFlags & CObjPtCloud::drawIndexNumbers));
}

void CQRXMatching::LogTransform(const CORVAObject& object, const float* t, const float* R)
{
    // The multi-cloud matcher's listing, the same for both matchers.
    CORVAMultiMatching listing;
    listing.m_pMonitor = m_pMonitor;
    listing.LogTransform(object, t, R);
}

int32_t CQRXMatching::MatchWithDialog(const std::vector<CORVAObject*>& objects)
{
    const auto n = static_cast<int32_t>(objects.size());
    // Checked before the dialog opens, so the user is not asked for parameters that could not be
    // used.
    if (n < 2)
        return NothingMatched;
    CQRXMatchingDlg dlg;
    dlg.m_fSearchRadius = 5.0f;
    dlg.m_nOverlap = 5;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // The fast setting starts the dialog with a fixed small sample and preset 2; otherwise both
    // sample size and preset 6 adapt to the number of clouds. These are only starting values.
    if (app && app->m_Settings.m_QRX.m_nFastMatch) {
        dlg.m_nSampleSize = 50;
        dlg.m_nPrecision = 2;
    } else {
        dlg.m_nSampleSize = SampleSizeForCloudCount(n);
        dlg.m_nPrecision = 6;
    }
    // The callback reads the dialog's fields after it has been confirmed, so the user's changes
    // count. Capturing by reference works because MatchInDialog calls it before returning.
    return MatchInDialog(objects, dlg, [&](const CQRXMatchingDlg& d, float* transforms, uint32_t& quality) {
        return MatchClouds(objects, d.m_fSearchRadius, d.m_nSampleSize, d.m_nPrecision, d.m_nOverlap, m_cLog,
                           transforms, quality);
    });
}

int32_t CQRXMatching::MatchInDialog(const std::vector<CORVAObject*>& objects, CQRXMatchingDlg& dlg,
                                    const DialogMatch& match)
{
    // Cancelling returns before the undo step is begun, so it leaves no trace in the document.
    if (!dlg.DoModal())
        return NothingMatched;

    if (m_pDoc)
        m_pDoc->BeginUndoStep("Matching");
    orvena::platform::WaitCursor wait;
    // Twelve floats for every list entry, including entries skipped below, so that index j means
    // the same object in both lists.
    std::vector<float> transforms(12 * objects.size());
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    uint32_t quality = 0;
    const int32_t rc = match(dlg, transforms.data(), quality);
    // Leaves before any cloud is replaced, so a run that matched nothing keeps the scans as they
    // are.
    if (rc != 0)
        return rc;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Matching Time");
    for (size_t j = 0; j < objects.size(); ++j) {
        CORVAObject* object = objects[j];
        // The kind test is what makes the cast to CObjPtCloud below valid; null entries and other
        // kinds are passed over.
        if (!object || object->GetKind() != kindPtCloud)
            continue;
        // The matcher delivers the rotation column by column while AddMatchedCloud expects rows,
        // so the conversion must not be bypassed.
        const CORVAScanTransform T = CORVAScanTransform::FromMatcher(transforms.data() + 12 * j);
        AddMatchedCloud(*static_cast<CObjPtCloud*>(object), T.t, T.R, "Matched");
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    return 0;
}
