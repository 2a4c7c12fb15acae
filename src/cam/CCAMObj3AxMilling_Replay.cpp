// Snapshots, backward steps and the tool animation of the milling path
// objects. Milling removes material for good, so going back means restoring
// a snapshot: every 1000 points one goes to the entry file (jumps and fast
// backward), and around the current point a buffer of up to 100 snapshots
// one step interval apart serves single backward steps. The diagrams are
// wound back from value histories recorded while the buffer was filled.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "cam/CCAMObj3AxMilling.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CObjPtCloud.h"
#include "platform/Services.h"

namespace {

// m_nAnimationPhase holds one of these between AnimateStep calls. A run goes from start through
// lowering and positioning to stepping, then through tool change and raising back to lowering,
// with turning in between when a section is used up.
enum Phase : int32_t {
    PhaseStart = 0,
    PhaseStepping = 1,
    PhaseLowering = 2,
    PhaseRaising = 3,
    PhaseToolChange = 4,
    PhasePositioning = 5,
    PhaseTurning = 6
};

// Amounts for one AnimateStep call: lowering from 15 by 0.3 takes about 50 calls, a turn to 180 by
// 3 takes 60.
constexpr float LiftStep = 0.3f;
constexpr float LiftHeight = 15.0f;
constexpr float MoveStep = 0.3f;
constexpr int TurnStep = 3;
constexpr int TurnEnd = 180;

const char* PhaseText(int phase)
{
    switch (phase) {
    case PhaseLowering:
        return "Lowering tool...";
    case PhaseRaising:
        return "Raising tool...";
    case PhaseToolChange:
        return "Changing tool...";
    case PhasePositioning:
        return "Positioning tool...";
    case PhaseTurning:
        return "Flipping object...";
    default:
        return nullptr;
    }
}

std::vector<float> Window(const std::deque<float>& values) { return std::vector<float>(values.begin(), values.end()); }

// Drops the newest value of a diagram whose window has not scrolled yet:
// nothing scrolled out that could come back in front.
void DropNewest(CCAMDataDiagram& diagram, int point)
{
    diagram.m_nLastPoint = point;
    if (!diagram.m_dqValuesA.empty())
        diagram.m_dqValuesA.pop_back();
    if (!diagram.m_dqValuesB.empty())
        diagram.m_dqValuesB.pop_back();
}

}   // namespace

// ---- helpers ----------------------------------------------------------------------------------

namespace {

// A snapshot is used only when it fits both the grid and the path: a kept
// entry file may have been written for another job of the same name.
bool FitsJob(const CORVACAMState& state, const CCAMObj3AxMilling& job)
{
    // The path objects write whole-grid snapshots only.
    const CORVACAMObjGrid& g = job.m_Grid;
    const int32_t whole[6] = {0, g.m_nX, 0, g.m_nY, 0, g.m_nZ};
    if (!std::equal(whole, whole + 6, state.m_nRange) || state.CheckAgainst(g) != 0)
        return false;
    if (state.m_nPoint < 0 || state.m_nPoint > job.m_nTotalPoints || state.m_nSection < 0 ||
        state.m_nSection >= static_cast<int>(job.m_vSections.size()) || state.m_nPointInSection < 0)
        return false;
    // Equality is allowed, since after the last point of a section the index stands one past it:
    // 40 for points 0 to 39.
    return state.m_nPointInSection <= job.m_vSections[static_cast<size_t>(state.m_nSection)]->GetNumPoints();
}

// The point at the current point index of the current section, or the
// section's last point when the index is past it; null without points.
const CORVAPt* CurrentPathPoint(const CCAMObj3AxMilling& job)
{
    if (job.m_nCurrentSection < 0 || job.m_nCurrentSection >= static_cast<int>(job.m_vSections.size()))
        return nullptr;
    const std::vector<CORVAPt>& points = job.m_vSections[static_cast<size_t>(job.m_nCurrentSection)]->m_vPoints;
    if (points.empty())
        return nullptr;
    const size_t at = std::clamp<size_t>(static_cast<size_t>(std::max(job.m_nPointInSection, 0)), 0, points.size() - 1);
    return &points[at];
}

}   // namespace

void CCAMObj3AxMilling::ClearChangedRegion()
{
    m_Grid.m_vChangedCorners.clear();
    m_Grid.m_vSlabs.clear();
}

// ---- entry-file snapshots -----------------------------------------------------------------------

void CCAMObj3AxMilling::WriteSnapshot()
{
    if (!m_EntryFile.IsOpen())
        return;
    const int n = m_EntryFile.GetEntryCount();
    // An empty file gets an entry at whatever point the simulation stands, so that there is
    // something to replay from.
    bool write = n == 0;
    if (!write && m_nEntryInterval > 0 && m_nCurrentPoint % m_nEntryInterval == 0) {
        // An entry begins with its point index. After a backward move the same points are milled
        // again: with the last entry at 7000, passing 5000 once more writes nothing. A failed read
        // leads to a new entry.
        int32_t last = 0;
        write = m_EntryFile.ReadEntry(&last, sizeof last, n - 1) != 0 || last < m_nCurrentPoint;
    }
    if (!write)
        return;
    const std::vector<float> zHeight = Window(m_ZHeightDiagram.m_dqValuesA);
    const std::vector<float> removal = Window(m_RemovalDiagram.m_dqValuesA);
    const std::vector<float> loadBottom = Window(m_ToolLoadDiagram.m_dqValuesA);
    const std::vector<float> loadSide = Window(m_ToolLoadDiagram.m_dqValuesB);
    CORVACAMState state;
    state.Capture(m_Grid, m_nCurrentPoint, m_nCurrentSection, m_nPointInSection);
    const int result = state.Write(m_EntryFile, zHeight, removal, loadBottom, loadSide);
    if (m_pMonitor) {
        if (result == 0)
            m_pMonitor->LogFormat("Wrote entry %d with position %d to CAM file\n", m_nCurrentPoint, n);
        else
            m_pMonitor->LogFormat("Writing entry %d with position %d to CAM file failed!!\n", m_nCurrentPoint, n);
    }
}

// Loads a stored snapshot for the target and returns 0. Returns -1, with grid and position
// unchanged, when no entry fits or milling on is the shorter way: at 5400 with target 5900 an
// entry at 5000 is refused, while with target 7200 one at 7000 is loaded.
int CCAMObj3AxMilling::GotoSnapshot(int target)
{
    int found = -1, first = -1;
    const int entry = m_EntryFile.FindEntry(target, found, first);
    if (m_pMonitor)
        m_pMonitor->LogFormat("cur = %d, goto = %d, model = %d, pt idx model = %d\n", m_nCurrentPoint, target, entry,
                              found);
    // Going on from here is shorter than reloading an entry behind us.
    if (entry == -1 || (m_nCurrentPoint < target && found < m_nCurrentPoint))
        return -1;
    CORVACAMState state;
    if (state.Read(entry, m_EntryFile) != 0 || !FitsJob(state, *this))
        return -1;
    state.Restore(m_Grid, m_nCurrentPoint, m_nCurrentSection, m_nPointInSection, 1);
    std::copy(m_Grid.m_fPos, m_Grid.m_fPos + 3, m_fToolPos);
    return 0;
}

// Goes back to an earlier entry-file snapshot. Returns -1 with nothing changed at point 0 or when
// no fitting entry is found.
int CCAMObj3AxMilling::FastBackward()
{
    if (m_nCurrentPoint <= 0)
        return -1;
    int found = -1, first = -1;
    // Searching from one point back keeps an entry at the current point from being chosen: at
    // 5000, with entries 1000 apart, the search from 4999 gives 4000.
    const int entry = m_EntryFile.FindEntry(m_nCurrentPoint - 1, found, first);
    if (entry == -1)
        return -1;
    CORVACAMState state;
    if (state.Read(entry, m_EntryFile) != 0 || !FitsJob(state, *this))
        return -1;
    const int old = m_nCurrentPoint;
    state.Restore(m_Grid, m_nCurrentPoint, m_nCurrentSection, m_nPointInSection, 1);
    std::copy(m_Grid.m_fPos, m_Grid.m_fPos + 3, m_fToolPos);
    if (m_pMonitor)
        m_pMonitor->LogFormat("step FBWD: cur changed from %d to %d\n", old, m_nCurrentPoint);
    return 0;
}

// ---- the buffer ---------------------------------------------------------------------------------

void CCAMObj3AxMilling::FillBuffer()
{
    // Rebuilds the buffer by restoring an entry-file snapshot and milling forward again to the
    // current point. With m = 10, capacity 100 and c = 5234, start is 4234; an entry at 4000 is
    // restored, points 4001 to 5234 are milled, and captures fall on 4240, 4250 and so on up to
    // 5230, 100 in all.
    const int m = m_nStepInterval;
    if (m_EntryFile.GetEntryCount() < 1 || m <= 0)
        return;
    if (m_vBuffer.size() >= 2 && m_vBuffer[1].m_nPoint - m_vBuffer[0].m_nPoint != m) {
        m_vBuffer.clear();
        m_nBufferIndex = -1;
    }
    const int c = m_nCurrentPoint;
    if (!m_vBuffer.empty() && m_vBuffer.front().m_nPoint < c && m_vBuffer.back().m_nPoint >= c)
        return;

    // The replay can take a while, so the status line announces it; the old text returns at the
    // end, also after a failed replay.
    orvena::platform::IStatus& status = orvena::platform::Status();
    const std::string saved = status.GetText(0);
    status.SetText(0, "Buffering...");
    if (m_pMonitor)
        m_pMonitor->LogString("Start fill buffer\n");
    m_vBuffer.clear();
    m_nBufferIndex = -1;

    const int start = std::max(0, c - m_nBufferCapacity * m);
    int found = -1, first = -1;
    int entry = m_EntryFile.FindEntry(start, found, first);
    if (m_pMonitor)
        m_pMonitor->LogFormat("cur = %d, mod = %d, bufferSize = %d, start = %d\n", c, m, m_nBufferCapacity, start);
    // No entry lies at or before start. The first one still serves if it lies before c; the buffer
    // then begins later and holds fewer snapshots.
    if (entry == -1)
        entry = first >= c || first < 0 ? -1 : 0;

    const auto clearHistories = [this] {
        m_vZHeightHistory.clear();
        m_vRemovalHistory.clear();
        m_vLoadBottomHistory.clear();
        m_vLoadSideHistory.clear();
        m_vHistoryLengths.clear();
    };
    CORVACAMState state;
    if (entry != -1) {
        clearHistories();
        if (state.ReadWithDiagrams(entry, m_EntryFile, m_vZHeightHistory, m_vRemovalHistory, m_vLoadBottomHistory,
                                   m_vLoadSideHistory) != 0 ||
            !FitsJob(state, *this) || state.m_nPoint > c) {
            // An unusable entry must not leave histories behind. The grid is still untouched here,
            // so giving up keeps the current point and leaves just an empty buffer.
            clearHistories();
            entry = -1;
        }
    }
    if (entry != -1) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("model idx = %d, point idx = %d\n", entry, state.m_nPoint);
        state.Restore(m_Grid, m_nCurrentPoint, m_nCurrentSection, m_nPointInSection, 1);
        std::copy(m_Grid.m_fPos, m_Grid.m_fPos + 3, m_fToolPos);
        // The diagrams return to the windows stored with the entry, because the replay feeds them
        // again point by point; otherwise the replayed values would appear twice.
        m_ZHeightDiagram.SetValues(m_vZHeightHistory, m_nCurrentPoint);
        m_RemovalDiagram.SetValues(m_vRemovalHistory, m_nCurrentPoint);
        m_ToolLoadDiagram.SetValues2(m_vLoadBottomHistory, m_vLoadSideHistory, m_nCurrentPoint);
        // Element 0 is the Z-height length at the entry itself. One more is added per capture, so
        // element i + 1 belongs to snapshot i.
        m_vHistoryLengths.push_back(static_cast<int32_t>(m_vZHeightHistory.size()));
        const bool honourFlags = dynamic_cast<CCAMObj4AxMilling*>(this) != nullptr;

        // Writes the region changed since the last capture into the newest snapshot, so a
        // snapshot's box describes the milling done after it.
        const auto storeChangedBox = [this] {
            float box[6];
            if (!m_vBuffer.empty() && m_Grid.GetChangedBox(box[0], box[1], box[2], box[3], box[4], box[5]) == 0)
                std::copy(box, box + 6, m_vBuffer.back().m_fChangedBox);
        };
        for (;;) {
            if (m_nCurrentPoint >= c) {
                // With c = 5234 the milling after 5230 is not yet recorded. On a multiple of m the
                // newest snapshot was taken at c itself and nothing has followed it.
                if (c % m != 0)
                    storeChangedBox();
                ClearChangedRegion();
                const int size = static_cast<int>(m_vBuffer.size());
                // The index is one past the snapshot the next backward step restores. At 5234 with
                // the last capture at 5230 it is size; with a capture at c it is size - 1, which
                // skips that one.
                m_nBufferIndex = size > 0 && m_vBuffer.back().m_nPoint == c ? size - 1 : size;
                if (size > 0 && m_pMonitor)
                    m_pMonitor->LogFormat("Buffer size = %d, ptIdx = %d...%d, diag end idx size = %d\n", size,
                                          m_vBuffer.front().m_nPoint, m_vBuffer.back().m_nPoint,
                                          static_cast<int>(m_vHistoryLengths.size()));
                break;
            }
            float removal = 0.0f, loadBottom = 0.0f, loadSide = 0.0f;
            if (AdvanceOnePoint(removal, loadBottom, loadSide) != 0) {
                m_vBuffer.clear();
                clearHistories();
                break;
            }
            // All four histories grow by one value per milled point and so end at the same point,
            // which HistoryValue counts on.
            m_vZHeightHistory.push_back(m_fToolPos[2]);
            m_vRemovalHistory.push_back(removal);
            m_vLoadBottomHistory.push_back(loadBottom);
            m_vLoadSideHistory.push_back(loadSide);
            FeedDiagrams(removal, loadBottom, loadSide, honourFlags);
            // Points before start are milled again just to bring the grid up to date; capturing
            // them would exceed the capacity.
            if (m_nCurrentPoint >= start && m_nCurrentPoint % m == 0) {
                if (m_vBuffer.empty())
                    ClearChangedRegion();
                // Must come before emplace_back, while the snapshot that the box belongs to is
                // still the newest. Clearing afterwards lets the next box begin at the new
                // snapshot.
                storeChangedBox();
                ClearChangedRegion();
                m_vBuffer.emplace_back();
                m_vBuffer.back().Capture(m_Grid, m_nCurrentPoint, m_nCurrentSection, m_nPointInSection);
                m_vHistoryLengths.push_back(static_cast<int32_t>(m_vZHeightHistory.size()));
            }
        }
    }
    status.SetText(0, saved);
}

namespace {

// The value a history holds for path point `point`, 0 where it holds none.
// After a refill every history ends at the same point; the history lengths
// start with the Z-height history's length at the entry-file snapshot, and
// the first buffered snapshot says how far the histories had grown by then.
float HistoryValue(const std::vector<float>& history, const CCAMObj3AxMilling& job, int point)
{
    if (job.m_vBuffer.empty() || job.m_vHistoryLengths.size() < 2)
        return 0.0f;
    // With lengths 500 and 740 and the first snapshot at 4240, the entry was at 4240 - 240 = 4000.
    const int64_t entryPoint = int64_t{job.m_vBuffer.front().m_nPoint} -
                               (job.m_vHistoryLengths[1] - job.m_vHistoryLengths[0]);
    // Histories can start with stored windows of different lengths but end together, so positions
    // move by the difference in length.
    const int64_t shift = static_cast<int64_t>(history.size()) - static_cast<int64_t>(job.m_vZHeightHistory.size());
    // In the example, point 4001 gives 1 + 500 + 0 - 1 = 500, the first value added after the 500
    // loaded ones. A history loaded with 300 values has shift -200 and gives 300.
    const int64_t at = int64_t{point} - entryPoint + job.m_vHistoryLengths[0] + shift - 1;
    return at >= 0 && at < static_cast<int64_t>(history.size()) ? history[static_cast<size_t>(at)] : 0.0f;
}

}   // namespace

// Goes back one buffered snapshot, refilling the buffer when none is left before the index.
// Returns -1 when no snapshot can be used. Unlike FastBackward it also winds the diagrams back.
int CCAMObj3AxMilling::StepBackward()
{
    const int c = m_nCurrentPoint;
    const int size = static_cast<int>(m_vBuffer.size());
    // The next backward step restores the snapshot before the index: put
    // the index just past the last snapshot below c, whichever way the
    // current point moved since the last step.
    if (m_nBufferIndex >= 0 && m_nBufferIndex < size) {
        const int old = m_nBufferIndex;
        int index = old;
        const auto pointAt = [this](int j) { return m_vBuffer[static_cast<size_t>(j)].m_nPoint; };
        // With snapshots at 10, 20, 30 and 40 and the index on 20, a current point of 35 moves it
        // to 40, so 30 is restored next. From 40, a current point of 15 moves it down to 20, so 10
        // is next.
        if (pointAt(index) < c) {
            while (index < size && pointAt(index) < c)
                ++index;
        } else if (pointAt(index) > c) {
            while (index > 0 && pointAt(index - 1) >= c)
                --index;
        }
        m_nBufferIndex = index;
        if (index != old && m_pMonitor)
            m_pMonitor->LogFormat("buffer idx adjusted from %d to %d\n", old, index);
    }
    // Index 0 means the buffer holds nothing further back; -1 or an index past the end means there
    // is no usable buffer.
    if (m_nBufferIndex <= 0 || m_nBufferIndex > static_cast<int>(m_vBuffer.size()))
        FillBuffer();
    if (m_vBuffer.empty() || m_nBufferIndex <= 0 || m_nBufferIndex > static_cast<int>(m_vBuffer.size()))
        return -1;

    const CORVACAMState& target = m_vBuffer[static_cast<size_t>(m_nBufferIndex - 1)];
    if (m_pMonitor)
        m_pMonitor->LogFormat("Reverse step: curPt = %d, going to ptIdx[%d] = %d\n", m_nCurrentPoint,
                              m_nBufferIndex - 1, target.m_nPoint);
    // Checked before the index moves, so that a failure leaves index, grid and position in step.
    if (target.CheckAgainst(m_Grid) != 0)
        return -1;
    --m_nBufferIndex;
    const int from = m_nCurrentPoint;
    target.Restore(m_Grid, m_nCurrentPoint, m_nCurrentSection, m_nPointInSection, 0);
    std::copy(m_Grid.m_fPos, m_Grid.m_fPos + 3, m_fToolPos);
    UpdateStatus();

    // Each diagram gets back the window it showed when the simulation first
    // passed the new current point: the newest values go, and the ones that
    // had scrolled out come back in front, newest first.
    const auto windBack = [&](CCAMDataDiagram& diagram, const std::vector<float>& a, const std::vector<float>* b) {
        // p is the last point the diagram covers after the round. A step from 5234 to 5230 runs p
        // from 5233 down to 5230, removing four values.
        for (int p = from - 1; p >= m_nCurrentPoint; --p) {
            if (static_cast<int>(diagram.m_dqValuesA.size()) < diagram.m_nCapacity) {
                DropNewest(diagram, p);
                continue;
            }
            // A full window ending at p begins at p - capacity + 1: with capacity 500 and p =
            // 5233, the value of point 4734 returns to the front.
            const int back = p - diagram.m_nCapacity + 1;
            if (b)
                diagram.RemoveValues(HistoryValue(a, *this, back), HistoryValue(*b, *this, back), p);
            else
                diagram.RemoveValue(HistoryValue(a, *this, back), p);
        }
    };
    windBack(m_ZHeightDiagram, m_vZHeightHistory, nullptr);
    windBack(m_RemovalDiagram, m_vRemovalHistory, nullptr);
    windBack(m_ToolLoadDiagram, m_vLoadBottomHistory, &m_vLoadSideHistory);
    return 0;
}

// Ends a tool movement before stepping back. In a phase other than stepping the tool may be off
// the path, so it is put on the current path point, and AnimateStep later goes on milling from
// there.
int CCAMObj3AxMilling::StepBackOnePoint()
{
    if (m_nAnimationPhase != PhaseStepping) {
        if (const CORVAPt* p = CurrentPathPoint(*this)) {
            m_fToolPos[0] = p->x;
            m_fToolPos[1] = p->y;
            m_fToolPos[2] = p->z;
        }
        m_nAnimationPhase = PhaseStepping;
    }
    m_Grid.m_fToolLift = 0.0f;
    return StepBackward();
}

// ---- the animation ------------------------------------------------------------------------------

int CCAMObj3AxMilling::AnimateStep()
{
    // Does one frame of the animation. Returns 0 while there is more to do, -1 at the end or when
    // a needed path point is missing. A phase hands over by setting m_nAnimationPhase for the next
    // call, while the status text still names the phase this call began in.
    const CORVAPt* point = CurrentPathPoint(*this);
    const int phase = m_nAnimationPhase;
    orvena::platform::IStatus& status = orvena::platform::Status();
    switch (phase) {
    case PhaseStart:
        if (!point)
            return -1;
        // The tool starts above the stock box corner to which tool changes also travel, at the
        // height of the current path point.
        m_fToolPos[0] = m_fStockBox[1];
        m_fToolPos[1] = m_fStockBox[3];
        m_fToolPos[2] = point->z;
        SetTool(m_fToolPos, point->nx);
        m_Grid.m_fToolLift = LiftHeight;
        status.SetText(1, "Initializing...");
        m_nAnimationPhase = PhaseLowering;
        return 0;
    case PhaseStepping: {
        const int result = StepForward();
        if (result == 0)
            WriteSnapshot();
        const std::vector<int32_t>& changes = m_vToolChangePoints;
        const bool toolChange = changes.size() >= 2 &&
                                std::find(changes.begin() + 1, changes.end(), m_nCurrentPoint) != changes.end();
        // A step that could not be made takes the same way out as a tool change; the raising phase
        // then decides whether to lower, turn or stop.
        if (result != 0 || toolChange)
            m_nAnimationPhase = PhaseToolChange;
        return 0;
    }
    case PhaseLowering:
        if (point)
            SetTool(m_fToolPos, point->nx);
        m_Grid.m_fToolLift -= LiftStep;
        if (m_Grid.m_fToolLift <= 0.0f) {
            m_Grid.m_fToolLift = 0.0f;
            m_nAnimationPhase = PhasePositioning;
        }
        break;
    case PhaseRaising:
        m_Grid.m_fToolLift += LiftStep;
        if (m_Grid.m_fToolLift >= LiftHeight) {
            m_Grid.m_fToolLift = LiftHeight;
            if (m_nCurrentPoint >= m_nTotalPoints)
                return -1;
            const bool more = m_nCurrentSection < static_cast<int>(m_vSections.size()) &&
                              m_nPointInSection < m_vSections[static_cast<size_t>(m_nCurrentSection)]->GetNumPoints();
            if (more)
                m_nAnimationPhase = PhaseLowering;
            else {
                m_nAnimationPhase = PhaseTurning;
                m_nTurnAngle = 0;
            }
        }
        SetTool(m_fToolPos, -1.0f);
        break;
    case PhaseToolChange: {
        // x and y move independently and stop at the corner: with the corner at 10, x goes from
        // 9.8 to 10, not 10.1. The phase lasts until both have arrived.
        m_fToolPos[0] = std::min(m_fToolPos[0] + MoveStep, m_fStockBox[1]);
        m_fToolPos[1] = std::min(m_fToolPos[1] + MoveStep, m_fStockBox[3]);
        if (m_fToolPos[0] >= m_fStockBox[1] && m_fToolPos[1] >= m_fStockBox[3])
            m_nAnimationPhase = PhaseRaising;
        SetTool(m_fToolPos, -1.0f);
        break;
    }
    case PhasePositioning: {
        if (!point)
            return -1;
        // The reverse of the tool change: coordinates fall towards the point, and one already
        // below its goal is set to it at once.
        m_fToolPos[0] = std::max(m_fToolPos[0] - MoveStep, point->x);
        m_fToolPos[1] = std::max(m_fToolPos[1] - MoveStep, point->y);
        if (m_fToolPos[0] <= point->x && m_fToolPos[1] <= point->y)
            m_nAnimationPhase = PhaseStepping;
        SetTool(m_fToolPos, point->nx);
        break;
    }
    case PhaseTurning:
        m_nTurnAngle += TurnStep;
        if (m_nTurnAngle >= TurnEnd) {
            // The last side has nothing to turn to.
            if (m_nCurrentSection + 1 >= static_cast<int>(m_vSections.size()))
                return -1;
            // The position moves to the start of the next section before lowering, because that
            // phase takes nx from the current path point.
            ++m_nCurrentSection;
            m_nTurnAngle = 0;
            m_nPointInSection = 0;
            TurnStock();
            m_nAnimationPhase = PhaseLowering;
        }
        break;
    default:
        return -1;
    }
    if (const char* text = PhaseText(phase))
        status.SetText(1, text);
    return 0;
}

// Shows the milling speed, renewed after at least one second: 2500 points in 1.25 seconds give
// 2000 pos/sec. A negative timer means no measurement is running, so that call just starts one.
void CCAMObj3AxMilling::UpdateSpeed()
{
    if (!m_pMonitor)
        return;
    if (m_nSpeedTimer < 0) {
        m_nSpeedPoint = m_nCurrentPoint;
        m_nSpeedTimer = m_pMonitor->StartTimer();
        return;
    }
    const double seconds = m_pMonitor->GetElapsedTime(m_nSpeedTimer);
    if (!(seconds >= 1.0))
        return;
    orvena::platform::IStatus& status = orvena::platform::Status();
    std::string text = status.GetText(0);
    // Removes the speed appended last time; otherwise the figures would pile up behind the text.
    const size_t cut = text.find("  Speed");
    if (cut != std::string::npos)
        text.erase(cut);
    text += StrPrintf("  Speed: %d pos/sec", static_cast<int>((m_nCurrentPoint - m_nSpeedPoint) / seconds));
    status.SetText(0, text);
    m_nSpeedPoint = m_nCurrentPoint;
    m_nSpeedTimer = m_pMonitor->StartTimer();
}

// Returns to the state before the first point, with fresh stock and empty diagrams. The entry file
// is not touched here.
void CCAMObj3AxMilling::Reset()
{
    m_nCurrentPoint = 0;
    m_nCurrentSection = 0;
    m_nPointInSection = 0;
    m_nAnimationPhase = PhaseStart;
    m_Grid.ResetStock();
    m_ZHeightDiagram.Clear();
    m_RemovalDiagram.Clear();
    m_ToolLoadDiagram.Clear();
    if (m_bLogOpen && m_pLogFile) {
        // The header stays: it is what marks the file as our log, and a
        // later import empties only files that carry it.
        std::fflush(m_pLogFile);
        // The flush before this keeps buffered text from being written after the cut, and the
        // rewind keeps the header from landing at the old offset behind a gap of zero bytes.
        if (::ftruncate(fileno(m_pLogFile), 0) == 0) {
            std::rewind(m_pLogFile);
            std::fprintf(m_pLogFile, "%s\n%s\n", LogHeader, std::string(LogRuleLength, '-').c_str());
            std::fflush(m_pLogFile);
        }
        m_nLastLoggedPoint = 0;
    }
    // The index may keep its old value: with an empty buffer it is either not above 0 or past the
    // end, and in both cases StepBackward refills.
    m_vBuffer.clear();
}

// ---- 4-axis -------------------------------------------------------------------------------------

int CCAMObj4AxMilling::StepBackward()
{
    const int result = CCAMObj3AxMilling::StepBackward();
    // m_fCurrentAngle is a copy beside the grid's angle and would otherwise still belong to the
    // point just left. On failure it stays as it was.
    if (result == 0)
        m_fCurrentAngle = m_Grid.m_fAngle;
    return result;
}

int CCAMObj4AxMilling::FastBackward()
{
    const int result = CCAMObj3AxMilling::FastBackward();
    if (result == 0)
        m_fCurrentAngle = m_Grid.m_fAngle;
    return result;
}
