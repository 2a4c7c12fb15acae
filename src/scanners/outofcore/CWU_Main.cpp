// The in-memory pipeline of the out-of-core module: matching or jaw
// alignment, then merge, filter, sampling and limited smoothing, and the two
// commands that put the result in the place of their scans.

#include "scanners/outofcore/CWU_Main.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVADataStructure.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "scanners/outofcore/CWU_FilterArtefacts.h"
#include "scanners/outofcore/CWU_JawAlign.h"
#include "scanners/outofcore/CWU_Matching.h"
#include "scanners/outofcore/CWU_Tools.h"
#include "scanners/range/CQRXMain.h"

namespace {

CORVAApp& AppOf(const CORVABase& owner) { return owner.m_pApp ? *owner.m_pApp : *CORVAApp::GetCurrent(); }

void Status(const CORVABase& owner, const std::string& text) { AppOf(owner).SetStatusText(text, 0); }

void Log(CORVAMonitor* monitor, const std::string& text)
{
    if (monitor)
        monitor->Log(text);
}

// An algorithm object working with the caller's document, view, monitor and
// application.
template <class T>
T& WithServicesOf(const CORVABase& owner, T& object)
{
    object.m_pDoc = owner.m_pDoc;
    object.m_pApp = owner.m_pApp;
    object.m_pMonitor = owner.m_pMonitor;
    object.m_pView = owner.m_pView;
    return object;
}

std::vector<CObjPtCloud*> CloudsOf(const std::vector<CORVAObject*>& selection)
{
    std::vector<CObjPtCloud*> clouds;
    for (CORVAObject* object : selection)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
            clouds.push_back(cloud);
    return clouds;
}

void LogRadiusAndSmoothing(CORVAMonitor* monitor, float mergeRadius, int smoothing)
{
    if (monitor)
        monitor->LogFormat("Real MergeRadius: %.5f\niSmoothing: %d\n", mergeRadius, smoothing);
}

// The inputs of a command leave the document for good: out of every
// selection list (which may be the very list the command was given) and out
// of the object list, each id once.
void DeleteFromDocument(CORVADoc& doc, const std::vector<CObjPtCloud*>& scans)
{
    std::set<int> ids;
    for (const CObjPtCloud* scan : scans)
        ids.insert(scan->GetId());
    for (std::vector<CORVAObject*>* list : {&doc.m_Selection1, &doc.m_Selection2, &doc.m_Selection3})
        std::erase_if(*list, [&ids](const CORVAObject* object) { return object && ids.count(object->GetId()) != 0; });
    for (int id : ids)
        doc.GetObjects().DeleteById(id);
}

// Owns the working copies of the jaw alignment: every cloud still in the
// list is deleted on the way out.
class OwnedClouds {
public:
    OwnedClouds() = default;
    ~OwnedClouds()
    {
        for (CObjPtCloud* cloud : list)
            delete cloud;
    }
    OwnedClouds(const OwnedClouds&) = delete;
    OwnedClouds& operator=(const OwnedClouds&) = delete;

    std::vector<CObjPtCloud*> list;
};

}   // namespace

CWU_Main::CWU_Main() = default;
CWU_Main::~CWU_Main() = default;

void CWU_Main::TransformScans(const std::vector<CObjPtCloud*>& scans, const float* transforms)
{
    // The range-scan pipeline moves its scans by the same 12-float layout.
    CQRXMain mover;
    mover.TransformScans(scans, transforms);
}

int CWU_Main::MatchAndMove(const std::vector<CObjPtCloud*>& scans, uint32_t& quality)
{
    std::vector<float> transforms(12 * scans.size(), 0.0f);
    Status(*this, "Matching scans...");
    CWU_Matching matcher;
    WithServicesOf(*this, matcher);
    const std::vector<CORVAObject*> objects(scans.begin(), scans.end());
    if (matcher.MatchClouds(objects, MatchSearchFactor, MatchSampleSize, MatchPrecision, MatchOverlapMinimum, 1,
                            transforms.data(), quality) < 0)
        return Failed;
    TransformScans(scans, transforms.data());
    return 0;
}

int CWU_Main::ExecuteMatching(const std::vector<CObjPtCloud*>& scans)
{
    Log(m_pMonitor, "*** ExecuteMatching ***\n");
    if (scans.size() < 2) {
        Log(m_pMonitor, "Error: Less than 2 objects to match\n");
        return Failed;
    }
    uint32_t quality = 0;
    return MatchAndMove(scans, quality);
}

int CWU_Main::MergeFilterSample(const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, float mergeRadius,
                                int smoothing)
{
    CWU_Tools tools;
    CWU_FilterArtefacts filter;
    WithServicesOf(*this, tools);
    WithServicesOf(*this, filter);
    CObjPtCloud a;
    CObjPtCloud b;

    Log(m_pMonitor, "\n*** Merging:\n");
    Status(*this, "Merging scans...");
    if (tools.DoMergeScansEx(scans, a, mergeRadius, 3.0f * mergeRadius) != 0)
        return Failed;
    CORVAMemory memory("MergeFilterSample");
    memory.Checkpoint("after merging");
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Merge radius: %f\n", mergeRadius);
        m_pMonitor->LogFormat("Merged cloud contains %d points\n\n", a.GetNumPoints());
    }
    // Scans without a point of positive weight merge into nothing, which no
    // later step can work on: the caller must not get an empty result.
    if (a.GetNumPoints() == 0)
        return Failed;

    Log(m_pMonitor, "*** Filtering:\n");
    Status(*this, "Filtering cloud...");
    if (filter.FilterCloudArtefacts(a, b) != 0)
        return Failed;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Filtered cloud contains %d points\n\n", b.GetNumPoints());
    a.Clear();
    if (b.GetNumPoints() == 0)
        return Failed;

    Log(m_pMonitor, "*** Sampling:\n");
    const float spacing = b.GetAveragePointDistance();
    Status(*this, "Sampling cloud...");
    if (tools.SampleByRadius(b, a, spacing) != 0)
        return Failed;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Sample radius: %f * %f = %f\n", 1.0, spacing, spacing);
        m_pMonitor->LogFormat("Sampled cloud contains %d points\n\n", a.GetNumPoints());
    }
    if (a.GetNumPoints() == 0)
        return Failed;

    Log(m_pMonitor, "*** Smoothing:\n");
    if (smoothing > 0) {
        const float sampledSpacing = a.GetAveragePointDistance();
        const float factor = 0.3f * static_cast<float>(smoothing) + 2.4f;
        const float limit = 0.02f * static_cast<float>(smoothing) + 0.01f;
        const float radius = factor * sampledSpacing;
        Status(*this, "Smoothing cloud...");
        // Smoothed into a scratch cloud: a failure leaves the output as it was.
        CObjPtCloud smoothed;
        if (tools.SmoothCloudLimited(a, smoothed, radius, smoothing, limit) != 0 || smoothed.GetNumPoints() == 0)
            return Failed;
        if (m_pMonitor) {
            m_pMonitor->LogFormat("Smoothing radius: %f * %f = %f\n", factor, sampledSpacing, radius);
            m_pMonitor->LogFormat("Smoothing limited to %f in maximum %d iterations\n\n", limit, smoothing);
        }
        output = smoothed;
    } else {
        output = a;
        Log(m_pMonitor, "No smoothing\n\n");
    }
    return 0;
}

int CWU_Main::MatchAndMerge(const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, float mergeRadius,
                            int smoothing, uint32_t& quality)
{
    Log(m_pMonitor, "*** ExecuteMatching ***\n");
    LogRadiusAndSmoothing(m_pMonitor, mergeRadius, smoothing);
    if (MatchAndMove(scans, quality) != 0)
        return Failed;
    return MergeFilterSample(scans, output, mergeRadius, smoothing);
}

int CWU_Main::AlignAndMerge(std::vector<CObjPtCloud*>& scans, CObjPtCloud& output,
                            const std::vector<float>& alignmentInfo, int jawCount, float stumpRadius, float mergeRadius,
                            int smoothing)
{
    Log(m_pMonitor, "*** ExecuteJawAlignment ***\n");
    LogRadiusAndSmoothing(m_pMonitor, mergeRadius, smoothing);
    Status(*this, "Matching scans...");
    CWU_JawAlign aligner;
    WithServicesOf(*this, aligner);
    if (aligner.AlignJaw(scans, alignmentInfo, jawCount, stumpRadius) != 0)
        return Failed;
    return MergeFilterSample(scans, output, mergeRadius, smoothing);
}

void CWU_Main::Matching(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    // A copy: the selection may be the document's own list, which loses the
    // scans deleted below.
    const std::vector<CObjPtCloud*> scans = CloudsOf(selection);
    if (scans.empty())
        return;
    const CORVASettings::WUSettings& wu = AppOf(*this).m_Settings.m_WU;
    const float mergeRadius = wu.m_fMergeRad / 1.1f;
    const int smoothing = wu.m_nSmoothVal;

    m_pDoc->m_Undo.BeginStep("Matching");
    Status(*this, "Matching...");
    ScopedStopwatch stopwatch(m_pMonitor, "Matching");
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor viewWait(orvena::document::ActiveViewOf(*this));

    auto result = std::make_unique<CObjPtCloud>();
    uint32_t quality = 0;
    // The scans stay where a successful matching moved them even when the
    // merge fails afterwards: the matching itself is kept.
    if (MatchAndMerge(scans, *result, mergeRadius, smoothing, quality) != 0) {
        stopwatch.Cancel();
        orvena::platform::Ui().Message("Error matching objects");
        return;
    }
    CObjPtCloud* added = result.release();
    m_pDoc->AddObject(scans.front(), added, 1);
    added->SetStatus("Matched");
    DeleteFromDocument(*m_pDoc, scans);
    // The scans are gone for good: nothing is left to undo.
    m_pDoc->m_Undo.Clear();
    stopwatch.Stop();
    Status(*this, "Ready");
}

void CWU_Main::ExecuteJawAlignment(const std::vector<CORVAObject*>& jawScans,
                                   const std::vector<CORVAObject*>& stumpScans)
{
    if (!m_pDoc)
        return;
    const std::vector<CObjPtCloud*> jaws = CloudsOf(jawScans);
    const std::vector<CObjPtCloud*> stumps = CloudsOf(stumpScans);
    if (jaws.empty())
        return;
    CWU_JawAlign reader;
    WithServicesOf(*this, reader);
    std::vector<float> info;
    if (reader.ReadAlignmentInfo(info) != 0)
        return;
    const CORVASettings::WUSettings& wu = AppOf(*this).m_Settings.m_WU;
    const int smoothing = wu.m_nSmoothVal;
    const float mergeRadius = wu.m_fMergeRad / 1.1f;
    CObjPtCloud* source = jaws.front();
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor viewWait(orvena::document::ActiveViewOf(*this));

    // The alignment works on copies: the document's scans stay untouched
    // until the whole run has succeeded.
    std::vector<CObjPtCloud*> inputs = jaws;
    inputs.insert(inputs.end(), stumps.begin(), stumps.end());
    OwnedClouds copies;
    copies.list.reserve(inputs.size());
    for (const CObjPtCloud* scan : inputs) {
        copies.list.push_back(new CObjPtCloud);
        *copies.list.back() = *scan;
    }
    auto result = std::make_unique<CObjPtCloud>();
    if (AlignAndMerge(copies.list, *result, info, static_cast<int>(jaws.size()), CWU_JawAlign::StumpRadius, mergeRadius,
                      smoothing) != 0) {
        orvena::platform::Ui().Message("Jaw Alignment failed");
        return;
    }

    m_pDoc->m_Undo.BeginStep("Jaw Alignment");
    CObjPtCloud* added = result.release();
    m_pDoc->AddObject(source, added, 1);
    added->SetStatus("Jaw Aligned");
    DeleteFromDocument(*m_pDoc, inputs);
    m_pDoc->m_Undo.Clear();
}
