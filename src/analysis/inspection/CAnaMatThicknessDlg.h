#pragma once
// Material Thickness (command 33662, empty template 357, no panel): the
// document's "MergedTray" drawn by the thickness of its material, with a
// readout of the thickness under the pointer.
//
// Opening computes, for every vertex of the tray, the distance through the
// material to the opposite surface: a ray from 0.005 mm inside the vertex
// (against its unit normal) through the tray's triangle grid; the value is
// the distance from the vertex to the first triangle the ray meets, 5.0 where
// it meets none. The tray's own display is hidden while the tool draws it
// itself with the ramp red (0) - yellow (1 mm) - green (2 mm and more). A
// mouse move without a button held shows "%.3f" of the mean thickness of the
// triangle under the pointer as a label there. A double click, Escape or the
// command again closes the tool; the tray's visibility comes back and the
// application's material-thickness flag returns to 0. The I key toggles the
// info display.
//
// Without an object "MergedTray" (or when it is no triangle mesh, or one whose
// triangles name vertices it does not have) the tool computes and draws
// nothing and gives no extent.
//
// The thickness loop runs on the OpenMP team (static schedule, each vertex
// writes its own entry): the results do not depend on the thread count.

#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;

class CAnaMatThicknessDlg : public CInteractionDlg {
public:
    // A vertex whose ray meets no opposite surface.
    static constexpr float NoOppositeWall = 5.0f;
    // The ray starts this far inside the surface.
    static constexpr float RayInset = 0.005f;
    static constexpr int KeyInfoUpper = 0x49;
    static constexpr int KeyInfoLower = 0x69;

    CAnaMatThicknessDlg();
    // A tool deleted without its clean-up leaves neither the flag set nor the tray hidden.
    ~CAnaMatThicknessDlg() override;

    bool OnInitDialog() override;
    void PostNcDestroy() override;

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;
    // The key filter in front of the dialog: Escape closes, I toggles the
    // info display. True when the key was handled.
    bool PreTranslateKey(int virtualKey);

    // Fills the thickness table of the tray (one value per vertex, mm).
    void ComputeThickness();
    // The mean thickness of the tray's triangle under a client point; -1
    // without a hit (or without a tray).
    float GetThicknessAt(int x, int y);
    // The GL colour of one table entry by the ramp.
    void SetThicknessColor(int index) const;
    // The coloured tray, lit, crease normals where the mesh has them.
    void DrawThicknessMesh();

    // The ramp: d <= 1 (1, d, 0), 1 < d <= 2 (2 - d, 1, 0), beyond (0, 1, 0);
    // a negative value is red.
    static void ThicknessColour(float d, float rgb[3]);

    // ---- state ----
    uint8_t active = 0;
    int32_t savedVisibility = 1;
    std::vector<float> thickness;
    CObjTriMesh* tray = nullptr;
    float pickedPoint[3] = {0.0f, 0.0f, 0.0f};
    std::string readout;

private:
    // The tray's triangle under a client point (its hit point written), -1 without.
    int PickTriangle(int x, int y, float hit[3]);
    void RedrawAllViews();
    void RestoreTray();
    void SetStatus(int id, const char* english, int pane);

    // Vertex arrays of the drawing, built at the first draw: the triangles
    // without crease corners as indices into the vertex colours, the others
    // drawn corner by corner.
    void BuildDrawArrays();
    int m_nTrayId = -1;
    bool m_bArraysBuilt = false;
    std::vector<float> m_vColours;
    std::vector<uint32_t> m_vPlainIndices;
    std::vector<int32_t> m_vCreaseTriangles;
};
