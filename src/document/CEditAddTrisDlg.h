#pragma once
// "Add Triangles" (command 33317, template 385 with its OK button): closes
// gaps of a mesh by hand. The open-border vertices of the first selected
// mesh become the only pickable objects (a border-point cloud the tool owns
// and never hands to the document); every three picks form one new
// triangle, corners in pick order. OK writes a new mesh with the added
// triangles in place of the source, its orientation made consistent, in the
// undo step "Add Triangles"; an incomplete last group is dropped. Escape
// ends it without a change.

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
class CObjTriMesh;

class CEditAddTrisDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 385;

    CEditAddTrisDlg();
    ~CEditAddTrisDlg() override;

    // Keeps the first selected mesh, marks its border vertices (vertex tags
    // 0, border ones -1) and makes their cloud the tool's only object.
    bool OnInitDialog() override;
    // A picked border point: its vertex joins the open group unless the group
    // already holds it.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnOK() override;
    void PostNcDestroy() override;

    // The mesh being edited (null when the selection holds none).
    CObjTriMesh* mesh = nullptr;
    // Picked vertex indices; each complete group of three is one triangle.
    std::vector<int32_t> picks;
    // The border vertices, each a copy of its point whose tag is the vertex index.
    std::unique_ptr<CObjPtCloud> borderCloud;
    // The mesh the last OK added (null before or when nothing was added).
    CObjTriMesh* result = nullptr;
};
