#pragma once
// Check Mesh (command 33372, template 415): analyses one triangle mesh once
// with the seven check reports of CORVAMeshFunc, shows their summaries in the
// result box and the details in the log, and marks every finding in the view
// in a colour of its own, on top of the model. Eight check boxes switch the
// kinds and their flag-like marks on and off; a left click picks a triangle,
// which is shown red with its index and vertices in the banner and the log.
// While the tool is open the mesh is drawn in display mode 14; closing gives
// it its own mode back. The tool changes nothing else in the mesh.

#include <array>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;
class CORVAMeshTri;

class CCheckMeshDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 415;
    static constexpr int IDC_OPEN_EDGES = 1476;
    static constexpr int IDC_MULTI_EDGES = 1477;
    static constexpr int IDC_SINGLE_VERTEX = 1478;
    static constexpr int IDC_INCONSISTENT_NORMALS = 1480;
    static constexpr int IDC_REDUNDANT = 1481;
    static constexpr int IDC_DEGENERATED = 1482;
    static constexpr int IDC_NORMAL_DEVIATION = 1484;
    static constexpr int IDC_SHOW_MARKS = 1600;
    static constexpr int IDC_CLEAR_PICK = 1475;
    static constexpr int IDC_RESULT = 1483;
    // The display mode the mesh takes while the tool is open.
    static constexpr int CheckDisplayMode = 14;
    // Marks run from this many to that many pixels away from their finding.
    static constexpr float MarkStartPixels = 10.0f;
    static constexpr float MarkEndPixels = 50.0f;

    // The kinds in the drawing order; each has its check box and colour.
    enum Kind {
        Redundant = 0,
        OpenEdges,
        SingleVertex,
        InconsistentNormals,
        MultiEdges,
        Degenerated,
        NormalDeviation,
        NumKinds
    };
    static int CheckBoxOf(Kind kind);

    CCheckMeshDlg();
    ~CCheckMeshDlg() override;

    bool OnInitDialog() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;

    // Appends to the result box and scrolls it to its end.
    void AppendResult(const std::string& text);
    void ClearPick();

    // The mesh (first object of the tool's list); null without one.
    CObjTriMesh* GetMesh() const { return m_pMesh; }
    int GetFinding(Kind kind) const;

    // ---- state ----
    // Display flags: one per kind (1 at construction), and "Show marks" (0).
    std::array<int, NumKinds> showKind{};
    int showMarks = 0;
    // The findings, filled once at start.
    CObjPtCloud openEdges, multiEdges, singleVertices, inconsistentNormals, degenerated, deviatedNormals;
    std::vector<CORVAMeshTri*> redundant;
    std::string resultText;
    std::string bannerText;
    int pickedIndex = -1;
    float pickedPoint[3] = {0.0f, 0.0f, 0.0f};
    float pickedCorners[3][3] = {};
    int savedDisplayMode = 0;
    // The world length of one pixel and the mark vertices of the last draw
    // (two points per mark, all kinds shown), for whoever checks the drawing.
    float lastPixelWidth = 0.0f;
    std::vector<float> lastMarks;

private:
    // Fixed vertex arrays of a kind's findings: line segments, points,
    // triangles (redundant only) and each finding's mark base and direction.
    struct KindGeometry {
        std::vector<float> lines;
        std::vector<float> points;
        std::vector<float> triangles;
        std::vector<float> markBase;
        std::vector<float> markDirection;
    };
    void BuildGeometry();
    void AddEdgeFindings(Kind kind, const CObjPtCloud& cloud);
    void DrawKind(Kind kind, float pixelWidth);

    CObjTriMesh* m_pMesh = nullptr;
    bool m_bModeSaved = false;
    std::array<KindGeometry, NumKinds> m_Geometry;
};
