#pragma once
// "Slicing" (template 339): the listed objects cut by a stack of parallel
// planes, one slice at a time. The vertical slider and the position field
// step through the slices (the top of the slider is the last slice); the
// section clouds of the current slice are drawn over the view, a click on
// them shows the point and the next click the distance between the two
// points in the banner. "Store" keeps copies of the current slice's clouds,
// and OK adds the kept copies to the document after the keep-old-data
// question ("Slice Objects"; its box starts on when the "KOD" setting is 1
// or no object is a point cloud), meshes' slices as polylines, in one undo
// step. "Show Objects" draws the objects dimmed under the slices; otherwise
// they stay hidden while the tool runs and are shown as they were when it
// ends, with the view's rotation centre, which follows the current slice.
//
// When no object crosses a slice plane, the tool holds no slice: the
// slider, the position field and "Store" are disabled and OK adds nothing.
//
// CORVASlicing::OpenSliceAtPlane opens it through the slicing tool slot
// (RegisterSlicingTool). User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/meshing/CORVASlicing.h"
#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
struct SlicingToolRequest;

class CAnaSliceObjDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 339;
    static constexpr int IDC_SHOW_OBJECTS = 1005;
    static constexpr int IDC_POSITION = 1017;
    static constexpr int IDC_STORE = 1333;
    static constexpr int IDC_SLIDER = 1334;
    static constexpr const char* Caption = "Slicing";
    static constexpr const char* KeepOldDataTitle = "Slice Objects";
    // Said when the parameters entered define no slice planes.
    static constexpr const char* WrongParametersText =
        "The slice distance must be a positive number that gives at most 1048576 slices!";

    CAnaSliceObjDlg();
    ~CAnaSliceObjDlg() override;

    // Takes over what the parameter step entered (objects, plane, values).
    void SetRequest(const SlicingToolRequest& request);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // The handlers of the controls.
    void OnStore();
    void OnVScroll();
    void OnKillFocusPosition();
    void OnShowObjects();

    // The section clouds of the current slice (empty without a slice).
    const std::vector<CORVAObject*>& CurrentSections() const;

    CORVASlicing slicer;
    std::vector<std::unique_ptr<CObjPtCloud>> storedSlices;
    int storeCounter = 0;
    bool okFlag = false;
    int sliceCount = 0;
    // 1-based; 0 without a slice.
    int currentSlice = 0;
    std::vector<int> savedVisibility;
    float savedRotationCentre[3] = {0.0f, 0.0f, 0.0f};
    float previousPoint[3] = {0.0f, 0.0f, 0.0f};
    float latestPoint[3] = {0.0f, 0.0f, 0.0f};
    int pickCount = 0;
    std::string banner;

    std::vector<CORVAObject*> sliceObjects;
    float sliceDistance = 0.0f;
    float neighbourhoodFactor = 0.0f;
    float planeCentre[3] = {0.0f, 0.0f, 0.0f};
    float planeNormal[3] = {0.0f, 0.0f, 1.0f};
    bool noCloud = false;

private:
    void SelectSlice();
    void MakeCurrent(int slice);
    void DrawObjectsDimmed();
    void DrawSliceClouds();
    void ApplyStoredSlices();
    // The object a section was cut from (null for an index outside the list).
    CORVAObject* SourceOf(const CORVAObject& section) const;
    // The colour the views give the object: its palette colour when it is
    // drawn in mosaic colours, else its own (red in bits 0-7).
    static uint32_t DisplayColour(const CORVAObject& object);

    const std::vector<CORVAObject*>* m_pCurrentSections = nullptr;
};

namespace orvena::analysis {

// Installs CAnaSliceObjDlg as the slicing tool of CORVASlicing::OpenSliceAtPlane
// (start-up); returns the opener it replaces.
CORVASlicing::SlicingToolOpener RegisterSlicingTool();

}   // namespace orvena::analysis
