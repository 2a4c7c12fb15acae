#pragma once
// The picking detection tool (template 285): every point the user picks on a
// point cloud or a triangle mesh of the tool's objects grows a cylinder, a
// plane or a sphere region from it (CORVADetectCylinder, CORVADetectPlane,
// CORVADetectSphere). Each success adds the primitive and its region cloud
// to a pending list drawn over the view; Undo drops the last one, OK hands
// them all to the document in one undo step, Cancel discards them.
//
//   auto* tool = new CFitDetectCylPickDlg;
//   tool->SetObjectList(selection);
//   tool->SetMode(CFitDetectCylPickDlg::ModePlane);
//   tool->Create(CFitDetectCylPickDlg::IDD);
//   tool->ShowWindow();
//
// The fields hold the initial search radius, the grow radius and the
// maximum deviation (a distance for planes) in average point distances, and
// the maximum angle deviation in degrees. A field that holds no number
// refuses the pick with "Please enter only numeric values!".
//
// A mesh is detected on a cloud of its vertices (vertex order, so the picked
// vertex is the seed), made on the first pick on that mesh and kept until
// the tool's window is gone. The detection writes marks into the work cloud
// (the picked cloud, or the tool's copy of a mesh's vertices); its normals
// stay as they are.
//
// User-interface thread only.

#include <memory>
#include <string>
#include <vector>

#include "fitting/CORVADetectCylinder.h"
#include "fitting/CORVADetectPlane.h"
#include "fitting/CORVADetectSphere.h"
#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CFitDetectCylPickDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 285;
    static constexpr int IDC_INITIAL_RADIUS = 1245;
    static constexpr int IDC_GROW_RADIUS = 1248;
    static constexpr int IDC_MAX_DEVIATION = 1250;
    static constexpr int IDC_MAX_ANGLE = 1253;
    static constexpr int IDC_UNDO = 1301;

    static constexpr int ModeCylinder = 1;
    static constexpr int ModePlane = 2;
    static constexpr int ModeSphere = 3;

    // Mode 1, empty lists, point picking.
    CFitDetectCylPickDlg();
    ~CFitDetectCylPickDlg() override;

    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    // The window title and undo label of a mode: the cylinder's for any mode
    // but 2 and 3.
    static const char* TitleOf(int mode);

    // The base's initialisation, one cache slot per object, the mode's title
    // and initial values, OK and Undo disabled, the pick hint in status pane 1.
    bool OnInitDialog() override;
    // One detection at the picked point (a vertex index on a mesh).
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // The pending region clouds, then the pending primitives, in red.
    void Draw() override;
    void OnCommand(int id, int notifyCode) override;
    // Drops the last pending detection.
    void OnUndo();
    // Adds every pending detection to the document, numbered from 1.
    void OnOK() override;
    void OnCancel() override;
    // The mesh clouds go, then the base's handling (which deletes the tool).
    void PostNcDestroy() override;

    // The mesh-cloud cache: one slot per entry of the object list (new slots
    // empty, surplus slots dropped); emptied; the cloud made from a mesh of
    // the object list on first use (null for a mesh that is not in it).
    void ResizeCloudCache();
    void DeleteCloudCache();
    CObjPtCloud* GetCloudForMesh(CObjTriMesh* mesh);

    // The pending detections: entry j of the three lists belongs to detection j.
    size_t GetNumPending() const { return m_Primitives.size(); }
    CORVAObject* GetPrimitive(size_t j) const { return m_Primitives[j].get(); }
    CObjPtCloud* GetRegionCloud(size_t j) const { return m_RegionClouds[j].get(); }
    CORVAObject* GetSource(size_t j) const { return m_Sources[j]; }
    // The cache slot of object-list position k (null while empty).
    CObjPtCloud* GetCachedCloud(size_t k) const { return k < m_MeshClouds.size() ? m_MeshClouds[k].get() : nullptr; }
    size_t GetCacheSize() const { return m_MeshClouds.size(); }

private:
    struct Parameters {
        float initialRadius = 0.0f;
        float growRadius = 0.0f;
        float maxDeviation = 0.0f;
        float maxAngle = 0.0f;   // radians
    };
    // False, after the numeric message, when a field holds no number.
    bool ReadParameters(Parameters& parameters) const;
    void UpdateButtons();

    int m_nMode = ModeCylinder;
    CORVADetectCylinder m_CylinderDetector;
    CORVADetectPlane m_PlaneDetector;
    CORVADetectSphere m_SphereDetector;
    std::vector<std::unique_ptr<CORVAObject>> m_Primitives;
    std::vector<std::unique_ptr<CObjPtCloud>> m_RegionClouds;
    std::vector<CORVAObject*> m_Sources;
    std::vector<std::unique_ptr<CObjPtCloud>> m_MeshClouds;
};
