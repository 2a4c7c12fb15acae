#pragma once
// Check Normals (template 184): shows the stored normals of the triangles of
// a triangle cloud around a picked spot as short marker lines, so that their
// orientation can be checked locally. The combo box chooses the cloud among
// the document's triangle clouds; "Neighbourhood:" is the radius around the
// pick within which triangle centres count, "Length:" the length of the
// lines. Enlarging the neighbourhood after a pick adds the triangles it now
// reaches; reducing it keeps those shown until the next pick. The text "Use
// RMB to Pick Area" stays as it is, while the pick is a left click on the
// cloud (the view's picking mode).

#include <memory>

#include "core/CORVAPoint.h"
#include "objects/document/CInteractionDlg.h"

class CObjTriangCloud;

class CDrawSTLNormalsDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 184;
    static constexpr int IDC_OBJECT = 1049;
    static constexpr int IDC_NEIGHBOURHOOD = 1084;
    static constexpr int IDC_LENGTH = 1085;
    // Marker size and palette colours of the pick centre and of the lines.
    static constexpr float CentreSize = 5.0f;
    static constexpr int CentreColour = 0;
    static constexpr int LineColour = 5;

    CDrawSTLNormalsDlg();
    ~CDrawSTLNormalsDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void PostNcDestroy() override;

    void OnSelchangeObject();
    void OnKillfocusNeighbourhood();
    void OnKillfocusLength();
    void RedrawMarkers();

    CObjTriangCloud* GetCloud() const { return m_pCloud; }
    const CObjTriangCloud& GetNearby() const { return *m_pNearby; }

    // ---- state ----
    int comboIndex = -1;
    CORVAPoint centre;
    bool picked = false;
    float neighbourhood = 0.0f;
    float length = 0.0f;

private:
    CObjTriangCloud* m_pCloud = nullptr;
    // Refers to triangles of the chosen cloud without owning them.
    std::unique_ptr<CObjTriangCloud> m_pNearby;
};
