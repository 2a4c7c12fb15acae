#pragma once
// The rotation-axis calibration of the Velkor scanner: from n scans of one
// calibration cylinder standing tilted on the rotary table, turned by 360°/n
// between scans (standard series: 8 scans "RangeRaw0.dat" .. "RangeRaw315.dat"
// at 0°, 45°, .., 315°), it computes the axis direction `RotDir`, a frame
// about it (`RotMatrix`, columns u, v, RotDir) and the axis point at z = 0
// (`RotOrigin`), all in camera coordinates, into the program-wide record.
//
// Two scans 180° apart show the cylinder axis mirrored about the rotation
// axis, so the sum of their directions points along it; the axes of all n
// cylinders cross the plane through the camera origin perpendicular to it in
// points on a circle about the axis, whose centre gives the axis position.
//
// Ways in: the rotation calibration dialog (one scan per slot through
// ImportCalibrationScan with a compare tool showing the fit), the run over
// the eight files in the data folder, and the run over the document's point
// clouds (any even number of them). The result goes into the document as the
// n cylinders turned back into one position ("Cylinder %d", status
// "Kalibriert"), the crossing points ("Schnittpunkte") and the axis line
// ("Rotationsachse").
//
// The calibration owns the cylinders in its slots until Calibrate hands them
// to the document, and the scan cloud of each slot that the compare tool of
// the dialog import shows (the tool owns neither), until the slot is loaded
// again or the calibration goes; the other runs keep no scan cloud. All geometry is in 32-bit
// floats, lengths in millimetres, camera coordinates.
//
// User-interface thread only.

#include <cstdint>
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

class CRivIRORotCalibration : public CORVABase {
public:
    static constexpr int StandardScanCount = 8;
    // The axis must rise at least this much (|RotDir.z|) to meet z = 0.
    static constexpr float MinAxisRise = 0.01f;
    // Compare tool presets of the dialog import: nominal shown, search
    // radius (mm), point size, nominal drawn.
    static constexpr float CompareSearchRadius = 0.2f;
    static constexpr const char* CalibrationFailedText = "Kalibration fehlgeschlagen";
    static constexpr const char* FittingFailedText = "Fitting fehlgeschlagen";
    static constexpr const char* ReadFailedText = "Fehler beim Lesen von ";
    static constexpr const char* CalibratingStatus = "Kalibrierung";
    static constexpr const char* CrossingPointsName = "Schnittpunkte";
    static constexpr const char* AxisLineName = "Rotationsachse";
    static constexpr const char* CylinderNameFormat = "Cylinder %d";
    static constexpr const char* CalibratedStatus = "Kalibriert";
    static constexpr const char* ComputedStatus = "Berechnet";

    // The file of the standard series for slot 0..7 ("RangeRaw%d.dat" with
    // 45·slot); empty outside.
    static std::string StandardFileName(int slot);
    // The description of slot 0..7 shown by the calibration dialog
    // ("Datensatz 1: Zylinder um 0 Grad gedreht", ..); empty outside.
    static std::string SlotDescription(int slot);

    CRivIRORotCalibration();
    // Closes the compare tool while it is still the view's current tool,
    // then deletes every cylinder still in a slot.
    ~CRivIRORotCalibration() override;
    CRivIRORotCalibration(const CRivIRORotCalibration&) = delete;
    CRivIRORotCalibration& operator=(const CRivIRORotCalibration&) = delete;

    // The slot list resized to n (negative: 0); new slots empty, dropped
    // slots' cylinders deleted.
    void SetScanCount(int n);
    int GetScanCount() const { return static_cast<int>(cylinders.size()); }
    // The cylinder of a slot (owned by the calibration), or null.
    CObjCylinder* GetCylinder(int slot) const;
    // Puts a cylinder into a slot (the slot's earlier cylinder deleted); a
    // slot outside the list deletes the cylinder. Used by the validation.
    void SetCylinder(int slot, std::unique_ptr<CObjCylinder> cylinder);

    // Dialog import: wait cursor, the previous compare tool closed, the
    // slot emptied, the file read and fitted with the fixed radius
    // "RotCylRad", the view zoomed onto the cloud and a compare tool opened
    // on cloud and cylinder (the cloud kept with the slot). 0, or -1 when
    // the slot is outside the list or the file cannot be read or fitted
    // ("Fitting fehlgeschlagen"); the slot stays empty then.
    int ImportCalibrationScan(const std::string& path, int slot);
    // File-run import: the file read into a temporary cloud and fitted with
    // the fixed radius "RotCylRad" into the slot. 0, or -1 with "Fehler beim
    // Lesen von <path>" or "Fitting fehlgeschlagen".
    int ReadAndFitScan(const std::string& path, int slot);
    // A free-radius fit of the cloud into the slot; 0, or -1 with "Fitting
    // fehlgeschlagen".
    int FitCloud(CObjPtCloud& cloud, int slot);

    // The axis from the cylinders of the slots; logs the pairs' bisectors
    // and angles, the crossing points' distances and angles, the frame.
    // Adds the cloud "Schnittpunkte" to the document on success. 0, or -1
    // (outputs untouched) for an odd count or one below 2, an empty slot,
    // bisectors summing to zero, |RotDir.z| < 0.01 or an axis line parallel
    // to the crossing plane.
    int ComputeRotationAxis(float rotMatrix[9], float rotOrigin[3]);
    // Every slot refitted with the mean of the slots' radii, one cloud per
    // slot (as many clouds as slots). 0, or -1 when a refit fails or the
    // counts differ.
    int RefitWithMeanRadius(const std::vector<CObjPtCloud*>& clouds);
    // The axis into the record (`rotValid` = 1), the slots' cylinders
    // turned back by 360·i/n degrees into the document as "Cylinder %d",
    // the line "Rotationsachse"; the slot list emptied. 0, or -1 with
    // "Kalibration fehlgeschlagen" (record unchanged, cylinders kept).
    int Calibrate();
    // The standard series from the "DataPath" folder.
    void CalibrateFromFiles();
    // The document's point clouds in list order (an even count of at least
    // 2, else "Kalibration fehlgeschlagen" before any fit); on success the
    // clouds are turned back onto the first and marked "Kalibriert", and
    // "RotCylRad" holds the mean radius.
    void CalibrateFromDocument();

    // Closes the compare tool if it is the view's current tool; forgets it.
    void CloseCompareTool();
    CComparePointSTLDlg* GetCompareTool() const { return compareTool; }

    // ---- .cal files of the rotation part (CRivIRORotCalibration_Files.cpp) ----
    // Through the save / open dialog of the .cal kind, then the file
    // (CRivIROCalibrationFiles.h); 0 done, -1 cancelled or failed (message
    // shown, record and file unchanged).
    int SaveCalibration();
    int LoadCalibration();
    // The save or open dialog alone: true with the chosen path on confirm.
    bool SelectSaveFile(std::string& path);
    bool SelectLoadFile(std::string& path);

    // ---- validation by simulation (CRivIRORotCalibration_Validation.cpp) ----
    // The tables of one validation run: the rows of "Abstand 00 --> 45" and
    // "Abstand 45 --> 90" (header line first) and the distance of the test
    // point from the nominal axis.
    struct ValidationTables {
        std::string d1;
        std::string d2;
        float axisDistance = 0.0f;
    };
    // Radius (mm) and base / top centres of the eight nominal cylinders.
    static constexpr float NominalRadius = 5.423339f;
    static void GetNominalCylinder(int slot, float base[3], float top[3]);
    // Eleven error levels of 1000 disturbed recomputations each of the axis
    // from the nominal cylinders, logging off meanwhile and on afterwards;
    // the generator seeded with 1. Needs an empty slot list. Logs the tables
    // and returns them; the record ends holding the last simulation.
    ValidationTables ValidateByCylinderErrors();

    // Slots, one per scan (owned).
    std::vector<std::unique_ptr<CObjCylinder>> cylinders;

private:
    // Fits the cloud into a new cylinder with the radius (negative: free);
    // null when the fit fails.
    std::unique_ptr<CObjCylinder> FitNewCylinder(CObjPtCloud& cloud, float radius);
    void DeleteAllCylinders();

    // The clouds shown by the compare tools of the dialog imports, per slot.
    std::vector<std::unique_ptr<CObjPtCloud>> m_vShownClouds;
    std::unique_ptr<CRivIROImport> m_pImport;
    std::unique_ptr<CRivIROFitCylinder> m_pFitCylinder;
    CComparePointSTLDlg* compareTool = nullptr;
    VelkorCalibrationData* calibration;
};
