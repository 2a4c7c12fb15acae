#pragma once
// Command ids of the document's menu, tool-bar and accelerator commands and of
// the commands the dispatcher runs on a stored selection. The numbers are the
// program's own (menu 128, accelerator table 128, string table prompts).

namespace orvena::document::cmd {

// ---- object and display commands -------------------------------------------
constexpr int Undo = 57643;
constexpr int DeleteObjects = 32827;
constexpr int ObjectInfo = 32825;
constexpr int PointDistance3D = 32926;
constexpr int PointDistance2D = 33500;
constexpr int SetRotationPoint = 32909;
constexpr int RectangularZoom = 32910;
constexpr int MosaicMeshes = 33049;
constexpr int MosaicObjects = 33488;
constexpr int ShowObjects = 33042;
constexpr int HideObjects = 33043;
constexpr int ToggleShowHide = 33069;
constexpr int MeshesAsPoints = 33050;
constexpr int MeshesWireframe = 33051;
constexpr int MeshesFlatShaded = 33054;
constexpr int MeshesGouraudShaded = 33055;
constexpr int MeshesTransparent = 33056;
constexpr int MeshesFlatWireframe = 33215;
constexpr int ObjectsAsPoints = 33490;
constexpr int ObjectsWireframe = 33491;
constexpr int ObjectsFlatShaded = 33492;
constexpr int ObjectsSmoothShaded = 33493;
constexpr int ObjectsTransparent = 33494;
constexpr int ObjectsShadedWireframe = 33495;
constexpr int ObjectColor = 33067;
constexpr int ObjectPixelSize = 33068;
constexpr int DrawGrid = 33479;
constexpr int AddControlPoints = 33660;
constexpr int MaterialThickness = 33662;
constexpr int ToggleWaxLayer = 33708;
constexpr int ToggleModel = 33711;
constexpr int ToggleBasis = 33714;
constexpr int ToggleOcclusalPlane = 33717;
constexpr int ToggleImplantCylinders = 33740;

// ---- order and file commands -----------------------------------------------
constexpr int NewOrder = 33621;
constexpr int OpenOrder = 33615;
constexpr int ClearAllObjects = 32900;
constexpr int ExportObject = 33645;
constexpr int UpdateLibraries = 33738;
constexpr int Customizing = 33718;
constexpr int Materials = 33719;
constexpr int Import = 32870;
constexpr int OpenWorkspace = 32809;
constexpr int AddWorkspace = 33181;
constexpr int SaveWorkspace = 32810;

// ---- object information dialog context menu (menu 364) ---------------------
constexpr int InfoColor = 33182;
constexpr int InfoPixelSize = 33183;
constexpr int InfoRename = 33184;

// ---- dispatcher-only ids (tools and mesh functions on a selection) ---------
constexpr int PickingTest = 33453;
constexpr int TriangleInformation = 32930;
constexpr int PrincipalCurvature = 32985;
// Section curvatures and normalised vertex heights of a mesh, both shown as a
// colour map ("Curvature Plot").
constexpr int CurvaturePlot = 33314;
constexpr int VertexHeights = 32989;
constexpr int DisplayFlags = 33353;
// The interactive transform tools on the selection: "Rotate", "Scale", "Translate".
constexpr int Rotate = 32927;
constexpr int Scale = 32921;
constexpr int Translate = 32911;
constexpr int ClearSingleVertexConnections = 33258;
constexpr int SplitMeshes = 32970;
constexpr int InvertNormals = 32986;
constexpr int MergeMeshes = 33074;
constexpr int StitchMeshes = 33320;
constexpr int AlignNormals = 33275;
constexpr int RemoveMultiEdges = 33548;
constexpr int RemoveSmallParts = 33445;
constexpr int MeshingDelaunay = 33604;
// Caps every selected closed polygon with triangles ("Mesh Polygon").
constexpr int MeshPolygon = 33340;
constexpr int RemoveDegenerateTriangles = 33112;
constexpr int CorrectFoldOvers = 33538;
constexpr int MakeDensePointcloud = 32920;
constexpr int SampleMesh = 33191;
constexpr int SampleMeshUmbrella = 33315;
constexpr int ClipMesh = 33249;
constexpr int FillSmallHoles = 33434;
// Closes the holes up to an area of every selected mesh into a new mesh.
constexpr int FillHolesAutomated = 33279;
// "Fill Holes Manual": asks for the mesh and the boundary of one hole
// ("Select Boundaries"), then opens the manual hole filling tool.
constexpr int FillHolesManual = 33433;
constexpr int RepairMesh = 33550;
// Swaps diagonals of the selected meshes until their inner edges are legal ("Delaunay").
constexpr int Delaunay = 33557;
constexpr int OffsetPolylineOnMesh = 33449;
constexpr int IntersectMeshWithLines = 33524;
// Every selected cloud ordered along its curve into a polyline ("Sort").
constexpr int SortPoints = 32905;
// The preparation line of every selected point cloud ("Detect Prepline"):
// adds the part above it as "Cut" and the line as "Prepline".
constexpr int DetectPrepline = 32906;
constexpr int FitSplineCurve = 33593;
// Ordered scanner clouds: "Mesh Pixelarray" and "Preprocess Pixelarray".
constexpr int MeshPixelArray = 33105;
constexpr int PreprocessPixelArray = 33106;
// Turns the active view to look along the first selected primitive's axis.
constexpr int AlignView = 33114;
// Smoothing spline of every selected cloud to a tolerance ("Fit spline curve").
constexpr int FitToleranceSplineCurve = 32878;
// Least-squares primitives of every selected cloud ("Fit Object").
constexpr int FitCylinder = 32837;
constexpr int FitSphere = 32857;
constexpr int FitCircle = 32866;
constexpr int FitCone = 32924;
// Near-parallel straight lines in every selected cloud ("Detect Line", template 409).
constexpr int DetectLines = 33337;
// A cylinder, a plane or a sphere grown from every picked point (the picking
// detection tool, template 285, in mode 1, 2 or 3).
constexpr int PickCylinder = 32964;
constexpr int PickPlane = 33101;
constexpr int PickSphere = 33103;
// A cylinder fitted to the points beside each chosen nominal cylinder (the
// nominal cylinder tool, template 286); the cylinders are chosen first.
constexpr int NominalCylinder = 32963;
// Min-max primitives of every selected cloud ("Fit Object", template 384).
constexpr int MinMaxCircle = 32968;
constexpr int MinMaxLine = 33264;
constexpr int MinMaxPlane = 33265;
constexpr int MinMaxSphere = 33266;
constexpr int MinMaxLine3D = 33270;
constexpr int MinMaxCylinder = 33242;
constexpr int MinMaxCone = 33267;
// One primitive or curve per selected object, added beside it (CORVAFitElements).
constexpr int FitPlane = 32838;
constexpr int FitLine = 32839;
constexpr int FitBSplineCurve = 32859;
constexpr int FitSmoothBSplineCurve = 32861;
constexpr int FitPolyline = 32872;
constexpr int FitBSplineSurface = 32895;
constexpr int FitBezierPatch = 32897;
constexpr int InterpolateBSplineCurve = 32899;
constexpr int FitInnerCircle = 32960;
constexpr int FitOuterCircle = 32961;
constexpr int DetectCylinders = 32962;
constexpr int FitEnclosingBox = 32969;
constexpr int FitQuadric = 32973;
// Dual-contouring remeshing of every selected closed mesh ("Remeshing"),
// bound by the volume library at start-up.
constexpr int Remeshing = 33583;
// Implicit-surface meshing of every selected cloud ("Mesh Cloud", template
// 230), bound by the volume library at start-up.
constexpr int MeshCloudImplicit = 32885;
// Band between two closed polylines by best-weight filling ("Mesh Polylines").
constexpr int MeshPolylinesBestWeight = 33581;
// Band between two or three selected closed polylines ("Mesh Polylines").
constexpr int MeshPolylines = 33321;
// "Mesh Slices": a stump's circular slices meshed up from its preparation
// line (CStructuredTriangulation).
constexpr int MeshSlices = 32935;
// Longest border loop of every selected point cloud ("Find Border").
constexpr int FindBorder = 33223;
// Scans (indexed clouds) divided by the nominal surfaces picked next
// ("Segmentation Using Patches").
constexpr int SegmentationUsingPatches = 33033;
// Scan processing (CORVAScanProcessing): merge the selected scans into one
// cloud, filter clouds, mesh clouds, filter meshes, fill holes, reduce
// meshes, normals from a mesh picked next, normals from rough meshes.
constexpr int MergeScans = 33559;
constexpr int FilterScanClouds = 33560;
constexpr int MeshScanClouds = 33561;
constexpr int FilterScanMesh = 33562;
constexpr int FillScanHoles = 33563;
constexpr int ReduceScanMesh = 33564;
constexpr int AddMeshNormals = 33568;
constexpr int AddScanNormals = 33577;
// The point-cloud commands of CORVAPtCloudFunc on every selected object.
constexpr int RemoveOutliers = 33097;
constexpr int SpaceSampling = 33124;
constexpr int CurvatureSampling = 33401;
constexpr int ReverseOrder = 33322;
constexpr int LOPFilter = 33456;
constexpr int ConvexHull2D = 33547;
// The smoothing commands of CORVAEditFunc.
constexpr int LaplacianSmoothing = 32914;
constexpr int GaussianSmoothing = 32915;
// The split of clouds into their visible and hidden points past a mesh.
constexpr int ShootCloudRay = 33522;
// Patch clouds stitched into a mesh's opening ("Stich Patches").
constexpr int StitchPatches = 33552;
// The sharp-edge detection tool on the first selected indexed cloud ("Sharp
// edges"), bound by the registration library at start-up.
constexpr int SharpEdges = 32971;
// The chosen meshes and clouds turned and shifted by hand ("Interactive
// Transformation"), bound by the registration library at start-up.
constexpr int InteractiveTransformation = 33273;
// Edit functions on the selection (CORVAEditFunc): the conversions between
// the cloud classes and between the mesh classes, unpolygonizing, noise and
// match data.
constexpr int OldToNewCloud = 33108;
constexpr int NewToOldCloud = 33109;
constexpr int OldToNewMesh = 33110;
constexpr int NewToOldMesh = 33111;
constexpr int Unpolygonize = 32929;
constexpr int AddNoise = 32918;
constexpr int GenerateMatchData = 32931;
// Edit functions: split indexed clouds into their connected parts, reverse
// cylinders and lines, turn the clouds of a numbered series.
constexpr int RotateClouds = 33089;
constexpr int SplitClouds = 33075;
constexpr int ReverseDirection = 33612;

// Edit commands that derive new clouds (CORVAEditFunc): cross sections with
// the planes picked next, thinning, merging, grid, polyline and random
// sampling.
constexpr int CrossSection = 32936;
constexpr int ThinObjects = 32823;
constexpr int MergeClouds = 32841;
constexpr int GridSampling = 33123;
constexpr int SamplePolyline = 33431;
constexpr int RandomSampling = 32988;
// The registration tools on the selection (measured) and the nominal objects
// chosen next, bound by the registration library at start-up.
constexpr int SinglePickRegistration = 33066;
constexpr int BestFitRegistration = 33072;
constexpr int Inspection = 33217;
// "Match Pointclouds" on the selected clouds and meshes: multiple
// projections, single projections, and scans matched through their vertices;
// bound by the registration library at start-up.
constexpr int MatchObjects = 33071;
constexpr int MatchObjectsSingle = 33135;
constexpr int MatchScans = 33558;
// The selected mesh extended up to the polyline picked next ("Connect Polyline").
constexpr int ConnectPolyline = 33536;
// "Reduce Mesh" of the quadric reducer on the selected meshes (no menu entry).
constexpr int ReduceMeshQuadric = 33216;

// Cloud meshing (CORVAMeshing) on the selected clouds: advancing-front
// meshing under two ids, interpolation with closed borders, the meshing
// pipeline, and the selected mesh patched with the cloud picked next.
constexpr int MeshCloud = 33196;
constexpr int MeshCloudMeshing = 33233;
constexpr int InterpolateCloud = 33204;
constexpr int MeshCloudMeta = 33276;
constexpr int PatchMesh = 33261;

// The smoothing commands of the smoother on the selected polylines, clouds
// and meshes.
constexpr int SmoothPolyline = 33136;
constexpr int SmoothCloud = 33278;
constexpr int SmoothMesh = 33316;
constexpr int SmoothMeshCurvature = 33395;
constexpr int PyramidFilter = 33441;
// "Reduce Mesh" of the slab reducer on the selected meshes.
constexpr int ReduceMeshTolerance = 32874;
// "Sharpen Mesh" and "Filter Mesh" on the selected meshes.
constexpr int SharpenMesh = 33454;
constexpr int FilterMesh = 33455;

// Refinement, relaxation and collapse of the selected meshes: refine to a
// length in average edge lengths, refine to a length in millimetres, relax
// by the minimum angle, collapse short edges.
constexpr int RefineMesh = 33248;
constexpr int RefineMeshAbsolute = 33586;
constexpr int RelaxEdges = 33343;
constexpr int CollapseMeshEdges = 33251;

// The smoother's noise reduction of clouds and general smoothing of clouds
// and meshes on the selection.
constexpr int ReduceNoise = 33450;
constexpr int SmoothGeneral = 33452;

// Edit functions: mirroring at the coordinate planes and the developer's
// test function (closed polylines, meshes re-indexed from their corners).
constexpr int FlipCoordinates = 33241;
constexpr int TestFunction = 33515;

// "Mesh Points Using Normals" on every selected indexed cloud, with its
// normal file.
constexpr int MeshPointNormals = 32886;

// The triangle editing and circle selection tools on the selection: "Add
// Triangles", "Delete Triangles", "Invert Triangles" and "Cylinder Cut".
constexpr int AddTriangles = 33317;
constexpr int DeleteTriangles = 33245;
constexpr int InvertTriangles = 33394;
constexpr int CylinderCut = 33338;
// "Cut": the fence cut tool on the selection (CCutFenceDlg).
constexpr int CutByFence = 32822;
// The mesh check and repair tools on the first selected mesh: "Check Mesh",
// "Fill Holes" (the hole list) and "Repair Mesh".
constexpr int CheckMeshTool = 33372;
constexpr int FillHolesTool = 33240;
constexpr int RepairMeshTool = 33532;
// Dragging document points, the single section tool in its three modes and
// the gingiva pressure tool.
constexpr int MovePoints = 32908;
constexpr int CrossSectionTool = 32898;
constexpr int SliceObjects = 33099;
constexpr int GreyvalueProfile = 33232;
constexpr int AdjustGingivaPressure = 33600;
// "Offset Polyline": every selected polyline offset in the x-y plane.
constexpr int OffsetPolyline = 33448;

// The Boolean commands of the volume library on the first selected mesh and
// a second mesh gathered under "Select Mesh2": intersect, unite, subtract and
// the intersection curves; "Polygons" on a mesh and the polylines gathered
// under "Select Curves".
constexpr int IntersectMeshes = 33339;
constexpr int UniteMeshes = 33436;
constexpr int SubtractMeshes = 33437;
constexpr int IntersectionCurves = 33438;
constexpr int PolygonsOfTriangle = 33345;

// "Clip Mesh" along a curve drawn on the selected mesh (second selection
// "Select Polyline") and "Offset Mesh", the shell between the selected inner
// mesh and an outer mesh (second selection "Select Outer Mesh").
constexpr int ClipMeshAlongCurve = 33529;
constexpr int OffsetMeshShell = 33530;

// Curves and points onto meshes: "Clip Mesh With Curve" (the mesh first,
// then the curves), "Project Curve Onto Mesh" and "Project Points Onto Mesh"
// (the curves or clouds first, then the mesh), and the best-weight
// triangulator's command, which does nothing but redraw.
constexpr int ClipMeshWithCurve = 33205;
constexpr int ProjectCurveOntoMesh = 33206;
constexpr int ProjectPointsOntoMesh = 33601;
constexpr int TriangulationNoOp = 33579;

// The stump's axis and equator: "Calc Axis" adds the axis of every selected
// cloud or mesh as a line; "Calc Equator" adds its axis and equator, and its
// developer variant opens the equator viewer per object instead.
constexpr int CalcAxis = 33218;
constexpr int CalcEquator = 33219;
constexpr int CalcEquatorDebug = 33224;

// The occlusal fissures of the selected clouds and meshes: "Calc Fissures"
// (one object per fissure) and "Calc Fissure" (the stump's axis, equator and
// merged fissures).
constexpr int CalcFissures = 33226;
constexpr int CalcFissure = 33220;

// "Align Implant": each selected implant moved onto the construction frame;
// "Create Emergence Profile": the profile between the "_pl" and "_zp" curves
// on each selected model. Dispatcher only.
constexpr int AlignImplant = 33540;
constexpr int CreateEmergenceProfile = 33594;

// "Point Info" and "Voxel Info": the point information tool on the
// selection (a picked point's index and coordinates, or a stack's voxel).
// Dispatcher only.
constexpr int PointInfo = 32928;
constexpr int VoxelInfo = 33231;
// "2D Modelling" and "3D Modelling": the modelling parameter dialog on the
// first selected object, a triangle mesh, whose OK opens the 2D or the 3D
// modelling tool. Dispatcher only.
constexpr int Start2DModelling = 33118;
constexpr int Start3DModelling = 33119;
// "Curvature Plot" on an indexed point cloud (Curvature Plot I). Dispatcher
// only.
constexpr int CurvaturePlotCloud = 32959;
// The cast wax-layer tool: finishing the first selected cast object, and
// "Edit Contact Points" ("Edits contact points with adjacent teeth").
// Dispatcher only.
constexpr int FinalizeCastObject = 33648;
constexpr int EditContactPoints = 33691;
// "Compare With Nominal": the selection as measured objects, the nominal
// objects chosen in a second round ("Select Nominal Surfaces"), the search
// radius asked, then the compare tool. Dispatcher only.
constexpr int CompareWithNominal = 32919;
// "Show next image of stack", "Show previous image of stack" and "Goto image
// of stack": stepping the first selected CT image stack. Dispatcher only.
constexpr int ShowNextStackImage = 32982;
constexpr int ShowPreviousStackImage = 32983;
constexpr int GotoStackImage = 33207;

// "Create Model" (stumps to caps, a jaw with sockets, then the clipping
// tool) and "Unify Z-Level" (the clipping tool on the first selected mesh).
// Dispatcher only.
constexpr int CreateModelCaps = 33461;
constexpr int UnifyZLevelClip = 33462;

// "Create Model" from jaw and stumps (the preparation lines, then "Select
// Jaw") and "Unify Z-Level" of stumps (the stumps, then "Select PL").
// Dispatcher only.
constexpr int CreateModelFromJaw = 33371;
constexpr int UnifyStumpLevels = 33400;
// "Optimize Contour" ("Optimizes Contour"): moves the selected meshes onto the
// material surface of a voxel model file. Dispatcher only.
constexpr int OptimizeContour = 33323;
// The CT tools on the CT image stacks of the selection: "2D Pointcloud" of
// the current image, "3D Pointcloud" and "3D Mesh" of an image range,
// "Smooth Image" (inverts the current image), "Re-Sampling" and
// "Subvoxeling". Dispatcher only.
constexpr int Build2DPointcloud = 32879;
constexpr int Build3DPointcloud = 32880;
constexpr int InvertCurrentImages = 32984;
constexpr int ResampleVoxelModel = 33172;
constexpr int Build3DMesh = 33227;
constexpr int Subvoxeling = 33230;

}   // namespace orvena::document::cmd
