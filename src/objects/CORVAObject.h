#pragma once
// Common base of everything the document holds: meshes, point clouds,
// triangle clouds, CT image stacks and the analytic primitives and curves.
// It carries the attributes the document, the views, the object list and the
// workspace files treat alike, and the eleven virtual operations through which
// the rest of the system handles every object.
//
// Colours of objects are packed RGB with red in bits 0-7 and blue in bits
// 16-23 (the reverse of CORVAPt's point colours).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAFile.h"
#include "core/CORVAQTrafo.h"
#include "objects/ObjectParamRecord.h"

// Object kind codes, as stored in workspaces and used in lists of kinds that
// commands accept. Kind 16 is not used.
enum CORVAObjectKind : int32_t {
    kindPtCloud = 1,
    kindTriMesh = 2,
    kindCylinder = 3,
    kindPlane = 4,
    kindLine = 5,
    kindSplineCurve = 6,   // B-spline and spline curves
    kindSphere = 7,
    kindCircle = 8,
    kindEllipse = 9,
    kindBSplineSurface = 10,
    kindCone = 11,
    kindBox = 12,
    kindQuadric = 13,
    kindCTImageStack = 14,
    kindTriangCloud = 15,
    kindPointCloud = 17,
};

// Display mode codes; how each class draws a mode is its own business.
enum CORVADisplayMode : int32_t {
    dispPoints = 3,
    dispWireframe = 4,
    dispPolyline = 5,
    dispShaded = 6,
    dispTransparent = 11,
    dispMeshDefault = 12,
    dispShadedPrimitive = 13,
    dispShadedExtras = 14,
    dispPolylineWithPoints = 15,
};

class CORVAObject : public CORVABase {
public:
    CORVAObject();
    // Frees the texture (in the current GL context), the image, the record,
    // the attached integers, the texture coordinates and the texts.
    ~CORVAObject() override = 0;

    // ---- virtual operations, in slot order ----------------------------------

    // Hit test of a ray: origin S, direction D, squared tolerance. The two
    // indices and the point are class-specific outputs (a mesh gives vertex
    // and triangle index, a cloud point index and -1). Returns the distance
    // along the ray, or -1 for no hit.
    virtual float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                       float* pHitPoint);
    virtual void ComputeCenter();
    virtual void SetDisplayMode(int mode);
    virtual void Transform(const CORVAQTrafo& trafo);
    // Adds a copy to the document (status "Copied"); 0, or -1 when the class
    // cannot be copied.
    virtual int Duplicate();
    // Pass 1 normal drawing, 2 the lighter drawing of temporary objects,
    // 7 highlight; label 1 draws only the label (the views' label pass).
    virtual void Draw(int pass, int label) = 0;
    virtual void GetInfo(std::string& text) = 0;
    virtual bool Load(CORVAFile& file) = 0;
    virtual bool Save(CORVAFile& file) = 0;
    virtual void ComputeBoundingBox() = 0;

    // ---- accessors ------------------------------------------------------------

    int GetId() const { return m_nId; }
    void SetId(int id) { m_nId = id; }
    int GetKind() const { return m_nKind; }
    void SetKind(int kind) { m_nKind = kind; }
    int GetVisible() const { return m_nVisible; }
    void SetVisible(int visible) { m_nVisible = visible; }
    std::string GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    CORVAObject* GetNext() const { return m_pNext; }
    void SetNext(CORVAObject* next) { m_pNext = next; }
    int GetDisplayMode() const { return m_nDisplayMode; }
    std::string GetTag() const { return m_strTag; }
    void SetTag(const std::string& tag) { m_strTag = tag; }
    // The integer tag (-1 by default): hole boundaries and patches hold their
    // hole index in it. Not stored in files.
    int32_t GetObjectTag() const { return m_nObjectTag; }
    void SetObjectTag(int32_t tag) { m_nObjectTag = tag; }
    // The position, in the list handed to the slicer, of the object a cross
    // section was cut from (-1 by default). Copied with the common data, not
    // stored in files.
    int32_t GetSourceIndex() const { return m_nSourceIndex; }
    void SetSourceIndex(int32_t index) { m_nSourceIndex = index; }
    // A field for the tool that works on the object (0 by default; no
    // meaning of its own): the compare tools keep each measured object's
    // position in their list there. Not copied, not stored in files.
    int32_t GetToolIndex() const { return m_nToolIndex; }
    void SetToolIndex(int32_t index) { m_nToolIndex = index; }
    void GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const;
    float GetPointSize() const { return m_fPointSize; }
    void SetPointSize(float size) { m_fPointSize = size; }
    std::string GetStatus() const { return m_strStatus; }
    void SetStatus(const std::string& status) { m_strStatus = status; }
    uint32_t GetColor() const { return m_nColor; }
    void SetColor(uint32_t colour) { m_nColor = colour; }
    int GetMosaicIndex() const { return m_nMosaicIndex; }
    void SetMosaicIndex(int index) { m_nMosaicIndex = index; }
    void GetFrameRotation(float rotation[9]) const;
    void SetFrameRotation(const float rotation[9]);
    void GetFrameTranslation(float translation[3]) const;
    void SetFrameTranslation(const float translation[3]);
    void GetViewDirection(float direction[3]) const;
    void SetViewDirection(const float direction[3]);

    // ---- other operations -------------------------------------------------------

    // Stores the box; an axis thinner than 0.0001 is widened by 0.01 each way.
    void SetBoundingBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
    void GetCenter(float center[3]);
    // "name (status)", brackets also when the status is empty.
    std::string GetDisplayName() const;
    // Replaces the two characters after a third-last underscore ("Tooth_12"
    // with "07" gives "Tooth_07"); other names stay unchanged.
    void SetNameSuffix(const std::string& suffix);
    // The views' picking entry: the widened bounding box first, then Pick.
    float PickChecked(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement, float* pHitPoint);
    bool HitsBoundingBox(const float* S, const float* D, float tolerance2);
    void DrawBoundingBox();
    void DrawLabel(const float position[3]);
    void DrawText(const std::string& text, int font);
    // The shared part of assignment: box, frame, scan grid size, lock flag,
    // attached integers, parameter record, vertex-colour flag and source index.
    void CopyCommonData(const CORVAObject& source);

    // The object attribute block that workspaces store before each object's
    // own record. Writes the current layout (workspace version 18); a mesh
    // (kind 2) block ends with its reduced drawing copy and vertex-colour flag.
    void WriteAttributeBlock(CORVAFile& file);
    // Reads the block of workspace version 18, 17 or 9. False for another
    // version and for a short or corrupt block; the object's attributes are
    // then unchanged.
    bool ReadAttributeBlock(CORVAFile& file, int version);

    bool LoadTextureImage(const std::string& path);
    void CopyTexture(const CORVAObject& source);
    void WriteTexture(CORVAFile& file);
    bool ReadTexture(CORVAFile& file);
    void UploadTexture();
    void CreateTexture();

    // ---- data -------------------------------------------------------------------

    int32_t m_nId = 0;
    int32_t m_nKind = 0;
    std::string m_strName;
    int32_t m_nVisible = 1;
    CORVAObject* m_pNext = nullptr;
    int32_t m_nDisplayMode = 0;
    std::string m_strTag;
    std::string m_strLabelText;
    float m_fBBox[6] = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
    float m_fPointSize = 1.0f;
    std::string m_strStatus;
    uint32_t m_nColor = 0x00FFFFFFu;
    int32_t m_nMosaicIndex = 15;
    uint8_t m_cDrawFlags = 0;
    uint32_t m_nTextureName = 0;
    uint8_t m_bHasTexture = 0;
    std::vector<float> m_vTexCoords;
    std::unique_ptr<uint8_t[]> m_pTextureImage;   // width x height x 3 bytes, RGB
    int32_t m_nTextureWidth = 0;
    int32_t m_nTextureHeight = 0;
    float m_fCenter[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_bCenterValid = 0;
    float m_fTransparency = 0.5f;
    float m_fFrameTranslation[3] = {0.0f, 0.0f, 0.0f};
    float m_fFrameRotation[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};   // row by row
    float m_fViewDirection[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nMosaicFlag = 0;
    // Ordered scan grids: points per row in bits 0-15, rows in bits 16-31;
    // -1 or 0 without grid order.
    int32_t m_nScanGridSize = -1;
    int32_t m_nObjectTag = -1;
    int32_t m_nSourceIndex = -1;
    int32_t m_nToolIndex = 0;
    uint8_t m_bPickOnlyWhenVisible = 0;
    uint8_t m_bVertexColors = 0;
    // 1 while a tool owns the object: searches skip it, the views do not draw it.
    int32_t m_nLockFlag = 0;
    std::vector<int32_t> m_vAttachedInts;
    ObjectParamRecord m_ParamRecord;

protected:
    CORVAObject(const CORVAObject& other) = delete;
    CORVAObject& operator=(const CORVAObject& other) = delete;
};
