#pragma once
// IGES import through the outside converter library: every face that the
// library delivers as triangles becomes a mesh object of its own.
//
// The library is "libPelion.so" in the program's folder, loaded by its full
// path for the import of one file and released afterwards; it is never looked
// up through the library search path. It exports, with C linkage:
//   int  LoadIges(const char* path);            faces read, negative on error
//   int  ConvertIges(void);                     faces to build, numbered from 1
//   void GetNumData(int face, int* triangles, int* unused);
//   void GetCoords(int face, float* corners);   9 floats per triangle
//
// Created on the stack for one import. User-interface thread only.

#include <string>

#include "core/CORVABase.h"

class CObjTriMesh;

class CORVAIGESConverter : public CORVABase {
public:
    static constexpr const char* LibraryFileName = "libPelion.so";

    CORVAIGESConverter();
    ~CORVAIGESConverter() override;
    CORVAIGESConverter(const CORVAIGESConverter&) = delete;
    CORVAIGESConverter& operator=(const CORVAIGESConverter&) = delete;

    // The open dialog ("Import IGES File", several files), then each file in
    // turn; the working folder becomes the last file's folder.
    void ImportIgesCommand();
    // One file; the faces' meshes are named "<baseName>_face<n>". 0, or -1
    // when the library is missing or unusable (its message shown) or the file
    // cannot be read ("Error reading file!").
    int ImportIges(const std::string& path, const std::string& baseName);
    // The mesh of one face: corners at exactly equal positions (+0 and -0
    // alike) become one vertex, numbered in order of first appearance; a
    // triangle with a corner that is not a finite number is left out. Added
    // to the document with display mode 12 and the status text "Imported".
    CObjTriMesh* BuildFaceMesh(int face, int triangleCount, const float* corners, const std::string& baseName);
};
