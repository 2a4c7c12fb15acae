#pragma once
// Every process-wide slot through which an upper library hands a lower one
// what it cannot name itself. Each slot is declared next to the types it
// uses (the core cannot name a Qt widget or the Qt application); this list
// says where it is declared, who fills it and when, and what happens while it
// is empty. A slot used while empty writes "<name>: not installed" to the log
// through ReportNotInstalled, unless its empty state is a complete default of
// its own (marked "default").
//
// core
// - "Document provider": CORVAAfxObject::SetProvider (core/CORVAAfxObject.h). Filled by
//   CORVAQtApp::InitInstance (app/CORVAQtApp.cpp) once the document exists, emptied by ~CORVAQtApp; tests
//   use CORVAAfxObject::ScopedOverride instead. Empty: the record captured on first use holds no document
//   and no view, so commands that need a document do nothing; logged once, at that capture.
// - "Document busy flag": CORVADocumentHooks::setBusy (core/CORVADocumentHooks.h). Filled by every
//   CORVADoc constructor (objects/document/CORVADoc.cpp). Empty: a timer-driven job cannot mark its
//   document busy; logged when a document is given.
// - Current application: CORVAApp::SetCurrent (core/CORVAApp.h). CORVAQtApp::InitInstance, emptied by
//   ~CORVAQtApp. Default: a headless application of the process.
// - "Order index maintenance": CORVAApp::SetOrderIndexMaintenance (core/CORVAApp.h). Filled by
//   orvena::app::InstallOrderIO (app/OrderIO.cpp, called by main) with CCastIO::UpgradeOrderIndex;
//   tests without the order I/O leave it empty. Empty: CheckDatabaseFolder leaves the order index as
//   it is.
// - "Implant library reader", "Material library reader": CORVAApp::SetLibraryReaders (core/CORVAApp.h).
//   Filled by orvena::app::InstallOrderIO with CCastIO::LoadImplantLibrary and
//   CCastIO::LoadMaterialLibrary. Empty: LoadImplantLibrary and LoadMaterialLibrary find the file
//   but leave the table empty.
// - "Histogram window factory": CFloatHistogram::SetWindowFactory (core/CFloatHistogram.h). Filled by
//   orvena::dialogs::RegisterToolPanels (dialogs/CToolPanel.h, called by CORVAQtApp::InitInstance) with
//   CShowHistogramWnd::MakeForHistogram; tests install doubles. Empty: ShowWindow, ShowAreas and
//   ShowAreasByWidth open no window, nor does CFloatHistogram::MakeWindow
//   (CORVAMultiMatching::ShowConvergenceHistograms, registration/matching).
//
// platform
// - Platform services: orvena::platform::InstallServices (platform/Services.h). CORVAQtApp::InitInstance
//   (an early profile and message boxes, then InstallQtServices in CORVAQtApp::InstallServices,
//   platform_qt/QtServices.cpp); tests use orvena::platform::testing::TestServices. Default: the headless
//   services of platform/DefaultServices.cpp.
//
// objects
// - Decimation slab fault: CORVAMeshDecimation::SetSlabFaultForTests (objects/CORVAMeshDecimation.h).
//   Tests only (fault injection into one slab of the reduction). Default: none.
// - Tool windows: CInteractionDlg::SetWindowFactory and SetDeleteHook (objects/document/CInteractionDlg.h).
//   Filled by orvena::dialogs::RegisterToolPanels (dialogs/CToolPanel.h, called by CORVAQtApp::InitInstance)
//   with the tools' Qt panels and a deletion deferred to the event loop. Default: every tool gets the
//   headless window, and a finished tool is deleted at once.
// - GL context key: orvena::objects::SetGLContextKeyProvider (objects/GLContextKey.h). Nothing fills it.
//   Default: the current EGL, then GLX context of the process.
// - Mesh loop threads: orvena::objects::SetMeshLoopThreadOverride (objects/MeshObjectUtils.h). Tests only.
//   Default: one thread per processor.
// - "Cone mesher": CObjCone::SetMeshBuilder (objects/CObjCone.h). Filled by orvena::mesh::RegisterConeMesher
//   (mesh/topology/ConeMesher.h, called by CORVAQtApp::InitInstance) with CORVAMeshFunc::MeshPolylines; the mesh
//   tests install the same. Empty: CObjCone::BuildMesh leaves the mesh empty and returns -1.
//
// pointcloud
// - "Grid index assigner": CORVAPixelArray::SetGridIndexAssigner (pointcloud/CORVAPixelArray.h). Filled
//   by CORVAQtApp::InitInstance with CORVAMeshPoints::AssignGridIndices (mesh/meshing/CORVAMeshPoints.h),
//   restored by ~CORVAQtApp; the mesh tests install the same in their global environment, the
//   point-cloud tests install stand-ins. Empty: BuildFromCloud fails for an unordered cloud.
// - "Confidence display": CORVAScanSimulation::SetConfidenceDisplay (pointcloud/CORVAScanSimulation.h). Filled
//   by orvena::analysis::RegisterValueDisplay (analysis/curves/CurvatureCommands.h, called by
//   CORVAQtApp::InitInstance) with the per-point value display CDisplayConfValDlg (shown, the clouds as its
//   object list), which "Command 33566" opens; tests install the same or stand-ins. Empty:
//   DisplayConfidenceValues gathers the values and opens nothing.
// - LOP loop fault: CORVAPtCloudFunc::SetLOPFaultForTests (pointcloud/CORVAPtCloudFunc.h). Tests only (an
//   exception thrown into one body of the LOP filter's loops). Default: none.
//
// mesh
// - "Edge path finder": orvena::mesh::SetEdgePathFinderFactory (mesh/meshing/EdgePathFinder.h). Filled by
//   orvena::analysis::RegisterEdgePathFinder (analysis/curves/EdgePathFinderRegistration.h, called by
//   CORVAQtApp::InitInstance) with the edge-node search CORVACalcAStarEC; the analysis tests install the
//   same. Empty: a segment of CORVAClipMesh::ProjectPolylineOntoMesh that no plane section joins stays
//   a gap in the projected chain.
// - "Vertex path finder": orvena::mesh::SetVertexPathFinderFactory (mesh/meshing/EdgePathFinder.h). Filled by
//   orvena::analysis::RegisterVertexPathFinder (analysis/curves/EdgePathFinderRegistration.h, called by
//   CORVAQtApp::InitInstance) with the vertex search CORVACalcAStar; tests that clip install the same.
//   Empty: the routines that join curve points by vertex paths fail (-1) and log that no finder is installed.
//
// document
// - "File host": orvena::document::InstallFileHost (document/FileHost.h). CORVAQtApp::InitInstance,
//   restored by ~CORVAQtApp. Empty: the file dialogs start where the platform chooses, and no folder or
//   recent file is remembered.
// - "Value display": orvena::document::SetValueDisplayHook (document/DocumentHooks.h). Filled by
//   orvena::analysis::RegisterValueDisplay (analysis/curves/CurvatureCommands.h, called by
//   CORVAQtApp::InitInstance) with the per-point value display CDisplayConfValDlg; tests install the same
//   or stand-ins. Empty: CORVADoc::ShowBrightness sets the tags and opens nothing.
// - "Bridge case loader": orvena::document::SetGlueCaseLoader (document/GlueCaseImport.h). Filled by
//   orvena::restorations::InstallGlueCaseImport (restorations/crownbridge/GlueCaseImport.h, called by
//   CORVAQtApp::InitInstance) with CTovak_GlueTool::LoadCaseFile; the restorations tests install the same.
//   Empty: CORVAImportData::ImportGlueCaseFile adds nothing and fails with the slot's reason.
// - "Open Order dialog": CCastOpenOrderDlg::SetRunner (document/CCastOpenOrderDlg.h). Filled by
//   orvena::app::InstallOrderIO with the window CCastOpenOrderPanel (app/CCastOpenOrderPanel.h);
//   tests install scripted runners. Empty: the dialog ends with Cancel at once, so Open Order
//   empties the document and loads nothing.
// - "Command <id>": CORVADispatcher::Bind (document/CORVADispatcher.h), one case per command id with its
//   record. The document's own cases are bound from the start; the libraries above bind theirs at start-up
//   (CORVADispatcher::CheckBindings reports an id bound not once). Empty: the command only updates the views.
// - "Point-normal triangulation": orvena::document::SetPointNormalTriangulator (document/MeshPointNormals.h).
//   Filled by orvena::registration::InstallPointNormalTriangulation (registration/matchlib/
//   PointNormalTriangulation.h, called by CORVAQtApp::InitInstance) with the matching library's
//   CKP_Triangulation::Triangulate; the document tests install recording stand-ins, the registration tests
//   the same as the program. Empty: "Mesh Points Using Normals" reads the normal file and asks its
//   parameters, then reports the slot and creates nothing.
// - "Plane construction", "Greyvalue profile": CEditOneIntersectDlg::SetPlaneConstructor and
//   SetGreyValueProfile (document/CEditOneIntersectDlg.h). The plane construction is filled by
//   orvena::modelling::InstallPlaneConstructor (see modelling below); the grey-value profile by
//   orvena::ct::RegisterImageStackDispatch (ct/stack/ImageStackCommands.h), called by CORVAQtApp::InitInstance,
//   with CObjCTImageStack::ShowGreyValueProfile; tests install recording stand-ins.
//   Empty: the section tool closes after the second press having opened nothing in modes 1 and 2, and logs
//   the slot. Mode 3 runs the slicer's parameter step (CORVASlicing::OpenSliceAtPlane), whose slicing tool
//   comes through the "Slicing tool" slot.
// - "Commands 32908, 32898, 33099, 33232, 33600" ("Move Points", "Cross Section", "Slice Objects",
//   "Greyvalue profile", "Adjust Gingiva Pressure"): bound by orvena::document::RegisterPointToolDispatch
//   (document/PointToolCommands.h), called by CORVAQtApp::InitInstance.
//
// mesh (continued)
// - "Region offset": orvena::mesh::SetRegionOffsetFunction (mesh/topology/RegionOffset.h). Filled by
//   orvena::volume::RegisterRegionOffset (volume/booleans/RegionOffsetRegistration.h, called by
//   CORVAQtApp::InitInstance) with CORVAOffsetParallel::OffsetMesh; the volume tests install the same, the
//   mesh tests install stand-ins. Empty: CORVAMeshFunc::OffsetRegionPatch fails, so RemoveConcaveAreas
//   fails at its first region.
// - "Vertex curvature": orvena::mesh::SetVertexCurvatureFunction (mesh/resolution/VertexCurvature.h). Filled by
//   orvena::analysis::RegisterCurvatureCommands (analysis/curves/CurvatureCommands.h, called by
//   CORVAQtApp::InitInstance) with CORVACurvatures::ComputeVertexCurvatures. Empty:
//   CORVASmoother::SmoothHighCurvatureVertices fails with -1 and logs that it has no estimate.
//
// mesh (patch stitching)
// - "Out-of-core matching", "Out-of-core merge": orvena::mesh::SetOutOfCoreMerging (mesh/repair/OutOfCoreMerging.h).
//   No library fills them (meant for CWU_Main::ExecuteMatching and CWU_Main::MergeFilterSample of the
//   out-of-core scan merging module); tests and the stitching benchmark install stand-ins. Empty:
//   "Stich Patches" (33552) fails with "Stitching failed!" and adds nothing.
//
// mesh (slice meshing)
// - "Slice prep-line finder": orvena::mesh::SetSlicePrepLineFinderFactory (mesh/meshing/SlicePrepLineFinder.h).
//   Filled by orvena::registration::RegisterPrepLineFinder (registration/features/PrepLineFinderCommands.h,
//   called by CORVAQtApp::InitInstance) with a finder over CKP_PrepLineFinder::FindPrepLineAndSlices; tests
//   install scripted finders or that one. Empty: "Mesh Slices" (32935) tells the user that the finder is
//   missing and adds nothing.
// - "Prep-line point tool": CStructuredTriangulation::SetPointToolOpener (mesh/meshing/CStructuredTriangulation.h).
//   Filled by orvena::analysis::RegisterMovePLTools (analysis/curves/MovePLCommands.cpp, called by
//   CORVAQtApp::InitInstance) with CMovePLPointDlg, which takes over the triangulator; tests install
//   scripted tools or that one. Empty: "Mesh Slices" adds its triangle cloud and deletes the
//   triangulator, so no correction follows.
//
// mesh (cross sections)
// - "Slicing tool": CORVASlicing::SetSlicingToolOpener (mesh/meshing/CORVASlicing.h). Filled by
//   orvena::analysis::RegisterSlicingTool (analysis/inspection/CAnaSliceObjDlg.h, called by
//   CORVAQtApp::InitInstance) with CAnaSliceObjDlg, which slices when it opens; the analysis tests install
//   the same, the mesh tests recording stand-ins. Empty: CORVASlicing::OpenSliceAtPlane asks its parameters
//   ("Slice Objects"), then logs the slot and opens nothing.
//
// analysis
// - "Commands 33127, 33142, 33243" (the stump detection's debug view, undercut display and black-tracking debug
//   view): bound by orvena::analysis::RegisterPrepLineDispatch (analysis/curves/PrepLineCommands.h), called by
//   CORVAQtApp::InitInstance.
// - "Commands 33200, 33201" (the inlay detection on radial sections, debug view and plain run): bound by
//   orvena::analysis::RegisterPrepLineDispatch.
// - "Command 33314", "Command 32989", "Command 32959": bound by orvena::analysis::RegisterCurvatureCommands.
// - "Curve follow-up <type>": CPreplineDlg::SetFollowUpTool (analysis/curves/CPreplineDlg.h), one slot per curve
//   type, all filled by CORVAQtApp::InitInstance through the tray library: types 9 and 13 (the retention
//   offset and the retention beads) by RegisterCastRetentionFollowUps (tray/core/CCastRetentionOffsetDlg.h),
//   types 17 and 18 (the tray wizard's retention and hole areas) by
//   CCastRetentionAreaDlg::RegisterRetentionAreaTool (tray/core/CCastRetentionAreaDlg.h), type 19 (the bite
//   rim) by CKerbixBiteRimDlg::RegisterBiteRimTool (tray/wizard/CKerbixBiteRimDlg.h); the other types are
//   meant for the cast and telescopic tools that follow a curve. Default: after Accept no tool opens and the caller hears OnChildToolEnded(type, accepted),
//   as for a type without follow-up.
// - "Cast cut": CPreplineDlg::SetCastCutHook (analysis/curves/CPreplineDlg.h). Filled by
//   CCastFinCut::RegisterCastCutHook (restorations/cast/CCastFinCut.h, called by CORVAQtApp::InitInstance):
//   type 12 cuts the construction along the line, type 14 reduces it inside the line. Empty: Accept of
//   those types changes nothing.
// - "Command 33197" ("Find Base" on inlay clouds and meshes): bound by the same
//   orvena::analysis::RegisterPrepLineDispatch.
// - "Principal curvature computer": CPrincCurvDlg::SetCurvatureFunction (document/CPrincCurvDlg.h). Filled
//   by orvena::analysis::RegisterPrincipalCurvatureTool (analysis/curves/PrincCurvatureTool.h, called by
//   CORVAQtApp::InitInstance) with CORVAPrincCurvature, which also binds "Command 32985". Empty: every pick
//   of the tool reports "curvature calculation failed".
//
// volume
// - "Modelling tool": CORVADualContour::SetModellingToolOpener (volume/grids/CORVADualContour.h). Filled by
//   orvena::modelling::RegisterWaxToolDispatch (modelling/WaxToolCommands.h, called by CORVAQtApp::InitInstance)
//   with the cast wax-layer tool, which also binds "Command 33648" and "Command 33691". Empty: OpenModellingTool
//   makes its checks and shows their messages, then opens nothing.
// - "Command 33583" ("Remeshing"): bound by orvena::volume::RegisterVolumeDispatch (volume/booleans/VolumeCommands.h),
//   called by CORVAQtApp::InitInstance.
// - "Command 32885" ("Mesh Cloud", implicit-surface meshing): bound by the same
//   orvena::volume::RegisterVolumeDispatch.
// - Intersection loop fault: CORVAIntersection::SetLoopFaultForTests (volume/booleans/CORVAIntersection.h). Tests
//   only (an exception thrown into one iteration of a parallel loop). Default: none.
//
// registration
// - "Prep-line finder": CORVAFeatureDetection::SetPrepLineFinder (registration/features/CORVAFeatureDetection.h).
//   Filled by orvena::registration::RegisterPrepLineFinder (registration/features/PrepLineFinderCommands.h,
//   called by CORVAQtApp::InitInstance) with CKP_PrepLineFinder::FindPrepLine; the same call binds
//   "Detect Prepline" (32906) to CORVAFeatureDetection::DetectPrepline on each selected object. Tests
//   install stand-ins or that one. Empty: DetectPrepline opens no dialog and changes nothing.
// - "Sharp-edge detection tool", "Sharp-edges tool": CORVAFeatureDetection::SetSharpEdgeTools (same header).
//   The detection tool is filled by orvena::registration::RegisterSharpEdgeTools
//   (registration/features/SharpEdgeTools.h, called by CORVAQtApp::InitInstance) with
//   CSharpEdgeDetectionDlg and CSharpEdgesDlg. Tests install recording stand-ins. Empty: DetectSharpEdges
//   and ShowSharpEdgesTool open nothing.
// - "Wall-thickness calculator": orvena::registration::SetWallThicknessFactory
//   (registration/features/WallThickness.h). Filled by orvena::registration::InstallCurvatureWallThickness
//   (registration/features/CurvatureWallThickness.h, called by CORVAQtApp::InitInstance) with the curvature
//   library's CCalcWallThickness; tests install it or recording stand-ins. Empty: "Analyse Wallthickness"
//   (CWallThicknessDlg) computes nothing and stays at its first state.
// - "Sharp-edge detector": orvena::registration::SetSharpEdgeDetectorFactory
//   (registration/features/SharpEdgeDetector.h). Filled by orvena::registration::InstallCurvatureSharpEdgeDetector
//   (registration/features/CurvatureSharpEdgeDetector.h, called by CORVAQtApp::InitInstance) with the curvature
//   library's CORVASharpEdgeDetection; tests install it or recording stand-ins. Empty: "Sharp edges" (32971)
//   opens no tool.
// - "Command 32971" ("Sharp edges"): bound by orvena::registration::RegisterSharpEdgeTools.
// - "Command 33273" ("Interactive Transformation"): bound by
//   orvena::registration::RegisterInteractiveTransformation (registration/alignment/AlignmentToolCommand.h),
//   called by CORVAQtApp::InitInstance.
// - "Commands 33066, 33072, 33217" ("Single Pick", "Best Fit", "Inspection"): bound by
//   orvena::registration::RegisterRegistrationTools (registration/tools/RegistrationToolCommands.h),
//   called by CORVAQtApp::InitInstance.
// - "Alignment side views": CAlignInteractiveDlg::SetSideViewSwitch (registration/alignment/CAlignInteractiveDlg.h)
//   and CCastInsertionDirDlg::SetSideViewSwitch (tray/wizard/CCastInsertionDirDlg.h). Both filled by
//   CORVAQtApp::InitInstance with CMainFrame::ShowSideViews and HideSideViews; tests install recording
//   stand-ins. Default: the interactive alignment tool and the insertion-direction step run with the side
//   views as they are.
// - "Point-pair pre-registration dialog": CPreRegPtsDlg::SetRunner (registration/alignment/CPreRegPtsDlg.h).
//   Filled by orvena::dialogs::RegisterPreRegPtsPanel (dialogs/CPreRegPtsPanel.h, called by
//   CORVAQtApp::InitInstance) with the window CPreRegPtsPanel; tests install scripted runners. Empty:
//   DoModal ends with Cancel at once, so the pre-registration by picked points moves nothing.
// - "Older cloud matcher": CPointCloudMatchDlg::SetMatcher (registration/alignment/CPointCloudMatchDlg.h).
//   Filled by orvena::registration::InstallPointCloudMatcher (registration/alignment/
//   PointCloudMatcherInstall.h, called by CORVAQtApp::InitInstance) with CKP_PointCloudMatcher::MatchClouds
//   of the matching library (nothing opens the dialog); tests install doubles too. Empty: OK logs and runs
//   nothing.
//
// tray
// - "Point-value view": CORVACalcFissure::SetPointValueView (tray/core/CORVACalcFissure.h), the display that
//   CORVACalcFissure::ShowPointValues opens on its value cloud. Filled by
//   orvena::scanners::RegisterConfidenceCommands (scanners/range/ConfidenceCommands.h, called by
//   CORVAQtApp::InitInstance) with the range-scan module's CQRXConfValDisplayDlg, which also binds
//   "Command 33155" and "Command 33190"; tests install the same or recording stand-ins. Empty:
//   ShowPointValues adds its cloud and hides the other objects, then logs the slot and opens nothing.
// - Undercut analysis of the tray steps: CORVAKerbixCore::SetUndercutAnalysisForTests
//   (tray/core/CORVAKerbixCore.h). Tests only (scripted analyser results). Default: the analyser
//   CORVAUndercuts, one per call.
// - "Commands 33540, 33594" ("Align Implant", "Create Emergence Profile"): bound by
//   orvena::tray::RegisterAlignImplantCommands (tray/core/AlignImplantCommands.h), called by
//   CORVAQtApp::InitInstance.
//
// platform_qt
// - Dialog factories: orvena::ui::RegisterDialog (platform_qt/DialogRegistry.h), one slot per template
//   id. RegisterStandardDialogs, called by the QtUi constructor (platform_qt/QtUi.cpp). Default: the
//   generic dialog of the model.
//   Template 371 ("Mesh Cloud"): orvena::dialogs::RegisterMeshOrgForm (dialogs/CMeshOrgForm.h), called
//   by CORVAQtApp::InitInstance; without it the model gets the generic dialog.
//   Template 298 ("Fit Cylinder"): orvena::dialogs::RegisterFCRadSegForm (dialogs/CFCRadSegForm.h), called
//   by CORVAQtApp::InitInstance; without it the model gets the generic dialog.
//   Template 203 ("Detect Prepline"): orvena::dialogs::RegisterDetectPreplineForm (dialogs/CDetectPreplineForm.h),
//   called by CORVAQtApp::InitInstance; without it the model gets the generic dialog.
//   Template 230 ("Mesh Unstructured Points"): orvena::dialogs::RegisterTriangulationMSTForm
//   (dialogs/CTriangulationMSTForm.h), called by CORVAQtApp::InitInstance; without it the model gets the
//   generic dialog.
//   Templates 337 ("Remove Outliers"), 350 ("Space Sampling") and 443 ("LOP Filter"):
//   orvena::dialogs::RegisterPointCloudParamForms (dialogs/CPointCloudParamForms.h), called by
//   CORVAQtApp::InitInstance; without it the models get the generic dialog.
//   Template 335 ("BLQ Rotate"): orvena::dialogs::RegisterEditRotateBlqForm (dialogs/CEditRotateBlqForm.h),
//   called by CORVAQtApp::InitInstance; without it the model gets the generic dialog.
//   Templates 289 ("Build 2D Pointcloud"), 287 ("Image Parameters"), 288 ("Build 3D Pointcloud"), 290 and 380 ("Build 3D Mesh"), 361 ("Re-Sample
//   Voxelmodel") and 446 ("File Types"): orvena::dialogs::RegisterImageStackForms (dialogs/CImageStackForms.h), called by
//   CORVAQtApp::InitInstance; without it the models get the generic dialog.
//   Templates 187 ("Fitting Surface...") and 188 ("Fit Bezier Patch..."): orvena::dialogs::RegisterFitSurfaceForms
//   (dialogs/CFitSurfaceForms.h), called by CORVAQtApp::InitInstance; without it the models get the generic
//   dialog.
//   Template 338 ("Slice Objects"): orvena::dialogs::RegisterAnaSliceObjParamForm (dialogs/CAnaSliceObjParamForm.h),
//   called by CORVAQtApp::InitInstance; without it the model gets the generic dialog.
// - Main window: orvena::ui::DialogBase::SetMainWindow (platform_qt/DialogBase.h). InstallQtServices
//   (platform_qt/QtServices.cpp). Default: dialogs without a parent window.
// - "Active view lookup": orvena::ui::DialogBase::SetActiveViewLookup (platform_qt/DialogBase.h).
//   CORVAQtApp::InitInstance, emptied by ~CORVAQtApp; tests install their own view. Empty: dialogs find
//   no active view to dock to or to draw in.
// - "Icon lookup": CIconButton::SetIconLookup (platform_qt/CIconButton.h). No library fills it (meant
//   for the resources). Empty: buttons draw only the icons set on them directly; logged
//   once per process, as buttons ask at every paint.
//
// app
// - "Autosave restorer": CORVAQtApp::SetAutosaveRestorer (app/CORVAQtApp.h). Filled by
//   orvena::app::InstallOrderIO with CCastIO::LoadOrder of the autosave file; tests install
//   stand-ins. Empty: no recovery is offered and the autosave file is kept.
// - "Wizard opener": CORVAQtApp::SetWizardOpener (app/CORVAQtApp.h), with the start step and the
//   exported flag; the Qt-free document reaches it through CORVAApp::OpenTrayWizard. Filled by
//   orvena::app::InstallTrayWizard (app/TrayWizard.h), called by main, with OpenKerbixWizard
//   (tray/wizard/CKerbixWizardDlg.h). Empty: the first idle prepares the document, New Order
//   empties it and Open Order loads the order, and no wizard opens.
// - Folder browser: CORVAQtApp::SetBrowseFolderHook (app/CORVAQtApp.h). Tests only. Default: the
//   platform's folder dialog.
//
// analysis (point information)
// - "Stack read-out": CEditPointInfoDlg::SetStackReadout (analysis/inspection/CEditPointInfoDlg.h), the grey
//   and absolute value of a CT image stack's pixel for "Point Info" and "Voxel Info" (32928, 33231, bound by
//   orvena::analysis::RegisterMeasuringToolDispatch). Filled by orvena::ct::RegisterImageStackDispatch
//   (ct/stack/ImageStackCommands.h), called by CORVAQtApp::InitInstance, with the stack's GetGreyValue and
//   GetAbsoluteValue; tests install recording read-outs. Default: a pick on a stack (kind 14) shows nothing
//   and logs nothing.
// modelling
// - "Modelling dialogs": orvena::modelling::SetModellingDialogOpeners (modelling/ModellingDialogOpeners.h),
//   the openers of the 2D and the 3D modelling dialog after OK of the modelling parameter dialog. Filled by
//   orvena::modelling::RegisterModellingDialogs (modelling/ModellingDialogs.h, called by
//   CORVAQtApp::InitInstance); tests install stand-ins. Empty: OK of the parameter dialog
//   opens no tool.
// - "Plane construction" (see document above) is filled at start-up by
//   orvena::modelling::InstallPlaneConstructor (modelling/CORVAConstruct.h): mode 1 of the section tool builds
//   the plane through CORVAConstruct::ConstructPlane.
// ct
// - "Command 33323" ("Optimize Contour"): bound by orvena::ct::RegisterContourDispatch
//   (ct/contour/ContourCommands.h), called by CORVAQtApp::InitInstance.
//   Template 407 ("Optimize Contour"): orvena::dialogs::RegisterCTContourForm (dialogs/CCTContourForm.h),
//   called by CORVAQtApp::InitInstance; without it the model gets the generic dialog.
// - Vertex fault: CORVACTContour::SetVertexFaultForTests (ct/contour/CORVACTContour.h). Tests only (an
//   exception thrown into one vertex of the contour pass's parallel loop). Default: none.
// - "Command 32879", "Command 32880", "Command 32984", "Command 33172", "Command 33227", "Command 33230"
//   (the CT tools on image stacks): bound by orvena::ct::RegisterCTToolCommands (ct/tools/CTToolCommands.h),
//   called by CORVAQtApp::InitInstance.

#include <string>

namespace orvena::hooks {

// Logs "<name>: not installed" through the program's monitor.
void ReportNotInstalled(const std::string& name);
// The same, only the first time for that name in the process (for slots asked at every paint).
void ReportNotInstalledOnce(const std::string& name);

}   // namespace orvena::hooks
