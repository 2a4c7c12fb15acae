#pragma once
// The two hole-filling tools of range scans turn the selected scan cloud into
// a mesh and close its holes, showing the result in the views before it goes
// into the document:
//
//   "Fill Holes" (CQRXFillHoleDlg, template 360, command 33148): the user
//   fills the holes one at a time, chosen in the list box or picked in the
//   view (a pick fills that hole at once);
//   "Meshing + Fill Holes" (CQrxFillHoleAutoDlg, CQrxFillHoleAutoDlg.h,
//   template 362, command 33174): every hole below the "HoleSize" setting is
//   filled at the start.
//
// Both mesh the first object of their list (a point cloud with normals) by
// marching cubes, projection radius 2.8 and cube size 1.2 average point
// distances, holes enlarged by "EnlargeHoles", and keep the meshing grid: the
// patches grow in it and are welded through its edge slots only at OK, which
// adds the result ("Meshed") in place of the cloud in one undo step
// "Meshing". Cancel adds nothing. While the tool runs the cloud is hidden; it
// is shown again when the tool ends.
//
// A list whose first object is no point cloud, or whose cloud has no point
// spacing, takes the path of a failed meshing: message "Meshing failed!",
// OK (and Fill Hole) disabled, nothing drawn and nothing changed; only Cancel
// is left.
//
//   auto* tool = new CQRXFillHoleDlg;
//   tool->SetObjectList(doc.m_Selection1);
//   tool->Create(CQRXFillHoleDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CMCGrid;
class CORVAApp;
class CORVADoc;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;
class CQRXFillHoles;

namespace orvena::scanners {

// What both fill-holes tools hold from their start to their end: the cloud,
// the scan mesh with its grid, the result, the hole finder with the patches
// made so far, and whether the start succeeded.
class QRXHoleFillingWork {
public:
    // Marching-cube parameters of the tools, in average point distances.
    static constexpr float ProjectionRadiusFactor = 2.8f;
    static constexpr float CubeSizeFactor = 1.2f;
    // Display mode of the meshes: shaded with the default lighting.
    static constexpr int MeshDisplayMode = 12;
    static constexpr const char* UndoLabel = "Meshing";
    static constexpr const char* ResultStatus = "Meshed";

    QRXHoleFillingWork();
    ~QRXHoleFillingWork();
    QRXHoleFillingWork(const QRXHoleFillingWork&) = delete;
    QRXHoleFillingWork& operator=(const QRXHoleFillingWork&) = delete;

    // Takes the first object of `objects` as the cloud and empties the list;
    // under the wait cursor meshes it into the scan mesh, keeping the grid.
    // On success: the result a copy of the scan mesh, the scan mesh's edges,
    // its holes found, the cloud hidden, display mode 12. 0; -1 when there is
    // no point cloud first, no point spacing or the meshing failed (then
    // nothing is changed and no mesh is kept).
    int Start(std::vector<CORVAObject*>& objects, const CORVAApp* app);
    // OK: in one undo step "Meshing" the result (the scan mesh with every
    // patch welded on, or a copy of it without patches) goes into the
    // document in place of the cloud, status "Meshed", display mode 12.
    // Nothing without a successful start or a document.
    void Commit(CORVADoc* doc);
    // The end: the meshes and the grid deleted, the cloud shown again, not
    // ready. Safe to call twice and after a failed start.
    void End();

    // The scan mesh in its own colour, then every patch in green.
    void DrawScanMesh() const;
    void DrawPatches() const;
    // The scan mesh's box once ready; false before.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) const;

    bool IsReady() const { return m_nReady != 0; }
    CObjPtCloud* GetCloud() const { return m_pCloud; }
    CObjTriMesh* GetScanMesh() const { return m_pScanMesh.get(); }
    // The result while the tool owns it (null after Commit).
    CObjTriMesh* GetResultMesh() const { return m_pResultMesh.get(); }
    CMCGrid* GetScanGrid() const { return m_pScanGrid.get(); }
    CQRXFillHoles& GetHoleFinder() const { return *m_pHoleFinder; }
    // The patches made so far, in the order they were made (owned by the
    // hole finder).
    std::vector<CObjTriMesh*>& GetPatches() { return m_vPatches; }
    const std::vector<CObjTriMesh*>& GetPatches() const { return m_vPatches; }
    // The number of holes the start found (0 before).
    int GetHoleCount() const { return m_nHoles; }

private:
    int32_t m_nReady = 0;
    std::unique_ptr<CObjTriMesh> m_pScanMesh;
    std::unique_ptr<CObjTriMesh> m_pResultMesh;
    CObjPtCloud* m_pCloud = nullptr;
    bool m_bCloudHidden = false;
    std::vector<CObjTriMesh*> m_vPatches;
    std::unique_ptr<CMCGrid> m_pScanGrid;
    std::unique_ptr<CQRXFillHoles> m_pHoleFinder;
    int m_nHoles = 0;
};

}   // namespace orvena::scanners

class CQRXFillHoleDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 360;
    static constexpr int IDC_HOLE_LIST = 1138;
    static constexpr int IDC_HOLE_TEXT = 1366;
    static constexpr int IDC_FILL_HOLE = 1369;
    static constexpr const char* Caption = "Fill Holes";
    static constexpr const char* MeshingFailedText = "Meshing failed!";
    static constexpr const char* CancelStatus = "Cancel fill hole";
    // Boundaries: point size, display mode (polyline) and draw flag (closed).
    static constexpr float BoundaryPointSize = 2.0f;
    static constexpr int BoundaryDisplayMode = 5;

    CQRXFillHoleDlg();
    ~CQRXFillHoleDlg() override;

    // Docking and picking, then the meshing and the hole list (entry 0
    // selected when there are several), or the failure path.
    bool OnInitDialog() override;
    // The result into the document, then the window goes.
    void OnOK() override;
    // The window goes; nothing enters the document.
    void OnCancel() override;
    // The meshes and the grid deleted, the cloud shown again, then the base.
    void PostNcDestroy() override;
    void OnCommand(int id, int notifyCode) override;

    // The list box's selection changed: its hole and its area in the text.
    void OnSelectHole();
    // Patches the selected hole; a filled hole leaves the list. A patch that
    // cannot be computed leaves everything as it was.
    void OnFillHole();
    // A picked boundary: its entry selected and its hole filled at once.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;

    // Nothing until ready; then the scan mesh, the open boundaries (the
    // selected one highlighted), the bottom border and the patches.
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    orvena::scanners::QRXHoleFillingWork& GetWork() { return m_Work; }
    bool IsReady() const { return m_Work.IsReady(); }
    // The boundary of the last hole, drawn always (null before a start).
    CObjPtCloud* GetBottomBorder() const { return m_pBottomBorder; }
    int GetSelectedEntry() const { return m_nSelectedEntry; }
    int GetSelectedHole() const { return m_nSelectedHole; }

private:
    void FailStart();

    orvena::scanners::QRXHoleFillingWork m_Work;
    int32_t m_nSelectedEntry = -1;
    int32_t m_nSelectedHole = -1;
    CObjPtCloud* m_pBottomBorder = nullptr;
};
