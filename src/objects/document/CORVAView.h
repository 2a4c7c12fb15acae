#pragma once
// What the scene objects need of a 3D view, without any window system: the
// palette, the camera for pixel-to-world lengths, the view's bitmap-font text
// drawer, making its GL context current, and the temporary objects and
// markers that tools draw over the document.
//
// Operations that need the real window are virtual; this base answers them
// headlessly (whatever GL context is current stays current, the text drawer
// draws nothing, markers are only recorded). The application's view derives
// from it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAPt.h"

class CORVAObject;
class CObjTriMesh;
class CObjPtCloud;
class CORVAInteractionElement;

// Bitmap-font text at the current raster position. Fonts 0, 1 and 2 are the
// view's three fonts (1 is the label font). The headless drawer draws nothing.
class COpenGLTextDraw {
public:
    virtual ~COpenGLTextDraw();
    virtual void DrawString(const std::string& text, int font);
};

class CORVAView {
public:
    CORVAView();
    virtual ~CORVAView();
    CORVAView(const CORVAView&) = delete;
    CORVAView& operator=(const CORVAView&) = delete;

    // The 16-colour palette, indexed by the signed remainder of index by 16;
    // negative remainders give white. Packed RGB, red in bits 0-7.
    static uint32_t GetPaletteColor(int index);

    // World length spanned by `pixels` screen pixels: the distance between the
    // unprojections of the window points (0, 0) and (pixels, 0) at depth 0.1,
    // computed from the camera below (no GL call).
    float PixelsToWorldLength(int pixels) const;

    // The camera the view last drew with: column-major model-view and
    // projection matrices as OpenGL keeps them, and the viewport (x, y, width,
    // height). A new view has identity matrices and a 1000 x 1000 viewport.
    void SetCamera(const double modelview[16], const double projection[16], const int viewport[4]);
    // Takes the camera from the GL context that is current now.
    void CaptureCameraFromGL();
    // Unprojects a window point (x, y, depth 0..1) with the camera; false when
    // the camera matrices are singular.
    bool UnProject(double winX, double winY, double winZ, double world[3]) const;

    // The world point under a client-area position (origin at the top left,
    // y downwards) at window depth `depth`; false for a singular camera.
    bool ClientToWorld(double clientX, double clientY, double depth, float world[3]) const;
    // Unit vector from the view centre toward the eye, in world coordinates.
    void GetViewDirection(float direction[3]) const;

    // Makes the view's rendering context current (headless: nothing to do).
    virtual bool MakeCurrent();

    // The view's text drawer; never null.
    COpenGLTextDraw* GetTextDraw() const { return m_pTextDraw.get(); }
    void SetTextDraw(std::unique_ptr<COpenGLTextDraw> textDraw);

    // Clears the marker triangles, points and lines and deletes the temporary
    // objects drawn over the document.
    virtual void ClearTemporaryObjects();
    // Adds a drawn-only copy of the mesh with that display mode and palette
    // colour to the temporary meshes.
    virtual void AddTemporaryMesh(const CObjTriMesh& mesh, int displayMode, int paletteIndex);
    // Adds a drawn-only copy of the cloud: points for style 0 or less, a
    // polyline otherwise (closed for style 2); a point size or palette index
    // of -1 keeps the cloud's own.
    virtual void AddTemporaryCloud(const CObjPtCloud& cloud, int pointSize, int paletteIndex, int style);
    virtual void AddMarkerTriangle(const float a[3], const float b[3], const float c[3], int paletteIndex);
    virtual void AddMarkerPoint(const float position[3], float pointSize, int paletteIndex);
    // One highlighted segment, drawn until the marker lines are cleared.
    virtual void AddMarkerLine(const float start[3], const float end[3], float lineWidth, int paletteIndex);
    void AddMarkerLineAt(const CORVAPt& start, const CORVAPt& end, float lineWidth, int paletteIndex);
    virtual void ClearMarkerPoints();
    virtual void ClearMarkerLines();

    struct MarkerTriangle {
        std::array<float, 9> corners;
        int paletteIndex;
    };
    struct MarkerPoint {
        std::array<float, 3> position;
        float pointSize;
        int paletteIndex;
    };
    struct MarkerLine {
        std::array<float, 6> ends;   // start x, y, z, end x, y, z
        float lineWidth;
        int paletteIndex;
    };
    struct TemporaryObject {
        std::unique_ptr<CORVAObject> object;
        int displayMode;
        int paletteIndex;
    };
    const std::vector<MarkerTriangle>& GetMarkerTriangles() const { return m_MarkerTriangles; }
    const std::vector<MarkerPoint>& GetMarkerPoints() const { return m_MarkerPoints; }
    const std::vector<MarkerLine>& GetMarkerLines() const { return m_MarkerLines; }
    const std::vector<TemporaryObject>& GetTemporaryObjects() const { return m_TemporaryObjects; }

    // ---- the current tool --------------------------------------------------------------
    // The interaction element that gets this view's drawing passes, mouse,
    // wheel and keys (not owned; null: none). The main frame gives all three
    // views the same one.
    void SetInteractionElement(CORVAInteractionElement* element) { m_pInteractionElement = element; }
    CORVAInteractionElement* GetInteractionElement() const { return m_pInteractionElement; }
    // What the current tool does with the mouse: 0 normal navigation, 1 and 3
    // the tool owns the mouse (no navigation drags), 2 pick mode (a left press
    // first runs the element's pick dispatch). Setting a mode shows the pick
    // cursor.
    void SetInteractionMode(int mode);
    int GetInteractionMode() const { return m_nInteractionMode; }
    // Leaves a nonzero interaction mode: mode and cursor back to 0, the
    // element's OnEnd, and a redraw when asked. Mode 0 does nothing.
    void EndInteractionMode(bool redraw);
    // Whether Ctrl with the right button clears the temporary objects.
    void SetAllowClearTemporary(bool allow) { m_bAllowClearTemporary = allow; }
    bool GetAllowClearTemporary() const { return m_bAllowClearTemporary; }
    // 0 the default arrow, 1 the pick cursor, 2 the wait cursor.
    virtual void SetCursorMode(int mode) { (void)mode; }
    // The picture of the last full render, drawn instead of the document
    // while a tool only changes its overlay. Headless: only the flag.
    virtual void CaptureCachedFrame() { m_bCachedFrame = true; }
    virtual void FreeCachedFrame() { m_bCachedFrame = false; }
    virtual bool HasCachedFrame() const { return m_bCachedFrame; }
    // Repaints the view at once (headless: nothing to paint).
    virtual void Redraw() {}
    // Client area in pixels: the camera's viewport size.
    void GetClientSize(int& width, int& height) const
    {
        width = m_Viewport[2];
        height = m_Viewport[3];
    }
    // The camera's matrices, column-major.
    const double* GetModelviewMatrix() const { return m_Modelview; }
    const double* GetProjectionMatrix() const { return m_Projection; }
    // Camera changes the tools ask for. Headless views have no camera
    // parameters: the operations do nothing and the parameters read 1.
    virtual void SetRotationCenter(const float centre[3]) { (void)centre; }
    // View centre and rotation centre to the points, zoom to
    // max(size / scene radius, 0.005).
    virtual void ZoomToRegion(const float centre[3], const float rotationCentre[3], float size)
    {
        (void)centre;
        (void)rotationCentre;
        (void)size;
    }
    virtual void GetViewParameters(float& sceneRadius, float& zoom) const
    {
        sceneRadius = 1.0f;
        zoom = 1.0f;
    }
    // While set, the user's rotation, pan and zoom do nothing (a view
    // animation moves the camera).
    void SetNavigationLock(bool lock) { m_bNavigationLock = lock; }
    bool GetNavigationLock() const { return m_bNavigationLock; }

    // The main frame's side views (upper and lower), null while hidden. The
    // application registers them; textures are created in their contexts too.
    static CORVAView* GetUpperSideView();
    static CORVAView* GetLowerSideView();
    static void SetSideViews(CORVAView* upper, CORVAView* lower);

protected:
    double m_Modelview[16];
    double m_Projection[16];
    int m_Viewport[4] = {0, 0, 1000, 1000};
    std::unique_ptr<COpenGLTextDraw> m_pTextDraw;
    std::vector<MarkerTriangle> m_MarkerTriangles;
    std::vector<MarkerPoint> m_MarkerPoints;
    std::vector<MarkerLine> m_MarkerLines;
    std::vector<TemporaryObject> m_TemporaryObjects;
    CORVAInteractionElement* m_pInteractionElement = nullptr;
    int m_nInteractionMode = 0;
    bool m_bAllowClearTemporary = true;
    bool m_bCachedFrame = false;
    bool m_bNavigationLock = false;
};
