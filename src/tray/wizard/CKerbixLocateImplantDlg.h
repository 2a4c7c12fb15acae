#pragma once
// The locate implant tool of the tray wizard's block-out step: one left click
// on the top of an implant post finds the post's axis and the point where it
// meets the model (FindImplantAxis), and the tool builds the pair of document
// meshes "ImpCyl" (around the post) and "ChannelCyl" (on top of it, locked
// for a closed tray) from the cylinder template. Handles in the view move the
// base point over the model and tilt the axis; the wheel changes the post
// diameter or the implant's height through the wizard's implant panel. The
// same tool reopens an implant located earlier (m_pEditedImplant), so that it
// can be moved, resized or deleted.
//
// The wizard opens it (Open) on the empty template 357, never shown; the
// implant panel drives it through HandleToolCommand (1 OK, 2 a panel value
// changed, 3 "X", -1 Cancel) and hears its end through OnChildToolEnded with
// code 3 and whether it was accepted. What the tool needs of the panel goes
// through CLocateImplantHost, which the wizard's adapter provides.
//
// Lengths in millimetres; client pixels with y downward. User-interface
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/StepToolSupport.h"

class CKerbixWizardDlg;

// The wizard's implant panel as the tool uses it.
class CLocateImplantHost {
public:
    struct ImplantValues {
        // System (-1: user-defined dimensions), type, tray kind, length.
        int32_t selection[4] = {-1, -1, -1, -1};
        float postDiameter = 4.0f;
        float capHeight = 0.0f;
        float channelHeight = 0.0f;
        float postHeight = 0.0f;
        // The implant length L (the cylinder's height above the base point).
        float length = 8.0f;
        // 1: the tray gets a channel over the implant.
        int32_t channelFlag = 1;
    };
    virtual ~CLocateImplantHost() = default;
    virtual ImplantValues ReadImplantPanel() = 0;
    virtual void WriteImplantPanel(const ImplantValues& values) = 0;
    // 0 when the value changed, -1 when it did not.
    virtual int StepPostDiameter(float step) = 0;
    virtual int StepImplantHeight(float step) = 0;
    // While the cap height field holds no number.
    virtual bool IsCapHeightInvalid() const = 0;
    // The panel's OK 1973 and "X" 1987.
    virtual void EnableImplantControl(int id, bool enable) = 0;
};

class CKerbixLocateImplantDlg : public CStepToolDlg {
public:
    static constexpr int ToolCode = 3;
    static constexpr int IdPanelOk = 1973;
    static constexpr int IdPanelDelete = 1987;
    enum : int { CommandCancel = -1, CommandOk = 1, CommandUpdate = 2, CommandDelete = 3 };
    enum Highlight : int32_t { HighlightNone = 0, HighlightBody = 1, HighlightBase = 2, HighlightTop = 3 };
    enum Drag : int32_t { DragRelease = -1, DragNone = 0, DragMoveBase = 1, DragTilt = 2 };

    static constexpr const char* TemplateEntry = "Cylinder+.ois";
    static constexpr int UnitCirclePoints = 100;
    static constexpr float BaseDrop = 2.5f;             // the implant cylinder reaches below B
    static constexpr float ChannelLength = 7.5f;        // the channel cylinder above T
    static constexpr float WheelUnitsPerMm = 2400.0f;   // 0.05 mm per notch of 120
    static constexpr int WheelPauseTimerId = 2;
    static constexpr int WheelPauseMs = 750;
    static constexpr double CursorDepth = 0.1;
    static constexpr int HandlePixels = 10;
    static constexpr int CylinderDisplayMode = 11;
    static constexpr uint32_t ImplantColour = 0xFFE2A6;
    static constexpr uint32_t ChannelColour = 0xE2FFA6;
    static constexpr int KeyDelete = 46;
    static constexpr int KeyEscape = 27;

    // Constants of the axis detection.
    static constexpr float NormalAngleLimit = 0.5235987755982988f;   // 30°
    static constexpr float PatchRadius = 5.0f;
    static constexpr float BarycentricWeight = 0.333f;
    static constexpr float ShortOutline = 5.0f;
    static constexpr float PartLength = 5.0f;
    static constexpr int PartPoints = 3;
    static constexpr float MinCircleRadius = 0.5f;
    static constexpr float RayLift = 10.0f;
    static constexpr float CentreDistance = 5.0f;
    static constexpr float SupportTolerance = 0.1f;

    CKerbixLocateImplantDlg();
    ~CKerbixLocateImplantDlg() override;

    // Opens the tool as the wizard's commands do: model "MatModel" as its
    // object, the wizard as parent and panel, `editedImplant` an "ImpCyl" to
    // reopen or null; the window (template 357) is made at once.
    static CKerbixLocateImplantDlg* Open(CKerbixWizardDlg& wizard, CObjTriMesh* model, CORVAObject* editedImplant);
    // The same with another parent and panel (tests, other hosts).
    static CKerbixLocateImplantDlg* Open(CInteractionDlg* parent, CLocateImplantHost* host, CObjTriMesh* model,
                                         CORVAObject* editedImplant);

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // A key press reaching the tool's window: Delete deletes the implant;
    // false, the key is dispatched as usual.
    bool PreTranslateKey(int virtualKey);
    void PostNcDestroy() override;
    void OnTimer(int timerId);

    // ---- tool operations ----
    void InitNewImplant();
    void InitEditImplant();
    void CreateImplantCylinders(const float B[3], const float A[3], float D, float L, int channelFlag);
    void BuildCylinderMesh(const float S[3], const float E[3], float D, CObjTriMesh& target) const;
    void BuildUnitCircle();
    void BuildDiameterRing(const float B[3], const float A[3], float D, float L);
    void UpdateImplantCylinders();
    int HitTestHandles(int x, int y);
    void TiltAxis(int dx, int dy);
    void MoveBasePointToCursor(int x, int y);
    void DeleteImplant();
    void StartWheelPause();
    void DrawAxisLine() const;
    void OnBnClickedOk();
    void HandleToolCommand(int code);

    // ---- implant axis detection ----
    // Always gives a base point and a unit axis; every failure falls back to
    // the pick and the patch's median normal (with its log line).
    void FindImplantAxis(CObjTriMesh& model, int triangleIndex, const float H[3], float B[3], float A[3]);
    // The flat patch around H from the seed: triangles within the angle of
    // N whose barycentric point lies within the radius. The visit marks stay
    // in the tool (GetPatchMarks), the model's tags are not touched.
    void GrowSurfacePatch(CObjTriMesh& model, const float H[3], int seed, const float N[3], float angleLimit,
                          float radius, CObjTriMesh& patch);
    static void MedianTriangleNormal(const CObjTriMesh& mesh, float normal[3]);
    // 0 on success with C, radius and normal of the final circle, else the
    // final fit's failure code. C enters holding H.
    int FindTopCircle(CObjTriMesh& model, CObjPtCloud& boundary, float C[3], float& radius, float normal[3]);
    // 0 for the triangles of the last grown patch, -1 for all others.
    const std::vector<int8_t>& GetPatchMarks() const { return m_PatchMarks; }

    // ---- the views' protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // Panel commands: `code` as for HandleToolCommand.
    void OnWizardMessage(int code, void* pointer) override;

    // ---- state ----
    bool m_bAccepted = false;
    bool m_bLocated = false;
    CLocateImplantHost* m_pHost = nullptr;
    CORVAObject* m_pEditedImplant = nullptr;
    CObjTriMesh* m_pModel = nullptr;
    float m_fInsertionDirection[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh m_CylinderTemplate;
    CObjPtCloud m_UnitCircle;
    CObjPtCloud m_DiameterRing;
    CObjTriMesh* m_pImplantCylinder = nullptr;
    CObjTriMesh* m_pChannelCylinder = nullptr;
    CORVAObject* m_pReplacedImplant = nullptr;
    CORVAObject* m_pReplacedChannel = nullptr;
    float m_B[3] = {0.0f, 0.0f, 0.0f};
    float m_A[3] = {0.0f, 0.0f, 1.0f};
    float m_T[3] = {0.0f, 0.0f, 0.0f};
    CLocateImplantHost::ImplantValues m_Implant;
    int32_t m_nHighlight = HighlightNone;
    int32_t m_nPendingHighlight = HighlightNone;
    int32_t m_nDrag = DragNone;
    int32_t m_nSavedNavigationMode = 0;
    int32_t m_nLastMouse[2] = {0, 0};
    bool m_bWheelPause = false;
    int m_nTimer = 0;

private:
    void ReadPanel();
    void SetPickMode(bool on);
    bool CursorRay(int x, int y, float origin[3], float direction[3], float* tolerance);
    void StopWheelTimer();
    void TakeOutAndCopy(CORVAObject* original, const char* name, uint32_t colour, CObjTriMesh*& copy);
    void StoreRecord(CORVAObject& object) const;
    std::string NextFreeTag() const;

    std::unique_ptr<CLocateImplantHost> m_pOwnedHost;
    std::vector<int8_t> m_PatchMarks;
};
