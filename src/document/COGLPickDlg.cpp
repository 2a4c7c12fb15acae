/*
 * Highlights what lies under the cursor and names it in the status pane, at moments that depend on
 * the picking mode. Modes 1 and 4 pick on mouse moves, mode 2 on a double click, and mode 3 once
 * the cursor has come to rest, which a timer finds out. All of them go through HoverPick, which
 * stores the object and, unless only objects are wanted, an element index for Draw. Choosing a
 * mode forgets the stored hit.
 */
#include "document/COGLPickDlg.h"

#include <GL/gl.h>

#include <cstdlib>

#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

COGLPickDlg::COGLPickDlg() : CInteractionDlg(IDD) {}

// The timer's callback holds this, so the timer must not outlive the object.
COGLPickDlg::~COGLPickDlg() { StopStopTimer(); }

bool COGLPickDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    SelectRadio(IDC_ELEMENTS_BY_MOVE);
    mode = 4;
    moved = false;
    lastX = lastY = 0;
    return true;
}

void COGLPickDlg::SelectRadio(int id)
{
    if (CToolWindow* w = GetWindow())
        for (int r = IDC_OBJECTS_BY_MOVE; r <= IDC_ELEMENTS_BY_MOVE; ++r)
            w->SetCheck(r, r == id ? 1 : 0);
}

void COGLPickDlg::OnCommand(int id, int)
{
    if (id < IDC_OBJECTS_BY_MOVE || id > IDC_ELEMENTS_BY_MOVE)
        return;
    SelectRadio(id);
    // The mode follows from the button's place in the id range: the first id gives 1, the next 2.
    // An id inserted in between would shift the mode numbers that the mouse, timer and drawing
    // code test.
    mode = id - IDC_OBJECTS_BY_MOVE + 1;
    if (id == IDC_ELEMENTS_BY_STOP)
        StartStopTimer(StopTimerPeriod);
    else
        StopStopTimer();
    ResetHover(id == IDC_OBJECTS_BY_MOVE);
    RedrawViews(m_pDoc);
}

void COGLPickDlg::StartStopTimer(int period)
{
    // A timer still running is stopped first; otherwise its id would be overwritten and nothing
    // could stop it any more.
    StopStopTimer();
    timerId = orvena::platform::Timers().StartTimer(period, [this] { OnTimer(); });
}

void COGLPickDlg::StopStopTimer()
{
    // An id of 0 means no timer, so calling this again does nothing.
    if (timerId != 0)
        orvena::platform::Timers().StopTimer(timerId);
    timerId = 0;
}

void COGLPickDlg::ResetHover(bool objectsOnlyFlag)
{
    hoverIndex = -1;
    hoverObject = nullptr;
    objectsOnly = objectsOnlyFlag;
}

void COGLPickDlg::OnCancel()
{
    StopStopTimer();
    CInteractionDlg::OnCancel();
}

void COGLPickDlg::OnMouseMove(int x, int y, int flags)
{
    if (flags & (MouseKeyLeft | MouseKeyRight)) {
        // The view is being turned or panned: what was under the cursor is no more.
        hoverObject = nullptr;
        hoverIndex = -1;
        SetStatus(m_pApp, "", 0);
        return;
    }
    switch (mode) {
    case 2:
        return;
    case 3:
        // Mode 3 only notes the position and leaves the pick to OnTimer. A 0 in lastX or lastY
        // stands for no reference yet, so the first move after a pick fills it in.
        moveX = x;
        moveY = y;
        moved = true;
        if (lastX == 0)
            lastX = x;
        if (lastY == 0)
            lastY = y;
        return;
    default:
        HoverPick(x, y);
        return;
    }
}

void COGLPickDlg::OnTimer()
{
    if (mode != 3 || !moved)
        return;
    // Compares the newest position with the reference. If the cursor went further than
    // StopTolerance, the newest position becomes the reference and the decision waits for a later
    // tick; if it then has not moved on, the distance is 0 and the pick runs.
    if (std::abs(moveX - lastX) > StopTolerance || std::abs(moveY - lastY) > StopTolerance) {
        lastX = moveX;
        lastY = moveY;
        return;
    }
    // Cleared so that a resting cursor is picked once and not at every tick; the next mouse move
    // sets it again.
    moved = false;
    HoverPick(moveX, moveY);
    RedrawViews(m_pDoc);
    lastX = lastY = 0;
}

// The flags come first here and the position after them, unlike in OnMouseMove.
void COGLPickDlg::OnLButtonDblClk(int, int x, int y)
{
    if (mode == 2)
        HoverPick(x, y);
}

// Picks delivered through this call are ignored; the hover state is filled by HoverPick.
void COGLPickDlg::OnObjectPicked(CORVAObject*, int, int, const float*, int) {}

void COGLPickDlg::HoverPick(int x, int y)
{
    int pointIndex = -1, elementIndex = -1;
    float hitPoint[3] = {0.0f, 0.0f, 0.0f};
    // Kept for two tests below: whether a miss has a highlight to erase, and whether the cursor is
    // still on the same object.
    CORVAObject* previous = hoverObject;
    CORVAObject* hit = PickAtCursor(x, y, pointIndex, elementIndex, hitPoint);
    hoverObject = hit;
    if (!hit) {
        SetStatus(m_pApp, "nothing hit", 0);
        if (hoverIndex != -1 || previous) {
            hoverIndex = -1;
            RedrawViews(m_pDoc);
        }
        return;
    }
    // With objects only, the text stays while the cursor stays on one object.
    if (hit == previous && objectsOnly)
        return;
    // Reset before the branches, so with objects only the index stays -1 and Draw marks no single
    // element.
    hoverIndex = -1;
    std::string text;
    if (hit->GetKind() == kindPtCloud) {
        if (objectsOnly) {
            text = StrPrintf("Cloud %d ", hit->GetId());
        } else {
            hoverIndex = pointIndex;
            text = StrPrintf("Point %d in Cloud %d ", pointIndex, hit->GetId());
        }
    } else if (objectsOnly) {
        text = StrPrintf("Mesh %d ", hit->GetId());
    } else {
        hoverIndex = elementIndex;
        text = StrPrintf("Triangle %d in Mesh %d ", elementIndex, hit->GetId());
    }
    SetStatus(m_pApp, text, 0);
    RedrawViews(m_pDoc);
}

void COGLPickDlg::Draw()
{
    if (!hoverObject)
        return;
    if (mode == 1) {
        // The object at half its own colour (seven bits of each channel kept).
        const uint32_t colour = hoverObject->GetColor();
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT, GL_DIFFUSE);
        // The low byte is red, then green, then blue: 0x0080FF gives red 127, green 64 and blue 0.
        glColor3ub(static_cast<GLubyte>((colour & 0xFFu) >> 1), static_cast<GLubyte>(((colour >> 8) & 0xFFu) >> 1),
                   static_cast<GLubyte>(((colour >> 16) & 0xFFu) >> 1));
        hoverObject->Draw(1, 0);
        glDisable(GL_COLOR_MATERIAL);
        return;
    }
    if (hoverIndex == -1)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    if (hoverObject->GetKind() == kindPtCloud) {
        const auto* cloud = static_cast<const CObjPtCloud*>(hoverObject);
        // The index dates from the last pick and Draw can run much later, so it is tested against
        // the count the cloud has now.
        if (hoverIndex < cloud->GetNumPoints()) {
            const CORVAPt& p = cloud->m_vPoints[static_cast<size_t>(hoverIndex)];
            glPointSize(DefaultPointSize(m_pApp) + 2.5f);
            glColor3f(1.0f, 0.0f, 0.0f);
            glBegin(GL_POINTS);
            glVertex3f(p.x, p.y, p.z);
            glEnd();
        }
    } else if (hoverObject->GetKind() == kindTriMesh) {
        const auto* mesh = static_cast<const CObjTriMesh*>(hoverObject);
        if (hoverIndex < mesh->GetNumTriangles()) {
            const CORVAMeshTri& t = mesh->m_vTriangles[static_cast<size_t>(hoverIndex)];
            const int n = mesh->GetNumPoints();
            // A triangle with a vertex number outside 0 to n - 1 is left undrawn, since the
            // numbers index m_vPoints directly.
            if (t.i0 >= 0 && t.i1 >= 0 && t.i2 >= 0 && t.i0 < n && t.i1 < n && t.i2 < n) {
                glColor3f(1.0f, 0.7f, 0.0f);
                glBegin(GL_TRIANGLES);
                for (int32_t v : {t.i0, t.i1, t.i2}) {
                    const CORVAPt& p = mesh->m_vPoints[static_cast<size_t>(v)];
                    glVertex3f(p.x, p.y, p.z);
                }
                glEnd();
            }
        }
    }
    glPopAttrib();
}
