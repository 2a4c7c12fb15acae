// The reduction job of a parameter file: its two shapes imported as shape
// meshes, the tooth axes and the reduction values from the file.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_AngleDlg.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_Main.h"
#include "restorations/crownbridge/CTovak_OffsetTable.h"
#include "restorations/crownbridge/CTovak_ParameterFile.h"
#include "restorations/crownbridge/CTovak_SmoothShape.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* ImportTitle = "Import Parameters";
// Not the "ShapeBorder" of the shape import: the export does not find these.
constexpr const char* ImportBorderStatus = "Shape Border";
constexpr const char* FullReductionValue = " true";
constexpr uint32_t CopingColour = 0x0000FFu;
constexpr float MaxHorizontalAngle = 90.0f;
constexpr float MaxVerticalAngle = 180.0f;

void ShowMessage(const std::string& text) { orvena::platform::Ui().Message(text); }

void EndWithReady(CORVAApp* app)
{
    if (app)
        app->SetProgress(0);
    orvena::platform::Status().SetText(0, "Ready");
}

// One import: the objects it added and what it reads from the file.
struct ImportJob {
    CTovak_Main& main;
    CTovak_ParameterFile& params;
    CORVAApp* app;
    CORVAMonitor& monitor;
    CObjTriMesh& shape;
    CObjTriMesh* coping;
    float buccal[3];
    float mesial[3];
    float occlusal[3];
    bool interactive;

    // The keys in order with GetFloat; false at the first one missing.
    bool ReadFloats(std::initializer_list<const char*> keys, float* out)
    {
        for (const char* key : keys)
            if (params.GetFloat(CTovak_ParameterFile::ParamsSection, key, *out++) != 0)
                return false;
        return true;
    }

    void Finish(std::unique_ptr<CObjTriMesh> result, bool built)
    {
        if (!built) {
            EndWithReady(app);
            ShowMessage(CTovak_Main::OffsetFailedMessage);
            return;
        }
        main.ReplaceShape(shape, result.release(), CTovak_Main::ReducedCopingName);
        EndWithReady(app);
        if (main.m_pDoc)
            main.m_pDoc->UpdateAllViews(1);
    }

    void ReduceFully();
    void ReducePartly();
};

void ImportJob::ReduceFully()
{
    monitor.Log("FULLY REDUCTION!\n");
    // mesial, distal, occlusal, vestibular (buccal), oral, apical
    float v[6];
    if (!ReadFloats({"MesialBlendingThickness", "DistalBlendingThickness", "OcclusalBlendingThickness",
                     "VestibularBlendingThickness", "OralBlendingThickness", "ApicalBlendingThickness"},
                    v))
        return;
    monitor.LogFormat("buccal direction = %.3f  %.3f  %.3f\n", buccal[0], buccal[1], buccal[2]);
    monitor.LogFormat("mesial direction = %.3f  %.3f  %.3f\n", mesial[0], mesial[1], mesial[2]);
    monitor.LogFormat("occlusal direction = %.3f  %.3f  %.3f\n", occlusal[0], occlusal[1], occlusal[2]);
    monitor.LogFormat("mesial reduction = %.3f\n", v[0]);
    monitor.LogFormat("distal reduction = %.3f\n", v[1]);
    monitor.LogFormat("occlusal reduction = %.3f\n", v[2]);
    monitor.LogFormat("buccal reduction = %.3f\n", v[3]);
    monitor.LogFormat("oral reduction = %.3f\n", v[4]);
    monitor.LogFormat("apical reduction = %.3f\n", v[5]);

    std::vector<float> table;
    CTovak_OffsetTable offsets;
    auto result = std::make_unique<CObjTriMesh>();
    bool built = offsets.ComputeRegionOffsets(table, buccal, mesial, occlusal, v[0], v[1], v[2], v[5], v[3], v[4],
                                              shape, coping, 0) == 0;
    if (built) {
        shape.GetAverageEdgeLength();
        for (float& entry : table)
            entry = -entry;
        CTovak_Tools tools;
        built = tools.OffsetShapeMesh(shape, *result, table, coping) == 0;
    }
    // A smoothing that fails is a failed result like a failed offset: the
    // user is told, not left with nothing.
    if (built && interactive) {
        CTovak_SmoothShape smoothing;
        built = smoothing.SmoothAndProject(*result, shape, coping, CTovak_AngleDlg::SmoothLimit,
                                           CTovak_AngleDlg::SmoothIterations) == 0;
    }
    Finish(std::move(result), built);
}

void ImportJob::ReducePartly()
{
    int toothType = 0;
    if (params.GetInt(CTovak_ParameterFile::ParamsSection, "ToothType", toothType) != 0)
        return;
    // distance, horizontal, vertical
    float v[3];
    if (!ReadFloats({"VestibularBlendingThickness", "HorAngle", "VerAngle"}, v))
        return;
    const float distance = v[0], horizontal = v[1], vertical = v[2];
    if (!(horizontal >= 0.0f && horizontal <= MaxHorizontalAngle)) {
        ShowMessage("Invalid horicontal angle!");
        return;
    }
    if (!(vertical >= 0.0f && vertical <= MaxVerticalAngle)) {
        ShowMessage("Invalid vertical angle!");
        return;
    }
    monitor.Log(toothType == 0 ? "PARTIAL REDUCTION FRONT!\n" : "PARTIAL REDUCTION MOLAR!\n");
    monitor.LogFormat("buccal direction = %.3f  %.3f  %.3f\n", buccal[0], buccal[1], buccal[2]);
    monitor.LogFormat("occlusal direction = %.3f  %.3f  %.3f\n", occlusal[0], occlusal[1], occlusal[2]);
    monitor.LogFormat("horicontal angel = %.3f\n", horizontal);
    monitor.LogFormat("vertical angel = %.3f\n", vertical);
    monitor.LogFormat("buccal reduction = %.3f\n", distance);

    if (interactive) {
        auto* tool = new CTovak_AngleDlg(toothType, &shape, coping, buccal, occlusal, distance,
                                         static_cast<int>(vertical), static_cast<int>(horizontal));
        tool->Create(CTovak_AngleDlg::IDD);
        tool->ShowWindow();
        return;
    }
    CObjPtCloud curve;
    CTovak_FindRedArea finder;
    const int found = toothType != 0
                          ? finder.FindReductionAreaMolar(shape, buccal, occlusal, horizontal, vertical, curve)
                          : finder.FindReductionAreaFront(shape, buccal, occlusal, horizontal, vertical, curve);
    if (found != 0) {
        EndWithReady(app);
        char text[512];
        std::snprintf(text, sizeof text, CTovak_Main::AreaErrorMessage, shape.GetName().c_str());
        ShowMessage(text);
        return;
    }
    auto result = std::make_unique<CObjTriMesh>();
    const bool built = main.PartlyReduce(shape, coping, curve, *result, distance) == 0;
    Finish(std::move(result), built);
}

// A document object named, with status, display mode 12 and its id as mosaic index.
template <typename T>
T* AddImported(CORVADoc& doc, std::unique_ptr<T> object, const std::string& name, const char* status)
{
    T* added = object.release();
    doc.AddObject(nullptr, added, 0);
    added->SetName(name);
    added->SetStatus(status);
    added->SetMosaicIndex(added->GetId());
    return added;
}

}   // namespace

void CTovak_Main::ImportParameters()
{
    CTovak_Tools tools;
    std::string path;
    if (tools.SelectLogFile(ImportTitle, path) != 0)
        return;
    ImportParameterFile(path, false);
}

void CTovak_Main::ImportParametersInteractive()
{
    CTovak_Tools tools;
    std::string path;
    if (tools.SelectLogFile(ImportTitle, path) != 0)
        return;
    ImportParameterFile(path, true);
}

void CTovak_Main::ImportParameterFile(const std::string& path, bool interactive)
{
    const fs::path file(path);
    const fs::path folder = file.parent_path();
    CTovak_ParameterFile params;
    if (params.Read(file, '=') != 0) {
        ShowMessage("Cannot read the parameter file " + path);
        return;
    }
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (app)
        app->m_Settings.m_strDataPath = folder.string();

    const char* section = CTovak_ParameterFile::ParamsSection;
    const fs::path shapePath = CTovak_ParameterFile::ResolveRelative(folder, params.GetValue(section, "Input"));
    const std::string offsetValue = params.GetValue(section, "Offset");
    const fs::path offsetPath = offsetValue.empty() ? fs::path()
                                                    : CTovak_ParameterFile::ResolveRelative(folder, offsetValue);
    CORVAMonitor& monitor = *(m_pMonitor ? m_pMonitor : GetMonitor());

    auto mesh = std::make_unique<CObjTriMesh>();
    auto border = std::make_unique<CObjPtCloud>();
    if (LoadShapeMesh(shapePath.string(), *mesh, *border) != 0) {
        ShowMessage("Importing " + shapePath.string() + "failed");
        return;
    }
    std::unique_ptr<CObjTriMesh> offset;
    if (!offsetValue.empty()) {
        offset = std::make_unique<CObjTriMesh>();
        CObjPtCloud scratchBorder;
        if (LoadShapeMesh(offsetPath.string(), *offset, scratchBorder) != 0) {
            ShowMessage("Importing " + offsetPath.string() + "failed");
            return;
        }
    } else {
        monitor.Log("PONTIC\n");
    }
    if (!m_pDoc)
        return;

    const std::string shapeName = shapePath.stem().string();
    CObjTriMesh* shape = AddImported(*m_pDoc, std::move(mesh), shapeName, ImportedStatus);
    shape->SetDisplayMode(dispShadedExtras);
    CObjPtCloud* shapeBorder = AddImported(*m_pDoc, std::move(border), shapeName, ImportBorderStatus);
    shapeBorder->SetVisible(0);
    CObjTriMesh* coping = nullptr;
    if (offset) {
        coping = AddImported(*m_pDoc, std::move(offset), offsetPath.stem().string(), ImportedStatus);
        coping->SetDisplayMode(dispShadedExtras);
        coping->SetColor(CopingColour);
        coping->SetVisible(0);
    }
    m_pDoc->UpdateAllViews(1);

    ImportJob job{*this, params, app, monitor, *shape, coping, {}, {}, {}, interactive};
    float axes[9];
    if (!job.ReadFloats({"BuccalAxis0", "BuccalAxis1", "BuccalAxis2", "MesialAxis0", "MesialAxis1", "MesialAxis2",
                         "OcclusalAxis0", "OcclusalAxis1", "OcclusalAxis2"},
                        axes))
        return;
    for (int k = 0; k < 3; ++k) {
        job.buccal[k] = axes[k];
        job.mesial[k] = axes[3 + k];
        job.occlusal[k] = axes[6 + k];
    }
    m_pDoc->BeginUndoStep(ReducedCopingName);
    orvena::platform::WaitCursor wait;
    if (params.GetValue(section, "FullBlendingReduction") == FullReductionValue)
        job.ReduceFully();
    else
        job.ReducePartly();
}
