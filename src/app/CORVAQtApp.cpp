#include "app/CORVAQtApp.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>

#include "analysis/compare/CompareCommands.h"
#include "analysis/curves/CurvatureCommands.h"
#include "analysis/curves/CurveToolCommands.h"
#include "analysis/curves/EdgePathFinderRegistration.h"
#include "analysis/curves/MovePLCommands.h"
#include "analysis/curves/PrepLineCommands.h"
#include "analysis/curves/PrepLineToolCommands.h"
#include "analysis/curves/PrincCurvatureTool.h"
#include "analysis/curves/SemiAutoPLCommands.h"
#include "analysis/curves/StumpAxisCommands.h"
#include "analysis/inspection/CAnaSliceObjDlg.h"
#include "analysis/inspection/MaterialThicknessCommand.h"
#include "analysis/inspection/MeasuringTools.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "app/COptionDlg.h"
#include "app/LongOperationStatus.h"
#include "app/ObjectCommands.h"
#include "app/PrintSetup.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "core/NumericLocale.h"
#include "ct/contour/ContourCommands.h"
#include "ct/stack/ImageStackCommands.h"
#include "ct/tools/CTToolCommands.h"
#include "dialogs/CAnaSliceObjParamForm.h"
#include "dialogs/CCAMSimPanel.h"
#include "dialogs/CCTContourForm.h"
#include "dialogs/CCTOptionsForm.h"
#include "dialogs/CCTVolFilterForm.h"
#include "dialogs/CCastBlockOutForm.h"
#include "dialogs/CCastClaspPanel.h"
#include "dialogs/CCastConnectorPanel.h"
#include "dialogs/CCastCrownExtensionsForm.h"
#include "dialogs/CCastFinishLinePanel.h"
#include "dialogs/CCastLibToothPanel.h"
#include "dialogs/CCastOKBasePanel.h"
#include "dialogs/CCastReductionForm.h"
#include "dialogs/CCastRetentionPanel.h"
#include "dialogs/CCastStabilizerPanel.h"
#include "dialogs/CCastTelCrownWizardPanel.h"
#include "dialogs/CCastTestAnatomicPanels.h"
#include "dialogs/CConstructForms.h"
#include "dialogs/CCreateModelForm.h"
#include "dialogs/CCreateModelNewForm.h"
#include "dialogs/CCutObjForm.h"
#include "dialogs/CDetectPreplineForm.h"
#include "dialogs/CEditFlipCoordsForm.h"
#include "dialogs/CEditRotateBlqForm.h"
#include "dialogs/CEditSectionForms.h"
#include "dialogs/CEditTransformForms.h"
#include "dialogs/CFCRadSegForm.h"
#include "dialogs/CFitDetectCylinderForm.h"
#include "dialogs/CFitObjectForm.h"
#include "dialogs/CFitSurfaceForms.h"
#include "dialogs/CIOCreateCrvPanel.h"
#include "dialogs/CIOMetaPanel.h"
#include "dialogs/CIOOptionsForm.h"
#include "dialogs/CImageStackForms.h"
#include "dialogs/CMeshMetaForm.h"
#include "dialogs/CMeshOrgForm.h"
#include "dialogs/CMeshParamForms.h"
#include "dialogs/CORVAAlignPartsEvalPanel.h"
#include "dialogs/CORVAJawAlignFilterForm.h"
#include "dialogs/CORVAJawAlignPartRegiForm.h"
#include "dialogs/CORVAPixelSizeForm.h"
#include "dialogs/CPointCloudParamForms.h"
#include "dialogs/CPreRegPtsPanel.h"
#include "dialogs/CQRXConfValDisplayPanel.h"
#include "dialogs/CQRXFillHolePanel.h"
#include "dialogs/CQRXMatchingForm.h"
#include "dialogs/CQRXOptionsForm.h"
#include "dialogs/CQRXReScanPanel.h"
#include "dialogs/CRivIROBuildRotDataForm.h"
#include "dialogs/CRivIROCalibrationForm.h"
#include "dialogs/CRivIROOptionsForm.h"
#include "dialogs/CRivIRORotMatchingForm.h"
#include "dialogs/CScanProcessingForms.h"
#include "dialogs/CScanSimPanels.h"
#include "dialogs/CSmoothingForms.h"
#include "dialogs/CToolPanel.h"
#include "dialogs/CTovak_AngleToolPanel.h"
#include "dialogs/CTovak_CopingForms.h"
#include "dialogs/CTriangulationMSTForm.h"
#include "dialogs/CWU_OptionsForm.h"
#include "dialogs/CWU_WaxUpDiffForm.h"
#include "document/CCastIO.h"
#include "document/CORVADispatcher.h"
#include "document/CORVADocCommands.h"
#include "document/CORVAImportData.h"
#include "document/MeshEditToolCommands.h"
#include "document/OrderFiles.h"
#include "document/PointToolCommands.h"
#include "document/ToolCommands.h"
#include "document/cases/CaseIds.h"
#include "document/meshtools/MeshToolCommands.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/topology/ConeMesher.h"
#include "modelling/CORVAConstruct.h"
#include "modelling/CreateModelCommands.h"
#include "modelling/ModellingCommands.h"
#include "modelling/ModellingDialogs.h"
#include "modelling/WaxToolCommands.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/QtProfile.h"
#include "platform_qt/QtServices.h"
#include "platform_qt/QtUi.h"
#include "registration/alignment/AlignmentToolCommand.h"
#include "registration/alignment/CAlignInteractiveDlg.h"
#include "registration/alignment/MatchToolCommands.h"
#include "registration/alignment/PointCloudMatcherInstall.h"
#include "registration/features/CurvatureSharpEdgeDetector.h"
#include "registration/features/CurvatureWallThickness.h"
#include "registration/features/PrepLineFinderCommands.h"
#include "registration/features/SharpEdgeTools.h"
#include "registration/matchlib/PointNormalTriangulation.h"
#include "registration/tools/RegistrationToolCommands.h"
#include "resources/CommandIds.h"
#include "resources/Icons.h"
#include "resources/Strings.h"
#include "restorations/cast/CCastFinCut.h"
#include "restorations/cast/RemovePenetrationCommand.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CopingCommands.h"
#include "restorations/crownbridge/CrownShapeCommands.h"
#include "restorations/crownbridge/CrownSmoothCommands.h"
#include "restorations/crownbridge/FindAreaCommands.h"
#include "restorations/crownbridge/GlueCaseImport.h"
#include "restorations/crownbridge/GlueCommands.h"
#include "restorations/crownbridge/NoiseFilterCommands.h"
#include "restorations/crownbridge/ShapingCommands.h"
#include "restorations/crownbridge/UncoverCommands.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "scanners/intraoral/BuccalCommands.h"
#include "scanners/intraoral/CIOOptionsDlg.h"
#include "scanners/intraoral/InEarCommands.h"
#include "scanners/intraoral/IntraOralCommands.h"
#include "scanners/intraoral/JawAlignCommands.h"
#include "scanners/intraoral/JawAlignToolCommands.h"
#include "scanners/intraoral/JawCurveCommands.h"
#include "scanners/intraoral/ScanPoseCommands.h"
#include "scanners/intraoral/ScanSimCommands.h"
#include "scanners/outofcore/CWU_OptionsDlg.h"
#include "scanners/outofcore/OutOfCoreCloudCommands.h"
#include "scanners/outofcore/OutOfCoreCommands.h"
#include "scanners/outofcore/OutOfCoreFileCommands.h"
#include "scanners/outofcore/OutOfCoreFilterCommands.h"
#include "scanners/outofcore/OutOfCoreJawAlignCommands.h"
#include "scanners/outofcore/OutOfCoreMatchingCommands.h"
#include "scanners/outofcore/WaxUpCommands.h"
#include "scanners/range/ArtefactFilterCommands.h"
#include "scanners/range/CQRXFileIO.h"
#include "scanners/range/CQRXOptionsDlg.h"
#include "scanners/range/ConfidenceCommands.h"
#include "scanners/range/FillHoleCommands.h"
#include "scanners/range/FillHoleToolCommands.h"
#include "scanners/range/PreRegistrationCommands.h"
#include "scanners/range/RangeMatchingCommands.h"
#include "scanners/range/RangeMeshingCommands.h"
#include "scanners/range/RangePipelineCommands.h"
#include "scanners/range/RangeToolCommands.h"
#include "scanners/range/ReScanCommands.h"
#include "scanners/velkor/CRivIROOptionsDlg.h"
#include "scanners/velkor/VelkorFitCommands.h"
#include "scanners/velkor/VelkorMatchingCommands.h"
#include "tray/core/AlignImplantCommands.h"
#include "tray/core/CCastRetentionAreaDlg.h"
#include "tray/core/CCastRetentionOffsetDlg.h"
#include "tray/core/EquatorCommands.h"
#include "tray/core/FissureCommands.h"
#include "tray/wizard/CCastInsertionDirDlg.h"
#include "tray/wizard/CKerbixBiteRimDlg.h"
#include "volume/booleans/RegionOffsetRegistration.h"
#include "volume/booleans/VolumeCommands.h"

using namespace orvena;
using orvena::document::CmdUI;

namespace {

constexpr const char* kRecentSection = "Recent File List";
constexpr size_t kRecentMax = 10;

struct StaticHooks {
    std::mutex mutex;
    CORVAQtApp::AutosaveRestorer restorer;
    CORVAQtApp::BrowseFolderHook browse;
    CORVAQtApp::WizardOpener wizard;
};

StaticHooks& Hooks()
{
    static StaticHooks hooks;
    return hooks;
}

// Puts the path in place of the first "%s" of a message; the catalogue's
// texts are never used as printf formats.
std::string WithPath(std::string format, const std::string& path)
{
    const size_t at = format.find("%s");
    if (at != std::string::npos)
        format.replace(at, 2, path);
    return format;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Workspace files update the views themselves when they load.
bool IsWorkspaceFile(const std::string& path)
{
    if (path.size() < 3)
        return false;
    const std::string tail = Lower(path.substr(path.size() - 3));
    return tail == "ovs" || tail == "ovw";
}

// The kinds LoadFile reads.
std::string FirstFileArgument(const std::vector<std::string>& arguments)
{
    for (const std::string& a : arguments)
        if (!a.empty() && a[0] != '-')
            return a;
    return {};
}

}   // namespace

// What the import and export operations ask of the application.
class CORVAQtApp::AppFileHost final : public document::FileHost {
public:
    explicit AppFileHost(CORVAQtApp& app) : m_app(app) {}
    std::string GetDataPath() const override { return m_app.m_Settings.m_strDataPath; }
    void SetDataPath(const std::string& folder) override { m_app.m_Settings.m_strDataPath = folder; }
    std::string GetExportPath() const override { return m_app.m_Settings.m_strExportPath; }
    std::string GetLastExportPath() const override { return m_app.m_Settings.m_strLastExportPath; }
    void SetLastExportPath(const std::string& folder) override { m_app.m_Settings.m_strLastExportPath = folder; }
    std::string GetJobFolder() const override { return m_app.m_JobRecord.m_strJobFolder; }
    void AddRecentFile(const std::string& path) override { m_app.AddRecentFile(path); }

private:
    CORVAQtApp& m_app;
};

CORVAQtApp::CORVAQtApp()
{
    // The folder of the executable itself, never one named by the command line.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        m_strProgramFolder = exe.parent_path();
    m_pFileHost = std::make_unique<AppFileHost>(*this);
}

CORVAQtApp::~CORVAQtApp()
{
    ExitInstance();
    CloseSplash();
    if (GetMonitor()->GetOutputWindow())
        GetMonitor()->CloseOutputWindow();
    // The objects' display lists and textures belong to the views' shared
    // contexts: delete them while one is current.
    const bool current = m_pMainFrame && m_pMainFrame->GetMainView()->MakeCurrent();
    m_pDoc.reset();
    if (current)
        m_pMainFrame->GetMainView()->doneCurrent();
    m_pServices.reset();
    m_pLongOperationStatus.reset();
    m_pMainFrame.reset();
    if (m_pEarlyProfile || m_pEarlyUi) {
        platform::InstallServices(m_BeforeEarlyServices);
        m_pEarlyUi.reset();
        m_pEarlyProfile.reset();
    }
    UnloadCatalogues();
    if (&document::GetFileHost() == m_pFileHost.get())
        document::InstallFileHost(m_pPreviousFileHost);
    ui::DialogBase::SetActiveViewLookup({});
    CORVAAfxObject::SetProvider({});
    if (m_bGridIndexAssignerInstalled)
        CORVAPixelArray::SetGridIndexAssigner(std::move(m_PreviousGridIndexAssigner));
    SetCurrent(nullptr);
    CORVAAfxObject* record = GetAfxObject();
    record->m_pDoc = nullptr;
    record->m_pView = nullptr;
    record->m_pApp = CORVAApp::GetCurrent();
    NumericLocale::Set(NumericLocale::English);
}

// ---- start-up --------------------------------------------------------------------------------

bool CORVAQtApp::InitInstance(const std::vector<std::string>& arguments)
{
    SetCurrent(this);
    // Unordered scanner clouds get their raster from the meshing library.
    if (!m_bGridIndexAssignerInstalled) {
        m_PreviousGridIndexAssigner = CORVAPixelArray::SetGridIndexAssigner(
            [](CObjPtCloud& cloud, float& spacing) { return CORVAMeshPoints().AssignGridIndices(cloud, spacing); });
        m_bGridIndexAssignerInstalled = true;
    }

    if (m_bShowSplash) {
        m_pSplash = new QSplashScreen(resources::SplashPicture());
        m_pSplash->show();
        QCoreApplication::processEvents();
    }

    {
        std::error_code ec;
        const auto common = platform::Env().CommonDocumentsFolder();
        std::filesystem::create_directories(common, ec);
        m_strCommonDocumentsFolder = ec && !std::filesystem::is_directory(common) ? std::string() : common.string();
    }

    // The profile and the message boxes are needed before the main window exists.
    m_pEarlyProfile = std::make_unique<platform::QtProfile>();
    m_pEarlyUi = std::make_unique<platform::QtUi>(nullptr);
    {
        platform::Services early = platform::CurrentServices();
        early.profile = m_pEarlyProfile.get();
        early.ui = m_pUiOverride ? m_pUiOverride : m_pEarlyUi.get();
        m_BeforeEarlyServices = platform::InstallServices(early);
    }
    LoadSettings();
    LoadRecentFileList();
    LoadLanguage();

    std::string fileName = FirstFileArgument(arguments);
    bool newDocument = fileName.empty();
    if (ParseJobFile(fileName, newDocument) == -1) {
        CloseSplash();
        platform::Ui().Message(GetString(resources::IDS_COMMAND_LINE_ERROR, "Error analysing command line!"));
        fileName.clear();
    }
    if (!fileName.empty()) {
        // A file that is not there ends the start, as opening the document
        // under its name would fail; the log keeps the reason.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fileName, ec)) {
            CloseSplash();
            platform::Ui().Message(UnableToLoadText(fileName, LogLoadFailure(fileName)));
            return false;
        }
    }

    m_pDoc = std::make_unique<CORVADoc>();
    m_pDoc->SetSettings(&m_Settings);
    // The libraries bind their dispatcher cases below; the start-up check
    // counts this start's bindings only.
    CORVADispatcher::BeginStartUp();
    CORVAAfxObject::SetProvider([this](CORVADoc*& doc, CORVAView*& view, CORVAApp*& app) {
        doc = m_pDoc.get();
        view = m_pMainFrame ? m_pMainFrame->GetMainView() : nullptr;
        app = this;
    });

    // The main window's services replace the early ones.
    platform::InstallServices(m_BeforeEarlyServices);
    m_pEarlyUi.reset();
    m_pEarlyProfile.reset();
    m_pMainFrame = std::make_unique<CMainFrame>(this, m_pDoc.get());
    InstallServices();
    m_pDoc->SetViewSet(m_pMainFrame.get());
    m_pPreviousFileHost = document::InstallFileHost(m_pFileHost.get());
    document::RegisterDocumentCommands(*m_pDoc, m_docTarget);
    document::RegisterToolCommands(*m_pDoc, m_docTarget);
    analysis::RegisterCurveToolCommands(*m_pDoc, m_docTarget);
    // The tools' panels and the histogram window, and the dispatcher's
    // tool-opening commands.
    dialogs::RegisterToolPanels();
    // The intraoral merge tool's bar (nothing opens the tool itself).
    dialogs::RegisterIOMetaPanel();
    dialogs::RegisterMeshOrgForm();
    dialogs::RegisterFCRadSegForm();
    dialogs::RegisterFitDetectCylinderForm();
    dialogs::RegisterDetectPreplineForm();
    dialogs::RegisterFitObjectForm();
    dialogs::RegisterFitSurfaceForms();
    dialogs::RegisterScanProcessingForms();
    dialogs::RegisterEditTransformForms();
    dialogs::RegisterPointCloudParamForms();
    // "Mesh Unstructured Points" of the implicit-surface meshing (32885).
    dialogs::RegisterTriangulationMSTForm();
    dialogs::RegisterSmoothingForms();
    // "BLQ Rotate" of the rotation of a cloud series.
    dialogs::RegisterEditRotateBlqForm();
    // The image-stack parameter dialogs and the file-type choice.
    dialogs::RegisterImageStackForms();
    dialogs::RegisterEditSectionForms();
    // "Slice Objects" of the slicing tool's parameter step.
    dialogs::RegisterAnaSliceObjParamForm();
    // "Cut" of the polygon cut of meshes.
    dialogs::RegisterCutObjForm();
    // "Flip" of the coordinate flip.
    dialogs::RegisterEditFlipCoordsForm();
    // "Mesh Cloud" of the cloud meshing pipeline.
    dialogs::RegisterMeshMetaForm();
    // The parameter dialogs of mesh smoothing, reduction and mesh difference.
    dialogs::RegisterMeshParamForms();
    // The value dialogs of the primitive constructions (box, cone, quadric, sphere).
    dialogs::RegisterConstructForms();
    // "Block Out", the draft angle of the cast block-out.
    dialogs::RegisterCastBlockOutForm();
    // 499 "Finish Line", the finish line tool's panel.
    dialogs::RegisterCastFinishLinePanel();
    // 504 "Add Stabilizer", the panel of the cast stabilizer tool.
    dialogs::RegisterCastStabilizerPanel();
    // 602 "Connector", the panel of the cast connector tool.
    dialogs::RegisterCastConnectorPanel();
    // 496 "Upper Base" and 498 "Occlusal Rest", the curve tool's follow-ups of types 4 and 8.
    dialogs::RegisterOKBaseTools();
    dialogs::RegisterLibToothPanel();
    dialogs::RegisterRetentionPanel();
    // 546, the telescopic crown wizard's pages.
    dialogs::RegisterTelCrownWizardPanel();
    // 595 "Freeforming" and 596 "Reduction", the stand-alone anatomic crown tools.
    dialogs::RegisterTestAnatomicPanels();
    // "CT-Options" of "Subvoxeling" (33230).
    dialogs::RegisterCTOptionsForm();
    // "Filter Volume" of the CT volume filter, segmentation and morphological filter.
    dialogs::RegisterCTVolFilterForm();
    // "Crown Extensions" of the cast model improvement tool.
    dialogs::RegisterCastCrownExtensionsForm();
    // 603 "Reduction", the depth of the cast partial reduction.
    dialogs::RegisterCastReductionForm();
    document::RegisterToolDispatch();
    // "Add Triangles", "Delete Triangles", "Invert Triangles" and "Cylinder Cut".
    document::RegisterMeshEditToolDispatch();
    // "Check Mesh" (33372), "Fill Holes" (33240) and "Repair Mesh" (33532).
    document::RegisterMeshToolDispatch();
    // "Move Points", the single section tool (32898, 33099, 33232) and the
    // gingiva pressure tool (33600).
    document::RegisterPointToolDispatch();
    analysis::RegisterMeasuringToolDispatch();
    analysis::RegisterCurveToolDispatch();
    analysis::RegisterPrepLineDispatch();
    // The preparation-line tools by the selected object's kind (33120, 33131,
    // 33210, 33244).
    analysis::RegisterPrepLineToolDispatch();
    // The curve tool's follow-ups of the cast retention family (types 9 and 13)
    // and of the tray wizard's retention and hole areas (types 17 and 18).
    RegisterCastRetentionFollowUps();
    CCastRetentionAreaDlg::RegisterRetentionAreaTool();
    // The occlusal rim tool after the rim curve (type 19).
    CKerbixBiteRimDlg::RegisterBiteRimTool();
    // The cast construction's cut (curve type 12) and partial reduction (14).
    CCastFinCut::RegisterCastCutHook();
    // "Remove Penetration" (33665) of the cast construction.
    restorations::RegisterRemovePenetrationCommand();
    // The telescopic crown wizard after the margin line (curve type 10).
    CCastTelCrownWizardDlg::RegisterCurveFollowUp();
    // The insertion direction tool reads undercut depths out in the side views,
    // the interactive alignment tool shows them while it runs.
    const auto sideViews = [this](bool show) {
        if (!m_pMainFrame)
            return;
        if (show)
            m_pMainFrame->ShowSideViews();
        else
            m_pMainFrame->HideSideViews();
    };
    CCastInsertionDirDlg::SetSideViewSwitch(sideViews);
    CAlignInteractiveDlg::SetSideViewSwitch(sideViews);
    // "Interactive Transformation" (33273) and the window of the point-pair
    // pre-registration dialog.
    registration::RegisterInteractiveTransformation();
    // "Best Fit" (33072), "Single Pick" (33066) and "Inspection" (33217).
    registration::RegisterRegistrationTools();
    // "Match Pointclouds" (33071, 33135, 33558).
    registration::RegisterMatchCommands();
    // The OK of "Match Pointclouds" (template 186) runs the matching
    // library's multi-cloud matcher.
    registration::InstallPointCloudMatcher();
    // "Mesh Points Using Normals" (32886) meshes with the matching library's
    // cloud triangulation.
    registration::InstallPointNormalTriangulation();
    // "Detect Prepline" (32906) and "Mesh Slices" (32935) find the prep line
    // with the matching library's finder.
    registration::RegisterPrepLineFinder();
    // "Sharp edges" (32971) and its detection tool, with the curvature
    // library's detector.
    registration::RegisterSharpEdgeTools();
    registration::InstallCurvatureSharpEdgeDetector();
    dialogs::RegisterPreRegPtsPanel();
    analysis::RegisterCurvatureCommands();
    analysis::RegisterEdgePathFinder();
    analysis::RegisterVertexPathFinder();
    // "Principal Curvature" (32985) with its curvature computer.
    analysis::RegisterPrincipalCurvatureTool();
    volume::RegisterVolumeDispatch();
    // The cone object's mesher and the concave-area removal's offset live in
    // libraries above their callers.
    mesh::RegisterConeMesher();
    volume::RegisterRegionOffset();
    // "Semiautomated Prepline" (33370) on the selected stump.
    analysis::RegisterSemiAutoPLDispatch();
    // "Calc Axis" (33218) and "Calc Equator" (33219, 33224) on the selection.
    analysis::RegisterStumpAxisCommands();
    tray::RegisterEquatorCommands();
    // "Calc Fissures" (33226) and "Calc Fissure" (33220).
    tray::RegisterFissureCommands();
    // "Move Prepline" (33432) and the prep-line point tool of "Mesh Slices".
    analysis::RegisterMovePLTools();
    // "Analyse Wallthickness" computes with the curvature library's CCalcWallThickness.
    registration::InstallCurvatureWallThickness();
    // "Store Feature Points" (33287), "Calculate Feature Points" (33295), and
    // the windows of the intraoral "Options" (396) and of "Set Pixelsize" (328).
    scanners::RegisterIntraOralCommands();
    scanners::RegisterInEarCommands();
    dialogs::RegisterIOOptionsForm();
    dialogs::RegisterPixelSizeForm();
    // The windows of the range-scan "Options" (359), "Mesh Points" (355) and "Quadric Filter" (363).
    dialogs::RegisterRangeScanForms();
    // The window of the Velkor options "RivIRO Einstellungen" (345).
    dialogs::RegisterVelkorOptionsForm();
    // The window of the out-of-core "Options" (377).
    dialogs::RegisterWUOptionsForm();
    // The window of the Velkor "Build Rotationscan Data" (343).
    dialogs::RegisterBuildRotDataForm();
    // The buccal curves (33420), "Segment Buccal View" (33423) and "Filter Parts" (33425).
    scanners::RegisterBuccalCommands();
    // "Filter" (33409), "Align Parts" (33426) and "Apply Trafo" (33427), with
    // the windows "Filter Scans" (426) and "Align Part" (427).
    scanners::RegisterJawAlignToolCommands();
    dialogs::RegisterJawAlignFilterForm();
    dialogs::RegisterJawAlignPartRegiForm();
    // The jaw alignment by buccal views (33412, 33415-33417, 33430) and the
    // window of its pair report (198).
    scanners::RegisterJawAlignCommands();
    dialogs::RegisterAlignPartsEvalPanel();
    // The poses of pixel-array scans: 33419 writes them, 33410 "Align Scans" applies them.
    scanners::RegisterScanPoseCommands();
    // The artefact filters of range-scan clouds (33175-33180).
    scanners::RegisterArtefactFilterCommands();
    // The range-scan cloud tools (33150, 33151, 33153, 33156, 33164-33166, 33169).
    scanners::RegisterRangeToolCommands();
    scanners::RegisterOutOfCoreCloudCommands();
    // The document's range-scan import reads through the range-scan module;
    // the pre-registration by Trafos files (33145, 33162).
    scanners::InstallRangeScanReaders();
    scanners::RegisterPreRegistrationCommands();
    // The two-level range-scan matching (33154) and its window "Match Scans" (354).
    scanners::RegisterRangeMatchingCommands();
    dialogs::RegisterQRXMatchingForm();
    // The range-scan pipeline: "Matching" (33146) and "Meshing" (33147).
    scanners::RegisterRangePipelineCommands();
    // The out-of-core run through files: "Matching" (33351).
    scanners::RegisterOutOfCoreFileCommands();
    // The re-scan tool "Re-Scan" (33189) and its panel (369).
    scanners::RegisterReScanCommands();
    dialogs::RegisterReScanPanel();
    // The panel of the Velkor calibration dialogs (333), which no command opens yet.
    dialogs::RegisterRivIROCalibrationPanel();
    // The rotary matching of Velkor scans (33188) and its window "Matching der Rotationsscans" (368).
    scanners::RegisterVelkorMatchingCommands();
    dialogs::RegisterRotMatchingForm();
    // The out-of-core module's "Filter Artefacts" (33236).
    scanners::RegisterOutOfCoreFilterCommands();
    // The jaw alignment of separately scanned stumps (33392).
    scanners::RegisterOutOfCoreJawAlignCommands();
    // The wax-up commands (33341, 33344, 33444) and their window "Wax-Up Difference" (411).
    scanners::RegisterWaxUpCommands();
    dialogs::RegisterWaxUpForms();
    // The out-of-core pipeline: "Matching" (33213), "Jaw Alignment" (33391) and
    // the patch stitching's matching and merge.
    scanners::RegisterOutOfCoreCommands();
    // "Material Thickness" (33662) of the Analysis menu on the merged tray.
    analysis::RegisterMaterialThicknessCommand(*m_pDoc, m_docTarget);
    // "Align Implant" (33540) and "Create Emergence Profile" (33594).
    tray::RegisterAlignImplantCommands();
    // The slicing tool after the "Slice Objects" parameter step.
    analysis::RegisterSlicingTool();
    // "2D Modelling" (33118) and "3D Modelling" (33119): the modelling parameter dialog.
    modelling::RegisterModellingCommands();
    // The document's value display ("Brightness") is the per-point value display.
    analysis::RegisterValueDisplay();
    // The cast wax-layer tool (33648, 33691) and the voxel subsystem's entry to it.
    modelling::RegisterWaxToolDispatch();
    // "Compare With Nominal" (32919).
    analysis::RegisterCompareCommands();
    // The 2D (348) and 3D (347) modelling tools that the parameter dialog's OK opens.
    modelling::RegisterModellingDialogs();
    // The section tool's plane mode builds its plane through the construction of planes.
    modelling::InstallPlaneConstructor();
    // "Create Model" (33371, 33461) and "Unify Z-Level" (33400, 33462): the model creation from jaw and stumps, with
    // caps, the stump levels and the clipping-plane tool; the forms of their parameter dialogs 416 and 445.
    modelling::RegisterCreateModelCommands();
    dialogs::RegisterCreateModelForm();
    dialogs::RegisterCreateModelNewForm();
    // Stepping CT image stacks (32982, 32983, 33207), their read-out in the
    // point information and their grey-value profile in the section tool.
    ct::RegisterImageStackDispatch();
    // "Optimize Contour" (33323) and its parameter form (407).
    ct::RegisterContourDispatch();
    dialogs::RegisterCTContourForm();
    // The CT tools on image stacks (32879, 32880, 32984, 33172, 33227, 33230).
    ct::RegisterCTToolCommands();
    // The jaw curve tool "Create IO Curve" (33460) and its panel (444).
    scanners::RegisterJawCurveTool();
    dialogs::RegisterIOCreateCrvPanel();
    // The scan simulation tools (33565, 33588) with their panels (480, 482),
    // and "Add Positioning Error" (33591) with its form (483).
    scanners::RegisterScanSimCommands();
    dialogs::RegisterScanSimPanels();
    // The marching-cube meshing of range-scan clouds (33168).
    scanners::RegisterRangeMeshingCommands();
    // The confidence display (33155, panel 353, also the fissure analysis's point-value view) and the
    // coverage evaluation (33190).
    scanners::RegisterConfidenceCommands();
    dialogs::RegisterQRXConfValDisplayPanel();
    // "Find Holes" on meshed range scans (33152).
    scanners::RegisterFillHoleCommands();
    // The hole-filling tools of range scans (33148, 33174) and their panels (360, 362).
    scanners::RegisterFillHoleToolCommands();
    dialogs::RegisterQRXFillHolePanels();
    // The Velkor circle and cylinder fits on the selected clouds (33126, 33081).
    scanners::RegisterVelkorFitCommands();
    // The out-of-core module's two-level matching (33234).
    scanners::RegisterOutOfCoreMatchingCommands();
    // The crown shape toolkit: "Mesh Shape" (33358).
    restorations::RegisterCrownShapeCommands();
    // The document's ".den" import reads bridge cases with the glue tool.
    restorations::InstallGlueCaseImport();
    // The anatomic reduction and offset-table commands (33355 to 33396) with the forms of their
    // dialogs (413, 418, 419, 420).
    restorations::RegisterCopingCommands();
    dialogs::RegisterCopingForms();
    // The crown module's shape smoothing (33398, 33429) and front direction (33457).
    restorations::RegisterCrownSmoothCommands();
    // The crown module's cloud noise filter: "Remove Outliers " (33365) and "Smooth Laplace" (33366).
    restorations::RegisterNoiseFilterCommands();
    // The reduction-area finders of crown shapes (33385, 33386).
    restorations::RegisterFindAreaCommands();
    // The crown module's "Build Shape" on meshes and their border clouds (33361).
    restorations::RegisterShapingCommands();
    // The glue tool's commands on single bridge elements (33468 to 33535).
    restorations::RegisterGlueCommands();
    // The transition-curve angle tool of the parameter import (424).
    dialogs::RegisterTovakAnglePanel();
    // The clasp tool's panel (497): clasp, lower base and connector bar.
    dialogs::RegisterClaspPanel();
    // The milling player's panel (389); the player starts from the CAM import.
    dialogs::RegisterCAMSimPanel();
    // The glue tool's "Repair Intersections" (33527) and "Uncover PL" (33605, 33607).
    restorations::RegisterUncoverCommands();
    app::RegisterObjectCommands(*m_pDoc, *this, m_docTarget);
    RegisterAppCommands();
    // Every dispatcher case is bound exactly once, whichever library binds it.
    for (const std::string& problem : CORVADispatcher::CheckBindings(orvena::document::cases::AllCaseIds()))
        GetMonitor()->Log(problem + "\n");
    m_pMainFrame->Router().AddTarget(&m_docTarget);
    m_pMainFrame->Router().AddTarget(&m_pMainFrame->FrameTarget());
    m_pMainFrame->Router().AddTarget(&m_appTarget);
    ui::DialogBase::SetActiveViewLookup([this]() -> QWidget* {
        return m_pMainFrame ? static_cast<QWidget*>(m_pMainFrame->GetActiveViewWidget()) : nullptr;
    });

    // Without a window manager nothing maximises the window: give it a size first.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = available.size() * 0.85;
        m_pMainFrame->setGeometry(QRect(available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                                                     (available.height() - size.height()) / 2),
                                        size));
    }
    if (m_Settings.m_nStartmaxwnd == 1)
        m_pMainFrame->showMaximized();
    else
        m_pMainFrame->show();
    if (m_Settings.m_nRegVersionCtr == 1)
        m_pMainFrame->RestoreBarState();
    RefreshAfxRecord();
    m_pMainFrame->UpdateAllViews(0);
    m_pMainFrame->UpdateAllActions();
    CORVAApp::SetStatusText(GetString(resources::IDS_READY, "Ready"), 0);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, m_pMainFrame.get(), [this] {
        // The session ends: keep the settings even if the process is killed next.
        SaveSettings();
        SaveRecentFileList();
        platform::Profile().Flush();
    });

    if (!fileName.empty())
        LoadFileByName(fileName);

    m_pMonitor = GetMonitor();
    LoadMaterialLibrary();
    LoadImplantLibrary();
    m_strUserName = platform::Env().UserName().substr(0, 256);
    m_strHelpFilePath = (m_strProgramFolder / (m_Settings.m_nLanguage == 1 ? "Moldara_d.chm" : "Moldara.chm")).string();

    if (m_Settings.m_strArchivePath.empty()) {
        // The order archives hold patient data: the folder is the user's alone.
        const std::filesystem::path orders = std::filesystem::path(m_strCommonDocumentsFolder) / "Lumidra_base_Orders";
        std::error_code ec;
        if (!std::filesystem::exists(orders, ec) && std::filesystem::create_directories(orders, ec))
            ::chmod(orders.c_str(), 0700);
        m_Settings.m_strArchivePath = orders.string();
    }

    if (!m_Settings.m_strArchivePath.empty()) {
        // Temporary files of saves that were killed, this program's own only.
        CCastIO().ClearStaleTemporaryFiles(m_Settings.m_strArchivePath);
    }

    {
        std::error_code ec;
        const std::filesystem::path autosave = GetAutosavePath();
        if (std::filesystem::exists(autosave, ec)) {
            // Whatever happens to the question, an autosave file nobody decided
            // on is not thrown away at exit.
            m_bKeepAutosave = true;
            bool canRestore = false;
            {
                std::lock_guard lock(Hooks().mutex);
                canRestore = static_cast<bool>(Hooks().restorer);
            }
            // Another running program's autosave is none of this program's business.
            const auto claim = document::AutosaveLock::Instance().ClaimFile(autosave);
            if (claim == document::AutosaveLock::Claim::HeldElsewhere) {
                if (m_pMonitor)
                    m_pMonitor->LogFormat("Autosave file of another running program left alone: %s\n",
                                          autosave.string().c_str());
            } else if (claim == document::AutosaveLock::Claim::NotAFile) {
                if (m_pMonitor)
                    m_pMonitor->LogFormat("Autosave name that is no regular file left alone: %s\n",
                                          autosave.string().c_str());
            } else if (claim == document::AutosaveLock::Claim::Absent) {
                m_bKeepAutosave = false;
            } else if (canRestore) {
                m_pMainFrame->StartRecoveryTimer();
            } else {
                hooks::ReportNotInstalled("Autosave restorer");
                if (m_pMonitor)
                    m_pMonitor->LogFormat("Autosave file kept: %s\n", autosave.string().c_str());
            }
        }
    }

    CloseSplash();
    m_nFirstIdle = -m_nFirstIdle;
    QTimer::singleShot(0, m_pMainFrame.get(), [this] { OnIdle(0); });
    m_bInitialized = true;
    return true;
}

void CORVAQtApp::InstallServices()
{
    m_pServices = platform::InstallQtServices(m_pMainFrame.get());
    m_pServices->status.SetDisplayTranslator(resources::TranslateEnglishText);
    {
        platform::Services s = platform::CurrentServices();
        m_pLongOperationStatus = std::make_unique<app::LongOperationStatus>(s.status, [this] {
            if (m_pMainFrame)
                for (CORVAViewWidget* view : m_pMainFrame->GetViews())
                    view->update();
        });
        s.status = m_pLongOperationStatus.get();
        platform::InstallServices(s);
    }
    if (m_pUiOverride) {
        platform::Services s = platform::CurrentServices();
        s.ui = m_pUiOverride;
        platform::InstallServices(s);
    }
}

void CORVAQtApp::RefreshAfxRecord()
{
    // The record is captured once per process; a later start in the same
    // process (tests) points it at the new document and view.
    CORVAAfxObject* record = GetAfxObject();
    record->m_pDoc = m_pDoc.get();
    record->m_pView = m_pMainFrame ? m_pMainFrame->GetMainView() : nullptr;
    record->m_pApp = this;
}

bool CORVAQtApp::LoadLanguage()
{
    m_bGermanLoaded = false;
    if (m_Settings.m_nLanguage != 1) {
        m_Settings.m_nLanguage = 0;
        NumericLocale::Set(NumericLocale::English);
        return false;
    }
    NumericLocale::Set(NumericLocale::German);
    // Only the catalogue in the program's own folder, by its absolute path.
    const std::filesystem::path catalogue = m_strProgramFolder / "Tavlin.qm";
    std::error_code ec;
    auto translator = std::make_unique<QTranslator>();
    if (!m_strProgramFolder.empty() && m_strProgramFolder.is_absolute() &&
        std::filesystem::is_regular_file(catalogue, ec) &&
        translator->load(QString::fromStdString(catalogue.string()))) {
        LoadQtCatalogue();
        if (QCoreApplication::installTranslator(translator.get())) {
            m_pTranslator = std::move(translator);
            m_bGermanLoaded = true;
            return true;
        }
        UnloadCatalogues();
    }
    CloseSplash();
    platform::Ui().Message(GetString(resources::IDS_LANGUAGE_NOT_FOUND,
                                     "Selected language extension not found.\nUsing English as default."));
    m_Settings.m_nLanguage = 0;
    NumericLocale::Set(NumericLocale::English);
    return false;
}

void CORVAQtApp::LoadQtCatalogue()
{
    // Qt's own texts (standard buttons, file dialogs, key names) in German:
    // the catalogue beside the program, else Qt's installed one; each by its
    // absolute path. Without either, those texts stay English.
    const std::filesystem::path name = "qtbase_de.qm";
    std::vector<std::filesystem::path> candidates;
    if (!m_strProgramFolder.empty() && m_strProgramFolder.is_absolute())
        candidates.push_back(m_strProgramFolder / name);
    const std::filesystem::path qtFolder =
        QFile::encodeName(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).toStdString();
    if (qtFolder.is_absolute())
        candidates.push_back(qtFolder / name);
    for (const std::filesystem::path& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QFile::decodeName(path.c_str())) &&
            QCoreApplication::installTranslator(translator.get())) {
            m_pQtTranslator = std::move(translator);
            return;
        }
    }
}

void CORVAQtApp::UnloadCatalogues()
{
    for (auto* translator : {&m_pTranslator, &m_pQtTranslator}) {
        if (*translator) {
            QCoreApplication::removeTranslator(translator->get());
            translator->reset();
        }
    }
}

void CORVAQtApp::CloseSplash()
{
    if (m_pSplash) {
        m_pSplash->close();
        delete m_pSplash;
        m_pSplash = nullptr;
    }
}

std::string CORVAQtApp::GetString(int id, const char* englishText) const
{
    const QString text = resources::LoadString(id);
    if (!text.isEmpty())
        return text.toStdString();
    return CORVAApp::GetString(id, englishText);
}

std::string CORVAQtApp::TranslateText(const char* context, const char* englishText) const
{
    if (!englishText)
        return {};
    return QCoreApplication::translate(context, englishText).toStdString();
}

// ---- idle and shutdown -------------------------------------------------------------------

void CORVAQtApp::SetWizardOpener(WizardOpener opener)
{
    std::lock_guard lock(Hooks().mutex);
    Hooks().wizard = std::move(opener);
}

bool CORVAQtApp::OnIdle(long)
{
    if (m_nFirstIdle != 1)
        return false;
    m_nFirstIdle = 0;
    if (!CheckDatabaseFolder())
        return false;
    // The wizard takes the first scan of the job only.
    if (m_JobRecord.m_ScanPaths.size() > 1)
        m_JobRecord.m_ScanPaths.erase(m_JobRecord.m_ScanPaths.begin() + 1, m_JobRecord.m_ScanPaths.end());
    if (m_JobRecord.m_ScanTypes.size() > 1)
        m_JobRecord.m_ScanTypes.erase(m_JobRecord.m_ScanTypes.begin() + 1, m_JobRecord.m_ScanTypes.end());
    if (m_pDoc) {
        m_pDoc->m_Order.Clear();
        m_pDoc->m_bChanged = 0;
    }
    WizardStart start;
    start.jobFile = true;
    OpenTrayWizard(start);
    return false;
}

void CORVAQtApp::OpenTrayWizard(const WizardStart& start)
{
    WizardOpener opener;
    {
        std::lock_guard lock(Hooks().mutex);
        opener = Hooks().wizard;
    }
    if (opener)
        opener(*this, start);
    else
        hooks::ReportNotInstalled("Wizard opener");
}

int CORVAQtApp::ExitInstance()
{
    if (!m_bInitialized || m_bExited)
        return 0;
    m_bExited = true;
    SaveSettings();
    SaveRecentFileList();
    platform::Profile().Flush();
    UnloadCatalogues();
    // Only this program's autosave goes; the lock is let go either way.
    if (!m_bKeepAutosave && !m_Settings.m_strArchivePath.empty())
        document::AutosaveLock::Instance().RemoveOwned(GetAutosavePath());
    document::AutosaveLock::Instance().Release();
    return 0;
}

void CORVAQtApp::SetAutosaveRestorer(AutosaveRestorer restorer)
{
    std::lock_guard lock(Hooks().mutex);
    Hooks().restorer = std::move(restorer);
}

void CORVAQtApp::AskAutosaveRecovery()
{
    const std::filesystem::path path = GetAutosavePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || !document::AutosaveLock::Instance().Owns(path))
        return;
    AutosaveRestorer restorer;
    {
        std::lock_guard lock(Hooks().mutex);
        restorer = Hooks().restorer;
    }
    if (!restorer)
        return;
    const std::string prompt = CCastIO().GetAutosaveInfo();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Autosave file found: %s; asking whether to load it\n", path.string().c_str());
    const std::optional<platform::MsgResult> answer = platform::Ui().Ask(prompt, platform::MsgButtons::YesNo);
    if (!answer) {
        // Nobody answered (the box was closed, or the program is ending, as
        // at logout): the file stays for the next start.
        if (m_pMonitor)
            m_pMonitor->LogFormat("Autosave recovery not answered; the file is kept: %s\n", path.string().c_str());
        return;
    }
    if (*answer == platform::MsgResult::No) {
        document::AutosaveLock::Instance().RemoveOwned(path);
        m_bKeepAutosave = false;
        return;
    }
    if (restorer(path) < 0) {
        platform::Ui().Message(GetString(resources::IDS_ERROR_LOADING_DATA, "Error loading data!"));
        return;
    }
    m_bKeepAutosave = false;
}

// ---- files --------------------------------------------------------------------------------

bool CORVAQtApp::ImportByExtension(const std::string& path, std::string& reason)
{
    CORVAImportData importer(false);
    if (importer.LoadFile(path))
        return true;
    // The importer logs its own reason, also for a file no reader took.
    reason = importer.GetLastError();
    if (reason.empty())
        reason = LogLoadFailure(path);
    return false;
}

std::string CORVAQtApp::LogLoadFailure(const std::string& path)
{
    const std::string reason = CORVAImportData::RefusalReason(path);
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->LogFormat("Import failed: %s\n", reason.c_str());
    CORVAApp::SetStatusText(reason, 0);
    return reason;
}

std::string CORVAQtApp::UnableToLoadText(const std::string& path, const std::string& reason) const
{
    std::string text = WithPath(GetString(resources::IDS_UNABLE_TO_LOAD, "Unable to load %s!"), path);
    if (!reason.empty())
        text += "\n" + reason;
    return text;
}

bool CORVAQtApp::LoadFileByName(const std::string& path)
{
    std::string reason;
    if (!ImportByExtension(path, reason)) {
        CloseSplash();
        platform::Ui().Message(UnableToLoadText(path, reason));
        return false;
    }
    if (!IsWorkspaceFile(path) && m_pMainFrame)
        m_pMainFrame->UpdateAllViews(0);
    return true;
}

bool CORVAQtApp::LoadDroppedFile(const std::string& path)
{
    std::string reason;
    if (ImportByExtension(path, reason))
        return true;
    platform::Ui().Message(UnableToLoadText(path, reason));
    return false;
}

void CORVAQtApp::LoadRecentFileList()
{
    m_RecentFiles.clear();
    for (size_t i = 1; i <= kRecentMax; ++i) {
        std::string path = platform::Profile().GetString(kRecentSection, "File" + std::to_string(i), "");
        if (!path.empty() && std::find(m_RecentFiles.begin(), m_RecentFiles.end(), path) == m_RecentFiles.end())
            m_RecentFiles.push_back(std::move(path));
    }
}

void CORVAQtApp::SaveRecentFileList()
{
    for (size_t i = 0; i < kRecentMax; ++i)
        platform::Profile().WriteString(kRecentSection, "File" + std::to_string(i + 1),
                                        i < m_RecentFiles.size() ? m_RecentFiles[i] : std::string());
}

void CORVAQtApp::AddRecentFile(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    const std::string entry = ec ? path : full.lexically_normal().string();
    m_RecentFiles.erase(std::remove(m_RecentFiles.begin(), m_RecentFiles.end(), entry), m_RecentFiles.end());
    m_RecentFiles.insert(m_RecentFiles.begin(), entry);
    if (m_RecentFiles.size() > kRecentMax)
        m_RecentFiles.resize(kRecentMax);
}

void CORVAQtApp::RemoveRecentFile(size_t index)
{
    if (index < m_RecentFiles.size())
        m_RecentFiles.erase(m_RecentFiles.begin() + static_cast<std::ptrdiff_t>(index));
}

void CORVAQtApp::OnOpenRecentFile(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_RecentFiles.size())
        return;
    const std::string path = m_RecentFiles[static_cast<size_t>(index)];
    std::string reason;
    if (ImportByExtension(path, reason)) {
        if (!IsWorkspaceFile(path) && m_pMainFrame)
            m_pMainFrame->UpdateAllViews(0);
        return;
    }
    std::string text = WithPath(GetString(resources::IDS_MRU_INVALID, "MRU-File %s no longer valid!"), path);
    if (!reason.empty())
        text += "\n" + reason;
    platform::Ui().Message(text);
    // The failed load left the list as it was: the entry is still at its place.
    auto it = std::find(m_RecentFiles.begin(), m_RecentFiles.end(), path);
    if (it != m_RecentFiles.end())
        m_RecentFiles.erase(it);
}

// ---- folder browser -------------------------------------------------------------------------

void CORVAQtApp::SetBrowseFolderHook(BrowseFolderHook hook)
{
    std::lock_guard lock(Hooks().mutex);
    Hooks().browse = std::move(hook);
}

bool CORVAQtApp::BrowseForFolder(std::string& path, const std::string& title)
{
    BrowseFolderHook hook;
    {
        std::lock_guard lock(Hooks().mutex);
        hook = Hooks().browse;
    }
    if (hook)
        return hook(path, title);
    const QString chosen =
        QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title), QString(),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return false;
    path = QFile::encodeName(chosen).toStdString();
    return true;
}

// ---- commands ---------------------------------------------------------------------------------

void CORVAQtApp::RegisterAppCommands()
{
    using namespace orvena::cmd;
    auto& t = m_appTarget;
    t.OnRange(
        ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE10, [this](int id) { OnOpenRecentFile(id - ID_FILE_MRU_FILE1); },
        [this](CmdUI& ui) {
            // While a tool runs the recent files are greyed; Exit stays.
            const size_t index = static_cast<size_t>(ui.id - ID_FILE_MRU_FILE1);
            ui.Enable(index < m_RecentFiles.size() && !(m_pDoc && m_pDoc->m_nBusy == 1));
        });
    t.On(ID_APP_ABOUT, [this] { OnAppAbout(); });
    t.On(ID_OPTIONS, [this] { OnAppOptions(); });
    t.On(ID_INTRAORAL_OPTIONS, [this] { OnIntraOralOptions(); });
    t.On(ID_QRX_OPTIONS, [this] { OnQRXOptions(); });
    t.On(ID_RIVIRO_OPTIONS, [this] { OnVelkorOptions(); });
    t.On(ID_WU_OPTIONS, [this] { OnWUOptions(); });
    t.On(ID_TOVAK_OPTIONS, [this] { OnTovakOptions(); });
    if (orvena::app::PrintSetupAvailable())
        t.On(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    t.On(
        ID_TOGGLE_OUTPUT_WINDOW, [this] { OnToggleOutputWindow(); },
        [](CmdUI& ui) { ui.SetCheck(GetMonitor()->GetOutputWindow() ? 1 : 0); });
    t.On(ID_FLUSH_LOG, [] { GetMonitor()->FlushLog(); });
    t.On(ID_TOGGLE_INVERSE, [this] { OnToggleInverse(); });
    t.On(ID_TOGGLE_NORMALS, [this] { OnToggleNormals(); });
    t.On(ID_APP_EXIT, [this] {
        if (m_pMainFrame)
            m_pMainFrame->close();
    });
}

void CORVAQtApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainFrame.get());
    dlg.DoModal();
}

void CORVAQtApp::OnAppOptions()
{
    COptionDlg dlg(this, m_pMainFrame.get());
    dlg.DoModal();
}

// The intraoral settings record in and, on OK, back; the profile is not written.
void CORVAQtApp::OnIntraOralOptions() { scanners::RunIntraOralOptions(m_Settings.m_IntraOral); }

// The range-scan settings in and, on OK, every field back; the profile is not written.
void CORVAQtApp::OnQRXOptions() { scanners::RunQRXOptions(m_Settings.m_QRX); }

// The nine Velkor settings in and, on OK, all nine back; the profile is not written.
void CORVAQtApp::OnVelkorOptions() { scanners::RunVelkorOptions(m_Settings.m_RivIRO); }

// The thirteen out-of-core settings in and, on OK, back with the check boxes
// turned into their flags; the profile is not written.
void CORVAQtApp::OnWUOptions() { scanners::RunWUOptions(m_Settings.m_WU); }

// The four crown-and-bridge options in and, on OK, back; the profile is not written.
void CORVAQtApp::OnTovakOptions() { restorations::RunTovakOptions(m_Settings.m_Tovak); }

void CORVAQtApp::OnFilePrintSetup() { orvena::app::RunPrintSetup(m_pMainFrame.get()); }

void CORVAQtApp::OnToggleOutputWindow()
{
    CORVAMonitor* monitor = GetMonitor();
    if (monitor->GetOutputWindow())
        monitor->CloseOutputWindow();
    else
        monitor->OpenOutputWindow();
}

void CORVAQtApp::OnToggleInverse()
{
    m_Settings.m_nInverse = m_Settings.m_nInverse == 1 ? 0 : 1;
    if (m_pMainFrame)
        m_pMainFrame->UpdateAllViews(1);
}

void CORVAQtApp::OnToggleNormals()
{
    if (!m_pDoc)
        return;
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext()) {
        o->m_cDrawFlags = static_cast<uint8_t>(o->m_cDrawFlags ^ 8u);
        if (o->GetKind() == kindPtCloud)
            GetMonitor()->LogFormat("%s: %d\n", o->GetName().c_str(),
                                    static_cast<CObjPtCloud*>(o)->m_bHasNormals ? 1 : 0);
    }
    if (m_pMainFrame)
        m_pMainFrame->UpdateAllViews(1);
}
