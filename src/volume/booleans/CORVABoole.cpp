#include "volume/booleans/CORVABoole.h"

#include <algorithm>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "pointcloud/CORVARandom.h"

const float CORVABoole::ShiftAmplitudes[CORVABoole::MaxTries] = {
    0.0f, 0.001f, 0.001f, 0.005f, 0.005f, 0.01f, 0.01f, 0.025f, 0.025f, 0.05f,
};

// The six orderings of three odd values, so that no retry lands B on a grid
// of round coordinates that the unshifted try already met.
const float CORVABoole::AllBooleansShifts[CORVABoole::AllBooleansTries - 1][3] = {
    {-0.0001893f, 0.0000930f, 0.0001901f}, {-0.0001893f, 0.0001901f, 0.0000930f}, {0.0000930f, -0.0001893f, 0.0001901f},
    {0.0000930f, 0.0001901f, -0.0001893f}, {0.0001901f, -0.0001893f, 0.0000930f}, {0.0001901f, 0.0000930f, -0.0001893f},
};

namespace {

// Writes a line even while logging is switched off, then sets the switch to
// the value the caller remembered.
void LogForced(CORVAMonitor* monitor, bool restore, const char* format, int value)
{
    if (!monitor)
        return;
    monitor->m_bLogging = true;
    monitor->LogFormat(format, value);
    monitor->m_bLogging = restore;
}

}   // namespace

CORVABoole::CORVABoole() = default;

CORVABoole::~CORVABoole() = default;

int CORVABoole::Unite(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result) { return Boole(a, b, ModeUnion, result); }

int CORVABoole::Intersect(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result)
{
    return Boole(a, b, ModeIntersection, result);
}

int CORVABoole::Subtract(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result)
{
    return Boole(a, b, ModeAMinusB, result);
}

void CORVABoole::ComputeRetryShift(int vertexCount, float amplitude, float shift[3])
{
    CORVARandom::SeedGenerator(static_cast<unsigned int>(std::max(vertexCount, 0)));
    for (int k = 0; k < 3; ++k) {
        double r = static_cast<double>(CORVARandom::NextRaw()) / CORVARandom::RawMax * 0.02 - 0.01;
        if (r < 0.0)
            r -= amplitude;
        else if (r > 0.0)
            r += amplitude;
        shift[k] = static_cast<float>(r);
    }
}

void CORVABoole::MakeShiftedCopy(const CObjTriMesh& b, const float shift[3], CObjTriMesh& out)
{
    out = b;
    for (CORVAPt& p : out.m_vPoints) {
        p.x += shift[0];
        p.y += shift[1];
        p.z += shift[2];
    }
    out.ComputeBoundingBox();
    // The intersection builds the grid anew at the new position.
    out.DeleteMeshGrid();
    out.m_bCenterValid = 0;
}

int CORVABoole::IntersectAndSplit(CObjTriMesh& result, const CObjTriMesh& a, const CObjTriMesh& b)
{
    SetInputMeshes(a, b, result);
    // Set only when there is no curve; left from an earlier operation they
    // would make this one's assembly ignore its curves.
    m_bContained = 0;
    m_bDisjoint = 0;
    const int status = ComputeIntersection();
    ReportProgress(0.3f);
    if (status == 1)
        return 1;
    if (status != 0)
        return -1;
    if (SplitAndClassify(1) != 0)
        return -1;
    if (m_vCurvesA.empty() && m_vCurvesB.empty())
        ClassifyNonIntersecting();
    return 0;
}

int CORVABoole::Boole(CObjTriMesh& a, CObjTriMesh& b, int mode, CObjTriMesh& result)
{
    ScopedStopwatch watch(m_pMonitor, "Boole");
    if (mode < ModeUnion || mode > ModeBMinusA) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Unknown Boolean mode %d\n", mode);
        watch.Cancel();
        return -1;
    }
    if (CheckClosedInputs(a, b) != 0) {
        watch.Cancel();
        return -1;
    }

    // A result that is also an input would be overwritten by the first
    // assembly and read again by the next try; it gets the result only on
    // success.
    const bool aliased = &result == &a || &result == &b;
    CObjTriMesh scratchResult;
    CObjTriMesh& target = aliased ? scratchResult : result;
    const auto deliver = [&] {
        if (aliased) {
            result = scratchResult;
            m_pResult = &result;
        }
    };

    const bool logging = m_pMonitor ? m_pMonitor->m_bLogging.load() : false;
    const int tries = std::min(m_nTries, MaxTries);
    CObjTriMesh shiftedB;
    for (int i = 0; i < tries; ++i) {
        const CObjTriMesh* pB = &b;
        if (i > 0) {
            float shift[3];
            ComputeRetryShift(b.GetNumPoints(), ShiftAmplitudes[i], shift);
            MakeShiftedCopy(b, shift, shiftedB);
            pB = &shiftedB;
        }
        const int status = IntersectAndSplit(target, a, *pB);
        if (status == 1) {
            target = a;
            LogForced(m_pMonitor, logging, "Just lower curve!\n", 0);
            deliver();
            return 1;
        }
        if (status != 0)
            continue;
        AssembleResult(mode);
        ReportProgress(0.98f);
        if (CheckResult() != 0)
            continue;
        LogForced(m_pMonitor, logging, "BoolIt %d\n", i);
        if (m_nProgressStart >= 0 && m_pApp)
            m_pApp->SetProgress(m_nProgressEnd * 10);
        deliver();
        return 0;
    }
    return -1;
}

int CORVABoole::ComputeAllBooleans(CObjTriMesh& a, CObjTriMesh& b, std::vector<CObjPtCloud>& curves,
                                   CObjTriMesh& unionResult, CObjTriMesh& intersectionResult, CObjTriMesh& aMinusB,
                                   CObjTriMesh& bMinusA)
{
    CObjTriMesh* outputs[4] = {&unionResult, &intersectionResult, &aMinusB, &bMinusA};
    const bool aliased = std::any_of(std::begin(outputs), std::end(outputs),
                                     [&](const CObjTriMesh* m) { return m == &a || m == &b; });
    if (aliased) {
        // Results written into an input would change what the next try
        // reads: work on copies and write the four results on success only.
        CObjTriMesh copyA = a;
        CObjTriMesh copyB = b;
        CObjTriMesh results[4];
        const int status = ComputeAllBooleans(copyA, copyB, curves, results[0], results[1], results[2], results[3]);
        if (status == 0) {
            for (int k = 0; k < 4; ++k)
                *outputs[k] = std::move(results[k]);
        }
        return status;
    }

    if (CheckClosedInputs(a, b) != 0)
        return -1;
    CObjTriMesh scratchResult;
    CObjTriMesh shiftedB;
    int status = -1;
    for (int i = 0; i < AllBooleansTries && status != 0; ++i) {
        const CObjTriMesh* pB = &b;
        if (i > 0) {
            MakeShiftedCopy(b, AllBooleansShifts[i - 1], shiftedB);
            pB = &shiftedB;
        }
        scratchResult.Clear();
        if (IntersectAndSplit(scratchResult, a, *pB) != 0)
            continue;
        curves.clear();
        if (!m_vCurvesA.empty())
            GetIntersectionCurves(curves);
        int mode = ModeUnion;
        for (; mode <= ModeBMinusA; ++mode) {
            AssembleResult(mode);
            if (CheckResult() != 0)
                break;
            *outputs[mode - 1] = scratchResult;
        }
        if (mode > ModeBMinusA)
            status = 0;
    }
    // The scratch result ends here; no later stage may write through it.
    m_pResult = nullptr;
    return status;
}
