#pragma once
// Reader of the scan-grid file ("KP-BPC"): named scans, each a grid of
// width x height cells with planar x, y and z float32 arrays, plus a no-data
// value for empty cells. Layout, little-endian: the magic text (6 bytes),
// int32 version (1 or 2), int32 scan count, float32 no-data value, then one
// header per scan (name up to its zero byte, at most 1024 bytes; int32 width;
// int32 height; three bytes; version 2: a 4 x 4 float32 matrix), then the
// data blocks in scan order (x values, y values, z values of the cells).
//
// The reader owns everything it read until Clear or destruction. Load checks
// every size against the file before it allocates; a file that is short,
// corrupt or of another kind leaves the reader empty.
//
// User-interface thread only (status texts and progress).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CORVAApp;

class CBPCFile {
public:
    // Empty: no scans, version 2, no-data value -1.0e8. A null application
    // means the running one.
    explicit CBPCFile(CORVAApp* app = nullptr);
    virtual ~CBPCFile();
    CBPCFile(const CBPCFile&) = delete;
    CBPCFile& operator=(const CBPCFile&) = delete;

    // True when the whole file was read; false (reader empty, reason in
    // GetLastError) otherwise.
    bool Load(const std::string& path);
    void Clear();

    int GetScanCount() const { return m_nScanCount; }
    float GetNoDataValue() const { return m_fNoDataValue; }
    int GetVersion() const { return m_nVersion; }
    // False for an index outside 0 to count-1 (outputs untouched).
    bool GetScanName(int scan, std::string& name) const;
    bool GetScanSize(int scan, int& width, int& height) const;
    // False for a scan index outside the scans or a cell outside 0 to W·H-1.
    bool GetPoint(int scan, int cell, float& x, float& y, float& z) const;
    // The per-scan bytes and the 4 x 4 matrix (row by row; identity in
    // version 1 files); null for an index outside the scans.
    const int32_t* GetScanBytes(int scan) const;
    const float* GetScanMatrix(int scan) const;
    const std::string& GetLastError() const { return m_strLastError; }

    static constexpr size_t MaxNameBytes = 1024;

private:
    struct Scan {
        std::string name;
        int32_t bytes[3] = {0, 0, 0};
        int32_t width = 0;
        int32_t height = 0;
        std::vector<float> x, y, z;
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };
    bool Fail(const std::string& reason);

    std::vector<Scan> m_Scans;
    int32_t m_nScanCount = 0;
    int32_t m_nVersion = 2;
    int32_t m_nSpare = 0;
    float m_fNoDataValue = -1.0e8f;
    CORVAApp* m_pApp;
    std::string m_strLastError;
};
