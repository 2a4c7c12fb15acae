#pragma once
// One OpenGL view of the document, without any window system: what it draws
// (the document's objects by display mode, the selection highlight, the tool's
// overlay, the temporary objects and markers that tools and algorithms add,
// grid, axes triad, logo and the wizard's step bar), its camera (COpenGLFunc),
// and how mouse, wheel, keys, timers and the view commands move the camera
// and reach the current tool (the interaction element).
//
// The window system's view derives from it: it makes the view's context
// current, forwards its events to the handlers below (client pixels, y
// downward, with the mouse-key flags MK_*), runs the two window timers and
// shows the hover text. Every operation here that issues GL calls makes the
// view's context current first; the headless base has no context and draws
// into whatever context is current.
//
// While a tool holds a cached frame, paints copy that frame and draw only the
// tool's overlay over it. While a long operation runs (BeginLongOperation),
// paints render nothing, so the window keeps its last frame and never shows
// a half-changed document.
//
// Files: CORVAView.cpp (state, camera, view commands), CORVAView_Draw.cpp
// (painting), CORVAView_Input.cpp (mouse, wheel, keys, timers),
// CORVAView_Temporary.cpp (markers, temporary objects, drawing helpers).
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/document/COpenGLFunc.h"
#include "objects/document/CStorableVP.h"

class CORVAApp;
class CORVADoc;
class CORVAInteractionElement;
class CORVAObject;
class CORVAPoint;
class CKP_Point;
class CObjCircle;
class CObjPlane;
class CObjPointCloud;
class CObjPtCloud;
class CObjTriMesh;
class CSTLDuplexPoint;

class CORVAView {
public:
    // Mouse-key flags of the handlers (as the window messages carry them).
    static constexpr unsigned MK_LBUTTON = 0x1;
    static constexpr unsigned MK_RBUTTON = 0x2;
    static constexpr unsigned MK_SHIFT = 0x4;
    static constexpr unsigned MK_CONTROL = 0x8;
    static constexpr unsigned MK_MBUTTON = 0x10;
    // The view's window timers: the zoom animation and the full redraw after wheel zooming.
    static constexpr int ZoomAnimationTimer = 1;
    static constexpr int WheelTimer = 2;
    // Navigation modes.
    enum NavigationMode {
        NavNothing = 1,
        NavRotateFree = 2,
        NavZoom = 3,
        NavMove = 4,
        NavRotateX = 5,
        NavRotateY = 6,
        NavRotateZ = 7
    };

    CORVAView();
    CORVAView(CORVADoc* doc, CORVAApp* app);
    virtual ~CORVAView();
    CORVAView(const CORVAView&) = delete;
    CORVAView& operator=(const CORVAView&) = delete;

    void SetDocument(CORVADoc* doc) { m_pDocument = doc; }
    CORVADoc* GetDocument() const { return m_pDocument; }
    void SetApplication(CORVAApp* app) { m_pApplication = app; }
    CORVAApp* GetApplication() const { return m_pApplication; }

    // The 16-colour palette, indexed by the signed remainder of index by 16;
    // negative remainders give white. Colour words have red in bits 0-7.
    static uint32_t GetPaletteColor(int index);

    // ---- camera ------------------------------------------------------------------------

    COpenGLFunc& GetOpenGL() { return m_OpenGL; }
    const COpenGLFunc& GetOpenGL() const { return m_OpenGL; }
    // World length spanned by `pixels` screen pixels (at window depth 0.1).
    float PixelsToWorldLength(int pixels) const { return m_OpenGL.PixelsToWorldLength(pixels); }
    // Takes over given matrices (column-major) and viewport as the camera
    // until the next camera change.
    void SetCamera(const double modelview[16], const double projection[16], const int viewport[4]);
    // The same from the GL context that is current now.
    void CaptureCameraFromGL();
    bool UnProject(double winX, double winY, double winZ, double world[3]) const;
    // The world point under a client position (y downward) at a window depth.
    bool ClientToWorld(double clientX, double clientY, double depth, float world[3]) const;
    // As ClientToWorld, after making the view's context current.
    bool ClientToWorldAtDepth(double clientX, double clientY, double depth, float world[3]);
    // Unit vector from the view centre toward the eye.
    void GetViewDirection(float direction[3]) const;
    // Sets the three camera vectors and redraws; false (the view keeps its
    // axes) when any component is not finite.
    bool SetViewAxes(const float right[3], const float up[3], const float towardEye[3]);
    void SetViewpointParameters(const float right[3], const float up[3], const float towardEye[3],
                                const float viewCenter[3], const float rotationCenter[3], float radius, float zoom);
    // Copies the camera into the stored viewpoint without setting its stored
    // flag (tools); Store Viewport sets the flag.
    void StoreViewpoint();
    // The camera's matrices, column-major.
    const double* GetModelviewMatrix() const { return m_OpenGL.GetModelview(); }
    const double* GetProjectionMatrix() const { return m_OpenGL.GetProjection(); }
    // Camera changes the tools ask for. ZoomToRegion puts the view centre and
    // the rotation centre on the points, zooms to max(size / scene radius,
    // 0.005) and redraws; setting the rotation centre redraws nothing.
    virtual void SetRotationCenter(const float centre[3]);
    virtual void ZoomToRegion(const float centre[3], const float rotationCentre[3], float size);
    virtual void GetViewParameters(float& sceneRadius, float& zoom) const;
    // While set, the user's rotation, pan and zoom do nothing (a view
    // animation moves the camera).
    void SetNavigationLock(bool lock) { m_OpenGL.m_bNavigationLock = lock; }
    bool GetNavigationLock() const { return m_OpenGL.m_bNavigationLock; }
    // As the Restore Viewport command.
    void RestoreViewpoint();
    CStorableVP& GetStoredViewpoint() { return m_StoredViewpoint; }

    // ---- the window (headless answers in the base) -----------------------------------

    // Makes the view's rendering context current; false without one.
    virtual bool MakeCurrent();
    // Asks for a paint soon (several requests give one paint).
    virtual void Redraw();
    // Paints at once.
    virtual void RedrawNow();
    // Starts (or restarts) window timer `id`; stops it.
    virtual void StartTimer(int id, int milliseconds);
    virtual void StopTimer(int id);
    // The hover tooltip of the step bar at a client point; hidden.
    virtual void ShowHoverText(const std::string& text, int x, int y);
    virtual void HideHoverText();
    // The client area in pixels.
    virtual void GetClientSize(int& width, int& height) const;
    // Reads the colour buffer of the current context into rows of 3-byte
    // blue-green-red pixels, bottom row first, rows padded to 4 bytes.
    virtual bool ReadFramePixels(int width, int height, std::vector<uint8_t>& bgr);
    // The cursor mode changed: 0 default, 1 pick cursor, 2 wait cursor.
    virtual void OnCursorModeChanged() {}
    // Moves the mouse pointer onto a client point of the view (the curve
    // tools put it back on the end of a stroke); headless views ignore it.
    virtual void MoveCursorTo(int clientX, int clientY);
    // Gives the view the keyboard focus.
    virtual void TakeFocus() {}

    // The view's text drawer; never null.
    COpenGLTextDraw* GetTextDraw() const { return m_OpenGL.GetTextDraw(); }
    void SetTextDraw(std::unique_ptr<COpenGLTextDraw> textDraw) { m_OpenGL.SetTextDraw(std::move(textDraw)); }

    // ---- state set from outside (main frame, tools) ------------------------------------

    void SetInteractionElement(CORVAInteractionElement* element)
    {
        m_pElement = element;
        m_nClaimedDrag = 0;
    }
    CORVAInteractionElement* GetInteractionElement() const { return m_pElement; }
    void SetSelectedObjectIds(const std::vector<uint32_t>& ids);
    const std::vector<uint32_t>& GetSelectedObjectIds() const { return m_SelectedIds; }
    void SetHiddenObject(int id) { m_nHiddenObject = id; }
    int GetHiddenObject() const { return m_nHiddenObject; }
    void SetLabelMode(bool on) { m_bLabels = on ? 1 : 0; }
    bool GetLabelMode() const { return m_bLabels != 0; }
    void SetLogo(bool on) { m_bLogo = on ? 1 : 0; }
    bool GetLogo() const { return m_bLogo != 0; }
    void SetStepBar(bool on) { m_bStepBar = on ? 1 : 0; }
    bool GetStepBar() const { return m_bStepBar != 0; }
    void SetViewRole(int role) { m_OpenGL.m_nViewRole = role; }
    int GetViewRole() const { return m_OpenGL.m_nViewRole; }
    int GetNavigationMode() const { return m_nNavigationMode; }
    void SetNavigationMode(int mode) { m_nNavigationMode = mode; }
    int GetInteractionMode() const { return m_nInteractionMode; }
    // Stores the mode and shows the pick cursor.
    void SetInteractionMode(int mode);
    // Leaves a nonzero interaction mode: mode and cursor 0, the element's
    // OnEnd, and a redraw when asked.
    void EndInteractionMode(bool redraw);
    int GetCursorMode() const { return m_nCursorMode; }
    // 0 the default arrow, 1 the pick cursor, 2 the wait cursor.
    virtual void SetCursorMode(int mode);
    // Ends a drag early (tools that take the drag over).
    void ReleaseMouseCapture();
    bool IsDragging() const { return m_bDrag != 0; }
    // The button (MK_LBUTTON, MK_RBUTTON) of the drag the element took over, 0 without one.
    int GetClaimedDrag() const { return m_nClaimedDrag; }
    void SetViewLock(bool on) { m_bViewLock = on ? 1 : 0; }
    bool IsViewLocked() const { return m_bViewLock != 0; }
    void SetAllowClearTemporary(bool on) { m_bClearTemporary = on ? 1 : 0; }
    bool GetAllowClearTemporary() const { return m_bClearTemporary != 0; }
    // While set, a paint renders but the caller reads the frame (printing, snapshot).
    void SetNoPresent(bool on) { m_bNoPresent = on ? 1 : 0; }
    bool GetNoPresent() const { return m_bNoPresent != 0; }

    // ---- painting (CORVAView_Draw.cpp) ------------------------------------------------

    // A paint: full render, or the cached frame with the tool's overlay.
    virtual void OnDraw();
    // The full render into the current buffer (no present).
    void RenderScene();
    // Reads the whole client area of the colour buffer into a new cached
    // frame; false without a context.
    virtual bool CaptureCachedFrame();
    // The next paint renders fully.
    virtual void FreeCachedFrame();
    virtual bool HasCachedFrame() const { return !m_CachedFrame.empty(); }
    int GetCachedFrameWidth() const { return m_nCachedWidth; }
    int GetCachedFrameHeight() const { return m_nCachedHeight; }
    const std::vector<uint8_t>& GetCachedFrame() const { return m_CachedFrame; }
    void DrawCachedFrame();
    void DrawCachedFrameWithOverlay();

    // ---- the kept scene frame (CORVAView_Draw.cpp) ----
    // While on (the program's views turn it on), a full render with a tool
    // current keeps the frame of the document's opaque objects (but the
    // tool's moving objects, CORVAInteractionElement::GetMovingObjects) and the
    // tool's steady drawing (CORVAInteractionElement::DrawSteady), colour and
    // depth. A paint that only RedrawOverlay asked for copies that frame back
    // and draws only what follows them: the moving objects, the tool's
    // overlay, the transparent objects, labels, markers, the highlight, grid,
    // triad, logo and step bar. Every other paint request (Redraw, RedrawNow,
    // OnUpdate), a resize, and any change of the camera, the client size, the
    // display settings, the selection, the hidden object, an object's
    // visibility or display mode, the colour of an object other than the
    // moving ones, the set of moving objects or the tool's steady drawing key
    // renders fully and keeps the new frame.
    //
    // When only the tool's steady drawing key changed and the tool tells the
    // world box that holds what its steady drawing added or dropped since the
    // kept frame was drawn, such a paint renders the scene anew only inside
    // the box's rectangle on the screen (scissored: inside it the pixels of a
    // full render) into the kept frame, which then stands for the new key.
    //
    // The frame is kept only where copying it back pays: when the first
    // overlay paint since the last full render is asked for, and the opaque
    // meshes with the tool's steady triangles have at least one triangle for
    // every 50 pixels of the view (on the software renderer the copy of
    // colour and depth costs about as much as drawing that many triangles).
    void SetKeepSceneFrame(bool on);
    bool GetKeepSceneFrame() const { return m_bKeepSceneFrame != 0; }
    bool HasKeptSceneFrame() const { return m_nKeptWidth > 0; }
    // Where the context has framebuffer objects, the frame's colour is copied
    // into a buffer of the view's context and back, its depth through client
    // memory; with this on (and without them) both go through client memory,
    // read and drawn as pixels.
    void SetKeepFrameInClientMemory(bool on);
    bool IsKeptFrameInBuffers() const { return m_bKeptInBuffers != 0; }
    // Deletes the kept frame's buffer; with the view's context current.
    void DeleteKeptFrameBuffers();
    // Drops the kept frame and the names of its buffer without deleting them
    // (the context that held them is gone).
    void ForgetKeptFrameBuffers();
    // Asks for a paint after a change of the current tool's overlay alone.
    void RedrawOverlay();
    // Asks for a paint after a change of the document's drawing inside the
    // world box (x0, x1, y0, y1, z0, z1) alone, a tool's edit of a mesh's
    // points there: over a kept frame of the same key the paint renders only
    // the box's part of the scene anew (as for a change of the tool's steady
    // drawing); otherwise fully. Boxes asked before the paint add up.
    void RedrawScenePart(const float box[6]);
    // While a paint renders only the part of the scene where the tool's
    // steady drawing changed (see SetKeepSceneFrame), the outcodes of the
    // points against that part's window rectangle: per point the sides
    // (bits 1 left, 2 right, 4 below, 8 above) it lies beyond, 16 behind the
    // eye. A triangle whose three codes share a bit reaches no pixel of the
    // part: the steady drawing may leave it out. False (codes emptied) at
    // any other time.
    bool GetPartOutcodes(const CORVAPt* points, size_t count, std::vector<uint8_t>& codes) const;
    // Whether the current tool's moving objects that this view draws apart
    // from its kept frame (MovingObjects) hold `object`: a change of its
    // shape or colour alone asks for an overlay paint.
    bool DrawsApart(const CORVAObject* object) const;
    // The next paint renders fully (every Redraw and RedrawNow says so).
    void MarkSceneChanged() { m_bSceneChanged = 1; }
    // Paints that drew over the kept frame so far.
    uint64_t GetOverlayPaintCount() const { return m_nOverlayPaints; }
    // Of those, the paints that first rendered the part of the scene where
    // the tool's steady drawing changed (CORVAInteractionElement::
    // GetSteadyChangeBox) into the kept frame.
    uint64_t GetPartRenderCount() const { return m_nPartRenders; }
    // Work the document's large meshes leave for after their first frame in
    // this view's context (crease normals, display lists; see
    // CObjTriMesh::HasPendingDrawWork). The view's window runs it between
    // paints while the user is idle.
    bool HasPendingDrawWork();
    // Some of it, for about budgetSeconds; redraws every view when what a
    // mesh draws changed. False when nothing was left to do.
    bool DoPendingDrawWork(double budgetSeconds);
    // Framework update: hint 0 fits the camera to the document; always redraws.
    virtual void OnUpdate(int hint);
    // Fits the camera to the document and the tool's extent; while the
    // document holds the tray wizard, in the part of the view that the logo
    // and the step bar, as this view shows them, and the wizard's panel
    // docked over the view leave free
    // (COpenGLFunc::FitToDocument).
    void FitCamera();
    // That part (COpenGLFunc::FreeArea); the whole view outside the wizard.
    PixelRect FreeArea() const;
    // The part of the view that shown panels docked at its bottom left cover,
    // in view pixels from the left and from the bottom edge; 0 and 0 when
    // none is docked there (the default: a view without a window system).
    virtual void GetBottomLeftPanelCover(int& width, int& height) const
    {
        width = 0;
        height = 0;
    }
    // The client area changed: viewport, camera, and a recapture of a cached frame.
    void OnSize(int width, int height);
    // While a tool is current, lets the wizard place itself over the view again.
    void RepositionWizard();
    // The object passes with draw pass p; the transparent, label and
    // selection passes; the millimetre grid.
    void DrawShadedPass(int pass);
    void DrawUnshadedPass(int pass);
    void DrawTransparentPass();
    void DrawTransparentSorted();
    void DrawLabelPass();
    void DrawSelectionHighlight();
    void DrawGrid();
    // The document with the tool overlay, grid, axes triad and logo into the
    // current buffer, without clearing, markers or presenting (report images).
    void RenderForReport();
    // Where the current element draws text over the view (its legend,
    // banner): the logo keeps off it, and off the covered areas where a
    // corner allows.
    std::vector<PixelRect> ElementTextAreas() const;
    // The view's rectangles under other windows (a tool's panel), in view
    // pixels from the bottom left; set by the window system before a paint.
    void SetCoveredAreas(std::vector<PixelRect> areas) { m_vCoveredAreas = std::move(areas); }
    // The hover text of the step-bar step under a client point ("" for none).
    std::string GetWorkflowStepTip(int x, int y) const;
    // Number of full renders so far (each RenderScene counts one).
    uint64_t GetRenderCount() const { return m_nRenderCount; }

    // Picture mode: pictures 1 (resource 395) and 2 (resource 330) replace the scene.
    void EnterPictureMode(int mode);
    void LeavePictureMode();
    void DrawPictureQuad(bool blended);
    int GetPictureMode() const { return m_nPictureMode; }

    // ---- input (CORVAView_Input.cpp) ------------------------------------------------------

    void OnLButtonDown(int x, int y, unsigned flags);
    void OnMButtonDown(int x, int y, unsigned flags);
    void OnRButtonDown(int x, int y, unsigned flags);
    void OnLButtonUp(int x, int y, unsigned flags);
    void OnMButtonUp(int x, int y, unsigned flags);
    void OnRButtonUp(int x, int y, unsigned flags);
    void OnLButtonDblClk(unsigned flags, int x, int y);
    void OnMouseMove(int x, int y, unsigned flags);
    // Delta in wheel units (120 per notch); tool dialogs forward theirs here.
    void OnMouseWheel(unsigned flags, int delta, int x, int y);
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
    void OnKeyUp(unsigned key, unsigned repeat, unsigned flags);
    void OnTimer(int id);
    // A drag step by the navigation mode: screen-axis rotations in modes 5 to
    // 7, free rotation otherwise.
    void NavigateDrag(int dx, int dy);
    // Kind 0 free rotation, 1 pan, 2 by navigation mode, from the last button point.
    void NavigateTo(int x, int y, int kind);
    void RotateFreeBy(int dx, int dy);
    // Out to zoom 30, in to 0.005 and back, by 1.15 per 30 ms tick.
    void StartZoomAnimation();
    int GetZoomAnimationState() const { return m_nZoomAnimationState; }

    // ---- view commands ------------------------------------------------------------------

    // Whether the commands that move the camera are enabled (interaction mode not 1 or 3).
    bool CanNavigate() const { return m_nInteractionMode != 1 && m_nInteractionMode != 3; }
    void OnResetView();
    void OnCenterView();
    void OnViewXYProjection();
    void OnViewXZProjection();
    void OnViewYZProjection();
    void OnViewTop();
    void OnViewBottom();
    void OnViewLeft();
    void OnViewRight();
    void OnViewFront();
    void OnViewBack();
    void OnViewIsometric();
    // The predefined views above: the orientation, and in the tray wizard a
    // fit into the free part of the view.
    void TurnToPredefinedView(void (COpenGLFunc::*orientation)());
    void OnStoreViewport();
    void OnRestoreViewport();
    bool CanRestoreViewport() const { return m_nInteractionMode == 0 && m_StoredViewpoint.m_nStored == 1; }
    // Arrow commands 32793 (up), 32794 (down), 32795 (left), 32796 (right).
    void OnArrowCommand(int commandId);
    // Three marker lines from the origin along the world axes, and a redraw.
    void OnDrawOrigin();
    void AddOriginAxes() { OnDrawOrigin(); }

    // ---- markers and temporary objects (CORVAView_Temporary.cpp) -------------------------

    struct MarkerPoint {
        std::array<float, 3> position;
        float pointSize;
        uint32_t colour;   // colour word, red in bits 0-7
    };
    struct MarkerLine {
        std::array<float, 6> ends;   // start x, y, z, end x, y, z
        float lineWidth;
        uint32_t colour;
    };
    struct MarkerTriangle {
        std::array<float, 9> corners;
        uint32_t colour;
    };

    virtual void AddMarkerPoint(const float position[3], float pointSize, int paletteIndex);
    void AddMarkerPointAt(const CORVAPoint& point, float pointSize, int paletteIndex);
    void AddMarkerPointAt(const CORVAPt& point, float pointSize, int paletteIndex);
    // A point of the matching library (its x, y, z only).
    void AddMarkerPointKP(const CKP_Point& point, float pointSize, int paletteIndex);
    // Colour from red, green and blue (0-255 each).
    void AddMarkerPointRGB(float x, float y, float z, float pointSize, int red, int green, int blue);
    virtual void AddMarkerLine(const float start[3], const float end[3], float lineWidth, int paletteIndex);
    void AddMarkerLineAt(const CORVAPt& start, const CORVAPt& end, float lineWidth, int paletteIndex);
    void AddMarkerLineKP(const CKP_Point& start, const CKP_Point& end, float lineWidth, int paletteIndex);
    // An edge of the mesh checks (the records' x, y, z only).
    void AddMarkerEdge(const CSTLDuplexPoint& start, const CSTLDuplexPoint& end, float lineWidth, int paletteIndex);
    virtual void AddMarkerTriangle(const float a[3], const float b[3], const float c[3], int paletteIndex);

    // Drawn-only copies owned by the view. Point size or palette index -1
    // keeps the source's; style 0 or less draws points, else a polyline
    // (closed for style 2).
    virtual void AddTemporaryCloud(const CObjPtCloud& cloud, int pointSize, int paletteIndex, int style);
    void AddTemporaryPointCloud(const CObjPointCloud& cloud, int pointSize, int paletteIndex);
    // A matching-library cloud (CKP_PointCloud: GetNumPoints() and
    // GetPoint(i, x, y, z)), copied in its order: polyline for style 1, else
    // points; `colour` is a colour word.
    template <typename KPCloud>
    void AddTemporaryKPCloud(const KPCloud& cloud, int style, uint32_t colour)
    {
        std::vector<CORVAPt> points(static_cast<size_t>(cloud.GetNumPoints()));
        for (size_t i = 0; i < points.size(); ++i)
            cloud.GetPoint(static_cast<int>(i), points[i].x, points[i].y, points[i].z);
        AddTemporaryKPPoints(points, style, colour);
    }
    // The copy behind AddTemporaryKPCloud.
    void AddTemporaryKPPoints(const std::vector<CORVAPt>& points, int style, uint32_t colour);
    void AddTemporaryCircle(const float centre[3], const float normal[3], float radius, int paletteIndex);
    virtual void AddTemporaryMesh(const CObjTriMesh& mesh, int displayMode, int paletteIndex);
    void AddTemporaryPlane(const float centre[3], const float normal[3], float length1, float length2, int displayMode);

    void ClearMarkerPoints();
    void ClearMarkerLines();
    void ClearMarkerTriangles();
    void ClearTemporaryClouds();
    void ClearTemporaryPlanes();
    void ClearTemporaryCircles();
    void ClearTemporaryMeshes();
    // Everything above. Nothing redraws: callers redraw when they are done.
    virtual void ClearTemporaryObjects();

    const std::vector<MarkerTriangle>& GetMarkerTriangles() const { return m_MarkerTriangles; }
    const std::vector<MarkerPoint>& GetMarkerPoints() const { return m_MarkerPoints; }
    const std::vector<MarkerLine>& GetMarkerLines() const { return m_MarkerLines; }
    const std::vector<std::unique_ptr<CObjPtCloud>>& GetTemporaryClouds() const { return m_TemporaryClouds; }
    const std::vector<std::unique_ptr<CObjPlane>>& GetTemporaryPlanes() const { return m_TemporaryPlanes; }
    const std::vector<std::unique_ptr<CObjCircle>>& GetTemporaryCircles() const { return m_TemporaryCircles; }
    const std::vector<std::unique_ptr<CObjTriMesh>>& GetTemporaryMeshes() const { return m_TemporaryMeshes; }

    void DrawMarkerTriangles();
    void DrawMarkerPointsOnly();
    void DrawMarkerLinesOnly();
    void DrawTemporaryPlanesOnly();
    void DrawTemporaryCirclesOnly();
    void DrawTemporaryMeshesOnly();
    void DrawTemporaryCloudsOnly();

    // Drawing helpers for a tool's overlay, while the view draws.
    void DrawSphere(const float centre[3], float radius, bool lit);
    void DrawCylinder(const float start[3], const float end[3], float radius, bool lit);
    // The point with a dotted leader line to a boxed text above and to the right.
    void DrawLabel(const float point[3], const std::string& text);

    // ---- program-wide -------------------------------------------------------------------

    // The main frame's side views (upper and lower), null while hidden.
    static CORVAView* GetUpperSideView();
    static CORVAView* GetLowerSideView();
    static void SetSideViews(CORVAView* upper, CORVAView* lower);

    // Long operations nest; while any runs, paints keep the last frame.
    static void BeginLongOperation();
    static void EndLongOperation();
    static bool IsLongOperationRunning();

    // Pictures by resource id (logo 491, step icons 699 to 717, pictures 395
    // and 330) and texts by string id (the step hover texts 443 to 451); the
    // window system installs them. Without them there is no picture and no text.
    using ImageProvider = std::function<bool(int resourceId, COpenGLImage& image)>;
    static void SetImageProvider(ImageProvider provider);
    using StringProvider = std::function<std::string(int stringId)>;
    static void SetStringProvider(StringProvider provider);
    // The main frame's modelling mode (2 while a 3D modelling tool is open).
    static void SetModellingModeProvider(std::function<int()> provider);
    // Loads the logo and the step icons into the view's COpenGLFunc.
    void LoadImages();

protected:
    // Whether a press of `button` with `flags` starts a drag for the element:
    // interaction mode 4 or 5, the element claims the button, no Shift.
    bool ElementClaimsDrag(unsigned button, unsigned flags) const;

    struct DrawSettings {
        bool hiddenLine = true;
        bool reduce = false;
        bool realTranspa = true;
        bool inverse = false;
        bool modern = true;
        float defaultPointSize = 0.0f;
        float reflection = 0.3f;
    };
    DrawSettings Settings() const;
    bool IsDrawable(const CORVAObject& object) const;
    void DrawObjectPass(bool shaded, int pass);
    // One object in its colour, as the object passes draw it.
    void DrawObject(CORVAObject& object, bool shaded, int pass);
    // The current tool's moving objects that the view draws apart (see
    // CORVAInteractionElement::GetMovingObjects), in document order: those
    // drawable, not transparent and in the document.
    std::vector<CORVAObject*> MovingObjects() const;
    void DrawTemporaryAndMarkers();
    int CurrentWorkflowStep() const;

    CStorableVP m_StoredViewpoint;
    std::vector<uint32_t> m_SelectedIds;
    int32_t m_nLastButtonX = 0;
    int32_t m_nLastButtonY = 0;
    int32_t m_bDrawing = 0;
    int32_t m_nHiddenObject = -1;
    int32_t m_bDrag = 0;
    int32_t m_nNavigationMode = NavRotateFree;
    int32_t m_nInteractionMode = 0;
    // The button whose drag goes to the element's drag slots (0 none).
    int32_t m_nClaimedDrag = 0;
    uint8_t m_bClearTemporary = 1;
    int32_t m_bLabels = 0;
    uint8_t m_bViewLock = 0;
    COpenGLFunc m_OpenGL;
    CORVAInteractionElement* m_pElement = nullptr;
    std::vector<PixelRect> m_vCoveredAreas;
    int32_t m_nPictureMode = 0;
    uint32_t m_nPictureTexture = 0;
    std::vector<uint8_t> m_CachedFrame;
    int32_t m_nCachedWidth = 0;
    int32_t m_nCachedHeight = 0;
    uint8_t m_bRecapture = 0;
    int32_t m_nLastMoveX = -1;
    int32_t m_nLastMoveY = -1;
    uint8_t m_bNoPresent = 0;
    uint8_t m_bLogo = 1;
    uint8_t m_bStepBar = 1;
    std::vector<std::unique_ptr<CObjPtCloud>> m_TemporaryClouds;
    std::vector<std::unique_ptr<CObjPlane>> m_TemporaryPlanes;
    std::vector<std::unique_ptr<CObjCircle>> m_TemporaryCircles;
    std::vector<std::unique_ptr<CObjTriMesh>> m_TemporaryMeshes;
    std::vector<MarkerTriangle> m_MarkerTriangles;
    std::vector<MarkerPoint> m_MarkerPoints;
    std::vector<MarkerLine> m_MarkerLines;
    int32_t m_nZoomAnimationState = 3;
    float m_fSavedZoom = 1.0f;
    int32_t m_nCursorMode = 0;

    CORVADoc* m_pDocument = nullptr;
    CORVAApp* m_pApplication = nullptr;
    uint64_t m_nRenderCount = 0;
    // Size of the last full render; a long operation after a resize has no frame to keep.
    int32_t m_nRenderedWidth = 0;
    int32_t m_nRenderedHeight = 0;
    // The kept scene frame: bottom row first, BGRA (every bit the
    // colour buffer has) and depth, with what it
    // was drawn from (SceneKey) and the current colour, normal and material
    // the object passes left behind.
    std::vector<uint64_t> SceneKey() const;
    bool KeepSceneFrame(int width, int height);
    bool SceneWorthKeeping(int width, int height) const;
    bool KeepColourInBuffer(int width, int height);
    void FreeKeptSceneFrame();
    // False when the frame could not be copied back (a full render follows).
    bool RestoreKeptSceneFrame();
    // After RestoreKeptSceneFrame, when `key` differs from the kept frame's
    // only in the tool's steady drawing and the tool tells where that
    // changed: that part of the scene rendered anew into the frame and into
    // the kept copy, the kept key then `key`. False (nothing done) otherwise.
    struct PassState {
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float normal[3] = {0.0f, 0.0f, 1.0f};
        // Ambient, diffuse, specular, emission, shininess of the front and the back.
        float material[2][5][4] = {};
        void Read();
        void Apply() const;
    };
    bool RenderChangedPart(const std::vector<uint64_t>& key, const float box[6], const PassState& start);
    // The kept copy of colour and depth in the window rectangle (x, y, w, h)
    // taken anew from the current buffer; false on a GL error.
    bool KeepSceneFramePart(int x, int y, int w, int h);
    // The object passes and the tool's steady drawing (what the kept frame holds).
    void DrawScenePasses(const DrawSettings& s);
    void DrawAfterObjects(const DrawSettings& s);
    uint8_t m_bKeepSceneFrame = 0;
    uint8_t m_bSceneChanged = 1;
    uint8_t m_bOverlayAsked = 0;
    std::vector<uint8_t> m_KeptColour;
    // Bytes, 2-10-10-10 words or floats, as the colour buffer's depth asks.
    uint32_t m_nKeptColourType = 0;
    std::vector<float> m_KeptDepth;
    std::vector<uint64_t> m_KeptKey;
    int32_t m_nKeptWidth = 0;
    int32_t m_nKeptHeight = 0;
    PassState m_KeptState;
    uint64_t m_nOverlayPaints = 0;
    uint64_t m_nPartRenders = 0;
    // The window rectangle (x, y, w, h) a part render renders, w 0 otherwise.
    int32_t m_PartWindow[4] = {0, 0, 0, 0};
    // The boxes RedrawScenePart asked for since the last paint (x0 > x1: none).
    float m_PartAsked[6] = {0.0f, -1.0f, 0.0f, -1.0f, 0.0f, -1.0f};
    // Left out of the object passes while a full render draws them.
    std::vector<CORVAObject*> m_LeftOutObjects;
    // The frame's framebuffer and its colour buffer (GL names).
    uint8_t m_bKeepInClientMemory = 0;
    uint8_t m_bKeptInBuffers = 0;
    uint32_t m_nKeptFramebuffer = 0;
    uint32_t m_nKeptColourBuffer = 0;
    uint32_t m_nKeptColourFormat = 0;
    int32_t m_nKeptBufferWidth = 0;
    int32_t m_nKeptBufferHeight = 0;
};
