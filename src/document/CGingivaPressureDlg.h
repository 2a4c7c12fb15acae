#pragma once
// "Adjust Gingiva Pressure" (command 33600, template 484 "Gingiva Pressure"):
// pushes the vertices of a mesh in or out along their normals by a pressure
// value in millimetres, set with the slider or typed, and shows the result
// live. The tool works on a copy that takes the selected mesh's place at
// once; OK keeps it as the one undo step "Adjust Gingiva Pressure", while
// Cancel, or OK without any value applied, puts the source back and leaves no
// undo step.
//
// Each vertex i moves by weight(i mod 20) x value along its normal at the
// start, always from its start position, so a value replaces the previous
// one. The weights rise and fall over every 20 vertices of the vertex vector.
//
// A value typed outside [-0.5, 0.5], or text that is no number, is refused
// with "Please enter a number between -0.500 and 0.500" and the field shows
// the current value again.

#include <array>
#include <memory>

#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
class CObjTriMesh;

class CGingivaPressureDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 484;
    static constexpr int IDC_PRESSURE_SLIDER = 1067;
    static constexpr int IDC_PRESSURE_EDIT = 1017;
    static constexpr int SliderMin = 0;
    static constexpr int SliderMax = 200;
    // Millimetres.
    static constexpr float MinPressure = -0.5f;
    static constexpr float MaxPressure = 0.5f;
    static constexpr const char* UndoLabel = "Adjust Gingiva Pressure";
    static constexpr const char* StatusText = "Adjusted";
    static constexpr const char* RangeMessage = "Please enter a number between %.3f and %.3f";
    // Thousandths, by vertex index mod 20.
    static constexpr std::array<int, 20> Weights = {0,    34,  126, 259, 417, 582, 740, 873, 965, 1000,
                                                    1000, 965, 873, 740, 582, 417, 259, 126, 34,  0};

    CGingivaPressureDlg();
    ~CGingivaPressureDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void PostNcDestroy() override;

    // Makes the mesh the working mesh: its start points (position and
    // normal, in vertex order) with their weights in the tags.
    void PrepareMesh(CObjTriMesh& mesh);
    // Moves the working mesh's vertices for the value, recomputes its box
    // and normals and sets the modified flag.
    void ApplyPressure(float value);

    // slider position = value x 200 + 100, cut to an integer, within 0..200;
    // value = (position - 100) x 0.005, within -0.5..0.5.
    static int PositionOfValue(float value);
    static float ValueOfPosition(int position);

    float value = 0.0f;
    // The copy standing in the document while the tool lives (null when the
    // first object was no mesh).
    CObjTriMesh* workingMesh = nullptr;
    std::unique_ptr<CObjPtCloud> initialPoints;
    bool modified = false;
    bool accepted = false;

private:
    void OnSliderMoved();
    void OnEditLeft();
    void ShowValue();
};
