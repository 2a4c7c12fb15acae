// The interactive transformation tool: the copies made on opening, the
// turning and shifting steps of the drag slots, and the end that keeps the
// copies or brings the sources back.
#include "registration/alignment/CAlignInteractiveDlg.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"

namespace {

// CopyOf asks for one of these kinds and for the matching class, so a point cloud of another kind
// gets no copy and stays where it is.
constexpr int kKindCloud = 1;
constexpr int kKindMesh = 2;

// The float the rotations use for pi.
constexpr double kPi = 3.1415927f;

constexpr const char* kInfoLines[] = {"ESC: Abort operation", "Enter: Finish operation",
                                      "SHIFT + Mouse: Rotate / move view", "Mouse: Rotate / move object"};

struct SideViewHook {
    std::mutex mutex;
    CAlignInteractiveDlg::SideViewSwitch sideViews;
};

SideViewHook& Hook()
{
    // A function-local static is built on first use, so a switch can be installed even while other
    // globals are still being initialised.
    static SideViewHook hook;
    return hook;
}

void SwitchSideViews(bool show)
{
    // The switch is copied under the lock and called after its release, so a switch that itself
    // calls SetSideViewSwitch does not deadlock on the mutex. With none installed nothing happens.
    CAlignInteractiveDlg::SideViewSwitch sideViews;
    {
        std::lock_guard lock(Hook().mutex);
        sideViews = Hook().sideViews;
    }
    if (sideViews)
        sideViews(show);
}

// A copy of a mesh or a point cloud of kind 1; null for every other object.
std::unique_ptr<CORVAObject> CopyOf(CORVAObject& object)
{
    if (object.GetKind() == kKindMesh)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(&object)) {
            auto copy = std::make_unique<CObjTriMesh>();
            *copy = *mesh;
            return copy;
        }
    if (object.GetKind() == kKindCloud)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(&object)) {
            auto copy = std::make_unique<CObjPtCloud>();
            *copy = *cloud;
            return copy;
        }
    return nullptr;
}

// Divides red, green and blue by 3, rounding down, and keeps the top byte: 0xFF90C030 becomes
// 0xFF304010.
uint32_t Darkened(uint32_t colour)
{
    const uint32_t r = ((colour >> 16) & 0xFFu) / 3u;
    const uint32_t g = ((colour >> 8) & 0xFFu) / 3u;
    const uint32_t b = (colour & 0xFFu) / 3u;
    return (colour & 0xFF000000u) | r << 16 | g << 8 | b;
}

}   // namespace

CAlignInteractiveDlg::CAlignInteractiveDlg() : CInteractionDlg(IDD) {}

CAlignInteractiveDlg::~CAlignInteractiveDlg() = default;

CAlignInteractiveDlg::SideViewSwitch CAlignInteractiveDlg::SetSideViewSwitch(SideViewSwitch sideViews)
{
    std::lock_guard lock(Hook().mutex);
    // After the swap the parameter holds the former switch, which goes back to the caller.
    std::swap(Hook().sideViews, sideViews);
    return sideViews;
}

CAlignInteractiveDlg* CAlignInteractiveDlg::OpenForSelection(const std::vector<CORVAObject*>& selection)
{
    auto* tool = new CAlignInteractiveDlg;
    // The options and the object list are set before Create because OnInitDialog reads them.
    tool->m_bHideOthers = 0;
    tool->SetObjectList(selection);
    tool->m_bOrientateMode = 1;
    tool->Create(IDD);
    return tool;
}

// ---- small helpers -------------------------------------------------------------------------

double CAlignInteractiveDlg::AlignFactor() const { return m_pApp ? m_pApp->m_Settings.m_fAlignFactor : 0.5; }

void CAlignInteractiveDlg::RedrawAllViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// A true result means that a view exists and both sizes are positive. The rotation steps rely on
// this when they divide by the sizes and use m_pView without a further test.
bool CAlignInteractiveDlg::ClientSize(int& width, int& height) const
{
    width = height = 0;
    if (!m_pView)
        return false;
    m_pView->GetClientSize(width, height);
    return width > 0 && height > 0;
}

bool CAlignInteractiveDlg::Unproject(int x, int y, float world[3])
{
    if (!m_pView)
        return false;
    m_pView->MakeCurrent();
    // A NaN or infinite coordinate counts as a failure, so the trackball and shift steps are
    // dropped instead of spoiling the copies.
    return m_pView->ClientToWorld(static_cast<double>(x), static_cast<double>(y), CursorDepth, world) &&
           std::isfinite(world[0]) && std::isfinite(world[1]) && std::isfinite(world[2]);
}

// ---- opening -------------------------------------------------------------------------------

bool CAlignInteractiveDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    SwitchSideViews(true);
    // Kept apart from m_bStarted: the side views are switched on even without a document, and
    // PostNcDestroy has to hide them in that case too.
    m_bSideViewsShown = true;
    if (!m_pDoc)
        return true;
    // The undo step is opened before the first copy goes in, so that the replacements belong to it
    // and CancelStep can take them back.
    m_pDoc->m_Undo.BeginStep(m_bOrientateMode ? OrientateLabel : AligningLabel);
    m_bStarted = true;

    // Runs before any copy is added, so just the objects already in the document are saved. They
    // all start as RoleOther; the copies and references are marked further down.
    for (CORVAObject* p = m_pDoc->GetObjects().GetFirst(); p; p = p->GetNext()) {
        m_vSavedAuxiliary.emplace_back(p, p->m_nScanGridSize);
        p->m_nScanGridSize = RoleOther;
    }

    // Objects that cannot be copied still count towards the pivot: centres at 0, 10 and 20 on one
    // axis put it at 10 even when the third object is neither mesh nor cloud.
    double sum[3] = {0.0, 0.0, 0.0};
    int counted = 0;
    for (CORVAObject* object : objects) {
        if (!object)
            continue;
        float centre[3];
        object->GetCenter(centre);
        for (int k = 0; k < 3; ++k)
            sum[k] += centre[k];
        ++counted;
        std::unique_ptr<CORVAObject> copy = CopyOf(*object);
        if (!copy)
            continue;
        // The unique_ptr lets go of the copy as the document receives it, so m_vCopies holds
        // plain, non-owning pointers.
        CORVAObject* added = copy.release();
        m_pDoc->AddObject(object, added, 0);
        added->SetStatus(m_bOrientateMode ? OrientatedStatus : AlignedStatus);
        added->m_nScanGridSize = RoleCopy;
        added->SetDisplayMode(object->GetDisplayMode());
        // Both lists grow together, so copy i belongs to source i; PostNcDestroy depends on this
        // pairing.
        m_vCopies.push_back(added);
        m_vSources.push_back(object);
    }
    // Without objects the pivot stays at the origin rather than 0/0.
    if (counted > 0)
        for (int k = 0; k < 3; ++k)
            m_fPivot[k] = static_cast<float>(sum[k] / counted);

    for (CORVAObject* reference : m_vReferenceObjects) {
        if (!reference)
            continue;
        // Null references leave no entry here, so this list can be shorter than
        // m_vReferenceObjects and is not indexed in step with it.
        m_vSavedColours.push_back(reference->GetColor());
        reference->SetColor(Darkened(reference->GetColor()));
        reference->m_nScanGridSize = RoleReference;
    }
    // Hiding waits until the roles are final; otherwise copies and references would be hidden
    // along with the rest.
    if (m_bHideOthers)
        for (CORVAObject* p = m_pDoc->GetObjects().GetFirst(); p; p = p->GetNext())
            if (p->m_nScanGridSize == RoleOther) {
                m_vSavedVisibility.emplace_back(p, p->GetVisible());
                p->SetVisible(0);
            }

    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(HintString, HintText), 1);
    for (const char* line : kInfoLines)
        keyHelp.emplace_back(line);

    RedrawAllViews();
    if (m_pView)
        m_pView->SetInteractionMode(ViewInteractionMode);
    return true;
}

// ---- keys ----------------------------------------------------------------------------------

bool CAlignInteractiveDlg::PreTranslateMessage(int virtualKey)
{
    switch (virtualKey) {
    case KeyReturn:
        Finish();
        return true;
    case KeyEscape:
        Cancel();
        return true;
    case KeyInfo:
    case KeyNumpad9:
        ToggleInfo();
        return true;
    default:
        return false;
    }
}

void CAlignInteractiveDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/)
{
    PreTranslateMessage(virtualKey);
}

void CAlignInteractiveDlg::Cancel()
{
    // Set before the window goes, because PostNcDestroy reads the flag to decide between keeping
    // and cancelling.
    m_bFinish = 0;
    DestroyWindow();
}

void CAlignInteractiveDlg::Finish()
{
    m_bFinish = 1;
    DestroyWindow();
}

// ---- overlay -------------------------------------------------------------------------------

void CAlignInteractiveDlg::Draw()
{
    // Only the tool's own view gets the info lines, so another view that is being painted stays
    // without them.
    CORVAView* painting = PaintingView();
    if (painting && painting == m_pView && infoFlag)
        DrawInfo();
}

// ---- drags ---------------------------------------------------------------------------------

void CAlignInteractiveDlg::OnDragMove(int x, int y, int flags)
{
    // The first call of a drag just records the start position; there is no previous point to
    // measure a turn from.
    if (m_nDragState == DragIdle) {
        m_nDragState = DragRotating;
        m_nLastX = x;
        m_nLastY = y;
        return;
    }
    if (x == m_nLastX && y == m_nLastY)
        return;
    const int dx = x - m_nLastX, dy = y - m_nLastY;
    // Ctrl takes precedence over the view's navigation mode.
    if (flags & MouseKeyControl) {
        RotateAboutViewDirection(dx, dy);
    } else if (m_pView) {
        switch (m_pView->GetNavigationMode()) {
        case 2:
            RotateTrackball(dx, dy);
            break;
        case 5:
            RotateAboutRightVector(dy);
            break;
        case 6:
            RotateAboutUpVector(dx);
            break;
        case 7:
            RotateAboutViewDirection(dx, dy);
            break;
        default:   // zoom, move and the others turn nothing
            break;
        }
    }
    // Stored even when the mode turned nothing, so that a later change of mode does not apply the
    // distance travelled meanwhile in one jump.
    m_nLastX = x;
    m_nLastY = y;
}

void CAlignInteractiveDlg::OnDragEnd(int x, int y)
{
    // An end without a turning drag in progress is ignored.
    if (m_nDragState != DragRotating)
        return;
    if (x != m_nLastX || y != m_nLastY)
        RotateTrackball(x - m_nLastX, y - m_nLastY);
    FinishDrag();
    m_nDragState = DragIdle;
}

void CAlignInteractiveDlg::OnDrag2Move(int x, int y, int flags)
{
    if (m_nDragState == DragIdle) {
        m_nDragState = DragMoving;
        Unproject(x, y, m_fAnchor);
        m_nLastX = x;
        m_nLastY = y;
        return;
    }
    if (x == m_nLastX && y == m_nLastY)
        return;
    const int dx = x - m_nLastX, dy = y - m_nLastY;
    // Gives the Ctrl shift its sign, from the axis with the larger movement, and must be worked
    // out before the last position is overwritten. From (100, 100) to (90, 104) the horizontal 10
    // beats the vertical 4 and x fell, so the result is true. Equal distances are judged by y.
    const bool negative = std::abs(dx) > std::abs(dy) ? x <= m_nLastX : y <= m_nLastY;
    m_nLastX = x;
    m_nLastY = y;
    float P[3];
    // The anchor is left alone on failure, so the next move that unprojects covers the skipped
    // distance as well.
    if (!Unproject(x, y, P))
        return;
    if (flags & MouseKeyControl)
        TranslateAlongViewDirection(m_fAnchor, P, negative);
    else
        TranslateBetweenPoints(m_fAnchor, P);
    // Each move is measured from the previous one, so the shifts are increments and not distances
    // from the drag's start.
    std::copy(P, P + 3, m_fAnchor);
}

void CAlignInteractiveDlg::OnDrag2End(int x, int y)
{
    if (m_nDragState != DragMoving)
        return;
    // Catches up the distance between the last move and the release; nothing is left to do when
    // they coincide.
    if (x != m_nLastX || y != m_nLastY) {
        float P[3];
        if (Unproject(x, y, P))
            TranslateBetweenPoints(m_fAnchor, P);
    }
    FinishDrag();
    m_nDragState = DragIdle;
}

// ---- steps ---------------------------------------------------------------------------------

void CAlignInteractiveDlg::RotateAboutPivot(const float axis[3], double angle)
{
    // The steps change the copies in place, so one NaN or infinite angle could not be undone by a
    // later step. A refused angle does not count as a move either.
    if (!std::isfinite(angle))
        return;
    m_bMoved = 1;
    // The axis passes through the pivot, so a turn leaves the pivot where it is and only shifts
    // have to update it.
    m_StepTrafo.SetRotationAboutAxis(m_fPivot[0], m_fPivot[1], m_fPivot[2], axis[0], axis[1], axis[2], angle);
    ApplyIncrement();
    RedrawAllViews();
}

void CAlignInteractiveDlg::RotateTrackball(int dx, int dy)
{
    int w = 0, h = 0;
    if (!ClientSize(w, h) || (dx == 0 && dy == 0))
        return;
    // A drag of (30, 40) is 50 pixels long; in a view of 800 by 500 with a factor of 0.5 the angle
    // is 50·π/500·0.5, about 0.157.
    const double angle = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) * kPi /
                         static_cast<double>(std::min(w, h)) * AlignFactor();
    float a[3], b[3];
    // The client point (dy, -dx) lies at right angles to the drag as seen from (0, 0), and the two
    // unprojected points turn that screen direction into a world axis. A drag of (10, 0) gives the
    // point (0, -10), so a sideways drag turns about the screen's vertical.
    if (!Unproject(0, 0, a) || !Unproject(dy, -dx, b))
        return;
    float axis[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // Client points that unproject to one world point give no axis.
    if (m_pMathCore->Normalize(axis[0], axis[1], axis[2]) < 0)
        return;
    RotateAboutPivot(axis, angle);
}

void CAlignInteractiveDlg::RotateAboutViewDirection(int dx, int dy)
{
    int w = 0, h = 0;
    if (!ClientSize(w, h))
        return;
    // The larger magnitude wins and keeps its sign. For a drag of (20, 5) in a view of 800 by 400,
    // a is about 0.039 and b about -0.079, so b is used; a factor of 0.5 makes the angle about
    // -0.039.
    const double a = dy * kPi / h;
    const double b = -dx * kPi / w;
    float axis[3];
    m_pView->GetViewDirection(axis);
    RotateAboutPivot(axis, (std::fabs(a) > std::fabs(b) ? a : b) * AlignFactor());
}

void CAlignInteractiveDlg::RotateAboutRightVector(int dy)
{
    int w = 0, h = 0;
    if (!ClientSize(w, h))
        return;
    float axis[3];
    // Read anew for each step, so the axis follows the view when the user navigates between drags.
    m_pView->GetOpenGL().GetRightVector(axis);
    RotateAboutPivot(axis, dy * kPi / h * AlignFactor());
}

void CAlignInteractiveDlg::RotateAboutUpVector(int dx)
{
    int w = 0, h = 0;
    if (!ClientSize(w, h))
        return;
    float axis[3];
    m_pView->GetOpenGL().GetUpVector(axis);
    // A drag across the full width gives π times the factor, a quarter turn at 0.5.
    RotateAboutPivot(axis, dx * kPi / w * AlignFactor());
}

void CAlignInteractiveDlg::ShiftBy(const double t[3])
{
    m_bMoved = 1;
    // The identity as rotation part, with t as the translation.
    m_StepTrafo.SetFromMatrix(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, t[0], t[1], t[2]);
    ApplyIncrement();
    // The pivot travels with the copies, so that later turns still go about their centre and not
    // about the place they came from.
    for (int k = 0; k < 3; ++k)
        m_fPivot[k] = static_cast<float>(m_fPivot[k] + t[k]);
    RedrawAllViews();
}

void CAlignInteractiveDlg::TranslateBetweenPoints(const float from[3], const float to[3])
{
    const double f = AlignFactor();
    // With a factor of 0.5, going from (0, 0, 0) to (4, 2, 0) shifts the copies by (2, 1, 0), so
    // they trail the cursor at half its speed.
    const double t[3] = {(static_cast<double>(to[0]) - from[0]) * f, (static_cast<double>(to[1]) - from[1]) * f,
                         (static_cast<double>(to[2]) - from[2]) * f};
    ShiftBy(t);
}

void CAlignInteractiveDlg::TranslateAlongViewDirection(const float from[3], const float to[3], bool negative)
{
    if (!m_pView)
        return;
    const double d[3] = {static_cast<double>(to[0]) - from[0], static_cast<double>(to[1]) - from[1],
                         static_cast<double>(to[2]) - from[2]};
    // A length has no sign, so the direction comes from the caller. From (0, 0, 0) to (3, 4, 0)
    // the length is 5, and a factor of 0.5 shifts by 2.5 times the view direction, or -2.5 times
    // when negative.
    double h = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (negative)
        h = -h;
    float eye[3];
    m_pView->GetViewDirection(eye);
    const double f = AlignFactor();
    const double t[3] = {eye[0] * h * f, eye[1] * h * f, eye[2] * h * f};
    ShiftBy(t);
}

void CAlignInteractiveDlg::ApplyIncrement()
{
    // m_StepTrafo holds the latest increment and not the whole pose; the total builds up in the
    // copies, so applying the same step twice would move them twice.
    for (CORVAObject* copy : m_vCopies)
        copy->Transform(m_StepTrafo);
}

void CAlignInteractiveDlg::FinishDrag()
{
    // Left to the end of the drag so that the boxes are not recomputed at every mouse move. Code
    // that calls a step directly has to call this itself before it relies on boxes or centres.
    for (CORVAObject* copy : m_vCopies) {
        copy->ComputeBoundingBox();
        copy->m_bCenterValid = 0;
    }
}

// ---- the end -------------------------------------------------------------------------------

void CAlignInteractiveDlg::PostNcDestroy()
{
    // Outside the test for a started tool, because the side views are shown before the document is
    // checked.
    if (m_bSideViewsShown)
        SwitchSideViews(false);
    m_bSideViewsShown = false;
    // Everything is restored before CancelStep takes the copies out of the document, since the
    // loops below still go through pointers to them.
    if (m_bStarted && m_pDoc) {
        for (const auto& [object, visible] : m_vSavedVisibility)
            object->SetVisible(visible);
        // Every object, the sources waiting in the undo step too, gets its
        // own value back; a copy gets its source's.
        for (const auto& [object, value] : m_vSavedAuxiliary)
            object->m_nScanGridSize = value;
        // Has to follow the loop above: the sources must have their own values back first, or the
        // copies would inherit a role mark.
        for (size_t i = 0; i < m_vCopies.size(); ++i)
            m_vCopies[i]->m_nScanGridSize = m_vSources[i]->m_nScanGridSize;
        // Advances for non-null references only, matching the way the colours were saved.
        size_t colour = 0;
        for (CORVAObject* reference : m_vReferenceObjects)
            if (reference && colour < m_vSavedColours.size())
                reference->SetColor(m_vSavedColours[colour++]);
        // Cancelling the tool's own step: the copies leave, the sources
        // come back; when the step recorded nothing the user's previous
        // step stays untouched.
        if (!m_bMoved || !m_bFinish)
            m_pDoc->m_Undo.CancelStep();
        // After a cancelled step these pointers must not be used any more.
        m_vCopies.clear();
        m_vSources.clear();
    }
    // Without a document OnInitDialog returned before it set the interaction mode, so there is
    // none to end.
    if (m_pView && m_bStarted)
        m_pView->EndInteractionMode(true);
    EndInteraction();
    CInteractionDlg::PostNcDestroy();
}
