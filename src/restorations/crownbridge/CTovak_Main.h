#pragma once
// The anatomic reduction commands on shape meshes: "Check Anatomic Coping"
// (33364), "Fully Reduced Coping" (33363, pontic 33382), "Partly Reduced
// Coping Front"/"Molar" (33387/33388, pontics 33390/33389) and "Export
// Shape" (33355); the import of shape files as shape meshes is entered by no
// command. A result replaces its shape (added with the shape as source,
// not kept), takes the command's result name, the shape's display mode and
// its own id as mosaic colour index. A null offset coping means none (the
// pontic variants): no wall-thickness limit and no reference for the offset.
//
// Created on the stack for one command; user-interface thread only.

#include <string>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CTovak_Main : public CORVABase {
public:
    static constexpr const char* CheckAnatomicName = "Check Anatomic";
    static constexpr const char* ReducedCopingName = "Reduced Coping";
    static constexpr const char* OffsetFailedMessage = "Offsetting failed";
    static constexpr const char* AlteredMessage = "Altered %d vertices";
    static constexpr const char* AreaErrorMessage = "Error finding area in object %s";
    static constexpr const char* BorderStatus = "ShapeBorder";
    static constexpr const char* ImportedStatus = "Imported";
    static constexpr const char* ExportTitle = "Export Shape";
    static constexpr float FrontHorizontal = 30.0f;
    static constexpr float FrontVertical = 110.0f;
    static constexpr float MolarHorizontal = 30.0f;
    static constexpr float MolarVertical = 70.0f;

    CTovak_Main();
    ~CTovak_Main() override;
    CTovak_Main(const CTovak_Main&) = delete;
    CTovak_Main& operator=(const CTovak_Main&) = delete;

    void ExportShapes(const std::vector<CORVAObject*>& selection);
    void CheckAnatomic(CObjTriMesh* shape, CObjTriMesh* coping);
    void ReducedCoping(CObjTriMesh* shape, CObjTriMesh* coping);
    void ReduceFront(CObjTriMesh* shape, CObjTriMesh* coping);
    void ReduceMolar(CObjTriMesh* shape, CObjTriMesh* coping);

    // The partial table from the curve (a negative distance asks it) and the
    // offset of the shape into the empty result, which is not added. 0, or -1.
    int PartlyReduce(CObjTriMesh& shape, CObjTriMesh* coping, CObjPtCloud& curve, CObjTriMesh& result, float distance);
    // The save dialog in the "DataPath" folder; after OK the chosen folder
    // becomes "DataPath". 0, or -1 when cancelled.
    int SelectExportFile(std::string& path, CObjTriMesh& shape);
    // The first document object with the shape's name and the status
    // "ShapeBorder"; null when there is none.
    CObjPtCloud* FindShapeBorder(CObjTriMesh& shape);
    void ImportShapeMeshes();
    // ".asc" or ".sb" by the extension (any case), meshed with its border. 0, or -1.
    int LoadShapeMesh(const std::string& path, CObjTriMesh& mesh, CObjPtCloud& border);

    // ---- reduction parameter files (CTovak_ParameterImport.cpp) ----
    // Asks for a ".log" file ("Import Parameters"), imports its shapes and
    // builds the reduced coping without asking for values.
    void ImportParameters();
    // The same, but a full reduction is smoothed onto the shape and a partial
    // one opens the angle tool with the file's angles.
    void ImportParametersInteractive();
    // The import of one parameter file, for both variants.
    void ImportParameterFile(const std::string& path, bool interactive);

    // The result in the shape's place under the result name.
    void ReplaceShape(CObjTriMesh& shape, CObjTriMesh* result, const char* resultName);

private:
    // Both partial variants: the area dialog with these angles, the finder, the reduction.
    void ReducePartly(CObjTriMesh* shape, CObjTriMesh* coping, bool molar);
};
