#pragma once
// The OpenGL state of one view: its camera, the conversions between client
// pixels and world coordinates that every tool uses, the navigation steps of
// mouse, keys and view commands, the fit of the camera to the document, and
// the drawing of what lies around the scene (background, axes triad, logo,
// workflow step bar). No window system: the view that owns it makes its
// context current before anything here issues GL calls.
//
// The camera is orthographic: three unit vectors in world coordinates (the
// screen's right, the screen's up and the direction from the view centre
// toward the eye), a view centre, a rotation centre, a scene radius and a
// zoom; the shorter window side spans zoom x radius world units (mm). Every
// camera change recomputes the model-view and projection matrices on the CPU,
// so conversions need no GL context; ApplyCamera loads them into the current
// context.
//
// Client coordinates are pixels with the origin at the top left and y
// downward; window coordinates have y upward, as OpenGL has them.
//
// User-interface thread only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/document/PixelRect.h"

class CORVADoc;
class CORVAObject;
class CORVAInteractionElement;
class CStorableVP;

// Bitmap-font text at the current raster position: fonts 0 (the fixed system
// font), 1 (large, bold) and 2 (medium, bold), each 256 display lists from
// ListBase(font) on, built once per rendering context (the views share
// theirs). This base is the headless drawer: it builds and draws nothing.
class COpenGLTextDraw {
public:
    static constexpr unsigned ListBase(int font) { return 1000u + 256u * static_cast<unsigned>(font); }

    virtual ~COpenGLTextDraw();
    // Builds the three fonts in the current context; false when none could be built.
    virtual bool CreateFonts();
    // Calls one list per byte of the text with the font's list base; a font
    // other than 0, 1 or 2 keeps the base that was set last.
    virtual void DrawString(const std::string& text, int font);
};

// A picture handed to OpenGL: 4 bytes per pixel in blue, green, red, alpha
// order, rows from the bottom up (as glDrawPixels reads them).
struct COpenGLImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
    bool IsEmpty() const { return width <= 0 || height <= 0 || bgra.size() < static_cast<size_t>(width) * height * 4; }
};

class COpenGLFunc {
public:
    COpenGLFunc();
    virtual ~COpenGLFunc();
    COpenGLFunc(const COpenGLFunc&) = delete;
    COpenGLFunc& operator=(const COpenGLFunc&) = delete;

    // ---- context ---------------------------------------------------------------------

    // Materials and light model of a new context (front diffuse and ambient
    // 0.1, specular "Reflection", shininess 64, back diffuse 0.3, back ambient
    // (0.1, 0.1, 0.2), ambient light 0.3, two-sided lighting, depth function
    // less-or-equal, clear depth 1), and the fonts. On the current context.
    void SetupContext(float reflection);
    // The front material's specular colour in all four components, and light
    // 0's diffuse strength to what the ambient light and the highlight leave,
    // so a face turned to the viewer keeps its shade. On the current context.
    static void ApplyReflection(float reflection);

    COpenGLTextDraw* GetTextDraw() const { return m_pTextDraw.get(); }
    // Null installs the headless drawer.
    void SetTextDraw(std::unique_ptr<COpenGLTextDraw> textDraw);

    // ---- camera ------------------------------------------------------------------------

    // Stores the client size and the aspect factors (longer side / shorter
    // side on the longer side's axis); a height of 0 or less changes nothing.
    // Sets the GL viewport when `setViewport` is true.
    void Resize(int width, int height, bool setViewport = false);
    // Recomputes the matrices from the camera values (repairing a degenerate
    // camera) and loads projection, model-view and light 0's position into
    // the current context.
    void ApplyCamera();
    // Recomputes the matrices only (no GL call).
    void UpdateCamera();
    // Multiplies the camera's orthographic projection onto the current matrix
    // (the selection pass puts it under a pick matrix).
    void ApplyProjection() const;
    // Nothing to do: the toolkit presents the frame the view rendered.
    void Present() {}

    // Navigation steps in pixels; none does anything while the navigation lock is set.
    void RotateFree(int dx, int dy);
    void Pan(int dx, int dy);
    void Zoom(int dx, int dy);
    void RotateAboutScreenX(int dy);
    void RotateAboutScreenY(int dx);
    void RotateAboutScreenZ(int dx, int dy);

    // The predefined orientations; only the three vectors change.
    void SetOrientationXY();
    void SetOrientationXZ();
    void SetOrientationYZ();
    void SetOrientationBottom();
    void SetOrientationRight();
    void SetOrientationFront();
    void SetOrientationIsometric();

    // XY orientation, then FitToDocument.
    void ResetView(CORVADoc* doc, CORVAInteractionElement* element, const PixelRect* area = nullptr);
    // Zoom 1; view centre and rotation centre to the centre of the box that
    // the element's extent seeds and the visible objects' boxes widen (-10 to
    // 10 on every axis when nothing contributes); scene radius the box
    // diagonal. The orientation stays.
    // Given a part of the window (FreeArea), the box is fitted into that
    // part: the radius grows by the window's shorter side over the part's,
    // and the view centre moves so that the box's centre shows in the middle
    // of the part, while the rotation centre stays the box's. A box of
    // diagonal d projects to at most d along any screen axis, so it stays
    // inside the part in every orientation.
    void FitToDocument(CORVADoc* doc, CORVAInteractionElement* element, const PixelRect* area = nullptr);
    // The larger part of the window that the logo, the step bar and a panel
    // docked at the bottom left, when shown, leave free (10 pixels away from
    // them): a part reaching up to the top edge, from the left edge or the
    // panel's right to the right edge or the logo's left, above what it
    // meets; the step bar's row spans the window with the logo in it (the
    // window above all of them, the window right of the panel above the bar
    // and the logo, or, without the step bar, the window left of the logo);
    // the one with the longest shorter side, the widest of those.
    // The whole window when none is shown, or when the free part's shorter
    // side would be less than a third of the window's (the view is too small
    // to keep them clear). The panel is `panelWidth` pixels wide from the
    // left edge and `panelHeight` high from the bottom edge (0: none).
    PixelRect FreeArea(bool logoShown, bool stepBarShown, int panelWidth = 0, int panelHeight = 0) const;
    // The box (xmin, xmax, ymin, ymax, zmin, zmax) around the document's
    // visible objects and the tool's extent; false, box untouched, when there
    // is nothing to enclose.
    static bool GetSceneBox(CORVADoc* doc, CORVAInteractionElement* element, float box[6]);
    // XY orientation, centres on the object's box centre, radius its box
    // diagonal; the zoom stays.
    void ZoomToObject(const CORVAObject& object);
    // Both centres, zoom max(size / scene radius, 0.005).
    void ZoomToRegion(const float centre[3], const float rotationCentre[3], float size);
    void SetCentreAndRadius(const float centre[3], const float rotationCentre[3], float radius, float zoom);
    // XY orientation, centres at the origin, zoom 1, radius 100 sqrt(2).
    void ResetForPicture();

    // ---- conversions (from the camera's own matrices) ------------------------------------

    // Projects a world point; client x and y truncated toward zero.
    bool WorldToClient(float x, float y, float z, int& clientX, int& clientY) const;
    // The same with the window depth (0 near .. 1 far) and without rounding.
    bool WorldToWindow(const double world[3], double window[3]) const;
    // The world point under a client point at a window depth.
    bool ClientToWorld(double clientX, double clientY, double depth, float world[3]) const;
    bool UnProject(double winX, double winY, double winZ, double world[3]) const;
    // The world point under a client point at the window depth of `point`.
    bool ClientToWorldAtPointDepth(const float point[3], double clientX, double clientY, float world[3]) const;
    // World length of n pixels: the distance between the unprojections of
    // client (0, 0) and (n, 0) at depth 0.1.
    float PixelsToWorldLength(int pixels) const;

    // The point of an indexed cloud (kind 17) or triangle cloud (kind 15)
    // nearest to the line through `linePoint` along the toward-eye vector;
    // false for other kinds and empty clouds. Ties keep the earlier point.
    bool NearestObjectPointToViewLine(const CORVAObject& object, const float linePoint[3], int& index, float point[3],
                                      float& distance) const;
    // The same over the visible objects of the document; ties keep the
    // earlier object. Object null when none yields a point.
    void NearestDocumentPointToViewLine(CORVADoc* doc, const float linePoint[3], CORVAObject*& object, int& index,
                                        float point[3]) const;

    // ---- camera values -------------------------------------------------------------------

    void GetRightVector(float v[3]) const;
    void GetUpVector(float v[3]) const;
    // Toward-eye vector.
    void GetViewDirection(float v[3]) const;
    // False (nothing changed) when any component is not finite.
    bool SetAxes(const float right[3], const float up[3], const float towardEye[3]);
    void GetViewCenter(float c[3]) const;
    void SetViewCenter(const float c[3]);
    void GetRotationCenter(float c[3]) const;
    void SetRotationCenter(const float c[3]);
    float GetSceneRadius() const { return m_fSceneRadius; }
    float GetZoom() const { return m_fZoom; }
    void SetZoom(float zoom, bool apply);
    void GetViewParameters(float& radius, float& width, float& height, float& aspectX, float& aspectY,
                           float& zoom) const;
    void GetSceneSize(float& radius, int& width, int& height) const;
    void SetSceneSize(float radius, int width, int height);
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

    // Copies the camera into the record (the stored flag is not touched).
    void GetViewpoint(CStorableVP& viewpoint) const;
    // Copies the record's camera back and repairs a degenerate one. A record
    // with a value that is not finite is refused (false); a radius or zoom
    // that is not positive keeps the camera's own.
    bool SetViewpoint(const CStorableVP& viewpoint);
    void SetViewpointParameters(const float right[3], const float up[3], const float towardEye[3],
                                const float viewCenter[3], const float rotationCenter[3], float radius, float zoom);

    // The camera's matrices as OpenGL keeps them (column-major) and the
    // viewport (0, 0, width, height).
    const double* GetModelview() const { return m_Modelview; }
    const double* GetProjection() const { return m_Projection; }
    const int* GetViewport() const { return m_Viewport; }
    // Replaces the matrices and viewport by given ones until the next camera
    // change (a camera taken over from elsewhere, e.g. the current GL state).
    void SetMatrices(const double modelview[16], const double projection[16], const int viewport[4]);

    bool m_bNavigationLock = false;
    // 0 main view, 1 upper side view, 2 lower side view.
    int m_nViewRole = 0;

    // ---- around the scene ------------------------------------------------------------------

    // Clear colour grey 0.502 (white with Inverse), colour and (when asked)
    // depth cleared; with Modern and without Inverse the gradient of four
    // triangles from the window edges to the centre, then depth cleared.
    void ClearBackground(bool inverse, bool modern, bool clearDepth = true) const;
    // The axes triad near the upper left corner, sized by radius x zoom.
    void DrawAxesTriad(float reflection);
    // Two crossed triangles sharing the tip; axis 0, 1 or 2 (others draw nothing).
    static void DrawArrowHead(const float base[3], const float tip[3], float halfWidth, int axis);

    void SetLogo(COpenGLImage logo);
    bool IsLogoLoaded() const { return !m_Logo.IsEmpty(); }
    const COpenGLImage& GetLogo() const { return m_Logo; }
    // Where the logo goes in window pixels: the lower right corner, or, when
    // that covers one of the areas to keep clear (text the current tool
    // draws over the view), the first of the upper right, upper left and
    // lower left corners that covers none of them. Windows over the view
    // (`rather`) are kept off too where a corner allows. When no corner is
    // free, the first corner moved towards the view's middle past what it
    // covers (the logo still in its half of the view); then the first corner
    // free of text alone; the lower right when none is.
    PixelRect LogoRect(const std::vector<PixelRect>& keepClear = {}, const std::vector<PixelRect>& rather = {}) const;
    void DrawLogo(const std::vector<PixelRect>& keepClear = {}, const std::vector<PixelRect>& rather = {}) const;
    // The nine current-step and nine normal icons (steps 0 to 8); the step
    // positions start at -1000 so that nothing is hit before the first drawing.
    void SetStepIcons(std::array<COpenGLImage, 9> current, std::array<COpenGLImage, 9> normal);
    // The step bar for the wizard's current step (nothing for a negative
    // step), left of the logo when it is shown. Where the view is too narrow
    // for the bar at its size, the bar keeps its right end and begins at the
    // view's left edge: the gaps between the icons shrink, and when the
    // icons alone are wider than that the icons shrink too, so that every
    // icon stays whole and none covers another.
    // A window docked over the view's bottom-left corner (a tool panel)
    // covers `pixels` from the left edge along the bar: where the bar would
    // begin under it, it begins right of it instead, its gaps and icons
    // shrinking as above. Ignored when too little room would remain.
    void DrawStepBar(bool logoShown, int currentStep);
    void SetStepBarLeftCover(int pixels) { m_nStepBarCover = std::max(0, pixels); }
    // The step under client point (x, y), or -1.
    int HitTestStepBar(int x, int y) const;
    // The left edges of the step icons as last drawn, and the icons' width
    // and height there.
    const std::vector<int>& GetStepPositions() const { return m_StepPositions; }
    std::array<int, 2> GetStepIconSize() const { return m_StepIconSize; }

private:
    void RepairDegenerateCamera();
    bool Locked() const { return m_bNavigationLock; }
    // Turns the vectors (not the centres) about an axis by angle t, right-handed.
    void RotateVectors(const float axis[3], float t, float* a, float* b);
    void BeginPixelProjection() const;
    void EndPixelProjection() const;
    int IconWidth() const;
    int IconHeight() const;
    // The step bar laid out from `left` to `right` (the left edges in x,
    // steps 0 to 8); the zoom of the icons, their size kept.
    float FitStepBar(int left, int right, std::array<float, 9>& x);

    std::unique_ptr<COpenGLTextDraw> m_pTextDraw;
    float m_fAspectY = 1.0f;
    float m_fAspectX = 1.0f;
    float m_fZoom = 1.0f;
    float m_fSceneRadius = 34.641016f;   // diagonal of the box from -10 to 10
    float m_ViewCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_RotationCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_Right[3] = {1.0f, 0.0f, 0.0f};
    float m_Up[3] = {0.0f, 1.0f, 0.0f};
    float m_Eye[3] = {0.0f, 0.0f, 1.0f};
    int m_nWidth = 100;
    int m_nHeight = 100;
    double m_Modelview[16];
    double m_Projection[16];
    int m_Viewport[4] = {0, 0, 100, 100};
    COpenGLImage m_Logo;
    std::array<COpenGLImage, 9> m_CurrentIcons;
    std::array<COpenGLImage, 9> m_NormalIcons;
    std::vector<int> m_StepPositions = std::vector<int>(9, -1000);
    std::array<int, 2> m_StepIconSize = {64, 64};
    int m_nStepBarCover = 0;
};
