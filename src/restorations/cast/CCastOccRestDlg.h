#pragma once
// The occlusal rest tool (template 498 "Occlusal Rest"): a thin plate in the
// rest seat of a tooth, inside the outline "OccRestBorder" drawn on the model
// with the curve tool (curve type 8). The outline's control points can be
// dragged; thickness and offset (the gap to the model) are typed. OK builds
// the rest (CCastOKBase::BuildOcclusalRest) and adds it as the "CastConst"
// element "Occlusal Rest" with its occlusal rest record, from which the tool
// reopens it. There is no preview.
//
// Opening: the curve tool's follow-up of type 8 (RegisterOccRestTool), or
//   auto* tool = new CCastOccRestDlg;
//   tool->SetElementToEdit(element);   // or nothing: a new rest
//   tool->Create(CCastOccRestDlg::TemplateId);
//   tool->ShowWindow();
// Without the outline or the model the tool shows 216 and closes with
// nothing changed; a rest that cannot be built on OK shows 216 and the tool
// stays open.
//
// Millimetres. User-interface thread only.

#include <memory>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastElementTool.h"
#include "restorations/cast/CCastOKBaseSupport.h"

class CCastOccRestDlg : public CCastElementTool {
public:
    static constexpr int TemplateId = 498;
    static constexpr const char* Caption = "Occlusal Rest";
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdThickness = 1631;
    static constexpr int IdOffset = 1630;
    static constexpr int CurveType = 8;
    static constexpr const char* BorderName = "OccRestBorder";
    static constexpr const char* ElementName = "Occlusal Rest";
    static constexpr int OccRestString = 299;
    static constexpr float DefaultThickness = 0.6f;
    static constexpr float DefaultOffset = 0.0f;
    static constexpr int KeyDelete = 46;

    CCastOccRestDlg();
    ~CCastOccRestDlg() override;

    // Installs the tool as the curve tool's follow-up of type 8.
    static void RegisterOccRestTool();

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    bool PreTranslateKey(int virtualKey);

    int InitNewRest();
    int InitFromElement();

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;

    // ---- read by tests and the panel ----
    CObjTriMesh* GetModel() const { return m_pModel; }
    CObjPtCloud* GetBorderCurve() const { return m_pBorderCurve; }
    CORVAControlPointCorrection& GetBorderEditor() { return m_Outline.Editor(); }
    float GetThickness() const { return m_fThickness; }
    float GetOffset() const { return m_fOffset; }
    // Expires when the tool is deleted (an opener that shows it after Create).
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

private:
    float ReadField(int id, float current) const;

    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
    okbase::OutlineEditing m_Outline;
    CObjTriMesh* m_pModel = nullptr;
    CObjPtCloud* m_pBorderCurve = nullptr;
    float m_fThickness = DefaultThickness;
    float m_fOffset = DefaultOffset;
};
