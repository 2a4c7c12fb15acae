#pragma once
// The contract between the three views and the one tool that is current. While
// a tool runs, every view hands it its drawing passes, mouse buttons, mouse
// moves, wheel and keys, asks it for its extent when fitting the camera, and
// asks it whether the document may close. The element also offers the picking
// services with which tools find the object, triangle or point under the
// cursor, the text banner along the bottom of the view, and the detaching step
// every tool runs when it ends.
//
// One element, or none, is current for all three views at once (the main
// frame stores it in each view). The element never owns document objects: its
// object list points at objects the document owns.
//
// Coordinates of the mouse slots are client pixels with y downward. Key flags
// are mouse-key flags (MouseKeyLeft ...); keys are Windows virtual-key codes
// (27 Escape). User-interface thread only; the picking services make the main
// view's GL context current themselves, the drawing slots and the banner rely
// on the context of the view that paints.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "objects/document/PixelRect.h"

class CORVAObject;
class CORVAView;
class CObjPtCloud;
class CObjTriMesh;
class CInteractionDlg;

// What the tool does with a left click in the view (and which interaction
// mode its dialog puts the main view into: none, 1, 2, 3).
enum CORVAPickMode : int32_t {
    PickModeNone = -1,     // view left as it is; clicks reach OnLButtonDown only
    PickModeTool = 0,      // mode 1: the tool owns the mouse
    PickModeObjects = 1,   // mode 2: clicks pick among the tool's objects
    PickModeTool2 = 2,     // mode 3: as mode 1
};

// Mouse-key flags of the mouse slots.
constexpr int MouseKeyLeft = 0x1;
constexpr int MouseKeyRight = 0x2;
constexpr int MouseKeyShift = 0x4;
constexpr int MouseKeyControl = 0x8;
constexpr int MouseKeyMiddle = 0x10;

constexpr int VirtualKeyEscape = 27;

// One record of the selection-buffer pass.
struct SelectionHit {
    int32_t elementIndex;     // triangle of a mesh, point of a cloud
    int32_t objectPosition;   // position of the object in the element's list
    float depth;              // nearest window depth of the hit, as the buffer's integer
};

class CORVAInteractionElement : public CORVABase {
public:
    // Values the selection pass works with.
    static constexpr int SelectionBufferSize = 100000;
    static constexpr int SelectionBoxPixels = 14;
    // Pixels of the ray pick's tolerance and of the point quads' half width.
    static constexpr int PickTolerancePixels = 7;

    CORVAInteractionElement();
    ~CORVAInteractionElement() override;
    CORVAInteractionElement(const CORVAInteractionElement&) = delete;
    CORVAInteractionElement& operator=(const CORVAInteractionElement&) = delete;

    // ---- the protocol, in slot order; the base does nothing unless noted ----------------

    // A left click in pick mode with pickMode 0 (PickAndNotify).
    virtual void OnClick(int x, int y, int flags);
    // A pick hit: the object, its point index (point-type objects), element
    // index (a mesh's triangle) and the hit point.
    virtual void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                int flags);
    virtual void OnObjectPickedAlt(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                   int flags);
    virtual void OnBeforePick(int x, int y, int flags);
    // Every paint of every view after the document's objects, the quick
    // paints over the cached frame too; currentView names the painting view.
    virtual void Draw();
    // The part of the tool's drawing that changes only with a full redraw:
    // every full render draws it right after the document's objects and
    // before Draw, so a view that keeps its scene frame keeps it too, and a
    // paint over that frame draws only Draw. What it draws must only change
    // together with GetSteadyDrawKey, and the tool asks for a full redraw
    // then. The base draws nothing.
    virtual void DrawSteady();
    // Changes whenever what DrawSteady draws changes: a view never paints
    // over a frame kept under another key. The base answers 0.
    virtual uint64_t GetSteadyDrawKey() const;
    // The triangles DrawSteady draws (the view keeps a frame only where the
    // scene has enough of them). The base answers 0.
    virtual int64_t GetSteadyDrawTriangles() const;
    // Where the steady drawing changed since it drew under `fromKey` (an
    // earlier GetSteadyDrawKey): true with a world box (x0, x1, y0, y1, z0,
    // z1) that holds everything it added or dropped since (x0 > x1: nothing),
    // so that a view whose kept frame was drawn under `fromKey` renders anew
    // only what the box covers on the screen. The base answers false (the
    // views render fully).
    virtual bool GetSteadyChangeBox(uint64_t fromKey, float box[6]) const;
    // A document object that the tool's events move or reshape, or null.
    // The main views draw it after the other objects and DrawSteady, right
    // before Draw, in every full render and every paint over the kept frame
    // (a transparent one keeps its place among the transparent objects), so
    // the kept frame holds everything but it and such an event may ask for an
    // overlay paint only. The base answers null.
    virtual CORVAObject* GetMovingObject() const;
    // The document objects that the tool's events move, reshape or recolour
    // (a highlight that passes from one object to another changes two): the
    // main views draw them, in document order, where GetMovingObject says
    // they draw the moving object, and leave them out of the kept frame, so
    // that a change of their colour alone may ask for an overlay paint. The
    // base answers GetMovingObject, if any.
    virtual std::vector<CORVAObject*> GetMovingObjects() const;
    // Full renders only, after the temporary objects and markers.
    virtual void DrawLate();
    // The window-pixel areas (left, bottom, right, top, origin at the lower
    // left) where the element draws text over a view of the given client
    // size, legends and banners: the view keeps its logo off them. None by
    // default.
    virtual std::vector<PixelRect> GetTextAreas(int width, int height) const;
    // The area of the status banner (DrawStatusBanner) in a view `width` wide.
    static PixelRect StatusBannerArea(int width);
    // The drag slots. In interaction modes 4 and 5 a view sends a left drag
    // to the first three and a right drag to the last three when the element
    // claims that button (ClaimedDragButtons) and Shift is not held at the
    // press; otherwise the drag stays with the view's navigation.
    virtual void OnDragBegin(int x, int y);
    virtual void OnDragMove(int x, int y, int flags);
    virtual void OnDragEnd(int x, int y);
    virtual void OnDrag2Begin(int x, int y);
    virtual void OnDrag2Move(int x, int y, int flags);
    virtual void OnDrag2End(int x, int y);
    virtual void OnSpare1();
    // The drag buttons the element claims, MouseKeyLeft and / or
    // MouseKeyRight; the base claims none.
    virtual int ClaimedDragButtons() const;
    // Every mouse move over a view to a new position, before the view's own
    // navigation.
    virtual void OnMouseMove(int x, int y, int flags);
    // A move with the middle or right button held: true lets the view rotate
    // or pan (base), false keeps the drag for the tool.
    virtual bool OnMouseDrag(int x, int y, int flags);
    // The view leaves a nonzero interaction mode.
    virtual void OnEnd(bool redraw);
    virtual void OnSpare2(int x, int y);
    // The document asks the tool to close (after CanClose agreed).
    virtual void Close();
    // Escape and the tools' key filters.
    virtual void Cancel();
    virtual void OnSpare3();
    // Places the tool's window over the view again.
    virtual void Reposition();
    // Zoom-to-fit: true seeds the box that the visible objects then widen;
    // the base answers false and leaves the outputs alone.
    virtual bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax);
    virtual void OnListContextMenu(int keyFlags, int x, int y);
    virtual void OnLButtonUp(int x, int y, int flags);
    virtual void OnLButtonDown(int x, int y, int flags);
    virtual void OnRButtonUp(int x, int y, int flags);
    virtual bool IsTracking();
    virtual void OnRButtonDown(int x, int y, int flags);
    virtual void OnMButtonUp(int x, int y, int flags);
    virtual void OnMButtonDown(int x, int y, int flags);
    virtual void Redock();
    // Base: Escape calls Cancel.
    virtual void OnKeyDown(int virtualKey, int repeatCount, int keyFlags);
    virtual void OnKeyUp(int virtualKey, int repeatCount, int keyFlags);
    // The wheel delta is signed (120 per notch away from the user). True:
    // consumed, the view does not zoom.
    virtual bool OnMouseWheel(int keyFlags, int delta, int x, int y);
    // Note the order: the flags come first, the point second.
    virtual void OnLButtonDblClk(int keyFlags, int x, int y);
    virtual void ToggleAntagonist();
    // Whether the document may close (closing: true from the document,
    // false from the wizard's Cancel). Base: true.
    virtual bool CanClose(bool closing);
    // Field and button events of the tray wizard's panel.
    virtual void OnWizardMessage(int code, void* pointer);
    // The wheel while the 3D modelling tool is open (the frame's modelling
    // mode 2): 1 when the tool took the delta, 0 (base) when the view may zoom.
    virtual int OnMouseWheelModel(int delta);

    // ---- services ----------------------------------------------------------------------

    // Replaces the tool's objects by the list, in order.
    void SetObjectList(const std::vector<CORVAObject*>& list);
    const std::vector<CORVAObject*>& GetObjectList() const { return objects; }
    // Detaches the tool from the views: no current element, temporary
    // objects clearable again, document not busy, cached frame freed, status
    // pane 1 emptied, and with a pick mode the main view's interaction mode
    // ended (which calls OnEnd).
    void EndInteraction();
    // infoFlag becomes 1 unless it is exactly 1 (then 0); the views redraw.
    void ToggleInfo();
    // Hook for tools' Draw while infoFlag is set; draws nothing here.
    void DrawInfo();
    // Text at the current raster position with font 0, 1 or 2 of the main view.
    void DrawText(const std::string& text, int font);
    // The translucent red-orange strip along the bottom of currentView with
    // the text in it.
    void DrawStatusBanner(const std::string& text);

    // Ray pick among the tool's objects: the nearest hit object or null.
    CORVAObject* PickObjectAt(int x, int y, int& pointIndex, int& elementIndex, float hitPoint[3]);
    // The same among a given list; also the hit's distance along the ray.
    CORVAObject* PickFromList(std::vector<CORVAObject*> list, int x, int y, int& pointIndex, int& elementIndex,
                              float hitPoint[3], float& distance);
    // The click dispatch of pick mode: OnClick with pickMode 0, else
    // OnBeforePick, a ray pick and on a hit OnObjectPicked.
    void PickAndNotify(int x, int y, int flags);
    void PickAndNotifyAlt(int x, int y, int flags);
    // Selection buffer for meshes and clouds, ray for every other object; the
    // nearer wins. Sets pickedObject when the selection pass settles.
    CORVAObject* PickAtCursor(int x, int y, int& pointIndex, int& elementIndex, float hitPoint[3]);
    // The selection-buffer pass in a 14 x 14 pixel box at (x, y): records
    // sorted nearest first. A buffer overflow gives no records.
    void SelectHits(int x, int y, std::vector<SelectionHit>& hits);
    // Converts a filled selection buffer of `count` hits (negative after an
    // overflow) into records, nearest first.
    static void CollectHits(int count, const std::vector<uint32_t>& buffer, std::vector<SelectionHit>& hits);
    // What the selection pass submits: every triangle of a mesh and a quad
    // around every point of a cloud, each under the object's position and its
    // own index. Geometry that cannot reach the pick box is left out.
    void DrawSelectionNames(int x, int y);
    // One name per object: meshes draw themselves, clouds their quads.
    void DrawSelectionNamesByObject(int x, int y);
    void GetPointQuadAxes(int x, int y, float right[3], float up[3]);
    // Immediate-mode vertices; the caller opens and closes the primitive.
    static void EmitPointQuad(const CObjPtCloud& cloud, int index, const float right[3], const float up[3]);
    static void EmitTriangle(const CObjTriMesh& mesh, int index);
    static void EmitPoint(const CObjPtCloud& cloud, int index);
    // The corner of a triangle of pickedObject nearest to the point (-1 when
    // pickedObject is no mesh or the index is out of range).
    int NearestTriangleCorner(int triangleIndex, const float point[3]);
    float PixelWidthInWorld(int x, int y);
    float PixelHeightInWorld(int x, int y);

    // ---- data, in the protocol's order ------------------------------------------------

    // The view still zooms with the wheel in interaction mode 1 or 3.
    uint8_t allowWheelZoom = 0;
    // The document's busy flag as the tool dialog found it.
    int32_t savedBusyFlag = 0;
    // The object the last PickAtCursor settled on (may have left the document since).
    CORVAObject* pickedObject = nullptr;
    int32_t pickMode = PickModeNone;
    // True while the tool is registered with the views.
    uint8_t attached = 0;
    // The view that paints or sent the last mouse move.
    CORVAView* currentView = nullptr;
    // The objects the tool works on (not owned); picking searches them in order.
    std::vector<CORVAObject*> objects;
    // Key-help lines of running tools; nothing displays them.
    std::vector<std::string> keyHelp;
    uint8_t infoFlag = 0;
    // The tool dialog that opened this one and wants to hear when it ends.
    CInteractionDlg* parentTool = nullptr;

protected:
    // The view the overlays draw into: currentView, else the main view.
    CORVAView* PaintingView() const;
    // Nearest corner by the combined pick's comparison of squared distances.
    static int NearestCornerOf(const CObjTriMesh& mesh, int triangleIndex, const float point[3]);
    // Ray origin and direction of a client point: the point at window depth
    // 0.1 and the unit vector toward the eye.
    bool PickRay(int x, int y, float origin[3], float direction[3]);
};
