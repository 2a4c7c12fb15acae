// Painting of the view: the full render of the document with the tool's
// overlay, temporary objects and markers, the cached frame that replaces the
// render while a tool holds one, the report image and the picture mode.

// The kept frame's framebuffer copies are called directly: the GL library
// exports them, and a context that lacks them never reaches the calls.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/DrawColours.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAView_Providers.h"
#include "objects/document/CORVAWorkflowState.h"

namespace {

// Transparent mode answers false as well, so callers that care about it have to test for it
// separately.
bool IsShadedMode(int mode) { return mode == dispShaded || mode == dispMeshDefault || mode == dispShadedExtras; }

// box (x0, x1, y0, y1, z0, z1; x0 > x1 empty) grown by another.
void AddToBox(float box[6], const float other[6])
{
    // The negated comparisons turn away NaN limits along with empty boxes, so such a box changes
    // nothing.
    if (!(other[0] <= other[1]) || !(other[2] <= other[3]) || !(other[4] <= other[5]))
        return;
    // The x pair alone marks the box as empty, and an empty one is replaced, not merged. Merging x
    // 5..7 into the empty mark 0..-1 would give 0..7, a box reaching to the origin for no reason.
    if (!(box[0] <= box[1])) {
        std::copy(other, other + 6, box);
        return;
    }
    for (int a = 0; a < 3; ++a) {
        box[2 * a] = std::min(box[2 * a], other[2 * a]);
        box[2 * a + 1] = std::max(box[2 * a + 1], other[2 * a + 1]);
    }
}

// Step k of the step bar has hover text 443 + k ("Order" .. "Finalize").
constexpr int kFirstStepText = 443;

// The material the object passes leave behind, front and back.
constexpr GLenum kMaterialParameters[5] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS};

}   // namespace

CORVAView::DrawSettings CORVAView::Settings() const
{
    // Read anew at each call, so a changed setting counts from the next paint on. Most flags are
    // on only at the value 1. Without an application the defaults of DrawSettings stand.
    DrawSettings s;
    if (!m_pApplication)
        return s;
    const CORVASettings& set = m_pApplication->m_Settings;
    s.hiddenLine = set.m_nHiddenLine == 1;
    s.reduce = set.m_nReduce == 1;
    s.realTranspa = m_pApplication->m_nRealTranspa == 1;
    s.inverse = set.m_nInverse == 1;
    s.modern = set.m_nModern == 1;
    s.defaultPointSize = m_pApplication->m_fDefaultPtSize;
    s.reflection = set.m_fReflection;
    return s;
}

int CORVAView::CurrentWorkflowStep() const
{
    // -1 means that no wizard runs. FreeArea relies on the sign, and the step bar gets the value
    // as it is.
    if (!m_pDocument || !m_pDocument->m_pWorkflowDlg)
        return -1;
    return m_pDocument->m_pWorkflowDlg->GetCurrentStep();
}

bool CORVAView::IsDrawable(const CORVAObject& object) const
{
    // The test shared by the object passes, the moving objects, the triangle count and the pending
    // work. The label pass and the selection highlight make their own, looser tests.
    return object.GetVisible() == 1 && object.m_nLockFlag == 0 && object.GetId() != m_nHiddenObject;
}

// ---- paint -----------------------------------------------------------------------------------------

void CORVAView::OnDraw()
{
    // The request is taken and cleared at the start. A paint that is put off below has to set it
    // again, or the cached frame would not be renewed after the operation.
    const bool recapture = m_bRecapture != 0;
    m_bRecapture = 0;
    // A paint that arrives while another one runs returns here. DoPendingDrawWork looks at the
    // same flag, so each way out of this method after this point has to clear it.
    if (m_bDrawing)
        return;
    m_bDrawing = 1;
    MakeCurrent();
    int width = 0, height = 0;
    GetClientSize(width, height);
    if (IsLongOperationRunning() && !m_bNoPresent) {
        // The window keeps its last frame: the document may be half changed.
        // After a resize there is no frame of this size to keep.
        if (width != m_nRenderedWidth || height != m_nRenderedHeight) {
            // Only RenderScene records the rendered size. Until the operation ends, each further
            // paint at the new size therefore comes here and clears again.
            const DrawSettings s = Settings();
            m_OpenGL.ClearBackground(s.inverse, s.modern);
        }
        if (recapture)
            m_bRecapture = 1;
        m_bDrawing = 0;
        return;
    }
    // Three ways to paint. Without a cached frame the scene is rendered, or completed from the
    // kept scene frame. A cached frame that is stale or of the wrong size is rendered and captured
    // anew. Otherwise its pixels go back with the tool's overlay on top. The kept frame differs
    // from the cached one: it has depth too and ends before the overlay.
    if (m_CachedFrame.empty()) {
        // The cheap tests come first: nobody has reported a scene change and the kept frame has
        // the window's size. The key compared below then catches changes that nobody reported.
        const bool overlayOnly = m_bKeepSceneFrame && !m_bSceneChanged && !recapture && HasKeptSceneFrame() &&
                                 m_nKeptWidth == width && m_nKeptHeight == height;
        if (overlayOnly) {
            // The same start as a full render; the camera is brought up to date for the key.
            const DrawSettings s = Settings();
            m_OpenGL.ClearBackground(s.inverse, s.modern);
            COpenGLFunc::ApplyReflection(s.reflection);
            m_OpenGL.ApplyCamera();
            const std::vector<uint64_t> key = SceneKey();
            // Only the tool's steady drawing changed (its key comes first): where the tool tells.
            float box[6] = {0.0f, -1.0f, 0.0f, -1.0f, 0.0f, -1.0f};
            const bool same = key == m_KeptKey;
            // True when the keys differ in the first entry alone and the tool can name the box it
            // changed. Kept {7, a, b} against {9, a, b} qualifies, against {9, a, c} it does not.
            // The size test keeps std::equal inside the kept key, and the test for an empty key
            // keeps begin() + 1 valid.
            bool part = !same && m_pElement && key.size() == m_KeptKey.size() && !key.empty() &&
                        std::equal(key.begin() + 1, key.end(), m_KeptKey.begin() + 1) &&
                        m_pElement->GetSteadyChangeBox(m_KeptKey[0], box);
            // And where the document's drawing changed, as asked.
            if ((same || part) && m_PartAsked[0] <= m_PartAsked[1]) {
                // The asked box counts even when the keys are equal, because the key holds no
                // geometry: a mesh edited in place keeps its address, id and colour.
                AddToBox(box, m_PartAsked);
                part = true;
            }
            if (same || part) {
                if (s.hiddenLine)
                    glEnable(GL_DEPTH_TEST);
                else
                    glDisable(GL_DEPTH_TEST);
                // What the last paint left, where a full render starts from.
                PassState start;
                // Has to be read before the restore, which ends by setting the colour, normal and
                // materials of the kept frame.
                if (part)
                    start.Read();
                // The restore comes first, since the changed part is rendered into the restored
                // pixels. If either step fails, RenderScene starts over from a cleared background,
                // so a half finished restore leaves no trace.
                if (RestoreKeptSceneFrame() && (!part || RenderChangedPart(key, box, start))) {
                    ++m_nOverlayPaints;
                    DrawAfterObjects(s);
                } else {
                    RenderScene();
                }
            } else {
                RenderScene();
            }
        } else {
            RenderScene();
        }
    } else if (recapture || m_nCachedWidth != width || m_nCachedHeight != height) {
        // The capture reads back the frame just rendered, so it follows the render and precedes
        // Present. The old copy is freed first: if the read fails, the cache is empty and the next
        // paint takes the ordinary way.
        RenderScene();
        FreeCachedFrame();
        CaptureCachedFrame();
    } else {
        DrawCachedFrameWithOverlay();
    }
    if (!m_bNoPresent)
        m_OpenGL.Present();
    // The paint has met what was asked, so the requests end here; x limits 0 and -1 are the empty
    // mark that AddToBox knows. A paint put off by a long operation returns earlier and keeps
    // them.
    m_bOverlayAsked = 0;
    m_PartAsked[0] = 0.0f;
    m_PartAsked[1] = -1.0f;
    m_bDrawing = 0;
}

void CORVAView::RenderScene()
{
    // The full render, from cleared background to step bar. The size recorded next is what OnDraw
    // compares during long operations to see whether the window still has a frame that fits.
    ++m_nRenderCount;
    GetClientSize(m_nRenderedWidth, m_nRenderedHeight);
    const DrawSettings s = Settings();
    m_OpenGL.ClearBackground(s.inverse, s.modern);
    COpenGLFunc::ApplyReflection(s.reflection);
    m_OpenGL.ApplyCamera();
    // A picture replaces the object passes, so there is no scene to keep, and a frame kept earlier
    // would show the document instead of the picture.
    if (m_nPictureMode == 1 || m_nPictureMode == 2) {
        FreeKeptSceneFrame();
        DrawPictureQuad(true);
    } else {
        // The frame has to be kept between these passes and DrawAfterObjects; later, the old
        // overlay would be part of it and show through at each restore. The tests run from cheap
        // to dear, with the copying last. The first overlay request finds no kept frame, renders
        // fully and keeps one here; the second can restore it. If any test fails, the previous
        // frame is dropped.
        DrawScenePasses(s);
        // Tool events that change only the overlay paint over this frame.
        if (!m_bKeepSceneFrame || !m_pElement || m_bNoPresent || !m_bOverlayAsked ||
            !SceneWorthKeeping(m_nRenderedWidth, m_nRenderedHeight) ||
            !KeepSceneFrame(m_nRenderedWidth, m_nRenderedHeight))
            FreeKeptSceneFrame();
        m_bSceneChanged = 0;
        DrawAfterObjects(s);
        return;
    }
    DrawAfterObjects(s);
}

void CORVAView::DrawScenePasses(const DrawSettings& s)
{
    // This draws exactly what the kept frame holds. RenderChangedPart runs it again inside a
    // scissor rectangle, so its result must depend only on what SceneKey records or what callers
    // report as changed.
    if (s.hiddenLine)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // Pass 2 goes to the objects' Draw while the user drags in a navigation mode and the reduce
    // setting is on, otherwise pass 1. DrawAfterObjects has to choose alike for the moving
    // objects.
    const int pass = (m_bDrag && m_nNavigationMode != NavNothing && s.reduce) ? 2 : 1;
    // The tool's moving objects follow its steady drawing.
    m_LeftOutObjects = MovingObjects();
    if (m_pDocument) {
        // Without the depth test whatever is drawn last lies on top, so the unshaded objects
        // follow the shaded ones and stay visible over them.
        if (s.hiddenLine) {
            DrawUnshadedPass(pass);
            DrawShadedPass(pass);
        } else {
            DrawShadedPass(pass);
            DrawUnshadedPass(pass);
        }
    }
    // Emptied again because RenderForReport calls the passes directly and has to get the moving
    // objects from them too.
    m_LeftOutObjects.clear();
    // What of the tool's drawing only a full redraw changes belongs to the kept frame.
    if (m_pElement) {
        // The views share one tool, so it is told which view it draws in before each drawing call.
        // Without this it would work with the view that painted last.
        m_pElement->currentView = this;
        m_pElement->DrawSteady();
    }
}

void CORVAView::DrawAfterObjects(const DrawSettings& s)
{
    // What each paint draws anew, over a fresh scene or a restored one. Nothing here may rely on
    // RenderScene having run in the same paint.
    if (m_nPictureMode != 1 && m_nPictureMode != 2) {
        // These objects were left out of the kept frame, so they can move without a new scene
        // render. They come before the tool's overlay and get the shaded flag of their own display
        // mode, as their pass would have given them.
        for (CORVAObject* moving : MovingObjects())
            DrawObject(*moving, IsShadedMode(moving->GetDisplayMode()),
                       (m_bDrag && m_nNavigationMode != NavNothing && s.reduce) ? 2 : 1);
        if (m_pElement) {
            m_pElement->currentView = this;
            m_pElement->Draw();
        }
        if (m_pDocument) {
            // Blending mixes with the colours already in the buffer, so the transparent objects
            // have to wait until the opaque ones, moving ones included, are drawn.
            DrawTransparentPass();
            if (m_bLabels)
                DrawLabelPass();
        }
        DrawTemporaryAndMarkers();
        if (m_pElement) {
            m_pElement->currentView = this;
            m_pElement->DrawLate();
        }
        if (m_pDocument)
            DrawSelectionHighlight();
        if (m_pApplication && m_pApplication->m_bGrid)
            DrawGrid();
    }
    // From here on the drawing also applies in picture mode. Without an application the triad is
    // shown, whereas the grid above needs one that asks for it.
    if (!m_pApplication || m_pApplication->m_bAxesTriad)
        m_OpenGL.DrawAxesTriad(s.reflection);
    if (m_bLogo)
        m_OpenGL.DrawLogo(ElementTextAreas(), m_vCoveredAreas);
    if (m_bStepBar)
        m_OpenGL.DrawStepBar(m_bLogo != 0, CurrentWorkflowStep());
}

void CORVAView::DrawTemporaryAndMarkers()
{
    // With the depth test off, each kind covers the ones before it, so changing this order changes
    // what stays visible where they overlap.
    DrawTemporaryPlanesOnly();
    DrawTemporaryCirclesOnly();
    DrawTemporaryMeshesOnly();
    DrawMarkerTriangles();
    DrawMarkerPointsOnly();
    DrawMarkerLinesOnly();
    DrawTemporaryCloudsOnly();
}

// ---- work after the first frame ---------------------------------------------------------------------

bool CORVAView::HasPendingDrawWork()
{
    if (!m_pDocument || !MakeCurrent())
        return false;
    // Work of a hidden or locked mesh does not count until the mesh can be drawn. The kind is
    // tested before the cast, since the list holds objects of other kinds.
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetKind() == kindTriMesh && IsDrawable(*o) && static_cast<CObjTriMesh*>(o)->HasPendingDrawWork())
            return true;
    return false;
}

bool CORVAView::DoPendingDrawWork(double budgetSeconds)
{
    // Does the meshes' outstanding work in slices. The result says whether any was found, not
    // whether some is left, so a caller repeats until it gets false. During a paint or a long
    // operation nothing is touched and the answer is false as well.
    if (!m_pDocument || m_bDrawing || IsLongOperationRunning() || !MakeCurrent())
        return false;
    const auto start = std::chrono::steady_clock::now();
    bool pending = false, changed = false;
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext()) {
        if (o->GetKind() != kindTriMesh || !IsDrawable(*o))
            continue;
        auto* mesh = static_cast<CObjTriMesh*>(o);
        if (!mesh->HasPendingDrawWork())
            continue;
        // Set before the budget is tested, so that a used up budget still reports work. A budget
        // of 0 does nothing and returns true if a mesh is waiting.
        pending = true;
        const double used = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (used >= budgetSeconds)
            break;
        // Each mesh gets what is left: of 0.010 s with 0.004 s used, the next one gets 0.006 s.
        // The call stands left of the || so that it runs even when an earlier mesh has already
        // changed.
        changed = mesh->DoPendingDrawWork(budgetSeconds - used) || changed;
    }
    // One redraw for the whole slice, asked of the document because its other views show the same
    // meshes.
    if (changed)
        m_pDocument->UpdateAllViews(1);
    return pending;
}

// ---- object passes -------------------------------------------------------------------------------------

void CORVAView::DrawObjectPass(bool shaded, int pass)
{
    if (!m_pDocument)
        return;
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext()) {
        if (!IsDrawable(*o) || std::find(m_LeftOutObjects.begin(), m_LeftOutObjects.end(), o) != m_LeftOutObjects.end())
            continue;
        const int mode = o->GetDisplayMode();
        // A transparent triangle mesh belongs to neither pass and is left to DrawTransparentPass.
        // A transparent object of another kind goes with the shaded ones.
        const bool inShaded = IsShadedMode(mode) || (mode == dispTransparent && o->GetKind() != kindTriMesh);
        const bool inUnshaded = !IsShadedMode(mode) && mode != dispTransparent;
        if (shaded ? !inShaded : !inUnshaded)
            continue;
        DrawObject(*o, shaded, pass);
    }
}

void CORVAView::DrawObject(CORVAObject& o, bool shaded, int pass)
{
    // Mosaic objects take their colour from the palette by index, and the white to black exchange
    // below does not apply to them.
    uint32_t colour = o.m_nMosaicFlag ? GetPaletteColor(o.GetMosaicIndex()) : o.GetColor();
    // On the white background a white point or wire object would vanish.
    if (!shaded && !o.m_nMosaicFlag && Settings().inverse && colour == 0xFFFFFFu)
        colour = 0;
    float rgb[3];
    orvena::objects::ObjectColourToRgb(colour, rgb);
    // The colour is set twice: glColor serves unlit drawing, the diffuse material lit drawing.
    // Both stay set after the call, which is why the kept frame records them in a PassState.
    const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    glColor3fv(rgb);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    o.Draw(pass, 0);
}

std::vector<CORVAObject*> CORVAView::MovingObjects() const
{
    std::vector<CORVAObject*> moving;
    if (!m_pElement || !m_pDocument)
        return moving;
    // The tool's pointers are only compared with the document's objects and not followed, so one
    // that is no longer in the list simply drops out.
    const std::vector<CORVAObject*> named = m_pElement->GetMovingObjects();
    if (named.empty())
        return moving;
    // Only objects of the document, drawn where the object passes would draw them, in their order.
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext())
        if (IsDrawable(*o) && o->GetDisplayMode() != dispTransparent &&
            std::find(named.begin(), named.end(), o) != named.end())
            moving.push_back(o);
    return moving;
}

bool CORVAView::DrawsApart(const CORVAObject* object) const
{
    // The list is worked out anew at each call, so the answer follows the tool's and the objects'
    // present state. A null object gives false.
    const std::vector<CORVAObject*> moving = MovingObjects();
    return object && std::find(moving.begin(), moving.end(), object) != moving.end();
}

void CORVAView::DrawShadedPass(int pass) { DrawObjectPass(true, pass); }

void CORVAView::DrawUnshadedPass(int pass) { DrawObjectPass(false, pass); }

void CORVAView::DrawTransparentSorted()
{
    if (!m_pDocument)
        return;
    float eye[3] = {0.0f, 0.0f, 0.0f};
    // The front to back order needs a reference point and the viewing direction. The point is the
    // window corner 0, 0 taken back into the world at depth 0.1.
    m_OpenGL.ClientToWorld(0.0, 0.0, 0.1, eye);
    float direction[3];
    m_OpenGL.GetViewDirection(direction);
    CORVADataStructure& list = m_pDocument->GetObjects();
    // The hidden object's id is handed over because IsDrawable is not asked on this path. With no
    // triangles collected the GL state stays untouched.
    if (list.CollectTransparentTriangles(eye, direction, m_nHiddenObject) > 0) {
        // Transparent triangles are still tested against the opaque depth but write none, so they
        // do not cut off one another or what is drawn later. The mask has to go back on: glClear
        // obeys it too, and the next frame would start with old depth.
        glDepthMask(GL_FALSE);
        list.DrawTransparentTriangles();
        glDepthMask(GL_TRUE);
    }
}

void CORVAView::DrawTransparentPass()
{
    if (!m_pDocument)
        return;
    // The setting chooses between triangles sorted across all objects and the plain way below,
    // which draws whole objects in list order.
    if (Settings().realTranspa) {
        DrawTransparentSorted();
        return;
    }
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext()) {
        if (!IsDrawable(*o) || o->GetDisplayMode() != dispTransparent)
            continue;
        const bool mosaic = o->m_nMosaicFlag != 0;
        float rgb[3];
        orvena::objects::ObjectColourToRgb(mosaic ? GetPaletteColor(o->GetMosaicIndex()) : o->GetColor(), rgb);
        // The colour and the material carry the opacity separately, for unlit and lit drawing: 0.5
        // in both, except that a mosaic object's material has 0.3. Pass 1 is used even during a
        // drag.
        glColor4f(rgb[0], rgb[1], rgb[2], 0.5f);
        const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], mosaic ? 0.3f : 0.5f};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        o->Draw(1, 0);
    }
}

void CORVAView::DrawLabelPass()
{
    if (!m_pDocument)
        return;
    // The second argument 1 asks Draw for the labels, where the object passes give 0. The lock
    // flag is not tested, so a locked object is asked as well.
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetVisible() == 1 && o->GetId() != m_nHiddenObject)
            o->Draw(1, 1);
}

void CORVAView::DrawSelectionHighlight()
{
    if (!m_pDocument)
        return;
    // The selection is held as ids and looked up at each paint, so an id whose object has left the
    // document is skipped.
    for (uint32_t id : m_SelectedIds) {
        CORVAObject* o = m_pDocument->GetObjects().FindById(static_cast<int>(id));
        if (o && o->GetVisible() == 1)
            o->Draw(7, 0);
    }
}

void CORVAView::DrawGrid()
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    float o[3], a[3], b[3];
    // Three window points 200 pixels apart, taken back into the world, give the scale in both
    // directions. If 200 pixels span 50 mm, the spacing is 200 / 50 = 4 pixels, one line per
    // millimetre.
    if (!m_OpenGL.ClientToWorld(0, 0, 0.1, o) || !m_OpenGL.ClientToWorld(0, 200, 0.1, a) ||
        !m_OpenGL.ClientToWorld(200, 0, 0.1, b))
        return;
    auto distance = [](const float p[3], const float q[3]) {
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
    };
    // Pixels per millimetre across and down.
    const float spacingX = 200.0f / distance(o, b);
    const float spacingY = 200.0f / distance(o, a);
    // Written as negations so that NaN fails too, and a distance of zero gives infinity, which
    // isfinite rejects. 400 mm across 200 pixels gives 0.5 and no grid. A spacing of at least 1
    // also guarantees that the loops below advance and end.
    if (!(spacingX >= 1.0f) || !(spacingY >= 1.0f) || !std::isfinite(spacingX) || !std::isfinite(spacingY))
        return;   // lines closer than a pixel would fill the window
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    // Called between glBegin and glEnd. A line whose ends cannot both be converted emits no vertex
    // at all, since a single one would shift the pairing of all later GL_LINES vertices. Each
    // tenth line is brighter.
    auto line = [&](float x0, float y0, float x1, float y1, int count) {
        float p[3], q[3];
        if (!m_OpenGL.ClientToWorld(x0, y0, 0.1, p) || !m_OpenGL.ClientToWorld(x1, y1, 0.1, q))
            return;
        if (count % 10 == 0)
            glColor3f(0.75f, 0.0f, 0.0f);
        else
            glColor3f(0.25f, 0.0f, 0.0f);
        glVertex3fv(p);
        glVertex3fv(q);
    };
    glBegin(GL_LINES);
    const float cx = static_cast<float>(width / 2), cy = static_cast<float>(height / 2);
    // Counting starts at the window's centre in each of the four directions, so a bright line runs
    // through the centre and the tens lie symmetrically around it.
    int count = 0;
    for (float x = cx; x < static_cast<float>(width); x += spacingX)
        line(x, 0, x, static_cast<float>(height), count++);
    count = 0;
    for (float x = cx; x >= 0.0f; x -= spacingX)
        line(x, 0, x, static_cast<float>(height), count++);
    count = 0;
    for (float y = cy; y < static_cast<float>(height); y += spacingY)
        line(0, y, static_cast<float>(width), y, count++);
    count = 0;
    for (float y = cy; y >= 0.0f; y -= spacingY)
        line(0, y, static_cast<float>(width), y, count++);
    glEnd();
    if (lighting)
        glEnable(GL_LIGHTING);
}

// ---- cached frame --------------------------------------------------------------------------------------

bool CORVAView::CaptureCachedFrame()
{
    if (!MakeCurrent())
        return false;
    int width = 0, height = 0;
    GetClientSize(width, height);
    // Read into a local buffer first, so a failed read leaves the earlier frame and its size as a
    // matching pair.
    std::vector<uint8_t> pixels;
    if (!ReadFramePixels(width, height, pixels))
        return false;
    m_CachedFrame = std::move(pixels);
    m_nCachedWidth = width;
    m_nCachedHeight = height;
    return true;
}

void CORVAView::FreeCachedFrame()
{
    // An empty vector is what tells OnDraw that there is no cached frame; shrink_to_fit asks for
    // the memory back, which clear alone keeps.
    m_CachedFrame.clear();
    m_CachedFrame.shrink_to_fit();
    m_nCachedWidth = 0;
    m_nCachedHeight = 0;
}

void CORVAView::DrawCachedFrame()
{
    if (m_CachedFrame.empty())
        return;
    // With alignment 4 GL expects each BGR row padded to a multiple of four bytes: 5 pixels take
    // 15 bytes and occupy 16. ReadFramePixels has to fill the rows the same way, or the picture
    // comes out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(m_nCachedWidth, m_nCachedHeight, GL_BGR, GL_UNSIGNED_BYTE, m_CachedFrame.data());
}

void CORVAView::DrawCachedFrameWithOverlay()
{
    // The depth test is remembered and switched off before the push, so glPopAttrib leaves it off
    // and the overlay is drawn over the pixels untested. The remembered value returns at the end.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With both matrices reset this is the lower left corner of the viewport, from where
    // glDrawPixels fills upwards. ApplyCamera below is needed to bring the view's own matrices
    // back for the overlay.
    glRasterPos3f(-1.0f, -1.0f, 0.0f);
    DrawCachedFrame();
    glPopAttrib();
    // The overlay draws in world coordinates with the camera as it is now.
    m_OpenGL.ApplyCamera();
    // Only the tool's Draw is repeated. Triad, logo and step bar are part of the cached pixels.
    if (m_pElement) {
        m_pElement->currentView = this;
        m_pElement->Draw();
    }
    if (depth)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

// ---- kept scene frame -----------------------------------------------------------------------------------

void CORVAView::SetKeepSceneFrame(bool on)
{
    // Either way the next paint renders fully: switching off drops the kept frame, and the change
    // mark rules out an overlay paint.
    m_bKeepSceneFrame = on ? 1 : 0;
    if (!on)
        FreeKeptSceneFrame();
    m_bSceneChanged = 1;
}

void CORVAView::RedrawOverlay()
{
    // Redraw says the scene changed; an overlay change keeps what was said before.
    const uint8_t changed = m_bSceneChanged;
    Redraw();
    m_bSceneChanged = changed;
    m_bOverlayAsked = 1;
}

void CORVAView::RedrawScenePart(const float box[6])
{
    // Requests made before the next paint grow into one box. Parts at x 0..1 and 9..10 become
    // 0..10, so distant small changes can make a large part to render.
    RedrawOverlay();
    AddToBox(m_PartAsked, box);
}

bool CORVAView::SceneWorthKeeping(int width, int height) const
{
    if (!m_pDocument)
        return false;
    // Counts only what a restore would save, so moving and transparent objects are left out and
    // the tool's steady drawing is added, a negative count taken as zero. A window of 1000 by 800
    // pixels needs 16000 triangles. The 64 bit sum keeps the product with 50 from overflowing.
    int64_t triangles = 0;
    const std::vector<CORVAObject*> moving = MovingObjects();
    for (const CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetKind() == kindTriMesh && IsDrawable(*o) && o->GetDisplayMode() != dispTransparent &&
            std::find(moving.begin(), moving.end(), o) == moving.end())
            triangles += static_cast<const CObjTriMesh*>(o)->GetNumTriangles();
    if (m_pElement)
        triangles += std::max<int64_t>(0, m_pElement->GetSteadyDrawTriangles());
    // Below one triangle for every 50 pixels a full render costs no more
    // than copying colour and depth back on the software renderer.
    return 50 * triangles >= static_cast<int64_t>(width) * height;
}

std::vector<uint64_t> CORVAView::SceneKey() const
{
    // A list of words standing for what the kept pixels depend on; two equal keys mean that the
    // frame may be reused. A new setting that affects the object passes has to be added here, or
    // paints would go on showing the old scene. Geometry is not in it, so such changes have to be
    // reported through Redraw or RedrawScenePart.
    std::vector<uint64_t> key;
    auto add = [&key](auto value) {
        // Starting from zero makes the unused bytes of shorter values equal from call to call.
        // Values are compared by their bits, so 0.0 and -0.0 differ, which costs one render and no
        // wrong picture.
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(value) < sizeof(bits) ? sizeof(value) : sizeof(bits));
        key.push_back(bits);
    };
    // The tool's steady drawing first: a paint over the kept frame renders a
    // change of it alone where the tool tells (RenderChangedPart).
    add(m_pElement ? m_pElement->GetSteadyDrawKey() : uint64_t{0});
    const DrawSettings s = Settings();
    add(s.hiddenLine);
    add(s.reduce);
    add(s.realTranspa);
    add(s.inverse);
    add(s.modern);
    add(s.defaultPointSize);
    add(s.reflection);
    add(m_bDrag != 0 && m_nNavigationMode != NavNothing);
    add(m_nHiddenObject);
    add(m_bLabels);
    add(m_pElement);
    const std::vector<CORVAObject*> moving = MovingObjects();
    const std::vector<CORVAObject*> named = m_pElement ? m_pElement->GetMovingObjects() : std::vector<CORVAObject*>{};
    // The count goes before the entries, here and for the selection, so that lists of different
    // length cannot be mistaken for one another.
    add(moving.size());
    for (const CORVAObject* o : moving)
        add(o);
    add(m_nPictureMode);
    for (int k = 0; k < 16; ++k) {
        add(m_OpenGL.GetModelview()[k]);
        add(m_OpenGL.GetProjection()[k]);
    }
    for (int k = 0; k < 4; ++k)
        add(m_OpenGL.GetViewport()[k]);
    add(m_SelectedIds.size());
    for (uint32_t id : m_SelectedIds)
        add(id);
    if (m_pApplication) {
        add(m_pApplication->m_bGrid);
        add(m_pApplication->m_bAxesTriad);
    }
    if (m_pDocument)
        for (const CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext()) {
            // An address can be used again for a new object after a deletion, so the id goes in
            // beside it.
            add(o);
            add(o->GetId());
            add(o->GetVisible());
            add(o->m_nLockFlag);
            add(o->GetDisplayMode());
            // The tool's moving objects are never in the frame: drawn apart or
            // among the transparent objects, in their colour of the moment.
            const bool apart = std::find(named.begin(), named.end(), o) != named.end();
            add(apart);
            if (apart)
                continue;
            add(o->GetColor());
            add(o->m_nMosaicFlag);
            add(o->GetMosaicIndex());
        }
    return key;
}

namespace {

// Framebuffer objects and their copies (OpenGL 3.0, or the extension in an
// older context).
bool FramebufferCopiesAvailable()
{
    // atoi stops at the point, so "3.1" gives 3. glGetString returns null without a current
    // context, and both tests then end in false.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::atoi(version) >= 3)
        return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_framebuffer_object") != nullptr;
}

GLint IntegerState(GLenum name)
{
    // GL leaves the variable alone when it rejects the name, so an unknown state reads as 0. That
    // also raises a GL error, which callers clear before they judge their own calls.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void ClearGlErrors()
{
    // GL can hold several errors at once, so one read is not enough. The limit ends the loop where
    // glGetError keeps reporting an error, as it can without a current context.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The colour of one framebuffer copied into another, the bindings as they
// were afterwards; false on a GL error.
bool CopyFramebufferColour(GLuint from, GLuint to, int x, int y, int width, int height)
{
    const GLint read = IntegerState(GL_READ_FRAMEBUFFER_BINDING);
    const GLint draw = IntegerState(GL_DRAW_FRAMEBUFFER_BINDING);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor test would crop the copy, since it also applies to blits.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Any error still waiting counts against the copy, so callers have to clear old ones first.
    const bool copied = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    return copied;
}

}   // namespace

// Takes effect when the next frame is kept. One already kept stays where it is, because
// m_bKeptInBuffers records its place separately.
void CORVAView::SetKeepFrameInClientMemory(bool on) { m_bKeepInClientMemory = on ? 1 : 0; }

bool CORVAView::KeepColourInBuffer(int width, int height)
{
    // Copying a multisampled buffer would merge its samples to one per pixel, and writing that
    // back would not give the same buffer. False is no failure here: KeepSceneFrame then reads
    // into client memory.
    if (m_bKeepInClientMemory || !FramebufferCopiesAvailable() || IntegerState(GL_SAMPLES) > 0)
        return false;
    // The colour buffer's own layout, so that the copies move bits and
    // convert nothing; any other goes through client memory. (Depth always
    // does: the renderer's depth copies round through floats.)
    GLint colourBits = 0;
    for (GLenum channel : {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS})
        colourBits = std::max(colourBits, IntegerState(channel));
    const GLint alphaBits = IntegerState(GL_ALPHA_BITS);
    GLenum format = 0;
    // Only exact layouts are accepted. Three channels of 8 bits with 8 alpha bits give GL_RGBA8; a
    // 5-6-5 buffer has a largest channel of 6, matches nothing and goes through client memory.
    if (colourBits == 8 && alphaBits == 0)
        format = GL_RGB8;
    else if (colourBits == 8 && alphaBits == 8)
        format = GL_RGBA8;
    else if (colourBits == 10 && alphaBits == 0)
        format = GL_RGB10;
    else if (colourBits == 10 && alphaBits == 2)
        format = GL_RGB10_A2;
    else
        return false;
    // Names of another context (the window's context was made anew) are not ours.
    if (m_nKeptFramebuffer != 0 && !glIsFramebuffer(m_nKeptFramebuffer))
        m_nKeptFramebuffer = 0;
    if (m_nKeptColourBuffer != 0 && !glIsRenderbuffer(m_nKeptColourBuffer))
        m_nKeptColourBuffer = 0;
    const GLint read = IntegerState(GL_READ_FRAMEBUFFER_BINDING);
    const GLint draw = IntegerState(GL_DRAW_FRAMEBUFFER_BINDING);
    // Our framebuffer holds our colour buffer, and is not the one drawn into.
    if (m_nKeptFramebuffer != 0) {
        // An existing name is not proof enough: the current context may use the same number for
        // another framebuffer. Ours is recognised by having our renderbuffer attached.
        GLint type = GL_NONE, attached = 0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_nKeptFramebuffer);
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type == GL_RENDERBUFFER)
            glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        ClearGlErrors();
        if (static_cast<GLuint>(draw) == m_nKeptFramebuffer || type != GL_RENDERBUFFER ||
            static_cast<GLuint>(attached) != m_nKeptColourBuffer) {
            // The names are forgotten and not deleted, since they may belong to someone else's
            // objects in this context.
            m_nKeptFramebuffer = 0;
            m_nKeptColourBuffer = 0;
            m_nKeptBufferWidth = 0;
            m_nKeptBufferHeight = 0;
        }
    }
    // Storage is made only on the first use and after a change of size or layout. Otherwise
    // keeping a frame costs one blit.
    if (m_nKeptFramebuffer == 0 || m_nKeptColourBuffer == 0 || m_nKeptBufferWidth != width ||
        m_nKeptBufferHeight != height || m_nKeptColourFormat != format) {
        if (m_nKeptFramebuffer == 0)
            glGenFramebuffers(1, &m_nKeptFramebuffer);
        if (m_nKeptColourBuffer == 0)
            glGenRenderbuffers(1, &m_nKeptColourBuffer);
        const GLint renderbuffer = IntegerState(GL_RENDERBUFFER_BINDING);
        glBindRenderbuffer(GL_RENDERBUFFER, m_nKeptColourBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        // GL_FRAMEBUFFER binds for reading and drawing at once, which is why both earlier bindings
        // are put back.
        glBindFramebuffer(GL_FRAMEBUFFER, m_nKeptFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_nKeptColourBuffer);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        // Zeros after a failure make the comparison above fail next time, so the storage is set up
        // again instead of being taken for usable.
        m_nKeptBufferWidth = complete ? width : 0;
        m_nKeptBufferHeight = complete ? height : 0;
        m_nKeptColourFormat = complete ? format : 0;
        if (!complete || glGetError() != GL_NO_ERROR)
            return false;
    }
    return CopyFramebufferColour(static_cast<GLuint>(draw), m_nKeptFramebuffer, 0, 0, width, height);
}

bool CORVAView::KeepSceneFrame(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    // An error left by earlier drawing is not the copies' own.
    ClearGlErrors();
    m_bKeptInBuffers = KeepColourInBuffer(width, height) ? 1 : 0;
    // An error from the attempt with the buffer must not count against the reads below.
    ClearGlErrors();
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (m_bKeptInBuffers) {
        m_KeptColour.clear();
        m_KeptColour.shrink_to_fit();
    } else {
        // Every bit of the colour buffer is kept: blending over a rounded copy
        // would not give the full render's pixels.
        GLint bits = 0;
        for (GLenum channel : {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS})
            bits = std::max(bits, IntegerState(channel));
        // The packed 10 bit type has just 2 bits for alpha. 10 bit colours with 2 alpha bits
        // therefore fit it, while 10 bits with 8 alpha bits go to floats.
        const bool alpha = IntegerState(GL_ALPHA_BITS) > 2;
        if (bits <= 8)
            m_nKeptColourType = GL_UNSIGNED_BYTE;
        else if (bits <= 10 && !alpha)
            m_nKeptColourType = GL_UNSIGNED_INT_2_10_10_10_REV;
        else
            m_nKeptColourType = GL_FLOAT;
        // Four floats take 16 bytes a pixel, both other types 4. At 1000 by 800 pixels that is
        // 12.8 or 3.2 million bytes.
        m_KeptColour.resize(pixels * (m_nKeptColourType == GL_FLOAT ? 16 : 4));
    }
    m_KeptDepth.resize(pixels);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // The pack settings decide where each row lands. A row length or skip left by other code would
    // write outside the buffers sized above, so all four are set and put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    if (!m_bKeptInBuffers)
        glReadPixels(0, 0, width, height, GL_BGRA, m_nKeptColourType, m_KeptColour.data());
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, m_KeptDepth.data());
    glPopClientAttrib();
    // The buffers may be partly filled now. RenderScene answers false by freeing the kept frame,
    // so they are not used.
    if (glGetError() != GL_NO_ERROR)
        return false;
    // State and key belong to the moment right after the object passes. The camera is still the
    // one they were drawn with, so the matrices in the key fit the pixels.
    m_KeptState.Read();
    m_nKeptWidth = width;
    m_nKeptHeight = height;
    m_KeptKey = SceneKey();
    return true;
}

void CORVAView::FreeKeptSceneFrame()
{
    // The colour buffer stays for the next frame; only the view's context may delete it.
    m_bKeptInBuffers = 0;
    m_KeptColour.clear();
    m_KeptColour.shrink_to_fit();
    m_KeptDepth.clear();
    m_KeptDepth.shrink_to_fit();
    m_KeptKey.clear();
    m_nKeptWidth = 0;
    m_nKeptHeight = 0;
}

void CORVAView::DeleteKeptFrameBuffers()
{
    // The view's context has to be current here. The glIs tests skip names that this context does
    // not know.
    if (m_nKeptFramebuffer != 0 && glIsFramebuffer(m_nKeptFramebuffer))
        glDeleteFramebuffers(1, &m_nKeptFramebuffer);
    if (m_nKeptColourBuffer != 0 && glIsRenderbuffer(m_nKeptColourBuffer))
        glDeleteRenderbuffers(1, &m_nKeptColourBuffer);
    ForgetKeptFrameBuffers();
}

void CORVAView::ForgetKeptFrameBuffers()
{
    // Makes no GL call that deletes, so it also serves when the context with the buffers is
    // already gone. The next kept frame then creates new ones.
    FreeKeptSceneFrame();
    m_nKeptFramebuffer = 0;
    m_nKeptColourBuffer = 0;
    m_nKeptBufferWidth = 0;
    m_nKeptBufferHeight = 0;
    m_nKeptColourFormat = 0;
}

bool CORVAView::RestoreKeptSceneFrame()
{
    if (m_bKeptInBuffers) {
        // The buffer is gone with the context that made it: render fully.
        ClearGlErrors();
        // The size is compared as well, since the buffer outlives the frame: FreeKeptSceneFrame
        // leaves it for reuse.
        if (!glIsFramebuffer(m_nKeptFramebuffer) || m_nKeptBufferWidth != m_nKeptWidth ||
            m_nKeptBufferHeight != m_nKeptHeight ||
            !CopyFramebufferColour(m_nKeptFramebuffer, static_cast<GLuint>(IntegerState(GL_DRAW_FRAMEBUFFER_BINDING)),
                                   0, 0, m_nKeptWidth, m_nKeptHeight)) {
            FreeKeptSceneFrame();
            return false;
        }
    }
    // The attribute stack saves masks, depth function, raster position and matrix mode, but not
    // the matrices, which therefore get their own pushes below.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel, so raster position 0, 0 is the lower left pixel of the kept frame.
    // This counts on the viewport covering the window.
    glOrtho(0.0, m_nKeptWidth, 0.0, m_nKeptHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Each of these would change or drop the fragments that glDrawPixels produces, and the
    // restored pixels have to equal the kept ones.
    for (GLenum cap : {GL_LIGHTING, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_BLEND, GL_FOG, GL_ALPHA_TEST, GL_STENCIL_TEST,
                       GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP, GL_DITHER})
        glDisable(cap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelZoom(1.0f, 1.0f);
    glRasterPos2i(0, 0);
    if (!m_bKeptInBuffers) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDrawPixels(m_nKeptWidth, m_nKeptHeight, GL_BGRA, m_nKeptColourType, m_KeptColour.data());
    }
    // Depth is written only with the test on; it always passes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    // Depth pixels also produce fragments with the current raster colour. Without this mask they
    // would paint over the colours just restored.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawPixels(m_nKeptWidth, m_nKeptHeight, GL_DEPTH_COMPONENT, GL_FLOAT, m_KeptDepth.data());
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    // The pop brings back the colour, normal and materials from before the restore, so the kept
    // state can only be applied after it.
    glPopAttrib();
    // As the object passes left them.
    m_KeptState.Apply();
    return true;
}

void CORVAView::PassState::Read()
{
    // Shininess is a single value and fills just the first element of its row; Apply reads back
    // only that one.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    for (int face = 0; face < 2; ++face)
        for (int k = 0; k < 5; ++k)
            glGetMaterialfv(face == 0 ? GL_FRONT : GL_BACK, kMaterialParameters[k], material[face][k]);
}

void CORVAView::PassState::Apply() const
{
    // The colour goes first: with GL_COLOR_MATERIAL enabled, glColor writes into the material and
    // would spoil values set before it.
    glColor4fv(colour);
    glNormal3fv(normal);
    for (int face = 0; face < 2; ++face)
        for (int k = 0; k < 5; ++k)
            glMaterialfv(face == 0 ? GL_FRONT : GL_BACK, kMaterialParameters[k], material[face][k]);
}

bool CORVAView::RenderChangedPart(const std::vector<uint64_t>& key, const float box[6], const PassState& start)
{
    // Brings a restored frame up to date by rendering only the rectangle that the box covers, and
    // puts the result into the kept copy. False sends the caller to a full render. An empty box
    // renders nothing and just takes over the new key.
    const int width = m_nKeptWidth, height = m_nKeptHeight;
    // The box's corners in window pixels; one behind the eye: no rectangle.
    const double* mv = m_OpenGL.GetModelview();
    const double* pr = m_OpenGL.GetProjection();
    const int* vp = m_OpenGL.GetViewport();
    double x0 = 0.0, x1 = -1.0, y0 = 0.0, y1 = -1.0;
    if (box[0] <= box[1] && box[2] <= box[3] && box[4] <= box[5]) {
        x0 = y0 = HUGE_VAL;
        x1 = y1 = -HUGE_VAL;
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of the number pick the limits: bit 0 for x, bit 1 for y, bit 2 for z.
            // Corner 5 is x1, y0, z1.
            const double p[4] = {box[corner & 1 ? 1 : 0], box[corner & 2 ? 3 : 2], box[corner & 4 ? 5 : 4], 1.0};
            double eye[4], clip[4];
            for (int r = 0; r < 4; ++r)
                eye[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r] * p[3];
            for (int r = 0; r < 4; ++r)
                clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
            // Dividing by a w that is zero or negative gives a meaningless window position. No GL
            // state has been changed yet, so giving up here is simple.
            if (!(clip[3] > 0.0) || !std::isfinite(clip[0]) || !std::isfinite(clip[1]))
                return false;
            // From -1..1 to window pixels: 0.5 in a viewport of width 800 starting at 0 gives 1.5
            // * 0.5 * 800 = 600.
            const double wx = vp[0] + (clip[0] / clip[3] + 1.0) * 0.5 * vp[2];
            const double wy = vp[1] + (clip[1] / clip[3] + 1.0) * 0.5 * vp[3];
            x0 = std::min(x0, wx);
            x1 = std::max(x1, wx);
            y0 = std::min(y0, wy);
            y1 = std::max(y1, wy);
        }
    }
    // A margin for the rasteriser's rounding and lines a few pixels wide.
    constexpr double kMargin = 4.0;
    // Limits 100.3 and 200.6 give 96 and 205. Clamping happens before the cast, because converting
    // a double outside the range of int is undefined.
    const int left = static_cast<int>(std::clamp(std::floor(x0 - kMargin), 0.0, static_cast<double>(width)));
    const int right = static_cast<int>(std::clamp(std::ceil(x1 + kMargin), 0.0, static_cast<double>(width)));
    const int bottom = static_cast<int>(std::clamp(std::floor(y0 - kMargin), 0.0, static_cast<double>(height)));
    const int top = static_cast<int>(std::clamp(std::ceil(y1 + kMargin), 0.0, static_cast<double>(height)));
    // The first comparison is needed for the empty box: its 0 and -1 become 0 and 3 through the
    // margin and would pass as a rectangle.
    if (x0 <= x1 && left < right && bottom < top) {
        // The part rendered as a full render renders it, from the state the last paint left.
        const DrawSettings s = Settings();
        start.Apply();
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        GLint scissorBox[4];
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        // The scissor holds for glClear as well as for drawing, so the restored pixels outside the
        // rectangle stay.
        glEnable(GL_SCISSOR_TEST);
        glScissor(left, bottom, right - left, top - bottom);
        m_OpenGL.ClearBackground(s.inverse, s.modern);
        COpenGLFunc::ApplyReflection(s.reflection);
        m_OpenGL.ApplyCamera();
        // While the passes run, GetPartOutcodes reports against this rectangle. The width is set
        // to zero right after them, which switches it off.
        m_PartWindow[0] = left;
        m_PartWindow[1] = bottom;
        m_PartWindow[2] = right - left;
        m_PartWindow[3] = top - bottom;
        DrawScenePasses(s);
        m_PartWindow[2] = 0;
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        if (!scissor)
            glDisable(GL_SCISSOR_TEST);
        // The kept copy may now mix old and new pixels, so it is dropped and the scene marked as
        // changed.
        if (!KeepSceneFramePart(left, bottom, right - left, top - bottom)) {
            FreeKeptSceneFrame();
            m_bSceneChanged = 1;
            return false;
        }
        // The objects drawn last may have new colours, so the state for the next restore is read
        // again.
        m_KeptState.Read();
    }
    ++m_nPartRenders;
    m_KeptKey = key;
    return true;
}

bool CORVAView::GetPartOutcodes(const CORVAPt* points, size_t count, std::vector<uint8_t>& codes) const
{
    // Gives each point a code with one bit per side of the rectangle it lies beyond. Points 1, 5
    // and 9 share bit 1, so their triangle lies wholly to the left; 1 and 2 share nothing, so it
    // may cross. Outside a part render the result is false and the codes are empty.
    codes.clear();
    if (m_PartWindow[2] <= 0)
        return false;
    codes.resize(count);
    const double* mv = m_OpenGL.GetModelview();
    const double* pr = m_OpenGL.GetProjection();
    const int* vp = m_OpenGL.GetViewport();
    // A pixel's margin around the rectangle for the rasteriser's rounding.
    const double x0 = m_PartWindow[0] - 1.0, x1 = m_PartWindow[0] + m_PartWindow[2] + 1.0;
    const double y0 = m_PartWindow[1] - 1.0, y1 = m_PartWindow[1] + m_PartWindow[3] + 1.0;
    for (size_t i = 0; i < count; ++i) {
        const double p[3] = {points[i].x, points[i].y, points[i].z};
        double eye[4], clip[4];
        for (int r = 0; r < 4; ++r)
            eye[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
        for (int r = 0; r < 4; ++r)
            clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
        // Points at or behind the eye have no window position and get a bit of their own. Only a
        // triangle with all three points there shares it. The negation includes NaN.
        if (!(clip[3] > 0.0)) {
            codes[i] = 16;
            continue;
        }
        const double wx = vp[0] + (clip[0] / clip[3] + 1.0) * 0.5 * vp[2];
        const double wy = vp[1] + (clip[1] / clip[3] + 1.0) * 0.5 * vp[3];
        // Not finite: beyond no side, so the triangle stays.
        codes[i] = static_cast<uint8_t>((wx < x0 ? 1 : 0) | (wx > x1 ? 2 : 0) | (wy < y0 ? 4 : 0) | (wy > y1 ? 8 : 0));
    }
    return true;
}

bool CORVAView::KeepSceneFramePart(int x, int y, int w, int h)
{
    ClearGlErrors();
    if (m_bKeptInBuffers && !CopyFramebufferColour(static_cast<GLuint>(IntegerState(GL_DRAW_FRAMEBUFFER_BINDING)),
                                                   m_nKeptFramebuffer, x, y, w, h))
        return false;
    // Counted in pixels: x 96, y 10 in a frame 800 wide gives 8096. The colour offset is
    // multiplied by 4 or 16 bytes, while the depth pointer already steps in floats.
    const size_t first = static_cast<size_t>(y) * static_cast<size_t>(m_nKeptWidth) + static_cast<size_t>(x);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Makes GL step a whole frame row after each row of the part. Otherwise the rows would be
    // packed one after another and overwrite neighbouring pixels.
    glPixelStorei(GL_PACK_ROW_LENGTH, m_nKeptWidth);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    if (!m_bKeptInBuffers)
        glReadPixels(x, y, w, h, GL_BGRA, m_nKeptColourType,
                     m_KeptColour.data() + first * (m_nKeptColourType == GL_FLOAT ? 16 : 4));
    glReadPixels(x, y, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, m_KeptDepth.data() + first);
    glPopClientAttrib();
    return glGetError() == GL_NO_ERROR;
}

// ---- updates ---------------------------------------------------------------------------------------

void CORVAView::OnUpdate(int hint)
{
    // Only hint 0 moves the camera; any other hint keeps the user's viewpoint and just redraws.
    if (hint == 0) {
        MakeCurrent();
        FitCamera();
    }
    Redraw();
}

void CORVAView::FitCamera()
{
    const PixelRect area = FreeArea();
    m_OpenGL.FitToDocument(m_pDocument, m_pElement, &area);
}

PixelRect CORVAView::FreeArea() const
{
    // Outside the tray wizard the fit is the plain one, logo or not.
    const bool wizard = CurrentWorkflowStep() >= 0;
    // Zero cover outside the wizard, where logo and step bar are also reported as absent and so
    // take no room from the fit.
    int panelWidth = 0, panelHeight = 0;
    if (wizard)
        GetBottomLeftPanelCover(panelWidth, panelHeight);
    return m_OpenGL.FreeArea(wizard && m_bLogo != 0, wizard && m_bStepBar != 0, panelWidth, panelHeight);
}

void CORVAView::OnSize(int width, int height)
{
    MakeCurrent();
    // Frames of the old size are of no use, so the cached one is captured anew and the kept one
    // passed over at the next paint. This method does not ask for that paint itself.
    m_bRecapture = 1;
    m_bSceneChanged = 1;
    m_OpenGL.Resize(width, height);
    if (m_pElement && m_pDocument && m_pDocument->m_pWorkflowDlg)
        RepositionWizard();
}

void CORVAView::RepositionWizard()
{
    if (!m_pElement || !m_pDocument || !m_pDocument->m_pWorkflowDlg)
        return;
    // The element moved is the one the workflow dialog names, which need not be this view's
    // current tool.
    if (CORVAInteractionElement* wizard = m_pDocument->m_pWorkflowDlg->GetInteractionElement())
        wizard->Reposition();
}

std::string CORVAView::GetWorkflowStepTip(int x, int y) const
{
    if (!m_bStepBar || !m_pDocument || !m_pDocument->m_pWorkflowDlg)
        return {};
    const int step = m_OpenGL.HitTestStepBar(x, y);
    if (step < 0)
        return {};
    // Step 2 loads text 445. Negative results have returned above, so the number cannot fall below
    // the first text.
    return orvena::objects::view_detail::LoadText(kFirstStepText + step);
}

// ---- report image ------------------------------------------------------------------------------------

void CORVAView::RenderForReport()
{
    // Renders for a target the caller has set up: nothing is cleared, presented or kept. Pass 1
    // gives the objects' full drawing even during a drag. The moving objects come with the
    // ordinary passes, since none are left out here. Temporary objects, markers and the highlight
    // are not drawn.
    MakeCurrent();
    const DrawSettings s = Settings();
    // The caller set viewport and projection for its image; the model-view is the view's.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(m_OpenGL.GetModelview());
    if (s.hiddenLine)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (m_pDocument) {
        if (s.hiddenLine) {
            DrawUnshadedPass(1);
            DrawShadedPass(1);
        } else {
            DrawShadedPass(1);
            DrawUnshadedPass(1);
        }
    }
    if (m_pElement) {
        m_pElement->currentView = this;
        m_pElement->DrawSteady();
    }
    if (m_pDocument) {
        DrawTransparentPass();
        // Labels and the triad below appear whatever the view's own switches say.
        DrawLabelPass();
    }
    if (m_pElement) {
        m_pElement->currentView = this;
        m_pElement->Draw();
    }
    if (m_pApplication && m_pApplication->m_bGrid)
        DrawGrid();
    m_OpenGL.DrawAxesTriad(s.reflection);
    // No window covers the report's picture.
    m_OpenGL.DrawLogo(ElementTextAreas());
}

std::vector<PixelRect> CORVAView::ElementTextAreas() const
{
    if (!m_pElement)
        return {};
    int width = 0, height = 0;
    GetClientSize(width, height);
    return m_pElement->GetTextAreas(width, height);
}

// ---- picture mode -------------------------------------------------------------------------------------

void CORVAView::EnterPictureMode(int mode)
{
    if (mode != 1 && mode != 2)
        return;
    MakeCurrent();
    // Stored only when coming from the document. A change from picture 1 to 2 would otherwise
    // store the picture's viewpoint, and leaving could not return to the user's.
    if (m_nPictureMode == 0)
        m_OpenGL.GetViewpoint(m_StoredViewpoint);
    if (m_nPictureTexture) {
        const GLuint name = m_nPictureTexture;
        glDeleteTextures(1, &name);
        // Cleared at once, because the image may fail to load. DrawPictureQuad then draws a plain
        // white square without a texture.
        m_nPictureTexture = 0;
    }
    m_nPictureMode = mode;
    COpenGLImage picture;
    if (orvena::objects::view_detail::LoadImage(mode == 1 ? 395 : 330, picture)) {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_nPictureTexture = name;
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The GLU call scales the picture to sizes the context accepts, so width and height need
        // not be powers of two.
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, picture.width, picture.height, GL_BGRA, GL_UNSIGNED_BYTE,
                          picture.bgra.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    m_OpenGL.ResetForPicture();
    Redraw();
}

void CORVAView::LeavePictureMode()
{
    MakeCurrent();
    if (m_nPictureTexture) {
        const GLuint name = m_nPictureTexture;
        glDeleteTextures(1, &name);
        m_nPictureTexture = 0;
    }
    // Relies on EnterPictureMode having stored a viewpoint; without it the camera would get
    // whatever the member holds.
    m_OpenGL.SetViewpoint(m_StoredViewpoint);
    m_nPictureMode = 0;
    Redraw();
}

void CORVAView::DrawPictureQuad(bool blended)
{
    // These groups cover the enables, the blend function and the colour. The texture binding is
    // not among them, so it is reset by hand at the end.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_nPictureTexture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_nPictureTexture);
        // The texture is multiplied by the colour, which is white here, so the picture keeps its
        // own colours and alpha.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    // A square of 100 units around the origin: a picture of any other shape is stretched to it.
    // The image's first row lies along the lower edge.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-50.0f, -50.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(50.0f, -50.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(50.0f, 50.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-50.0f, 50.0f, 0.0f);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}
