/*
 * Gives tools a base of empty event handlers and the services they share: detaching from the
 * views, a text banner and picking. A click can be resolved by a ray through the tool's object
 * list or, in PickAtCursor, by combining that ray with an OpenGL selection pass over meshes and
 * point clouds. The pass loads the main view's camera with a small pick box, draws elements under
 * an object name and an element name, and turns the returned buffer into sorted hits that are then
 * checked against the ray. Object positions in those hits are indices into the tool's list, so the
 * list has to stay unchanged from drawing to lookup. Most services test the view, document and
 * application pointers first and do nothing, or report a miss, without them.
 */
#include "objects/document/CORVAInteractionElement.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "core/CORVAApp.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"

namespace {

// Window depth of the points the picking starts from: near the front of the
// scene box.
constexpr double kPickDepth = 0.1;
// Height of the tool banner in pixels and the text's raster position in it.
constexpr float kBannerHeight = 36.0f;

// Leaves out the root because comparisons do not need it; a caller that wants a length takes
// std::sqrt itself, as PickAtCursor and the pixel size methods do.
float SquaredDistance(const float a[3], const float b[3])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Reads three consecutive floats, so callers that pass &p.x rely on x, y and z lying next to each
// other in the point.
void Copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Column-major 4x4 product a * b.
void Multiply(const double a[16], const double b[16], double out[16])
{
    // The output is written while both inputs are still being read, so out must not be the same
    // array as a or b.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

// Which planes of the clip volume a point lies clearly outside of (one bit
// per plane). A primitive whose corners share a bit cannot produce a
// selection hit; the margin keeps primitives on the border in.
uint8_t OutCode(const double m[16], float x, float y, float z)
{
    // Column-major layout: the translation sits in elements 12 to 14, and the point's fourth
    // coordinate is taken as 1.
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // Tests in clip space, before the division by w, so w = 0 needs no special case. With w = 1
    // the limit is just above 1.001: cx = 1.0005 still counts as inside, while cx = -1.2 sets bit
    // 1.
    const double limit = std::fabs(w) * (1.0 + 1e-3) + 1e-9;
    uint8_t code = 0;
    if (cx < -limit)
        code |= 1;
    if (cx > limit)
        code |= 2;
    if (cy < -limit)
        code |= 4;
    if (cy > limit)
        code |= 8;
    if (cz < -limit)
        code |= 16;
    if (cz > limit)
        code |= 32;
    return code;
}

// The matrix the selection pass projects with: current projection (pick
// matrix included) times current model-view.
void CurrentClipMatrix(double m[16])
{
    double projection[16], modelview[16];
    // Indices 0, 5, 10 and 15 are the diagonal, so both matrices start as identity and the product
    // stays defined even if a query writes nothing.
    for (int i = 0; i < 16; ++i)
        projection[i] = modelview[i] = (i % 5 == 0) ? 1.0 : 0.0;
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    Multiply(projection, modelview, m);
}

// Guards each access to the point array through a triangle's indices. With 3 points the indices 0
// to 2 pass and 3 or -1 fails; an empty mesh rejects every triangle.
bool TriangleValid(const CORVAMeshTri& t, int nPoints)
{
    return t.i0 >= 0 && t.i1 >= 0 && t.i2 >= 0 && t.i0 < nPoints && t.i1 < nPoints && t.i2 < nPoints;
}

}   // namespace

CORVAInteractionElement::CORVAInteractionElement() = default;

CORVAInteractionElement::~CORVAInteractionElement() = default;

// ---- protocol defaults ------------------------------------------------------------------

void CORVAInteractionElement::OnClick(int, int, int) {}
void CORVAInteractionElement::OnObjectPicked(CORVAObject*, int, int, const float*, int) {}
void CORVAInteractionElement::OnObjectPickedAlt(CORVAObject*, int, int, const float*, int) {}
void CORVAInteractionElement::OnBeforePick(int, int, int) {}
void CORVAInteractionElement::Draw() {}
void CORVAInteractionElement::DrawSteady() {}
uint64_t CORVAInteractionElement::GetSteadyDrawKey() const { return 0; }
int64_t CORVAInteractionElement::GetSteadyDrawTriangles() const { return 0; }
bool CORVAInteractionElement::GetSteadyChangeBox(uint64_t, float*) const { return false; }
CORVAObject* CORVAInteractionElement::GetMovingObject() const { return nullptr; }
// Builds on GetMovingObject, so a tool that moves a single object overrides only that one. A null
// answer gives an empty list, not a list holding null.
std::vector<CORVAObject*> CORVAInteractionElement::GetMovingObjects() const
{
    if (CORVAObject* moving = GetMovingObject())
        return {moving};
    return {};
}
void CORVAInteractionElement::DrawLate() {}
std::vector<PixelRect> CORVAInteractionElement::GetTextAreas(int, int) const { return {}; }
// Uses the same height constant as DrawStatusBanner, so the reported area and the drawn strip stay
// in step. A view 800 pixels wide gives left 0, bottom 0, right 800, top 36.
PixelRect CORVAInteractionElement::StatusBannerArea(int width)
{
    return {0, 0, width, static_cast<int>(kBannerHeight)};
}
void CORVAInteractionElement::OnDragBegin(int, int) {}
void CORVAInteractionElement::OnDragMove(int, int, int) {}
void CORVAInteractionElement::OnDragEnd(int, int) {}
void CORVAInteractionElement::OnDrag2Begin(int, int) {}
void CORVAInteractionElement::OnDrag2Move(int, int, int) {}
void CORVAInteractionElement::OnDrag2End(int, int) {}
void CORVAInteractionElement::OnSpare1() {}
int CORVAInteractionElement::ClaimedDragButtons() const { return 0; }
void CORVAInteractionElement::OnMouseMove(int, int, int) {}
bool CORVAInteractionElement::OnMouseDrag(int, int, int) { return true; }
void CORVAInteractionElement::OnEnd(bool) {}
void CORVAInteractionElement::OnSpare2(int, int) {}
void CORVAInteractionElement::Close() {}
void CORVAInteractionElement::Cancel() {}
void CORVAInteractionElement::OnSpare3() {}
void CORVAInteractionElement::Reposition() {}
bool CORVAInteractionElement::GetExtent(float&, float&, float&, float&, float&, float&) { return false; }
void CORVAInteractionElement::OnListContextMenu(int, int, int) {}
void CORVAInteractionElement::OnLButtonUp(int, int, int) {}
void CORVAInteractionElement::OnLButtonDown(int, int, int) {}
void CORVAInteractionElement::OnRButtonUp(int, int, int) {}
bool CORVAInteractionElement::IsTracking() { return false; }
void CORVAInteractionElement::OnRButtonDown(int, int, int) {}
void CORVAInteractionElement::OnMButtonUp(int, int, int) {}
void CORVAInteractionElement::OnMButtonDown(int, int, int) {}
void CORVAInteractionElement::Redock() {}

// An override that does not pass Escape on to this method has to call Cancel itself, or the key no
// longer ends the tool.
void CORVAInteractionElement::OnKeyDown(int virtualKey, int, int)
{
    if (virtualKey == VirtualKeyEscape)
        Cancel();
}

void CORVAInteractionElement::OnKeyUp(int, int, int) {}
bool CORVAInteractionElement::OnMouseWheel(int, int, int, int) { return false; }
void CORVAInteractionElement::OnLButtonDblClk(int, int, int) {}
void CORVAInteractionElement::ToggleAntagonist() {}
bool CORVAInteractionElement::CanClose(bool) { return true; }
void CORVAInteractionElement::OnWizardMessage(int, void*) {}
int CORVAInteractionElement::OnMouseWheelModel(int) { return 0; }

// ---- services ------------------------------------------------------------------------------

void CORVAInteractionElement::SetObjectList(const std::vector<CORVAObject*>& list) { objects = list; }

// Each step tests its own pointer, so a tool without a view or document still runs the remaining
// steps. The element is taken out of the views before the busy flag and the cached frame are
// reset, and attached is cleared last, after the interaction mode has ended.
void CORVAInteractionElement::EndInteraction()
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetInteractionElement(nullptr);
    if (m_pView)
        m_pView->SetAllowClearTemporary(true);
    if (m_pDoc)
        m_pDoc->m_nBusy = 0;
    if (m_pView)
        m_pView->FreeCachedFrame();
    if (m_pApp)
        m_pApp->SetStatusText("", 1);
    // With PickModeNone the view's interaction mode is left alone, matching a tool that never
    // asked for one.
    if (pickMode != PickModeNone && m_pView)
        m_pView->EndInteractionMode(true);
    attached = 0;
}

void CORVAInteractionElement::ToggleInfo()
{
    infoFlag = infoFlag != 1 ? 1 : 0;
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CORVAInteractionElement::DrawInfo() {}

// The text drawer is the main view's even while another view paints. Position and colour come from
// the GL state, so the caller sets both first.
void CORVAInteractionElement::DrawText(const std::string& text, int font)
{
    if (m_pView)
        m_pView->GetTextDraw()->DrawString(text, font);
}

CORVAView* CORVAInteractionElement::PaintingView() const { return currentView ? currentView : m_pView; }

void CORVAInteractionElement::DrawStatusBanner(const std::string& text)
{
    // Leaves before anything is pushed when there is no view, so the attribute and matrix stacks
    // stay balanced.
    CORVAView* view = PaintingView();
    if (!view)
        return;
    int w = 0, h = 0;
    view->GetClientSize(w, h);
    // Saves only the enable switches. The depth mask, blend function, colour and matrix mode are
    // not covered by this bit, which is why the depth mask and the matrix mode are set back by
    // hand below.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit equals one client pixel with the origin at the lower left, so the banner height and
    // the text position can be given in pixels.
    glOrtho(0.0, static_cast<double>(w), 0.0, static_cast<double>(h), -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The translucent strip must not write depth, or later drawing behind it would be rejected by
    // the depth test.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glColor4f(1.0f, 0.2f, 0.1f, 0.5f);
    const float right = static_cast<float>(w);
    glBegin(GL_QUADS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(right, 0.0f, 0.0f);
    glVertex3f(right, kBannerHeight, 0.0f);
    glVertex3f(0.0f, kBannerHeight, 0.0f);
    glEnd();
    // glPopAttrib would not restore this here; left off, later drawing would write no depth and
    // glClear would not clear the depth buffer either.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    if (!text.empty()) {
        // The colour has to be set before glRasterPos3f, because that call stores the current
        // colour together with the raster position; a glColor call after it would not change the
        // text.
        const bool inverse = m_pApp && m_pApp->m_Settings.m_nInverse == 1;
        if (inverse)
            glColor3f(0.13f, 0.14f, 0.19f);
        else
            glColor3f(0.87f, 0.86f, 0.81f);
        // The position is transformed by the matrices in force now, so it must be set before they
        // are popped. It lies 36 pixels from the left and 12 above the bottom, inside the 36-pixel
        // strip.
        glRasterPos3f(36.0f, 12.0f, 0.0f);
        DrawText(text, 2);
    }

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// ---- picking ---------------------------------------------------------------------------------

bool CORVAInteractionElement::PickRay(int x, int y, float origin[3], float direction[3])
{
    if (!m_pView)
        return false;
    m_pView->MakeCurrent();
    m_pView->GetViewDirection(direction);
    return m_pView->ClientToWorld(x, y, kPickDepth, origin);
}

// Runs one ray against every non-null entry and keeps the nearest hit. On a miss, or when the ray
// cannot be built, it returns null with both indices and the distance at -1 and leaves hitPoint as
// the caller passed it.
CORVAObject* CORVAInteractionElement::PickFromList(std::vector<CORVAObject*> list, int x, int y, int& pointIndex,
                                                   int& elementIndex, float hitPoint[3], float& distance)
{
    pointIndex = -1;
    elementIndex = -1;
    distance = -1.0f;
    float o[3], d[3], o7[3];
    if (!PickRay(x, y, o, d) ||
        !m_pView->ClientToWorld(x + PickTolerancePixels, y + PickTolerancePixels, kPickDepth, o7))
        return nullptr;
    // The world size of a 7-pixel step in both directions.
    const float tolerance = std::max(0.0f, SquaredDistance(o, o7));
    // The distance needs no large start value, since the first hit is accepted through the null
    // test on best. A negative result from PickChecked counts as a miss, while 0 is a valid hit at
    // the ray's origin.
    CORVAObject* best = nullptr;
    float bestDistance = 0.0f;
    for (CORVAObject* object : list) {
        if (!object)
            continue;
        int pi = -1, ei = -1;
        float hp[3] = {0.0f, 0.0f, 0.0f};
        const float dist = object->PickChecked(o, d, tolerance, &pi, &ei, hp);
        // The first hit stands; a later one replaces it only when strictly nearer.
        if (dist >= 0.0f && (!best || dist < bestDistance)) {
            best = object;
            bestDistance = dist;
            pointIndex = pi;
            elementIndex = ei;
            Copy3(hp, hitPoint);
        }
    }
    if (best)
        distance = bestDistance;
    return best;
}

CORVAObject* CORVAInteractionElement::PickObjectAt(int x, int y, int& pointIndex, int& elementIndex, float hitPoint[3])
{
    float distance = 0.0f;
    return PickFromList(objects, x, y, pointIndex, elementIndex, hitPoint, distance);
}

void CORVAInteractionElement::PickAndNotify(int x, int y, int flags)
{
    // Only PickModeTool is diverted to OnClick; any other value, PickModeTool2 included, continues
    // to the ray pick.
    if (pickMode == PickModeTool) {
        OnClick(x, y, flags);
        return;
    }
    // Runs before the object list is read, so a tool may call SetObjectList here and the same
    // click already searches the new list. It is called even when the pick then finds nothing.
    OnBeforePick(x, y, flags);
    int pointIndex = -1, elementIndex = -1;
    float hitPoint[3] = {0.0f, 0.0f, 0.0f};
    if (CORVAObject* object = PickObjectAt(x, y, pointIndex, elementIndex, hitPoint))
        OnObjectPicked(object, pointIndex, elementIndex, hitPoint, flags);
}

// Does not look at pickMode, so unlike PickAndNotify it picks in PickModeTool as well.
void CORVAInteractionElement::PickAndNotifyAlt(int x, int y, int flags)
{
    OnBeforePick(x, y, flags);
    int pointIndex = -1, elementIndex = -1;
    float hitPoint[3] = {0.0f, 0.0f, 0.0f};
    if (CORVAObject* object = PickObjectAt(x, y, pointIndex, elementIndex, hitPoint))
        OnObjectPickedAlt(object, pointIndex, elementIndex, hitPoint, flags);
}

// Returns an index into the mesh's points, not a corner number from 0 to 2. A triangle index out
// of range, or a triangle with a bad point index, gives -1.
int CORVAInteractionElement::NearestCornerOf(const CObjTriMesh& mesh, int triangleIndex, const float point[3])
{
    if (triangleIndex < 0 || triangleIndex >= mesh.GetNumTriangles())
        return -1;
    const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangleIndex)];
    if (!TriangleValid(t, mesh.GetNumPoints()))
        return -1;
    const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
    const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
    const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
    const float d0 = SquaredDistance(&a.x, point);
    const float d1 = SquaredDistance(&b.x, point);
    const float d2 = SquaredDistance(&c.x, point);
    // Two comparisons are enough. Squared distances 4, 9 and 1 take the first branch, and 4 < 1
    // fails, so i2 is returned. Ties go to the later corner: 1, 1 and 4 give i1.
    if (d1 > d0)
        return d0 < d2 ? t.i0 : t.i2;
    return d1 < d2 ? t.i1 : t.i2;
}

// Depends on pickedObject from an earlier PickAtCursor. The kind is tested before the cast,
// because the pointer may name a point cloud.
int CORVAInteractionElement::NearestTriangleCorner(int triangleIndex, const float point[3])
{
    if (!pickedObject || pickedObject->GetKind() != kindTriMesh)
        return -1;
    return NearestCornerOf(*static_cast<CObjTriMesh*>(pickedObject), triangleIndex, point);
}

// Picks in two stages: a ray over the kinds that the selection pass does not draw, then the
// selection hits from near to far until one holds up. If neither finds anything it returns null
// with both indices at -1 and hitPoint untouched.
CORVAObject* CORVAInteractionElement::PickAtCursor(int x, int y, int& pointIndex, int& elementIndex, float hitPoint[3])
{
    pointIndex = -1;
    elementIndex = -1;
    // Objects the selection pass does not submit go through the ray.
    std::vector<CORVAObject*> others;
    for (CORVAObject* object : objects)
        if (object && object->GetKind() != kindTriMesh && object->GetKind() != kindPtCloud)
            others.push_back(object);
    CORVAObject* rayObject = nullptr;
    int rayPoint = -1, rayElement = -1;
    float rayHit[3] = {0.0f, 0.0f, 0.0f};
    float rayDistance = -1.0f;
    if (!others.empty())
        rayObject = PickFromList(others, x, y, rayPoint, rayElement, rayHit, rayDistance);
    // Fallback for every exit where the selection pass has no usable result. The outputs are
    // written only when the ray hit something.
    auto rayResult = [&]() {
        if (rayObject) {
            pointIndex = rayPoint;
            elementIndex = rayElement;
            Copy3(rayHit, hitPoint);
        }
        return rayObject;
    };

    std::vector<SelectionHit> hits;
    SelectHits(x, y, hits);
    if (hits.empty())
        return rayResult();

    float o[3], d[3];
    if (!PickRay(x, y, o, d))
        return rayResult();
    CORVAObject* settled = nullptr;
    int walkPoint = -1, walkElement = -1;
    float walkHit[3] = {0.0f, 0.0f, 0.0f};
    // Hits come nearest first, so the first one that passes its check wins. The box is wider than
    // the cursor, so a nearer triangle may be listed although the ray passes beside it.
    for (const SelectionHit& hit : hits) {
        if (hit.objectPosition < 0 || static_cast<size_t>(hit.objectPosition) >= objects.size())
            continue;
        // The position was pushed by DrawSelectionNames only for a non-null mesh or cloud, so no
        // null test is needed, and whatever is not a cloud below can be cast to a mesh.
        CORVAObject* object = objects[static_cast<size_t>(hit.objectPosition)];
        pickedObject = object;
        if (object->GetKind() == kindPtCloud) {
            const auto* cloud = static_cast<const CObjPtCloud*>(object);
            if (hit.elementIndex < 0 || hit.elementIndex >= cloud->GetNumPoints())
                continue;
            // A cloud hit needs no ray test: the point itself becomes the hit point, and the
            // element index stays -1.
            walkPoint = hit.elementIndex;
            Copy3(&cloud->m_vPoints[static_cast<size_t>(hit.elementIndex)].x, walkHit);
            settled = object;
            break;
        }
        const auto* mesh = static_cast<const CObjTriMesh*>(object);
        bool crossed = false;
        if (hit.elementIndex >= 0 && hit.elementIndex < mesh->GetNumTriangles()) {
            const CORVAMeshTri& t = mesh->m_vTriangles[static_cast<size_t>(hit.elementIndex)];
            if (TriangleValid(t, mesh->GetNumPoints())) {
                const float n[3] = {t.nx, t.ny, t.nz};
                float point[3];
                crossed = m_pMathCore->IntersectLineTriangleByPlane(o, d, &mesh->m_vPoints[static_cast<size_t>(t.i0)].x,
                                                                    &mesh->m_vPoints[static_cast<size_t>(t.i1)].x,
                                                                    &mesh->m_vPoints[static_cast<size_t>(t.i2)].x, n,
                                                                    point);
                // For a mesh the hit point is where the ray meets the triangle, and the point
                // index names the mesh point nearest to it, so callers get both the triangle and a
                // vertex.
                if (crossed) {
                    walkElement = hit.elementIndex;
                    Copy3(point, walkHit);
                    walkPoint = NearestCornerOf(*mesh, hit.elementIndex, point);
                }
            }
        }
        if (crossed) {
            settled = object;
            break;
        }
        // A grazing hit: the line misses the triangle; try the next one.
        pickedObject = nullptr;
    }
    if (!settled)
        return rayResult();
    // Both candidates are compared by their distance from the ray's origin. A selection hit at 5.0
    // loses to a ray hit at 4.0, but wins against another at exactly 5.0.
    const float walkDistance = std::sqrt(SquaredDistance(o, walkHit));
    if (rayObject && walkDistance > rayDistance)
        return rayResult();
    pointIndex = walkPoint;
    elementIndex = walkElement;
    Copy3(walkHit, hitPoint);
    return settled;
}

// Appends to hits and leaves it unchanged when there is no view, no current context or an empty
// client area.
void CORVAInteractionElement::SelectHits(int x, int y, std::vector<SelectionHit>& hits)
{
    if (!m_pView || !m_pView->MakeCurrent())
        return;
    int w = 0, h = 0;
    m_pView->GetClientSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    // The pick matrix works in the client pixels the camera was set up for,
    // whatever the framebuffer's pixel ratio.
    GLint viewport[4] = {0, 0, w, h};
    // On the heap: 400 kB do not belong on the stack.
    std::vector<uint32_t> buffer(SelectionBufferSize, 0u);
    // The buffer must be registered before GL_SELECT is entered and must stay alive until the mode
    // is left. A record with two names takes 5 values, so 100000 values hold 20000 such records.
    glSelectBuffer(SelectionBufferSize, buffer.data());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glRenderMode(GL_SELECT);
    // The name stack can only be initialised in selection mode; outside it the call is ignored.
    glInitNames();
    glLoadIdentity();
    // The pick matrix must be multiplied in before the projection, so that it enlarges the small
    // box to fill the clip volume. Client rows count downward and GL rows upward: with h = 600, y
    // = 100 becomes 500.
    gluPickMatrix(static_cast<double>(x), static_cast<double>(h - y), SelectionBoxPixels, SelectionBoxPixels, viewport);
    glMultMatrixd(m_pView->GetProjectionMatrix());
    // The camera as the view holds it, not whatever the last paint left.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(m_pView->GetModelviewMatrix());
    // Needs both matrices already loaded, because it reads them back from GL to leave out geometry
    // beyond the pick box.
    DrawSelectionNames(x, y);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFlush();
    // Leaving selection mode is what returns the number of records, negative after an overflow,
    // and only then is the buffer complete.
    const GLint count = glRenderMode(GL_RENDER);
    CollectHits(count, buffer, hits);
}

void CORVAInteractionElement::CollectHits(int count, const std::vector<uint32_t>& buffer,
                                          std::vector<SelectionHit>& hits)
{
    // A negative count: the buffer overflowed and its records are incomplete.
    if (count <= 0)
        return;
    // Entries already in hits keep their places; only the part appended here is sorted.
    const size_t first = hits.size();
    size_t at = 0;
    for (int k = 0; k < count; ++k) {
        // Record: name count, minimum depth, maximum depth, the names.
        if (at + 3 > buffer.size())
            break;
        // The values 2, 100, 120, 0, 57 read as two names, depths 100 to 120, object position 0
        // and element 57; the next record starts 5 values further on.
        const size_t names = buffer[at];
        if (at + 3 + names > buffer.size())
            break;
        // Every record of the pass carries the object's position and the element's index.
        if (names >= 2)
            hits.push_back({static_cast<int32_t>(buffer[at + 4]), static_cast<int32_t>(buffer[at + 3]),
                            static_cast<float>(buffer[at + 1])});
        // Moves on by the record's own length, so records with fewer than two names are skipped
        // without losing step.
        at += 3 + names;
    }
    // Stable, so hits of equal depth stay in drawing order: by object position, then by element
    // index. Equal depths are common, since a float cannot tell large neighbouring 32-bit depths
    // apart.
    std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                     [](const SelectionHit& a, const SelectionHit& b) { return a.depth < b.depth; });
}

// Measures 7-pixel steps at the cursor and returns them as world vectors along the screen's right
// and up. Without a view both are zero and a point's quad shrinks to the point.
void CORVAInteractionElement::GetPointQuadAxes(int x, int y, float right[3], float up[3])
{
    float p[3] = {0.0f, 0.0f, 0.0f}, px[3] = {0.0f, 0.0f, 0.0f}, py[3] = {0.0f, 0.0f, 0.0f};
    if (m_pView) {
        m_pView->ClientToWorld(x, y, kPickDepth, p);
        m_pView->ClientToWorld(x + PickTolerancePixels, y, kPickDepth, px);
        // Client rows count downward: the screen's up is toward smaller y.
        m_pView->ClientToWorld(x, y - PickTolerancePixels, kPickDepth, py);
    }
    for (int k = 0; k < 3; ++k) {
        right[k] = px[k] - p[k];
        up[k] = py[k] - p[k];
    }
}

void CORVAInteractionElement::EmitPointQuad(const CObjPtCloud& cloud, int index, const float right[3],
                                            const float up[3])
{
    const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(index)];
    // The corners run around the outline; swapping two neighbours would make the quad cross
    // itself.
    glVertex3f(p.x + right[0] + up[0], p.y + right[1] + up[1], p.z + right[2] + up[2]);
    glVertex3f(p.x + right[0] - up[0], p.y + right[1] - up[1], p.z + right[2] - up[2]);
    glVertex3f(p.x - right[0] - up[0], p.y - right[1] - up[1], p.z - right[2] - up[2]);
    glVertex3f(p.x - right[0] + up[0], p.y - right[1] + up[1], p.z - right[2] + up[2]);
}

void CORVAInteractionElement::EmitTriangle(const CObjTriMesh& mesh, int index)
{
    // Neither the triangle index nor its point indices are checked here, so the caller has to run
    // TriangleValid first, as DrawSelectionNames does.
    const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(index)];
    glNormal3f(t.nx, t.ny, t.nz);
    for (int32_t v : {t.i0, t.i1, t.i2}) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        glVertex3f(p.x, p.y, p.z);
    }
}

void CORVAInteractionElement::EmitPoint(const CObjPtCloud& cloud, int index)
{
    const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(index)];
    glVertex3f(p.x, p.y, p.z);
}

// Keeps two names on the stack for each primitive, object position below and element index above,
// which is the order CollectHits reads back.
void CORVAInteractionElement::DrawSelectionNames(int x, int y)
{
    float right[3], up[3];
    GetPointQuadAxes(x, y, right, up);
    double clip[16];
    CurrentClipMatrix(clip);
    for (size_t i = 0; i < objects.size(); ++i) {
        CORVAObject* object = objects[i];
        if (!object)
            continue;
        if (object->GetKind() == kindTriMesh) {
            const auto& mesh = *static_cast<const CObjTriMesh*>(object);
            const int nPoints = mesh.GetNumPoints();
            const int nTriangles = mesh.GetNumTriangles();
            // Outcodes per vertex first: a triangle whose corners all lie
            // beyond one plane of the pick volume cannot be hit, and leaving
            // it out spares the immediate-mode submission of the whole mesh.
            std::vector<uint8_t> codes(static_cast<size_t>(nPoints));
            const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nPoints),
                                                                 orvena::objects::LoopGrain::Transform);
#pragma omp parallel for schedule(static) num_threads(threads)
            // Each pass writes only its own entry, so the threads need no lock. The GL calls stay
            // in the serial loop below, because the context is current on this thread only.
            for (int v = 0; v < nPoints; ++v) {
                const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
                codes[static_cast<size_t>(v)] = OutCode(clip, p.x, p.y, p.z);
            }
            // Uses the position in the full list, null entries counted, since PickAtCursor indexes
            // the same list with it: for a null followed by a mesh, the mesh is named 1.
            glPushName(static_cast<GLuint>(i));
            for (int j = 0; j < nTriangles; ++j) {
                const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(j)];
                if (!TriangleValid(t, nPoints))
                    continue;
                // Codes 5, 1 and 9 share bit 1, so the whole triangle lies beyond one plane and is
                // left out. Codes 1, 2 and 4 share none, and the triangle is submitted because it
                // may still cross the box.
                if (codes[static_cast<size_t>(t.i0)] & codes[static_cast<size_t>(t.i1)] &
                    codes[static_cast<size_t>(t.i2)])
                    continue;
                // Names may not change between glBegin and glEnd, so every triangle needs its own
                // pair to get its own hit record.
                glPushName(static_cast<GLuint>(j));
                glBegin(GL_TRIANGLES);
                EmitTriangle(mesh, j);
                glEnd();
                glPopName();
            }
            glPopName();
        } else if (object->GetKind() == kindPtCloud) {
            const auto& cloud = *static_cast<const CObjPtCloud*>(object);
            const int nPoints = cloud.GetNumPoints();
            std::vector<uint8_t> codes(static_cast<size_t>(nPoints));
            const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nPoints),
                                                                 orvena::objects::LoopGrain::Transform);
#pragma omp parallel for schedule(static) num_threads(threads)
            for (int j = 0; j < nPoints; ++j) {
                const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(j)];
                // Starts with all bits set, the neutral value for the AND. After the four corners
                // only planes that the whole quad lies beyond remain, so a point outside the box
                // stays in when its quad reaches inside.
                uint8_t code = 0xFF;
                for (int sr : {1, -1})
                    for (int su : {1, -1})
                        code &= OutCode(clip, p.x + sr * right[0] + su * up[0], p.y + sr * right[1] + su * up[1],
                                        p.z + sr * right[2] + su * up[2]);
                codes[static_cast<size_t>(j)] = code;
            }
            glPushName(static_cast<GLuint>(i));
            for (int j = 0; j < nPoints; ++j) {
                if (codes[static_cast<size_t>(j)])
                    continue;
                glPushName(static_cast<GLuint>(j));
                glBegin(GL_QUADS);
                EmitPointQuad(cloud, j, right, up);
                glEnd();
                glPopName();
            }
            glPopName();
        }
    }
}

// A cloud's quads can share one glBegin because the name does not change between them. The record
// of such a cloud carries a single name, and CollectHits passes over records with fewer than two.
void CORVAInteractionElement::DrawSelectionNamesByObject(int x, int y)
{
    float right[3], up[3];
    GetPointQuadAxes(x, y, right, up);
    for (size_t i = 0; i < objects.size(); ++i) {
        CORVAObject* object = objects[i];
        if (!object)
            continue;
        if (object->GetKind() == kindTriMesh) {
            glPushName(static_cast<GLuint>(i));
            object->Draw(1, 0);
            glPopName();
        } else if (object->GetKind() == kindPtCloud) {
            const auto& cloud = *static_cast<const CObjPtCloud*>(object);
            glPushName(static_cast<GLuint>(i));
            glBegin(GL_QUADS);
            for (int j = 0; j < cloud.GetNumPoints(); ++j)
                EmitPointQuad(cloud, j, right, up);
            glEnd();
            glPopName();
        }
    }
}

// Gives the world length of a step of PickTolerancePixels, not of one pixel: at 0.01 units per
// pixel the result is 0.07. It is 0 when a point cannot be converted, so test it before dividing
// by it.
float CORVAInteractionElement::PixelWidthInWorld(int x, int y)
{
    float a[3], b[3];
    if (!m_pView || !m_pView->ClientToWorld(x, y, kPickDepth, a) ||
        !m_pView->ClientToWorld(x + PickTolerancePixels, y, kPickDepth, b))
        return 0.0f;
    return std::sqrt(SquaredDistance(a, b));
}

// The step goes down the screen, but only its length is returned, so the direction does not
// matter. As with the width, it covers 7 pixels and is 0 on failure.
float CORVAInteractionElement::PixelHeightInWorld(int x, int y)
{
    float a[3], b[3];
    if (!m_pView || !m_pView->ClientToWorld(x, y, kPickDepth, a) ||
        !m_pView->ClientToWorld(x, y + PickTolerancePixels, kPickDepth, b))
        return 0.0f;
    return std::sqrt(SquaredDistance(a, b));
}
