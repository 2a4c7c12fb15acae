#pragma once
// The contract between the three views and the one current tool: while a tool
// runs, every view hands it its drawing passes, mouse buttons, moves, wheel
// and keys, asks it for its extent when fitting the camera, and asks it
// whether the document may close. Exactly one element, or none, is current
// for all three views at once (the main frame sets it in each).
//
// This holds the slots the views, the frame and the document call, with the
// base behaviour of each, and the picking services the view's left click
// relies on. Client coordinates are integer pixels with y downward; "flags"
// are the mouse-key flags (left 0x1, right 0x2, Shift 0x4, Ctrl 0x8, middle
// 0x10); keys are Windows virtual-key codes (27 Escape).
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CORVAView;
class CInteractionDlg;

// What the tool does with a left click in the view (and which interaction
// mode its dialog puts the main view into: none, 1, 2, 3).
enum CORVAPickMode : int32_t {
    PickModeNone = -1,
    PickModeTool = 0,
    PickModeObjects = 1,
    PickModeTool2 = 2,
};

// One record of the selection-buffer pass: the triangle of a mesh or the
// point of a cloud, the object's position in the element's object list, and
// the hit's nearest window depth (the buffer's integer as a float).
struct SelectionHit {
    int32_t elementIndex = 0;
    int32_t objectPosition = 0;
    float depth = 0.0f;
};

class CORVAInteractionElement : public CORVABase {
public:
    // The values of the selection pass: 100,000 unsigned integers.
    static constexpr int SelectionBufferSize = 100000;

    CORVAInteractionElement();
    ~CORVAInteractionElement() override;

    // ---- slots (base behaviour in the comments) ---------------------------------------

    // A click in the view's pick mode while the pick mode is 0; nothing.
    virtual void OnClick(int x, int y, int flags);
    // A hit of PickAndNotify; nothing.
    virtual void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                int flags);
    // Before a pick of PickAndNotify; nothing.
    virtual void OnBeforePick(int x, int y, int flags);
    // Every paint of every view after the document's objects, also over the
    // cached frame; nothing.
    virtual void Draw();
    // Full renders only, after the view's temporary objects and markers; nothing.
    virtual void DrawLate();
    // Every mouse move to a new position, before the view's navigation; nothing.
    virtual void OnMouseMove(int x, int y, int flags);
    // A move with the middle or right button held while the view may
    // navigate: true lets the view turn or pan, false keeps the drag for the tool.
    virtual bool OnMouseDrag(int x, int y, int flags);
    // The view leaves its interaction mode; nothing.
    virtual void OnEnd(bool redraw);
    // The document closes; nothing (tool dialogs cancel).
    virtual void Close();
    // Escape; nothing (tool dialogs cancel).
    virtual void Cancel();
    // Places the tool's window over the view again; nothing.
    virtual void Reposition();
    // The extent that seeds the fit of the camera; false: none.
    virtual bool GetExtent(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ);
    virtual void OnLButtonUp(int x, int y, int flags);
    virtual void OnLButtonDown(int x, int y, int flags);
    virtual void OnRButtonUp(int x, int y, int flags);
    virtual void OnRButtonDown(int x, int y, int flags);
    virtual void OnMButtonUp(int x, int y, int flags);
    virtual void OnMButtonDown(int x, int y, int flags);
    // Escape (virtual key 27) calls Cancel; other keys nothing.
    virtual void OnKeyDown(int virtualKey, int repeatCount, int keyFlags);
    virtual void OnKeyUp(int virtualKey, int repeatCount, int keyFlags);
    // The wheel delta is signed (120 per notch away from the user). True:
    // the wheel is consumed and the view does not zoom.
    virtual bool OnMouseWheel(int keyFlags, int delta, int x, int y);
    // Note the order: flags first, then the point.
    virtual void OnLButtonDblClk(int keyFlags, int x, int y);
    // Whether the document may close (closing: true from the document); true.
    virtual bool CanClose(bool closing);
    // The wheel offered first to a modelling tool while the frame's modelling
    // mode is 2; non-zero: taken. The base takes nothing.
    virtual int OnMouseWheelModel(int delta);

    // ---- services ----------------------------------------------------------------------

    // Empties `objects` and appends the given pointers in order.
    void SetObjectList(const std::vector<CORVAObject*>& list);
    // The click dispatch of the view's pick mode: OnClick for pick mode 0,
    // otherwise OnBeforePick, the ray pick and on a hit OnObjectPicked.
    void PickAndNotify(int x, int y, int flags);
    // Ray pick among `objects` (7-pixel tolerance): the nearest hit, or null.
    CORVAObject* PickObjectAt(int x, int y, int& pointIndex, int& elementIndex, float hitPoint[3]);
    CORVAObject* PickFromList(std::vector<CORVAObject*> list, int x, int y, int& pointIndex, int& elementIndex,
                              float hitPoint[3], float& distance);
    // The selection-buffer pass over `objects` (14 x 14 pick box): appends
    // one record per hit triangle or point, nearest first. An overflowing
    // buffer gives no records.
    void SelectHits(int x, int y, std::vector<SelectionHit>& hits);
    // The geometry of the selection pass, one name per object position and
    // one per triangle or point.
    void DrawSelectionNames(int x, int y);

    // ---- data ---------------------------------------------------------------------------

    // The view still zooms with the wheel in interaction mode 1 or 3.
    uint8_t allowWheelZoom = 0;
    // The document's busy flag as the tool found it.
    int32_t savedBusyFlag = 0;
    CORVAObject* pickedObject = nullptr;
    int32_t pickMode = PickModeNone;
    uint8_t attached = 0;
    // The view that paints or sent the last mouse move.
    CORVAView* currentView = nullptr;
    // The objects the tool works on (not owned).
    std::vector<CORVAObject*> objects;
    std::vector<std::string> keyHelp;
    uint8_t infoFlag = 0;
    CInteractionDlg* parentTool = nullptr;

private:
    void GetPickRay(int x, int y, float origin[3], float direction[3], float& tolerance2);
};
