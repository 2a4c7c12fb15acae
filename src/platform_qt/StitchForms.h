#pragma once
// The Qt forms of the stitching dialogs and of the meshing with normal files
// (templates 410, 475 and 183). Numbers are exchanged as typed, without a
// range; text that is not a number keeps the form open on its field.

#include <string>

#include "platform/StitchDialogs.h"
#include "platform_qt/DialogBase.h"

// "Stitch Meshes": reinforcement (mm), the connection type as a radio group,
// "Flip Result" and "Keep old data".
class CStitchMeshesForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::StitchMeshesTemplate;

    explicit CStitchMeshesForm(QWidget* parent = nullptr);

    float reinforcement = 0.0f;
    int flip = 0;
    int keep = 0;
    int type = -1;   // radio index from "Straight"; -1 none
};

// "Stitch Patch": three radii (mm), the meshing radius factor and "Keep old data".
class CStitchPatchForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::StitchPatchTemplate;

    explicit CStitchPatchForm(QWidget* parent = nullptr);

    float overlapRadius = 0.0f;
    float sampleRadius = 0.0f;
    float filterRadius = 0.0f;
    float meshingRadius = 0.0f;
    int keep = 0;
};

// The normal-file meshing parameters. When it opens, the caption (when
// given) replaces the template's, and the form moves, keeping its size, so
// that its right edge meets the main window's right edge and its top the
// active view's top.
class CSurfRecForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::SurfRecTemplate;

    explicit CSurfRecForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    int keep = 0;
    float cubeSize = 0.0f;
    float calcDistRadius = 0.0f;
    float fitPlaneRadius = 0.0f;
    std::string caption;
};
