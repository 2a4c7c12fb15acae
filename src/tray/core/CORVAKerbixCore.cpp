/*
 * Routes the steps' undercut analysis through one replaceable object and switches the monitor's
 * logging around the core's own lines. Analysis() picks the installed replacement, or the built-in
 * forwarder when there is none. That choice is held at file scope, so a replacement affects every
 * core at once.
 */
#include "tray/core/CORVAKerbixCore.h"

#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// The analyser itself, one analyser per call as its callers use it.
class UndercutAnalyserCalls final : public ITrayUndercutAnalysis {
public:
    int FindOptimalDirection(CObjTriMesh& mesh, float resolution, int mode, float* direction) override
    {
        // A local analyser keeps settings such as m_bProgress from carrying over into the next
        // call.
        CORVAUndercuts analyser;
        analyser.m_bProgress = 0;
        return analyser.FindOptimalDirection(mesh, resolution, mode, direction);
    }
    int ShowUndercuts(CObjTriMesh& mesh, const float* direction, std::vector<float>& depths,
                      float& largestBorderDepth) override
    {
        CORVAUndercuts analyser;
        return analyser.ShowUndercuts(mesh, direction, depths, largestBorderDepth);
    }
    int RemoveUndercuts(CObjTriMesh& mesh, const float* direction, float spacing, CObjTriMesh& result,
                        float& largestBorderDistance) override
    {
        CORVAUndercuts analyser;
        return analyser.RemoveUndercuts(mesh, direction, spacing, result, largestBorderDistance);
    }
};

UndercutAnalyserCalls g_analyserCalls;
// Not owned: whoever installs an object keeps it alive until it is replaced.
ITrayUndercutAnalysis* g_pAnalysisStandIn = nullptr;

}   // namespace

KerbixLogSwitch::KerbixLogSwitch(CORVAMonitor* monitor) : m_pMonitor(monitor)
{
    if (m_pMonitor)
        m_bSaved = m_pMonitor->m_bLogging;
}

KerbixLogSwitch::~KerbixLogSwitch() { Restore(); }

void KerbixLogSwitch::Line(const std::string& text)
{
    if (!m_pMonitor)
        return;
    // Switched on even when the saved value is false.
    m_pMonitor->m_bLogging = true;
    m_pMonitor->Log(text);
    m_pMonitor->m_bLogging = false;
}

void KerbixLogSwitch::Off()
{
    if (m_pMonitor)
        m_pMonitor->m_bLogging = false;
}

void KerbixLogSwitch::Restore()
{
    // m_bSaved is left as it was, so a Line after an early Restore is still undone by the
    // destructor.
    if (m_pMonitor)
        m_pMonitor->m_bLogging = m_bSaved;
}

CORVAKerbixCore::CORVAKerbixCore() = default;

CORVAKerbixCore::~CORVAKerbixCore() = default;

ITrayUndercutAnalysis* CORVAKerbixCore::SetUndercutAnalysisForTests(ITrayUndercutAnalysis* analysis)
{
    ITrayUndercutAnalysis* previous = g_pAnalysisStandIn;
    g_pAnalysisStandIn = analysis;
    // Passing this value back in later reinstates the earlier choice, null included.
    return previous;
}

ITrayUndercutAnalysis& CORVAKerbixCore::Analysis()
{
    if (g_pAnalysisStandIn)
        return *g_pAnalysisStandIn;
    return g_analyserCalls;
}

void CORVAKerbixCore::MakeLevelObject(float z, CObjTriMesh& level)
{
    // Reused meshes are emptied first; z = -2.5 then adds the single point (0, 0, -2.5).
    level.Clear();
    const float position[3] = {0.0f, 0.0f, z};
    level.AddVertex(CORVAPt::At(position));
}
