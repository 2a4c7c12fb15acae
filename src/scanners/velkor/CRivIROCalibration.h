#pragma once
// XY calibration of the Velkor scanner from six scans of one calibration
// cylinder lying on the XY table (slot order X1, X2, Y1, Y2, X3, Y3; X2 is X1
// after one raster step in X, Y2 is Y1 after one step in Y, X3 and Y3 repeat
// X1 and Y1 after a camera move). Each scan is fitted with a cylinder; the
// cylinders give the table's X and Y directions in camera coordinates, the
// scanner frame (`Matrix`, `Origin`), the camera move direction (`CamTrans`)
// and the raster steps (`XTrans`, `YTrans`) of the program-wide record
// (VelkorCalibration.h). Calibrate shows the result: the four cylinders
// X1, X2, Y1, Y2 mapped into scanner coordinates at raster positions that make
// them coincide pairwise, and three lines for the step and camera vectors.
//
// Three ways in: the calibration dialog (one ImportCalibrationScan per slot,
// then Calibrate), CalibrateFromFiles ("X1.dat" .. "Y3.dat" in the data
// folder) and CalibrateFromDocument (the document's first six objects, which
// must be the six clouds). The ".cal" file functions live in
// CRivIROCalibration_Files.cpp; the simulated validations in
// CRivIROCalibration_Validation.cpp.
//
// Ownership: the slots own their clouds and cylinders until Calibrate hands
// X1, X2, Y1, Y2 to the document and deletes X3, Y3; clouds borrowed from the
// document are only lent to the slots. The compare tool deletes itself.
//
// Lengths in millimetres, camera coordinates unless said. Created on the
// stack (or held by the dialog) for one calibration. User-interface thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CComparePointSTLDlg;
class CObjCylinder;
class CObjPtCloud;
class CRivIROFitCylinder;
class CRivIROImport;
struct VelkorCalibrationData;

class CRivIROCalibration : public CORVABase {
public:
    static constexpr int SlotCount = 6;
    enum Slot : int { SlotX1 = 0, SlotX2 = 1, SlotY1 = 2, SlotY2 = 3, SlotX3 = 4, SlotY3 = 5 };

    // Per slot: the file of the file-based run, the dialog's description, the
    // name of the result object (none for X3 and Y3).
    static const char* const ScanFileNames[SlotCount];
    static const char* const DataSetDescriptions[SlotCount];
    static const char* const ResultNames[4];

    static constexpr const char* ResultStatus = "Kalibriert";
    static constexpr const char* LineStatus = "Berechnet";
    static constexpr const char* FitFailedText = "Fitting fehlgeschlagen";
    static constexpr const char* CalibrationFailedText = "Kalibration fehlgeschlagen";
    static constexpr const char* ReadFailedFormat = "Fehler beim Lesen von %s";
    static constexpr const char* FitFileFailedFormat = "Fehler beim Fitting von %s";
    // Length of the drawn camera-move line (CamTrans is a unit direction).
    static constexpr float CameraLineLength = 10.0f;

    CRivIROCalibration();
    // Closes the compare tool if it is still the view's current tool, then
    // deletes every cloud and cylinder still owned by a slot.
    ~CRivIROCalibration() override;
    CRivIROCalibration(const CRivIROCalibration&) = delete;
    CRivIROCalibration& operator=(const CRivIROCalibration&) = delete;

    // Reads the scan into slot `slot` (replacing what was there), fits it
    // with the fixed "CylRad" radius, zooms onto it and opens the compare tool
    // on cloud and cylinder. 0, or -1 when the file cannot be read or fitted
    // (the slot is then empty) or the slot is out of range.
    int ImportCalibrationScan(const std::string& path, int slot);
    // The finishing step: aligns the pairs, computes the record (xyValid 1),
    // adds the four mapped cylinders and three lines to the document and
    // empties the cylinder slots. Without six fitted cylinders it shows
    // "Kalibration fehlgeschlagen" and changes nothing; returns 0 or -1.
    int Calibrate();
    // "X1.dat" .. "Y3.dat" from the "DataPath" folder, fixed radius; 0 or -1.
    int CalibrateFromFiles();
    // The document's first six objects, which must all be point clouds:
    // free fits, a refit with their mean radius, "CylRad" set, Calibrate.
    // "Kalibration fehlgeschlagen" before any fit otherwise; 0 or -1.
    int CalibrateFromDocument();
    void CloseCompareTool();

    // Logs the pair angles and makes X1/X2 and Y1/Y2 parallel.
    void AlignCylinderPairs();
    // Turns both cylinders onto their mean direction about their midpoints.
    void ParallelizePair(const std::vector<CObjCylinder*>& pair);
    // Unit direction of one step of length `step` that moved A to B.
    void ComputeShiftDirection(const CObjCylinder& a, const CObjCylinder& b, float step, float direction[3]);
    // Fills the five XY fields from the six slot cylinders (xyValid untouched).
    void ComputeCalibration(float xTrans[3], float yTrans[3], float camTrans[3], float matrix[9], float origin[3]);
    // Refits all six clouds with the mean free radius of X1, X2, Y1, Y2.
    int RefitWithMeanRadius();

    // ---- ".cal" files (CRivIROCalibration_Files.cpp) ----
    // Through a file dialog; 0 done, -1 cancelled or failed (message shown).
    int SaveCalibration();
    int LoadCalibration();
    // The save or open dialog alone: true with the chosen path on confirm.
    bool SelectSaveFile(std::string& path);
    bool SelectLoadFile(std::string& path);

    // ---- validation by simulation (CRivIROCalibration_Validation.cpp) ----
    // Writes a copy of `nominal` tilted by arctan(tilt) towards a random
    // direction, moved by `shift` along another, radius + radiusError and
    // both ends lowered by radiusError in z. Draws from the program's
    // generator in a fixed order.
    void PerturbCylinder(const CObjCylinder& nominal, float tilt, float shift, float radiusError, CObjCylinder& target);
    // 11 levels x 1000 recalibrations from disturbed nominal cylinders; the
    // tables go to the log at the end. Logging is on afterwards.
    void ValidateByCylinderErrors();
    void ValidateByHeightErrors();

    // Slot contents (null when empty).
    CObjPtCloud* GetCloud(int slot) const;
    CObjCylinder* GetCylinder(int slot) const;
    CComparePointSTLDlg* GetCompareTool() const { return compareTool; }
    // The tables of the last validation run, as logged.
    const std::vector<std::string>& GetValidationTables() const { return m_vValidationTables; }

    std::vector<CObjPtCloud*> clouds;
    std::vector<CObjCylinder*> cylinders;

private:
    // Deletes the slot's cloud (unless borrowed) and cylinder.
    void ClearSlot(int slot);
    void DeleteCylinders();
    // The "CylRad" setting (mm).
    float CylinderRadius() const;
    bool AllCylindersFitted() const;

    std::unique_ptr<CRivIROImport> m_pImport;
    std::unique_ptr<CRivIROFitCylinder> m_pFitCylinder;

public:
    CComparePointSTLDlg* compareTool = nullptr;
    VelkorCalibrationData* calibration = nullptr;

private:
    // Clouds the slots hold but the document owns.
    bool m_bCloudsBorrowed = false;
    std::vector<std::string> m_vValidationTables;
};
