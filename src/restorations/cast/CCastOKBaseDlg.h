#pragma once
// The upper base tool (template 496 "Upper Base"): the base plate of an upper
// cast framework inside the outline "OKBaseBorder" drawn on the model with
// the curve tool (curve type 4). It shows the enclosed area of the model as
// a transparent display copy, lets the user drag the outline's control
// points, cut openings once ("Skeletonize", curve type 5,
// "OKBaseSkelBorder"), thicken the plate along drawn bands ("Start", curve
// type 6, "OKBaseEnhanceLine"; bands combine by their maximum) and choose
// thickness and texture. OK builds the plate (CCastOKBase) and adds it as the
// "CastConst" element "Upper Base" with its upper base record, from which the
// tool reopens it.
//
// Opening: the curve tool's follow-up of type 4 (RegisterOKBaseTool), or
//   auto* tool = new CCastOKBaseDlg;
//   tool->SetElementToEdit(element);   // or nothing: a new plate
//   tool->Create(CCastOKBaseDlg::TemplateId);
//   tool->ShowWindow();
// The tool finds its inputs by name: "OKBaseBorder" and the model
// ("GingivaModel", else "FixedModel"). Without them, or when the patch
// cannot be cut, it shows its message and closes with nothing changed. A
// plate that cannot be built on OK shows 308 and the tool stays open with
// its outline and enhancements. The display copy is a document object that
// the tool adds and removes again.
//
// Millimetres. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastElementTool.h"
#include "restorations/cast/CCastOKBaseSupport.h"

class CCastOKBaseDlg : public CCastElementTool {
public:
    static constexpr int TemplateId = 496;
    static constexpr const char* Caption = "Upper Base";
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdTexture = 1373;
    static constexpr int IdThickness = 1631;
    static constexpr int IdSkeletonize = 1626;
    static constexpr int IdEnhanceThickness = 1633;
    static constexpr int IdEnhanceWidth = 1634;
    static constexpr int IdStartEnhancement = 1627;
    // The curve tool's types: the outline opens this tool, the other two it
    // opens itself.
    static constexpr int CurveTypeBorder = 4;
    static constexpr int CurveTypeSkeleton = 5;
    static constexpr int CurveTypeEnhancement = 6;
    static constexpr const char* BorderName = "OKBaseBorder";
    static constexpr const char* SkeletonName = "OKBaseSkelBorder";
    static constexpr const char* EnhancementName = "OKBaseEnhanceLine";
    static constexpr const char* ElementName = "Upper Base";
    static constexpr int UpperBaseString = 295;
    static constexpr int DefineFailedString = 308;
    static constexpr const char* DefineFailedText = "Error defining upper base!";
    static constexpr int SkeletonFailedString = 309;
    static constexpr const char* SkeletonFailedText = "Error skeletonizing upper base!";
    static constexpr float DefaultThickness = 0.6f;
    static constexpr float DefaultEnhanceThickness = 0.3f;
    static constexpr float DefaultEnhanceWidth = 10.0f;
    // The display copy floats this far above the patch, drawn transparent.
    static constexpr float DisplayLift = 0.05f;
    static constexpr int DisplayMode = 11;
    static constexpr uint32_t DisplayColour = 0xFFC0C0;
    // Enhancements survive a border change at display vertices that moved
    // less than this.
    static constexpr float KeepValuesReach = 0.02f;
    static constexpr int KeyDelete = 46;

    CCastOKBaseDlg();
    ~CCastOKBaseDlg() override;

    // Installs the tool as the curve tool's follow-up of type 4.
    static void RegisterOKBaseTool();

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // Delete removes the selected control point (false: the key goes on).
    bool PreTranslateKey(int virtualKey);

    int InitNewBase();
    // -1 when the element's record does not load.
    int InitFromElement();
    void OnSkeletonize();
    void OnStartEnhancement();
    // The curve tool's notifications: the enhancement line while it is drawn,
    // and the end of the curve tool.
    void OnChildToolUpdate(void* pointer, int index) override;
    void OnChildToolEnded(int code, int result) override;
    void OnCurveChanged(const CObjPtCloud* curve);
    void OnCurveToolEnd(int curveType, int accepted);

    // The outline changed (a control-point drag ended): the patch cut again,
    // the openings too, enhancements kept where the surface stayed. False
    // when the patch cannot be cut (308, OK disabled from then on).
    bool ApplyBorderChange();
    void RebuildDisplayMesh();
    void RebuildDisplayMeshKeepValues();

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;

    // ---- read by tests and the panel ----
    const CObjTriMesh& GetPatch() const { return m_Patch; }
    CObjTriMesh* GetDisplay() const { return m_pDisplay; }
    const std::vector<float>& GetLiveWeight() const { return m_LiveWeight; }
    const std::vector<float>& GetEnhancementWeight() const { return m_EnhancementWeight; }
    const std::vector<float>& GetExtraThickness() const { return m_ExtraThickness; }
    CObjTriMesh* GetModel() const { return m_pModel; }
    CObjPtCloud* GetBorderCurve() const { return m_pBorderCurve; }
    bool IsOkEnabled() const { return m_bOkEnabled; }
    bool IsSkeletonizeEnabled() const { return m_bSkeletonizeEnabled; }
    CORVAControlPointCorrection& GetBorderEditor() { return m_Outline.Editor(); }
    // Expires when the tool is deleted (an opener that shows it after Create).
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }
    // The curve tool this tool opened (null when none runs).
    CInteractionDlg* GetCurveTool() const { return m_pCurveTool; }

private:
    float ReadField(int id, float current) const;
    void ShowField(int id, float value);
    int TextureKind() const;
    void SetDisplayTags();
    void InsertDisplayCopy();
    void RemoveDisplayCopy();
    void OpenCurveTool(int curveType);
    CObjPtCloud* FindCurve(const char* name) const;
    // The patch less the openings of "OKBaseSkelBorder" into `cut`.
    bool CutSkeleton(CObjTriMesh& cut);

    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
    CObjTriMesh m_Patch;
    // Document-owned while linked; the tool deletes it when it closes.
    CObjTriMesh* m_pDisplay = nullptr;
    std::vector<float> m_LiveWeight;
    std::vector<float> m_EnhancementWeight;
    std::vector<float> m_ExtraThickness;
    okbase::OutlineEditing m_Outline;
    CObjTriMesh* m_pModel = nullptr;
    CObjPtCloud* m_pBorderCurve = nullptr;
    CInteractionDlg* m_pCurveTool = nullptr;
    int m_nTexture = 0;
    float m_fThickness = DefaultThickness;
    float m_fEnhanceThickness = DefaultEnhanceThickness;
    float m_fEnhanceWidth = DefaultEnhanceWidth;
    bool m_bOkEnabled = true;
    bool m_bSkeletonizeEnabled = true;
};
