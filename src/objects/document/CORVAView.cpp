/*
 * Connects a view's camera, held in m_OpenGL, with the view commands, the interaction mode and the
 * drag state. A typical camera command calls MakeCurrent, changes m_OpenGL and ends with Redraw,
 * which here only marks the scene as changed. The view lock stops reset, centring and the
 * predefined orientations before they touch the camera. The two side views, the long-operation
 * counter and the providers for images, strings and the modelling mode are shared by the whole
 * program, so a change to them reaches all views.
 */
#include "objects/document/CORVAView.h"

#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/CORVAApp.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/CORVAView_Providers.h"

namespace {

// Red sits in the lowest byte: Rgb(255, 128, 0) gives 0x0080FF.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }
constexpr uint32_t kPalette[16] = {
    Rgb(255, 0, 0),       // 0 red
    Rgb(0, 0, 255),       // 1 blue
    Rgb(0, 255, 0),       // 2 green
    Rgb(255, 255, 0),     // 3 yellow
    Rgb(255, 192, 255),   // 4 pink
    Rgb(128, 128, 255),   // 5 light blue
    Rgb(255, 128, 0),     // 6 orange
    Rgb(0, 128, 0),       // 7 dark green
    Rgb(128, 0, 0),       // 8 dark red
    Rgb(128, 255, 128),   // 9 light green
    Rgb(0, 0, 128),       // 10 navy
    Rgb(128, 0, 128),     // 11 purple
    Rgb(0, 255, 255),     // 12 cyan
    Rgb(255, 0, 128),     // 13 rose
    Rgb(128, 128, 128),   // 14 grey
    Rgb(255, 255, 255),   // 15 white
};

std::atomic<CORVAView*> g_upperSideView{nullptr};
std::atomic<CORVAView*> g_lowerSideView{nullptr};
int g_longOperations = 0;
// The function-local static is built on first use, so a provider can be set even while other
// files' globals are still being initialised. It stays empty until SetImageProvider is called.
CORVAView::ImageProvider& Images()
{
    static CORVAView::ImageProvider provider;
    return provider;
}
CORVAView::StringProvider& Strings()
{
    static CORVAView::StringProvider provider;
    return provider;
}

std::function<int()>& ModellingModeProvider()
{
    static std::function<int()> provider;
    return provider;
}

}   // namespace

CORVAView::CORVAView() = default;

CORVAView::CORVAView(CORVADoc* doc, CORVAApp* app) : m_pDocument(doc), m_pApplication(app) {}

CORVAView::~CORVAView()
{
    // Clears a side-view entry only if it still points to this view, so destroying one view never
    // drops another. A failed exchange overwrites self with the pointer it found, which is why
    // self is set again before the second one.
    CORVAView* self = this;
    g_upperSideView.compare_exchange_strong(self, nullptr);
    self = this;
    g_lowerSideView.compare_exchange_strong(self, nullptr);
}

uint32_t CORVAView::GetPaletteColor(int index)
{
    // The remainder keeps the sign of the index: 17 gives 1 (blue), -1 gives white through the
    // branch below, and -16 gives 0 (red).
    const int r = index % 16;
    if (r < 0)
        return kPalette[15];
    return kPalette[r];
}

// ---- camera -------------------------------------------------------------------------------------

void CORVAView::SetCamera(const double modelview[16], const double projection[16], const int viewport[4])
{
    m_OpenGL.SetMatrices(modelview, projection, viewport);
}

// Reads the matrices of whichever GL context is current on the calling thread. It does not call
// MakeCurrent, so the caller must have the right context active.
void CORVAView::CaptureCameraFromGL()
{
    double modelview[16], projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    m_OpenGL.SetMatrices(modelview, projection, viewport);
}

bool CORVAView::UnProject(double winX, double winY, double winZ, double world[3]) const
{
    return m_OpenGL.UnProject(winX, winY, winZ, world);
}

bool CORVAView::ClientToWorld(double clientX, double clientY, double depth, float world[3]) const
{
    return m_OpenGL.ClientToWorld(clientX, clientY, depth, world);
}

bool CORVAView::ClientToWorldAtDepth(double clientX, double clientY, double depth, float world[3])
{
    MakeCurrent();
    return m_OpenGL.ClientToWorld(clientX, clientY, depth, world);
}

void CORVAView::GetViewDirection(float direction[3]) const
{
    // The direction the matrices look along: eye-space +z taken back to world
    // space (the camera's own toward-eye vector, also for a camera taken over
    // from given matrices).
    const double* m = m_OpenGL.GetModelview();
    // The inverse of a rigid (scaled) rotation part is its transpose up to
    // scale; the third row of the 3x3 block is eye-space z in world space.
    double d[3] = {m[2], m[6], m[10]};
    // The matrix is column-major, so elements 2, 6 and 10 form a row. Dividing by the length
    // removes a uniform scale: (0, 0, 2) becomes (0, 0, 1).
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero row has no direction and would divide by zero; the fallback is world +z.
    if (n > 0.0)
        for (double& v : d)
            v /= n;
    else
        d[2] = 1.0;
    for (int k = 0; k < 3; ++k)
        direction[k] = static_cast<float>(d[k]);
}

bool CORVAView::SetViewAxes(const float right[3], const float up[3], const float towardEye[3])
{
    MakeCurrent();
    // When the axes are refused, no redraw follows and the caller gets false.
    if (!m_OpenGL.SetAxes(right, up, towardEye))
        return false;
    Redraw();
    return true;
}

void CORVAView::SetViewpointParameters(const float right[3], const float up[3], const float towardEye[3],
                                       const float viewCenter[3], const float rotationCenter[3], float radius,
                                       float zoom)
{
    MakeCurrent();
    m_OpenGL.SetViewpointParameters(right, up, towardEye, viewCenter, rotationCenter, radius, zoom);
    Redraw();
}

void CORVAView::StoreViewpoint()
{
    MakeCurrent();
    // Writes the same slot as OnStoreViewport, so the later of the two stores is what a restore
    // brings back.
    m_OpenGL.GetViewpoint(m_StoredViewpoint);
}

void CORVAView::RestoreViewpoint() { OnRestoreViewport(); }

// Changes the centre without a redraw, whereas ZoomToRegion and SetViewpointParameters redraw
// themselves.
void CORVAView::SetRotationCenter(const float centre[3]) { m_OpenGL.SetRotationCenter(centre); }

void CORVAView::ZoomToRegion(const float centre[3], const float rotationCentre[3], float size)
{
    MakeCurrent();
    m_OpenGL.ZoomToRegion(centre, rotationCentre, size);
    Redraw();
}

void CORVAView::GetViewParameters(float& sceneRadius, float& zoom) const
{
    sceneRadius = m_OpenGL.GetSceneRadius();
    zoom = m_OpenGL.GetZoom();
}

// ---- window (headless) -------------------------------------------------------------------------

bool CORVAView::MakeCurrent() { return true; }
void CORVAView::Redraw() { MarkSceneChanged(); }
void CORVAView::RedrawNow() { MarkSceneChanged(); }
void CORVAView::StartTimer(int, int) {}
void CORVAView::StopTimer(int) {}
void CORVAView::ShowHoverText(const std::string&, int, int) {}
void CORVAView::HideHoverText() {}
void CORVAView::MoveCursorTo(int, int) {}

void CORVAView::GetClientSize(int& width, int& height) const
{
    // The size is the one m_OpenGL holds; no window is asked.
    width = m_OpenGL.GetWidth();
    height = m_OpenGL.GetHeight();
}

// Reads the frame as BGR rows, bottom row first as GL delivers them. A size of zero or less
// returns false and leaves bgr untouched; past that check the buffer is resized and zeroed even if
// the read then fails.
bool CORVAView::ReadFramePixels(int width, int height, std::vector<uint8_t>& bgr)
{
    if (width <= 0 || height <= 0)
        return false;
    // Rounds each row up to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. This
    // must match the pack alignment set below, or glReadPixels would place rows at other offsets
    // than the buffer was sized for.
    const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    bgr.assign(row * static_cast<size_t>(height), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, bgr.data());
    return glGetError() == GL_NO_ERROR;
}

// ---- state ---------------------------------------------------------------------------------------

void CORVAView::SetSelectedObjectIds(const std::vector<uint32_t>& ids)
{
    MakeCurrent();
    m_SelectedIds = ids;
}

void CORVAView::SetInteractionMode(int mode)
{
    m_nInteractionMode = mode;
    // A claimed drag survives only a change to mode 4 or 5; any other mode drops it.
    if (mode != 4 && mode != 5)
        m_nClaimedDrag = 0;
    SetCursorMode(1);
}

void CORVAView::EndInteractionMode(bool redraw)
{
    // With no mode active nothing happens, so a repeated call does not run the element's OnEnd
    // again.
    if (m_nInteractionMode == 0)
        return;
    // The mode is reset before OnEnd runs, so if the element ends the mode again from there, that
    // call returns at once instead of recursing.
    m_nInteractionMode = 0;
    m_nClaimedDrag = 0;
    SetCursorMode(0);
    if (m_pElement)
        m_pElement->OnEnd(redraw);
    if (redraw)
        Redraw();
}

void CORVAView::SetCursorMode(int mode)
{
    // Stored before the notification so that OnCursorModeChanged sees the new mode.
    m_nCursorMode = mode;
    OnCursorModeChanged();
}

void CORVAView::ReleaseMouseCapture()
{
    if (m_bDrag)
        m_bDrag = 0;
    m_nClaimedDrag = 0;
}

// ---- view commands --------------------------------------------------------------------------------

void CORVAView::OnResetView()
{
    if (m_bViewLock)
        return;
    MakeCurrent();
    // The area is a local passed by address, valid only while this call runs.
    const PixelRect area = FreeArea();
    m_OpenGL.ResetView(m_pDocument, m_pElement, &area);
    Redraw();
}

// With a view set, the document passes hint 0 on to its views. Without a document or a view set,
// this view handles the same hint itself.
void CORVAView::OnCenterView()
{
    if (m_bViewLock)
        return;
    // Every view of the document fits it and keeps its orientation.
    if (m_pDocument && m_pDocument->GetViewSet())
        m_pDocument->UpdateAllViews(0);
    else
        OnUpdate(0);
}

// Common path of the predefined orientation commands. The orientation arrives as a pointer to a
// COpenGLFunc member, and it is applied before FitCamera so that the fit works on the turned
// model.
void CORVAView::TurnToPredefinedView(void (COpenGLFunc::*orientation)())
{
    if (m_bViewLock)
        return;
    MakeCurrent();
    (m_OpenGL.*orientation)();
    // In the tray wizard the turned model is also fitted into the part of the
    // view that its panel, step bar and logo leave free, as Center View does
    // there; elsewhere the zoom and the centre stay.
    if (CurrentWorkflowStep() >= 0)
        FitCamera();
    Redraw();
}

// Each use defines one command that differs only in the orientation it passes, so the lock, the
// fit and the redraw stay the same for all of them.
#define ORVENA_ORIENTATION_COMMAND(Command, Orientation) \
    void CORVAView::Command() { TurnToPredefinedView(&COpenGLFunc::Orientation); }

// Some commands share an orientation: top equals XY, left equals YZ and back equals XZ.
ORVENA_ORIENTATION_COMMAND(OnViewXYProjection, SetOrientationXY)
ORVENA_ORIENTATION_COMMAND(OnViewXZProjection, SetOrientationXZ)
ORVENA_ORIENTATION_COMMAND(OnViewYZProjection, SetOrientationYZ)
ORVENA_ORIENTATION_COMMAND(OnViewTop, SetOrientationXY)
ORVENA_ORIENTATION_COMMAND(OnViewBottom, SetOrientationBottom)
ORVENA_ORIENTATION_COMMAND(OnViewLeft, SetOrientationYZ)
ORVENA_ORIENTATION_COMMAND(OnViewRight, SetOrientationRight)
ORVENA_ORIENTATION_COMMAND(OnViewFront, SetOrientationFront)
ORVENA_ORIENTATION_COMMAND(OnViewBack, SetOrientationXZ)
ORVENA_ORIENTATION_COMMAND(OnViewIsometric, SetOrientationIsometric)

#undef ORVENA_ORIENTATION_COMMAND

void CORVAView::OnStoreViewport()
{
    MakeCurrent();
    m_OpenGL.GetViewpoint(m_StoredViewpoint);
    // Marks the slot as filled by this command; StoreViewpoint fills the slot without this line.
    m_StoredViewpoint.m_nStored = 1;
}

void CORVAView::OnRestoreViewport()
{
    MakeCurrent();
    m_OpenGL.SetViewpoint(m_StoredViewpoint);
    Redraw();
}

void CORVAView::OnArrowCommand(int commandId)
{
    if (!CanNavigate())
        return;
    // 32793 up, 32794 down, 32795 left, 32796 right.
    const int k = commandId - 32793;
    // Ids outside the four arrow commands are ignored, which also keeps k a valid index into the
    // tables below.
    if (k < 0 || k > 3)
        return;
    MakeCurrent();
    // The tables turn the arrow into a unit step with y pointing down, so up is -1. Command 32795
    // gives k = 2 and the step (-1, 0): free rotation then gets (-3, 0), zoom (-10, 0) and move
    // (-5, 0).
    static const int dx[4] = {0, 0, -1, 1};
    static const int dy[4] = {-1, 1, 0, 0};
    switch (m_nNavigationMode) {
    case NavRotateFree:
        m_OpenGL.RotateFree(3 * dx[k], 3 * dy[k]);
        break;
    case NavZoom:
        m_OpenGL.Zoom(10 * dx[k], 10 * dy[k]);
        break;
    case NavMove:
        m_OpenGL.Pan(5 * dx[k], 5 * dy[k]);
        break;
    case NavRotateX:
        // Left and right have no vertical part and leave this rotation alone, though the redraw
        // below still happens.
        if (dy[k] != 0)
            m_OpenGL.RotateAboutScreenX(3 * dy[k]);
        break;
    case NavRotateY:
        // The counterpart for the other axis: up and down have no horizontal part.
        if (dx[k] != 0)
            m_OpenGL.RotateAboutScreenY(3 * dx[k]);
        break;
    case NavRotateZ:
        m_OpenGL.RotateAboutScreenZ(3 * dx[k], 3 * dy[k]);
        break;
    default:
        break;
    }
    Redraw();
}

void CORVAView::OnDrawOrigin()
{
    const float L = 0.2f * m_OpenGL.GetSceneRadius();
    const float o[3] = {0.0f, 0.0f, 0.0f};
    const float x[3] = {L, 0.0f, 0.0f}, y[3] = {0.0f, L, 0.0f}, z[3] = {0.0f, 0.0f, L};
    AddMarkerLine(o, x, 1.0f, 0);
    AddMarkerLine(o, y, 1.0f, 2);
    AddMarkerLine(o, z, 1.0f, 1);
    Redraw();
}

// ---- program-wide ---------------------------------------------------------------------------------

CORVAView* CORVAView::GetUpperSideView() { return g_upperSideView.load(); }
CORVAView* CORVAView::GetLowerSideView() { return g_lowerSideView.load(); }

// Replaces both entries without taking ownership; either may be null. A registered view removes
// its own entry when it is destroyed.
void CORVAView::SetSideViews(CORVAView* upper, CORVAView* lower)
{
    g_upperSideView.store(upper);
    g_lowerSideView.store(lower);
}

// A counter rather than a flag, so operations can nest: the program counts as busy until the
// outermost one ends. Each call needs a matching EndLongOperation.
void CORVAView::BeginLongOperation() { ++g_longOperations; }

void CORVAView::EndLongOperation()
{
    // An unmatched end must not push the counter below zero. At -1 the next begin would only reach
    // 0, and a running operation would go unreported.
    if (g_longOperations > 0)
        --g_longOperations;
}

bool CORVAView::IsLongOperationRunning() { return g_longOperations > 0; }

void CORVAView::SetImageProvider(ImageProvider provider) { Images() = std::move(provider); }

void CORVAView::SetStringProvider(StringProvider provider) { Strings() = std::move(provider); }

void CORVAView::SetModellingModeProvider(std::function<int()> provider)
{
    ModellingModeProvider() = std::move(provider);
}

namespace orvena::objects::view_detail {

bool LoadImage(int resourceId, COpenGLImage& image)
{
    // Starting from an empty image keeps an earlier picture from passing as the result when no
    // provider is set. A provider that reports success but delivers an empty image counts as a
    // failure too.
    image = COpenGLImage();
    return Images() && Images()(resourceId, image) && !image.IsEmpty();
}

// Without a provider the text is empty, so callers need no check of their own.
std::string LoadText(int stringId) { return Strings() ? Strings()(stringId) : std::string(); }

// Mode 0 stands in when no provider is set.
int ModellingMode() { return ModellingModeProvider() ? ModellingModeProvider()() : 0; }

}   // namespace orvena::objects::view_detail

void CORVAView::LoadImages()
{
    using orvena::objects::view_detail::LoadImage;
    COpenGLImage logo;
    // The logo is replaced only when loading succeeds; otherwise the present one stays.
    if (LoadImage(491, logo))
        m_OpenGL.SetLogo(std::move(logo));
    // Current-step and normal icons of steps 0 to 8.
    static const int current[9] = {705, 699, 703, 707, 709, 711, 713, 715, 717};
    // Both tables are indexed by step. The ids follow no single rule: step 0 pairs 705 with 704,
    // but step 1 pairs 699 with 700.
    static const int normal[9] = {704, 700, 702, 706, 708, 710, 712, 714, 716};
    std::array<COpenGLImage, 9> currentIcons, normalIcons;
    for (size_t k = 0; k < 9; ++k) {
        // The result is ignored on purpose of position: an icon that cannot be loaded leaves its
        // own entry empty, and the later steps keep their index.
        LoadImage(current[k], currentIcons[k]);
        LoadImage(normal[k], normalIcons[k]);
    }
    // Unlike the logo, the icon sets are handed over even when some entries are empty.
    m_OpenGL.SetStepIcons(std::move(currentIcons), std::move(normalIcons));
}
