#pragma once
// "Move PL" (command 33432, template 429): slides a preparation line, or any
// curve lying on a mesh, sideways over the stump by up to 0.5 mm either way
// and previews the moved copy in the views; OK replaces the curve by the copy
// as the undo step "Move Prepline" (status "Moved"), Cancel leaves the
// document as it was. CSliderPLFunc does the geometry; every move is measured
// from the curve the tool opened with.
//
// Opening (the dispatcher, with the curve in selection 1 and the stump in
// selection 2):
//   auto* tool = new CSliderPLDlg;
//   tool->SetObjectList({curve});
//   tool->mesh = stump;
//   tool->Create(CSliderPLDlg::IDD);
//   tool->ShowWindow();
//
// The slider runs from +0.5 mm at the top (position 0) through 0 (25) to
// -0.5 mm at the bottom (50); the field shows and takes the offset in mm. A
// typed value outside [-0.5, 0.5], or text that is no number, is refused
// with "Please enter a number between -0.500 and 0.500" and the field shows
// the current offset again. The source curve is hidden while the tool runs
// and gets its visibility back when the tool ends.
//
// User-interface thread only.

#include <memory>

#include "analysis/curves/CSliderPLFunc.h"
#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
class CObjTriMesh;

class CSliderPLDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 429;
    static constexpr int IDC_SLIDER = 1067;
    static constexpr int IDC_OFFSET = 1017;
    static constexpr int SliderMin = 0;
    static constexpr int SliderMax = 50;
    // Millimetres.
    static constexpr float MaxOffset = 0.5f;
    static constexpr float StartOffset = -0.1f;
    static constexpr const char* Caption = "Move PL";
    static constexpr const char* UndoLabel = "Move Prepline";
    static constexpr const char* StatusText = "Moved";
    static constexpr const char* RangeMessage = "Please enter a number between %.3f and %.3f";
    static constexpr const char* EmptyResultMessage =
        "The line cannot be moved by this offset: nothing of it is left on the mesh.";

    CSliderPLDlg();
    ~CSliderPLDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void PostNcDestroy() override;
    void Draw() override;

    // offset = 2m (50 - position) / 50 - m, within [-m, m];
    // position = 50 - trunc((m + offset) x 50 / (2m)), within [0, 50].
    static float OffsetOfPosition(int position, float maxOffset);
    static int PositionOfOffset(float offset, float maxOffset);

    // The stump; set before the window is made.
    CObjTriMesh* mesh = nullptr;
    float maxOffset = MaxOffset;
    float currentOffset = StartOffset;
    int savedVisibility = 1;
    // The preview; the tool's until OK hands it to the document.
    std::unique_ptr<CObjPtCloud> resultCurve;
    CObjPtCloud* sourceCurve = nullptr;
    bool active = false;
    CSliderPLFunc sliderFunc;

private:
    void OnSliderMoved();
    void OnOffsetLeft();
    void ShowOffset();
    void MoveCurve();
};
