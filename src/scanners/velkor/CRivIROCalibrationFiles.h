#pragma once
// The Velkor calibration files (".cal"): text, one field per line, CR LF line
// ends, numbers written with "%.5f" and a decimal point whatever the numeric
// locale, separated by ", ".
//
// XY kind, five lines: "TransX: x, y, z", "TransY: ...", "Kamera
// Verschiebung: ...", "Rotationsmatrix: " with the nine entries of `Matrix`
// row by row, "Ursprung: ..." (`Origin`). Rotation kind, two lines:
// "Rotationsmatrix: " (`RotMatrix`) and "Ursprung: " (`RotOrigin`). Neither
// kind carries a marker of its kind.
//
// Reading splits each line's numbers at ", " and takes a point or a comma as
// the decimal mark, so files written under either numeric locale load. A file
// loads as a whole or not at all: every value is parsed into temporaries and
// only when all of them parsed (finite, the right label on every line) are
// they stored and the kind's valid flag set.
//
// User-interface thread only.

#include <filesystem>
#include <string>
#include <string_view>

#include "pointcloud/VelkorCalibration.h"

namespace orvena::scanners {

enum class VelkorCalKind { XY, Rotation };

// The outcome of an interactive save or load.
enum VelkorCalResult { CalDone = 0, CalCancelled = 1, CalFailed = -1 };

// The file text of the kind from the record's current values, whatever its
// valid flag; "\n" line ends (the writer turns them into CR LF).
std::string FormatVelkorCalibration(VelkorCalKind kind, const VelkorCalibrationData& record);
// Parses a whole file text of the kind into the record: true with the values
// stored and the kind's flag set to 1, or false with the record untouched.
bool ParseVelkorCalibration(VelkorCalKind kind, std::string_view text, VelkorCalibrationData& record);

// Writes the kind's file through a temporary file renamed over the target:
// false, with a previous file at the path as it was, when anything fails.
bool WriteVelkorCalibrationFile(VelkorCalKind kind, const std::filesystem::path& path,
                                const VelkorCalibrationData& record);
// Reads and parses the file: false, record untouched, when it cannot be read
// or does not hold the kind's lines.
bool ReadVelkorCalibrationFile(VelkorCalKind kind, const std::filesystem::path& path, VelkorCalibrationData& record);

// The save dialog "Kalibrationsparameter speichern" and the open dialog
// "Kalibrationsparameter laden" (filter "Velkor Kalibrationsdaten (*.cal)",
// default extension "cal", starting in the data folder, "DataPath" of the
// document's file host): true with the chosen path when the user confirms.
bool SelectVelkorCalibrationSaveFile(std::string& path);
bool SelectVelkorCalibrationLoadFile(std::string& path);

// The save and load operations: the file dialog, then the file; a failure
// shows "Fehler beim Speichern der Kalibrierungsparameter" or "Fehler beim
// Laden der Kalibrationsparameter" and changes neither record nor file; on
// success the data folder becomes the file's folder.
VelkorCalResult SaveVelkorCalibration(VelkorCalKind kind, const VelkorCalibrationData& record);
VelkorCalResult LoadVelkorCalibration(VelkorCalKind kind, VelkorCalibrationData& record);

}   // namespace orvena::scanners
