#pragma once
// The forms of the mesh parameter dialogs, the Qt side of CReduceSTLDlg and
// CReduceMeshDlg (both "Reduce Mesh", templates 174 and 430),
// CCollapseEdgesDlg (404), CEditReduceNoiseDlg (437), CFilterMeshDlg (442),
// CSharpenMeshDlg (441), CSmoothMetaDlg ("Smoothing", 439),
// CSmoothPolylineDlg (351), CMeshSubtractionDlg (436) and CUnifyZLevelDlg
// (425): the fields with their labels and units. The caller presets the
// members, runs DoModal and reads them back after OK.
//
// The tolerance reduction docks with its right edge on the main window's and
// its top on the top of the view active when it was built, and shows the tip
// of its tolerance bitmap as soon as the pointer is over it; the quadric
// reduction docks 3 pixels inside the main window's right edge, 1 pixel above
// that view's top, and opens on "Edge Midpoint". The smoothing form disables
// its mesh options without a mesh; the polyline form switches its limit
// field by "On" and the mean (the logic of CSmoothPolylineDlg).
// RegisterMeshParamForms() makes them the windows of the templates' models.
//
// User-interface thread only.

#include <QPointer>

#include <cstdint>
#include <string>

#include "mesh/dialogs/CSmoothPolylineDlg.h"
#include "platform_qt/DialogBase.h"

class QObject;

namespace orvena::dialogs {

class CReduceSTLForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CReduceSTLForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    float tolerance = 0.0f;   // mm
    float quality = 0.0f;     // 0 .. 1
    int fixedBoundary = 0;
    float maxSideLength = 0.0f;   // mm; below 0 none

private:
    QPointer<QWidget> m_pView;   // active when the form was built
    QObject* m_pTip = nullptr;   // shows the bitmap's tip
};

class CReduceMeshForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CReduceMeshForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    int keepOldData = 0;
    std::string countLabel;   // "of <count>"
    int triangles = 0;
    int placement = -1;   // 0 edge midpoint, 1 optimised quadric
    int borderEdges = 0;
    int weighted = 0;

private:
    QPointer<QWidget> m_pView;
};

class CCollapseEdgesForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCollapseEdgesForm(QWidget* parent = nullptr);

    int keepOldData = 0;
    int onlyBoundaries = 0;
    float maxEdgeLength = 0.0f;   // times the average edge length
};

class CEditReduceNoiseForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CEditReduceNoiseForm(QWidget* parent = nullptr);

    int keepConfidence = 0;
    int keepNormals = 0;
    int keepOldData = 0;
    float cylinderLength = 0.0f;
    float cylinderRadius = 0.0f;
    float maxDistance = 0.0f;
    float artifactSampleRadius = 0.0f;
    float normalDifference = 0.0f;   // degrees
    float limit = 0.0f;
    float searchRadius = 0.0f;         // times the average point distance
    float smoothSampleRadius = 0.0f;   // times the average point distance
    int iterations = 0;
};

class CFilterMeshForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CFilterMeshForm(QWidget* parent = nullptr);

    int keepOldData = 0;
    float minAngle = 0.0f;   // degrees
    int normalIterations = 0;
    int vertexIterations = 0;
    float tolerance = 0.0f;   // mm
};

class CSharpenMeshForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CSharpenMeshForm(QWidget* parent = nullptr);

    int keepOldData = 0;
    float minAngle = 0.0f;   // degrees
    int iterations = 0;
    float searchRadius = 0.0f;   // times the average edge length
    int minSize = 0;             // triangles
    float filletSize = 0.0f;     // times the average edge length
};

class CSmoothMetaForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CSmoothMetaForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    // Takes the options from the buttons, then validates and accepts.
    void OnOK() override;

    int keepOldData = 0;
    int nonShrinking = 0;
    int topologyCheck = 0;
    int alongNormals = 0;
    float searchRadius = 0.0f;   // times the average point distance
    int iterations = 0;
    float limit = 0.0f;   // mm
    uint8_t meshesSelected = 0;
    uint8_t median = 0;
    uint8_t edgeNeighbours = 0;
};

class CSmoothPolylineForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CSmoothPolylineForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    // A limit that is not a number keeps the form open with the kit's
    // message; otherwise the type and the limit come from the controls.
    void OnOK() override;

    int maskSize = 3;   // points
    int keepOldData = 0;
    int closed = 0;
    int iterations = 0;
    int type = 0;          // 0 arithmetic mean, 1 median
    float limit = -1.0f;   // mm; -1 none

private:
    // Shows the states the handlers left.
    void ShowControls();

    CSmoothPolylineDlg m_logic;
    bool m_bShowing = false;   // ShowControls is writing the field
};

class CMeshSubtractionForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CMeshSubtractionForm(QWidget* parent = nullptr);

    int keepOldData = 0;
    float maxDifference = 0.0f;         // mm
    float maxNormalDifference = 0.0f;   // degrees
    int minSize = 0;                    // triangles
};

class CUnifyZLevelForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CUnifyZLevelForm(QWidget* parent = nullptr);

    int keepOldData = 0;
    int justClipping = 0;
    float distance = 0.0f;   // mm
};

// Installs the ten forms as the dialog factories of their templates.
void RegisterMeshParamForms();

}   // namespace orvena::dialogs
