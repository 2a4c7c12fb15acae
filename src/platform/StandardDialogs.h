#pragma once
// The standard input dialogs as Qt-free requests: one number with a label, a
// unit and "Keep old data"; two such numbers; the keep-old-data question
// alone; an object's name and attribute; a prefix text; the sort-by-nearest
// parameters; the limits of the skinny-triangle removal; the plane of
// "Clip Mesh"; the window and step of "Preprocess Pixelarray". Each
// request becomes a DialogModel with the dialog's template id and control ids,
// goes through Ui().RunDialog, and is read back only when the user pressed OK.
//
//   SingleParamRequest r{"Smooth", "Iterations: ", " ", 3.0f, kod};
//   if (!AskSingleParam(r)) return;         // Cancel: nothing changes
//   Run(r.value, r.keepOldData);
//
// Tests script them by template id, e.g.
//   ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) { m.SetFloat(dlg::SingleParamValue, 2); return true; });

#include <string>

#include "platform/DialogModel.h"

namespace orvena::platform {

namespace dlg {
// One number: the caption is the model's title, the label is the value
// field's label, the unit is the text of field 1248.
constexpr int SingleParamTemplate = 221;
constexpr int SingleParamLabel = 1136;
constexpr int SingleParamValue = 1137;
constexpr int SingleParamHidden = 1247;
constexpr int SingleParamUnit = 1248;
constexpr int SingleParamKeepOldData = 1087;
// Keep old data: caption "Merge Objects" unless the title says otherwise.
constexpr int KeepOldDataTemplate = 137;
constexpr int KeepOldDataCheck = 1015;
// Rename object.
constexpr int RenameObjTemplate = 365;
constexpr int RenameObjName = 1017;
constexpr int RenameObjAttribute = 1018;
// Prefix text.
constexpr int StringInputTemplate = 428;
constexpr int StringInputText = 1137;
// Sort by nearest.
constexpr int SortObjTemplate = 207;
constexpr int SortObjMaxDistance = 1129;
constexpr int SortObjUseAllPoints = 1130;
constexpr int SortObjGridSize = 1080;
// Two numbers: caption, and per value a label and a unit set by the caller.
constexpr int DoubleParamTemplate = 235;
constexpr int DoubleParamFirstValue = 1182;
constexpr int DoubleParamSecondValue = 1183;
constexpr int DoubleParamFirstLabel = 1003;
constexpr int DoubleParamFirstUnit = 1004;
constexpr int DoubleParamSecondLabel = 1523;
constexpr int DoubleParamSecondUnit = 1524;
constexpr int DoubleParamKeepOldData = 1087;
// Remove skinny triangles: both values in average edge lengths.
constexpr int RemoveSkinnyTrisTemplate = 344;
constexpr int RemoveSkinnyTrisEdgeLength = 1349;
constexpr int RemoveSkinnyTrisAltitude = 1350;
constexpr int RemoveSkinnyTrisKeepOldData = 1015;
// Clip mesh: the plane's point ("Center") and normal.
constexpr int ClipMeshTemplate = 386;
constexpr int ClipMeshCenterX = 1224;
constexpr int ClipMeshCenterY = 1225;
constexpr int ClipMeshCenterZ = 1226;
constexpr int ClipMeshNormalX = 1154;
constexpr int ClipMeshNormalY = 1155;
constexpr int ClipMeshNormalZ = 1156;
// Preprocess a scanner raster: smoothing window half size and pixel step.
constexpr int PreProcessPixelArrayTemplate = 342;
constexpr int PreProcessPixelArraySmoothingMask = 1345;
constexpr int PreProcessPixelArraySkipPixels = 1094;
constexpr int PreProcessPixelArrayKeepOldData = 1015;
}   // namespace dlg

struct SingleParamRequest {
    std::string title;       // caption
    std::string labelText;   // text before the field
    std::string unitText;    // text after the field
    float value = 0.0f;
    int keepOldData = 0;
};

struct DoubleParamRequest {
    std::string title;   // caption
    std::string firstLabel;
    std::string firstUnit;
    std::string secondLabel;
    std::string secondUnit;
    float first = 0.0f;
    float second = 0.0f;
    int keepOldData = 0;
};

struct RemoveSkinnyTrisRequest {
    float minEdgeLength = 0.0f;   // in units of the average edge length
    float minAltitude = 0.0f;     // in units of the average edge length
    int keepOldData = 0;
};

struct KeepOldDataRequest {
    std::string title;   // caption; empty keeps "Merge Objects"
    int keepOldData = 0;
};

struct RenameObjRequest {
    std::string name;
    std::string attribute;   // the object's status text
};

struct StringInputRequest {
    std::string text;
};

struct SortObjRequest {
    float maxDistance = 0.0f;   // in units of the average point distance
    int useAllPoints = 0;
    float gridSize = 0.0f;   // in units of the average point distance
};

struct PreProcessPixelArrayRequest {
    int smoothingMask = 3;   // half size of the smoothing window, in pixels
    int skipPixels = 2;      // every skipPixels-th column and row is kept
    int keepOldData = 0;
};

struct ClipMeshRequest {
    float center[3] = {0.0f, 0.0f, 0.0f};   // a point of the plane
    float normal[3] = {0.0f, 0.0f, 1.0f};   // any length; the side it points to stays
};

DialogModel MakeModel(const SingleParamRequest& r);
DialogModel MakeModel(const KeepOldDataRequest& r);
DialogModel MakeModel(const RenameObjRequest& r);
DialogModel MakeModel(const StringInputRequest& r);
DialogModel MakeModel(const SortObjRequest& r);
DialogModel MakeModel(const DoubleParamRequest& r);
DialogModel MakeModel(const RemoveSkinnyTrisRequest& r);
DialogModel MakeModel(const ClipMeshRequest& r);
DialogModel MakeModel(const PreProcessPixelArrayRequest& r);

void ReadModel(const DialogModel& m, SingleParamRequest& r);
void ReadModel(const DialogModel& m, KeepOldDataRequest& r);
void ReadModel(const DialogModel& m, RenameObjRequest& r);
void ReadModel(const DialogModel& m, StringInputRequest& r);
void ReadModel(const DialogModel& m, SortObjRequest& r);
void ReadModel(const DialogModel& m, DoubleParamRequest& r);
void ReadModel(const DialogModel& m, RemoveSkinnyTrisRequest& r);
void ReadModel(const DialogModel& m, ClipMeshRequest& r);
void ReadModel(const DialogModel& m, PreProcessPixelArrayRequest& r);

// Runs the dialog; true (and the request updated) when the user pressed OK.
bool AskSingleParam(SingleParamRequest& r);
bool AskKeepOldData(KeepOldDataRequest& r);
bool AskRenameObj(RenameObjRequest& r);
bool AskStringInput(StringInputRequest& r);
bool AskSortObj(SortObjRequest& r);
bool AskDoubleParam(DoubleParamRequest& r);
bool AskRemoveSkinnyTris(RemoveSkinnyTrisRequest& r);
bool AskClipMesh(ClipMeshRequest& r);
bool AskPreProcessPixelArray(PreProcessPixelArrayRequest& r);

}   // namespace orvena::platform
