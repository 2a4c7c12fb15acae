#pragma once
// The CAM import: reads a ".fer" (3-axis) or ".fet" (4-axis) file into a
// milling path object and hands it to the simulation player.
//
// Keyword lines: the first two characters (any case) are the keyword, the
// rest its argument; lines under two characters and unknown keywords are
// skipped. "RM" tool and stock definitions, "PA"/"PR" absolute and relative
// mode, "SV" speed, "VS" feed, "SP" tool selection, "DI" tool radius again,
// "MF" side change, and the move lines "ZP"/"ZM" (x, y, z) or "KP"/"KM"
// (x, y, z, a): integers in -32768..32767, coordinates in 0.01 mm, angles in
// 0.018 degrees.
//
// Created on the stack for one command; user-interface thread only.

#include <string>

#include "core/CORVABase.h"

class CCAMObj3AxMilling;
class CORVACAMObject;
struct CORVACAMStock;

class CORVACAMSimulation : public CORVABase {
public:
    // Hands a freshly read path object to the player, which owns it from
    // then on; installed by the player's module. Without one the object is
    // deleted again.
    using PlayerStarter = void (*)(CCAMObj3AxMilling* object);
    static void SetPlayerStarter(PlayerStarter starter);

    // Asks for the file, reads it and starts the player.
    void ImportCAMFile();
    // Reads the file at `path` into a new path object of the kind its
    // extension names; null (after "Import failed!" where the file was
    // read) on failure or for any other extension.
    CCAMObj3AxMilling* ImportFile(const std::string& path);
    // The object's file path is set; 0 or -1.
    int Read3AxisFile(const std::string& fileTitle, CCAMObj3AxMilling* object);
    int Read4AxisFile(const std::string& fileTitle, CCAMObj3AxMilling* object);
    // `text` is the argument of an "RM" line; `radii` the table of tools 1-4.
    void ParseToolDefinition(const std::string& text, float radii[4], CORVACAMStock& stock);

private:
    int ReadFile(const std::string& fileTitle, CCAMObj3AxMilling* object, int axes);
};
