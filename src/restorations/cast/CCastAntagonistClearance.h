#pragma once
// What every cast element tool shows of the opposing jaw: in the antagonist
// mode the element's vertices carry their clearance below the document
// object "Antagonist" (micrometres in the vertex tags, drawn by draw flag 16),
// the clearance under the mouse is a label, and Enter steps the antagonist
// through 0.75, 0.5 and 0.25 transparency, opaque and hidden. Leaving the
// mode, and the tool's end, give the antagonist its display back.
//
// A tool embeds one display and forwards to it:
//   OnInitDialog:      clearance.LookUp(m_pDoc);
//   ToggleAntagonist:  clearance.Toggle(element, placed) and its own hints;
//   key down:          clearance.HandleKey(key, *this) (Enter, A);
//   geometry changed:  clearance.Update(element);
//   mouse move:        clearance.UpdateReadout(element, origin, direction);
//   DrawLate:          clearance.DrawReadout(PaintingView());
//   PostNcDestroy:     clearance.RestoreAntagonist();
// The mode needs a placed element (one with triangles) and an antagonist;
// without either the toggle does nothing. The tools' texts differ (status
// hints, their own help lines); the shared ones are here.
//
// User-interface thread only; the distance loop inside is OpenMP parallel.

#include <cstdint>
#include <string>
#include <vector>

class CORVAApp;
class CORVADoc;
class CORVAInteractionElement;
class CORVAView;
class CObjTriMesh;

class CCastAntagonistClearance {
public:
    // Virtual-key codes: Enter cycles the antagonist's display, A (either
    // case, as in the curve tool) toggles the mode through the tool's
    // ToggleAntagonist.
    static constexpr int KeyEnter = 13;
    static constexpr int KeyToggleUpper = 65;
    static constexpr int KeyToggleLower = 97;
    // The element's draw flags in the mode (tags read as micrometres).
    static constexpr uint8_t ClearanceDrawFlags = 16;
    // String ids: "Enter: Toggle antagonist", "ENTER to toggle antagonist",
    // "A: Antagonist clearance on / off".
    static constexpr int HelpEnterString = 244;
    static constexpr int GuidanceString = 251;
    static constexpr int HelpToggleString = 61367;

    // Finds the document's mesh "Antagonist" (none: the mode stays
    // unavailable), computes its bounding box, builds its triangle grid at its
    // average edge length and saves its visibility, transparency and display
    // mode. Call once when the tool starts.
    void LookUp(CORVADoc* doc);
    bool HasAntagonist() const { return m_pAntagonist != nullptr; }
    bool IsOn() const { return m_bOn != 0; }
    CObjTriMesh* Antagonist() const { return m_pAntagonist; }

    // Switches the mode: on (needs an antagonist and an element with
    // triangles, else nothing happens and false is returned): flag set, the
    // element's draw flags 16, its clearances computed, cycle counter 0, the
    // antagonist hidden. Off: flag cleared, the element's draw flags 0 (a null
    // element is skipped), the antagonist's display restored, readout emptied.
    // Returns whether the mode changed. The caller redraws and sets its hints.
    bool Toggle(CObjTriMesh* element);
    bool SwitchOn(CObjTriMesh* element);
    void SwitchOff(CObjTriMesh* element);

    // The element's vertex tags become the clearance (0 for unknown) with
    // the shared kernel; the readout is emptied.
    void ComputeAntagonistDistances(CObjTriMesh& element);
    // In the mode: ComputeAntagonistDistances (after every change of the
    // element); outside it nothing.
    void Update(CObjTriMesh* element);
    // Steps the display (nothing without an antagonist or outside the mode);
    // true when it stepped, so that the caller redraws.
    bool CycleAntagonistDisplay();

    // The readout under the mouse: the pick ray (origin and unit direction
    // toward the eye, as CORVAInteractionElement::PickRay gives them) cast
    // the other way through the element's grid (built at its average edge
    // length when missing); a hit triangle gives its three tags' sum / 3000
    // with "%.3f" at the hit point, a miss an empty text. Only in the mode;
    // true when the text or point changed.
    bool UpdateReadout(CObjTriMesh& element, const float origin[3], const float towardsEye[3]);
    void ClearReadout() { m_strReadout.clear(); }
    const std::string& Readout() const { return m_strReadout; }
    const float* ReadoutPoint() const { return m_fReadoutPoint; }
    // The label at the readout point while the text is not empty.
    void DrawReadout(CORVAView* view) const;

    // The antagonist's saved visibility, transparency and display mode set
    // back, in this order (nothing without an antagonist). The tool's end.
    void RestoreAntagonist();

    // Enter: CycleAntagonistDisplay (redrawing through the tool's document);
    // A: tool.ToggleAntagonist(). True when the key was one of them.
    bool HandleKey(int virtualKey, CORVAInteractionElement& tool);

    // The shared texts in the program's language (English without an app).
    static std::string Text(const CORVAApp* app, int id);
    // The help line of key A, appended to a tool's lines when it has an
    // antagonist.
    void AppendToggleHelp(const CORVAApp* app, std::vector<std::string>& keyHelp) const;

    // ---- state ----
    uint8_t m_bOn = 0;
    CObjTriMesh* m_pAntagonist = nullptr;
    float m_fSavedTransparency = 0.5f;
    int32_t m_nSavedDisplayMode = 12;
    int32_t m_nSavedVisible = 1;
    int32_t m_nCycleCounter = 0;
    float m_fReadoutPoint[3] = {0.0f, 0.0f, 0.0f};
    std::string m_strReadout;
};
