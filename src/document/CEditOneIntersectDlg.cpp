/*
 * Turns two left presses into three world points and from them a cutting plane, then hands the
 * result to the action chosen by mode. OnLButtonDown collects the points in picked, OnMouseMove
 * moves the free end that Draw shows, and the third point triggers Finish, which computes the
 * normal, acts and destroys the window. Slice analysis differs: Finish only stores the plane, and
 * PostNcDestroy opens the slicer with it. The functions for two of the modes sit in process-wide
 * slots behind a mutex and are set through static methods.
 */
#include "document/CEditOneIntersectDlg.h"

#include <GL/gl.h>

#include <mutex>
#include <utility>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "document/ToolSupport.h"
#include "mesh/meshing/CORVASlicing.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAEditFunc.h"

using namespace orvena::document::tools;

namespace {

// One mutex covers both slots. Swap and Read take it, so a slot read or written without them would
// be unguarded.
struct Slots {
    std::mutex mutex;
    CEditOneIntersectDlg::PlaneConstructor constructor;
    CEditOneIntersectDlg::GreyValueProfile profile;
};

// The static is built on the first call, which C++ makes thread-safe, so a slot can be set during
// program start whatever the order of initialisation.
Slots& GetSlots()
{
    static Slots slots;
    return slots;
}

// The old function leaves through the return value, so its destructor does not run while the mutex
// is held.
template <typename T>
T Swap(T& slot, T value)
{
    std::lock_guard lock(GetSlots().mutex);
    std::swap(slot, value);
    return value;
}

// Returns a copy made under the lock. Finish calls that copy after the lock is released, so a
// function that itself sets a slot does not block on the mutex, and replacing the slot meanwhile
// does not pull the function away from a running call.
template <typename T>
T Read(const T& slot)
{
    std::lock_guard lock(GetSlots().mutex);
    return slot;
}

CORVAPt PointAt(const float p[3])
{
    CORVAPt point;
    point.x = p[0];
    point.y = p[1];
    point.z = p[2];
    return point;
}

void Position(const CORVAPt& p, float out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

}   // namespace

CEditOneIntersectDlg::PlaneConstructor CEditOneIntersectDlg::SetPlaneConstructor(PlaneConstructor constructor)
{
    return Swap(GetSlots().constructor, std::move(constructor));
}

CEditOneIntersectDlg::GreyValueProfile CEditOneIntersectDlg::SetGreyValueProfile(GreyValueProfile profile)
{
    return Swap(GetSlots().profile, std::move(profile));
}

CEditOneIntersectDlg::CEditOneIntersectDlg()
    : CInteractionDlg(EmptyTemplate), picked(std::make_unique<CObjPtCloud>()), plane(std::make_unique<CObjPlane>(0))
{
    picked->ReservePoints(3);
    pickMode = PickModeTool;
}

CEditOneIntersectDlg::~CEditOneIntersectDlg() = default;

bool CEditOneIntersectDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    SetStatus(m_pApp, LoadString(m_pApp, HintString, HintText), 1);
    return true;
}

void CEditOneIntersectDlg::OnLButtonDown(int x, int y, int)
{
    if (IsWindowDestroyed() || !m_pView)
        return;
    float line[3];
    if (!m_pView->ClientToWorldAtDepth(x, y, LineDepth, line))
        return;
    if (picked->GetNumPoints() == 0) {
        // The frame is captured before the first point is stored, while Draw still adds nothing of
        // its own.
        m_pView->CaptureCachedFrame();
    } else {
        float near[3];
        if (!m_pView->ClientToWorldAtDepth(x, y, NearDepth, near))
            return;
        // Both unprojections have succeeded by now, so a failed one adds no point and the press
        // can be repeated. The count therefore goes 0, 1, 3, and the near point must be added
        // before the one at LineDepth because Finish reads them by position as P1 and P2.
        picked->AddPoint(PointAt(near));
    }
    std::copy(line, line + 3, mousePosition);
    picked->AddPoint(PointAt(line));
    if (picked->GetNumPoints() >= 3)
        Finish();
}

void CEditOneIntersectDlg::OnMouseMove(int x, int y, int)
{
    if (IsWindowDestroyed() || !m_pView || picked->GetNumPoints() == 0)
        return;
    float p[3];
    if (!m_pView->ClientToWorldAtDepth(x, y, LineDepth, p))
        return;
    std::copy(p, p + 3, mousePosition);
    m_pView->Redraw();
}

void CEditOneIntersectDlg::OnRButtonDown(int, int, int) { OnCancel(); }

void CEditOneIntersectDlg::OnEnd(bool)
{
    // The test keeps the window from being destroyed a second time when the mode ends after the
    // tool has already closed it.
    if (!IsWindowDestroyed())
        DestroyWindow();
}

void CEditOneIntersectDlg::Draw()
{
    const int n = picked->GetNumPoints();
    if (n == 0)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    for (const CORVAPt& p : picked->m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    // The strip ends at the mouse position, so with one stored point it is a single segment from
    // P0 to the cursor.
    glVertex3fv(mousePosition);
    glEnd();
    glPointSize(DefaultPointSize(m_pApp) + 3.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    for (const CORVAPt& p : picked->m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
    glPopAttrib();
}

void CEditOneIntersectDlg::Finish()
{
    if (m_pView)
        m_pView->FreeCachedFrame();
    float p0[3], p1[3], p2[3];
    Position(picked->m_vPoints[0], p0);
    Position(picked->m_vPoints[1], p1);
    Position(picked->m_vPoints[2], p2);
    const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    const float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    CORVAMathCore math;
    float n[3];
    // Both edges start at P1, so the normal is at right angles to the drawn line and to the view
    // ray. With P0 (0,0,0), P1 (10,0,1) and P2 (10,0,0), a is (-10,0,-1), b is (0,0,-1) and the
    // product (0,-10,0), which normalises to (0,-1,0).
    math.CrossProduct(a, b, n);
    // Presses at one place put P0 on the view ray of P1 and P2: no plane. Cut
    // with a zero normal, a cloud's section would take every point near P1.
    const bool hasPlane = math.Normalize(n[0], n[1], n[2]) == 0;

    switch (mode) {
    case ModeCrossSection:
        if (hasPlane) {
            CObjPlane section(0);
            section.SetCenter(p1[0], p1[1], p1[2]);
            section.SetNormal(n[0], n[1], n[2]);
            CORVAEditFunc().OnCrossSection(objects, {&section});
            if (m_pApp) {
                m_pApp->m_bLastSectionPlane = 1;
                std::copy(p1, p1 + 3, m_pApp->m_fLastSectionCentre);
                std::copy(n, n + 3, m_pApp->m_fLastSectionNormal);
            }
            RedrawViews(m_pDoc);
        }
        break;
    case ModeConstructPlane:
        if (hasPlane) {
            if (PlaneConstructor constructor = Read(GetSlots().constructor))
                constructor(p1, n);
            else
                orvena::hooks::ReportNotInstalled("Plane construction");
        }
        break;
    case ModeGreyValueProfile: {
        // The profile does not use the plane: it runs along the drawn line.
        float direction[3] = {b[0], b[1], b[2]};
        // b runs from the near point to the one at LineDepth, so the direction points away from
        // the eye.
        math.Normalize(direction[0], direction[1], direction[2]);
        CORVAObject* stack = objects.empty() ? nullptr : objects.front();
        if (!stack) {
            GetMonitor()->Log("Greyvalue profile: no object\n");
        } else if (GreyValueProfile profile = Read(GetSlots().profile)) {
            profile(*stack, p0, p1, direction);
        } else {
            orvena::hooks::ReportNotInstalled("Greyvalue profile");
        }
        break;
    }
    case ModeSliceAnalysis:
        if (hasPlane) {
            // Only stored here. planePicked tells a picked plane from the one built in the
            // constructor, so that a cancelled tool does not open the slicer.
            plane->SetCenter(p1[0], p1[1], p1[2]);
            plane->SetNormal(n[0], n[1], n[2]);
            planePicked = true;
        }
        break;
    default:
        break;
    }
    DestroyWindow();
}

void CEditOneIntersectDlg::PostNcDestroy()
{
    EndInteraction();
    // The slicing tool opens once this tool is gone: it becomes the views'
    // tool in its turn. What it needs is taken before this object goes.
    std::vector<CORVAObject*> list;
    std::unique_ptr<CObjPlane> picks;
    if (mode == ModeSliceAnalysis && planePicked) {
        list = objects;
        picks = std::move(plane);
    }
    CInteractionDlg::PostNcDestroy();
    // From the base call on, only locals are read; picks also serves as the flag for whether a
    // slice analysis was asked for.
    if (!picks)
        return;
    // The slicer's parameter step ("Slice Objects"), then its slicing tool.
    CORVASlicing().OpenSliceAtPlane(list, *picks);
}
