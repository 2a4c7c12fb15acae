#pragma once
// The stand-alone freeforming tool (template 595, "Freeforming"): replaces
// the document's "Anatomic Crown" by a copy (status "Freeformed") inside the
// undo step "Anatomic Freeforming", lets the user drag cusps, parts or the
// whole crown (CCastTelCrownFreeform), steps back and forth through the
// snapshots taken at every release, and on OK makes sure the crown keeps the
// minimum wall of "MinWallThickness". Cancel takes everything back.
//
// The reference cloud of the complete mode is the crown's own seam (the
// vertices tagged 1). A drag discards nothing and repaints only the view
// under the mouse.
//
// A document without "Anatomic Crown" or "MinWallThickness" cannot be
// freeformed: the start says so (message 380) and the tool closes.
//
// User-interface thread only.

#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "restorations/telescopic/CCastTelCrownFreeform.h"

class CCastTestAnatomicFreeformDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 595;
    static constexpr int IdCusps = 1033;
    static constexpr int IdComplete = 1034;
    static constexpr int IdParts = 1035;
    static constexpr int IdBack = 1626;
    static constexpr int IdForward = 1627;
    static constexpr int MissingObjectsMessage = 380;
    static constexpr int WallErrorMessage = 345;
    // The window depth of the world points under the mouse.
    static constexpr double MouseDepth = 0.1;

    CCastTestAnatomicFreeformDlg();
    ~CCastTestAnatomicFreeformDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnBack();
    void OnForward();

    // ---- element protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;

    // ---- region operations on freeformedCrown ----
    CCastTelCrownFreeform::Mode RegionMode() const;
    int RegionOfTriangle(int triangle) const;
    // The hover under the client point; keeps the ray and the hit.
    int RegionUnderCursor(int x, int y);
    void CollectRegionWeights();
    void MoveRegion(const float shift[3]);

    CObjTriMesh* freeformedCrown = nullptr;
    CObjPtCloud seamPoints;
    bool okPressed = false;
    bool regionDragging = false;
    int savedNavigationMode = 0;
    float pickRayDirection[3] = {0.0f, 0.0f, 0.0f};
    float pickRayOrigin[3] = {0.0f, 0.0f, 0.0f};
    float regionHitPoint[3] = {0.0f, 0.0f, 0.0f};
    CObjPtCloud regionWeights;
    int selectedRegion = -1;
    bool active = false;
    std::vector<CObjTriMesh> history;
    int historyPos = 0;

private:
    void ShowMessage(int id, const char* english) const;
    void UpdateArrows();
    bool WorldAtMouse(int x, int y, float world[3]) const;
    // The undo step holds the replaced crown while the tool runs.
    bool undoStarted = false;
};
