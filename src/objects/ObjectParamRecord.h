#pragma once
// Construction parameters of the tool that made an object, packed into bytes
// so that the tool can be reopened on the object later. Copying copies all
// three members. The typed store and load operations of each tool are added
// here by the objects library (ObjectParamRecord.cpp).

#include <cstdint>
#include <memory>
#include <vector>

class CObjPtCloud;
class CObjTriMesh;

class ObjectParamRecord {
public:
    int32_t m_nType = -1;
    int32_t m_nVersion = 1;
    std::vector<uint8_t> m_Bytes;

    bool IsEmpty() const { return m_nType == -1; }

    // BEGIN-REGION typed-records
    // Typed records of the tools. Each store replaces the whole record (type
    // code, version, bytes). Each load returns -1 and changes nothing when the
    // record is of another type, or when its bytes are short or corrupt (a
    // count beyond the buffer, a vertex index outside its mesh); otherwise it
    // writes the header values, fills the objects passed and returns 0.
    //
    // Header values are passed in the order of the record. Points are three
    // consecutive floats. A null object in a store is written as an empty
    // record (scan grid size -1); a null target in a load skips its record.
    // Clouds read back get the default point colour and a fresh bounding box;
    // meshes read back get their normals and bounding box recomputed. A mesh
    // list is read into new meshes that replace the vector's content.
    enum RecordType : int32_t {
        typeStabilizer = 0,
        typeLibTooth = 1,
        typeRetention = 2,
        typeFinishingEdge = 3,
        typeClasp = 4,
        typeOccRest = 5,
        typeRetentionAreaTZ = 6,
        typeOKBase = 7,
        typeRetentionArea = 8,
        typeConnector = 9,
        typeTelescopicCrown = 10,
        typeImplantLocation = 11,
    };
    using MeshList = std::vector<std::unique_ptr<CObjTriMesh>>;

    // 0: float, cloud. Does nothing at all unless the cloud has exactly two points.
    void StoreStabilizer(float value, const CObjPtCloud& cloud);
    int LoadStabilizer(float& value, CObjPtCloud* cloud) const;
    // 1: four ints, three points, mesh.
    void StoreLibTooth(const int32_t ints[4], const float points[9], const CObjTriMesh* mesh);
    int LoadLibTooth(int32_t ints[4], float points[9], CObjTriMesh* mesh) const;
    // 2: two ints, float, five points, two meshes.
    void StoreRetention(const int32_t ints[2], float value, const float points[15], const CObjTriMesh* mesh1,
                        const CObjTriMesh* mesh2);
    int LoadRetention(int32_t ints[2], float& value, float points[15], CObjTriMesh* mesh1, CObjTriMesh* mesh2) const;
    // 3: two floats, three ints; three clouds, float list, mesh.
    void StoreFinishingEdge(const float floats[2], const int32_t ints[3], const CObjPtCloud* const clouds[3],
                            const std::vector<float>& floatList, const CObjTriMesh* mesh);
    int LoadFinishingEdge(float floats[2], int32_t ints[3], CObjPtCloud* const clouds[3], std::vector<float>* floatList,
                          CObjTriMesh* mesh) const;
    // 4 (version 2): three floats, five ints (the first is the mode); three
    // clouds, float list, mesh. Version 1 records are converted on loading.
    void StoreClasp(const float floats[3], const int32_t ints[5], const CObjPtCloud* const clouds[3],
                    const std::vector<float>& floatList, const CObjTriMesh* mesh);
    int LoadClasp(float floats[3], int32_t ints[5], CObjPtCloud* const clouds[3], std::vector<float>* floatList,
                  CObjTriMesh* mesh) const;
    // 5: two floats, cloud.
    void StoreOccRest(const float floats[2], const CObjPtCloud* cloud);
    int LoadOccRest(float floats[2], CObjPtCloud* cloud) const;
    // 6 (version 2): three floats, int; cloud, mesh, mesh list.
    void StoreRetentionAreaTZ(const float floats[3], int32_t value, const CObjPtCloud* cloud, const CObjTriMesh* mesh,
                              const std::vector<const CObjTriMesh*>& meshList);
    int LoadRetentionAreaTZ(float floats[3], int32_t& value, CObjPtCloud* cloud, CObjTriMesh* mesh,
                            MeshList* meshList) const;
    // 7 (version 2): three floats, int; two clouds, mesh with point colours,
    // mesh, three integer lists.
    void StoreOKBase(const float floats[3], int32_t value, const CObjPtCloud* const clouds[2],
                     const CObjTriMesh* colouredMesh, const CObjTriMesh* mesh,
                     const std::vector<int32_t>* const intLists[3]);
    int LoadOKBase(float floats[3], int32_t& value, CObjPtCloud* const clouds[2], CObjTriMesh* colouredMesh,
                   CObjTriMesh* mesh, std::vector<int32_t>* const intLists[3]) const;
    // 8 (version 2): floats at 0, 4, 16; ints at 8, 12, 20, 48; points at 24
    // and 36; cloud, two meshes, mesh list.
    void StoreRetentionArea(const float floats[3], const int32_t ints[4], const float points[6],
                            const CObjPtCloud* cloud, const CObjTriMesh* mesh1, const CObjTriMesh* mesh2,
                            const std::vector<const CObjTriMesh*>& meshList);
    int LoadRetentionArea(float floats[3], int32_t ints[4], float points[6], CObjPtCloud* cloud, CObjTriMesh* mesh1,
                          CObjTriMesh* mesh2, MeshList* meshList) const;
    // 9: three floats; six clouds, mesh.
    void StoreConnector(const float floats[3], const CObjPtCloud* const clouds[6], const CObjTriMesh* mesh);
    int LoadConnector(float floats[3], CObjPtCloud* const clouds[6], CObjTriMesh* mesh) const;
    // 10: 14 floats, 11 ints, 3 bytes, four points; float list, int list,
    // 13 clouds, 18 meshes, mesh list.
    void StoreTelescopicCrown(const float floats[14], const int32_t ints[11], const uint8_t bytes[3],
                              const float points[12], const std::vector<float>& floatList,
                              const std::vector<int32_t>& intList, const CObjPtCloud* const clouds[13],
                              const CObjTriMesh* const meshes[18], const std::vector<const CObjTriMesh*>& meshList);
    int LoadTelescopicCrown(float floats[14], int32_t ints[11], uint8_t bytes[3], float points[12],
                            std::vector<float>* floatList, std::vector<int32_t>* intList, CObjPtCloud* const clouds[13],
                            CObjTriMesh* const meshes[18], MeshList* meshList) const;
    // 11: the implant selection (four ints), two points, int, four floats,
    // int; always 64 bytes.
    void StoreImplantLocation(const int32_t selection[4], const float points[6], int32_t value1, const float floats[4],
                              int32_t value2);
    int LoadImplantLocation(int32_t selection[4], float points[6], int32_t& value1, float floats[4],
                            int32_t& value2) const;
    // END-REGION typed-records
};
