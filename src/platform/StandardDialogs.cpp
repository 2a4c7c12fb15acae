/*
 * Turns each request struct into a DialogModel and copies the answers back into the struct. Every
 * request type has a MakeModel and a ReadModel overload that are tied together only by the control
 * ids, so a value added under one id has to be read under the same id. The Ask functions at the
 * end hand the request to AskThroughModel, where its type picks the matching pair. Nothing here
 * keeps state between calls.
 */
#include "platform/StandardDialogs.h"

#include "platform/AskThroughModel.h"
#include "platform/Services.h"

namespace orvena::platform {

DialogModel MakeModel(const SingleParamRequest& r)
{
    DialogModel m(dlg::SingleParamTemplate, r.title);
    // The label goes in with the value field, so SingleParamLabel gets no field of its own.
    m.AddFloat(dlg::SingleParamValue, r.labelText, r.value);
    // The unit is display text: ReadModel does not copy it back, so a change made to it in the
    // model is dropped.
    m.AddText(dlg::SingleParamUnit, "", r.unitText);
    // Any non-zero flag ticks the box: 5 goes in as true and comes back from ReadModel as 1.
    m.AddBool(dlg::SingleParamKeepOldData, "Keep old data", r.keepOldData != 0);
    return m;
}

DialogModel MakeModel(const KeepOldDataRequest& r)
{
    // The title is passed on as given, even when empty; no default caption is filled in here.
    DialogModel m(dlg::KeepOldDataTemplate, r.title);
    m.AddBool(dlg::KeepOldDataCheck, "Keep old data", r.keepOldData != 0);
    return m;
}

DialogModel MakeModel(const RenameObjRequest& r)
{
    DialogModel m(dlg::RenameObjTemplate, "Rename Object");
    m.AddText(dlg::RenameObjName, "Description:", r.name);
    m.AddText(dlg::RenameObjAttribute, "Attribute:", r.attribute);
    return m;
}

DialogModel MakeModel(const StringInputRequest& r)
{
    DialogModel m(dlg::StringInputTemplate, "Enter Object Prefix");
    // Control ids are unique only within a template: 1137 is the prefix text here and the number
    // in SingleParamTemplate.
    m.AddText(dlg::StringInputText, "Prefix:", r.text);
    return m;
}

DialogModel MakeModel(const SortObjRequest& r)
{
    DialogModel m(dlg::SortObjTemplate, "Sort By Nearest");
    m.AddFloat(dlg::SortObjMaxDistance, "Max. Distance:", r.maxDistance);
    m.AddBool(dlg::SortObjUseAllPoints, "Use all points", r.useAllPoints != 0);
    m.AddFloat(dlg::SortObjGridSize, "Gridsize:", r.gridSize);
    return m;
}

DialogModel MakeModel(const DoubleParamRequest& r)
{
    DialogModel m(dlg::DoubleParamTemplate, r.title);
    m.AddFloat(dlg::DoubleParamFirstValue, r.firstLabel, r.first);
    m.AddText(dlg::DoubleParamFirstUnit, "", r.firstUnit);
    m.AddFloat(dlg::DoubleParamSecondValue, r.secondLabel, r.second);
    m.AddText(dlg::DoubleParamSecondUnit, "", r.secondUnit);
    m.AddBool(dlg::DoubleParamKeepOldData, "Keep Old Data", r.keepOldData != 0);
    return m;
}

DialogModel MakeModel(const RemoveSkinnyTrisRequest& r)
{
    DialogModel m(dlg::RemoveSkinnyTrisTemplate, "Remove Skinny Triangles");
    m.AddFloat(dlg::RemoveSkinnyTrisEdgeLength, "Minimal Edge Length:", r.minEdgeLength);
    m.AddFloat(dlg::RemoveSkinnyTrisAltitude, "Minimal Altitude:", r.minAltitude);
    m.AddBool(dlg::RemoveSkinnyTrisKeepOldData, "Keep old data", r.keepOldData != 0);
    return m;
}

DialogModel MakeModel(const ClipMeshRequest& r)
{
    DialogModel m(dlg::ClipMeshTemplate, "Clip Mesh");
    // The labels X, Y and Z occur twice, so only the ids tell the point (1224 to 1226) from the
    // normal (1154 to 1156).
    m.AddFloat(dlg::ClipMeshCenterX, "X:", r.center[0]);
    m.AddFloat(dlg::ClipMeshCenterY, "Y:", r.center[1]);
    m.AddFloat(dlg::ClipMeshCenterZ, "Z:", r.center[2]);
    m.AddFloat(dlg::ClipMeshNormalX, "X:", r.normal[0]);
    m.AddFloat(dlg::ClipMeshNormalY, "Y:", r.normal[1]);
    m.AddFloat(dlg::ClipMeshNormalZ, "Z:", r.normal[2]);
    return m;
}

// Overwrites only the number and the flag; title, label and unit keep the caller's values, so the
// same request can be asked again.
void ReadModel(const DialogModel& m, SingleParamRequest& r)
{
    r.value = static_cast<float>(m.GetFloat(dlg::SingleParamValue));
    r.keepOldData = m.GetBool(dlg::SingleParamKeepOldData) ? 1 : 0;
}

void ReadModel(const DialogModel& m, KeepOldDataRequest& r)
{
    r.keepOldData = m.GetBool(dlg::KeepOldDataCheck) ? 1 : 0;
}

void ReadModel(const DialogModel& m, RenameObjRequest& r)
{
    // Both texts are taken over as they stand, with no trimming and no check for an empty name.
    r.name = m.GetText(dlg::RenameObjName);
    r.attribute = m.GetText(dlg::RenameObjAttribute);
}

void ReadModel(const DialogModel& m, StringInputRequest& r) { r.text = m.GetText(dlg::StringInputText); }

void ReadModel(const DialogModel& m, SortObjRequest& r)
{
    r.maxDistance = static_cast<float>(m.GetFloat(dlg::SortObjMaxDistance));
    r.useAllPoints = m.GetBool(dlg::SortObjUseAllPoints) ? 1 : 0;
    r.gridSize = static_cast<float>(m.GetFloat(dlg::SortObjGridSize));
}

void ReadModel(const DialogModel& m, DoubleParamRequest& r)
{
    r.first = static_cast<float>(m.GetFloat(dlg::DoubleParamFirstValue));
    r.second = static_cast<float>(m.GetFloat(dlg::DoubleParamSecondValue));
    r.keepOldData = m.GetBool(dlg::DoubleParamKeepOldData) ? 1 : 0;
}

void ReadModel(const DialogModel& m, RemoveSkinnyTrisRequest& r)
{
    r.minEdgeLength = static_cast<float>(m.GetFloat(dlg::RemoveSkinnyTrisEdgeLength));
    r.minAltitude = static_cast<float>(m.GetFloat(dlg::RemoveSkinnyTrisAltitude));
    r.keepOldData = m.GetBool(dlg::RemoveSkinnyTrisKeepOldData) ? 1 : 0;
}

DialogModel MakeModel(const PreProcessPixelArrayRequest& r)
{
    DialogModel m(dlg::PreProcessPixelArrayTemplate, "Preprocess Pixelarray");
    m.AddInt(dlg::PreProcessPixelArraySmoothingMask, "Smoothing mask:", r.smoothingMask);
    m.AddInt(dlg::PreProcessPixelArraySkipPixels, "Skip pixels:", r.skipPixels);
    m.AddBool(dlg::PreProcessPixelArrayKeepOldData, "Keep old data", r.keepOldData != 0);
    return m;
}

void ReadModel(const DialogModel& m, PreProcessPixelArrayRequest& r)
{
    // Both settings are whole pixel counts, so they use the int fields and need no cast.
    r.smoothingMask = m.GetInt(dlg::PreProcessPixelArraySmoothingMask);
    r.skipPixels = m.GetInt(dlg::PreProcessPixelArraySkipPixels);
    r.keepOldData = m.GetBool(dlg::PreProcessPixelArrayKeepOldData) ? 1 : 0;
}

void ReadModel(const DialogModel& m, ClipMeshRequest& r)
{
    r.center[0] = static_cast<float>(m.GetFloat(dlg::ClipMeshCenterX));
    r.center[1] = static_cast<float>(m.GetFloat(dlg::ClipMeshCenterY));
    r.center[2] = static_cast<float>(m.GetFloat(dlg::ClipMeshCenterZ));
    // The normal is stored as entered, without scaling to unit length: (0, 0, 2) stays (0, 0, 2).
    r.normal[0] = static_cast<float>(m.GetFloat(dlg::ClipMeshNormalX));
    r.normal[1] = static_cast<float>(m.GetFloat(dlg::ClipMeshNormalY));
    r.normal[2] = static_cast<float>(m.GetFloat(dlg::ClipMeshNormalZ));
}

// Callers of these wrappers need StandardDialogs.h but not AskThroughModel.h. A new dialog needs
// its MakeModel and ReadModel overloads as well as its Ask function.
bool AskSingleParam(SingleParamRequest& r) { return AskThroughModel(r); }
bool AskKeepOldData(KeepOldDataRequest& r) { return AskThroughModel(r); }
bool AskRenameObj(RenameObjRequest& r) { return AskThroughModel(r); }
bool AskStringInput(StringInputRequest& r) { return AskThroughModel(r); }
bool AskSortObj(SortObjRequest& r) { return AskThroughModel(r); }
bool AskDoubleParam(DoubleParamRequest& r) { return AskThroughModel(r); }
bool AskRemoveSkinnyTris(RemoveSkinnyTrisRequest& r) { return AskThroughModel(r); }
bool AskClipMesh(ClipMeshRequest& r) { return AskThroughModel(r); }
bool AskPreProcessPixelArray(PreProcessPixelArrayRequest& r) { return AskThroughModel(r); }

}   // namespace orvena::platform
