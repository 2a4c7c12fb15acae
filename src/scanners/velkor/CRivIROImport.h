#pragma once
// The reader of the Velkor scanner's raw data (".dat"): a text grid of
// decimal integer heights in camera coordinates, "Height" rows of "Width"
// numbers each, separated by any white space, read row by row. Each number v
// is a height in units of the "Resolution" setting r (mm); 0 means no
// measurement. The cell in row i, column j becomes the point
// (-i·r, -j·r, v·r) with normal (0, 0, 0), the default colour and the overlap
// flags as its tag, unless v is 0 or the cell lies within "BFilter" rows or
// columns of the border. Numbers after the last cell are not read.
//
// Settings ("RivIRO" of the application): Resolution, Height, Width, BFilter,
// BWidth, read where they are used; with Height or Width 0 nothing is read
// and the cloud stays empty.
//
// User-interface thread only.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "core/CORVABase.h"

class CObjPtCloud;

class CRivIROImport : public CORVABase {
public:
    // Tag bits of a point: the zones in which neighbouring tiles overlap.
    enum OverlapFlags : int32_t {
        FirstRows = 1,      // i <= BWidth
        LastRows = 2,       // i >= Height - BWidth
        FirstColumns = 4,   // j <= BWidth
        LastColumns = 8,    // j >= Width - BWidth
    };
    static constexpr int ReadOk = 0;
    static constexpr int ReadFailed = -1;
    // The least room the point storage gets before a file is read; a file
    // of known size gets room for all the points it can give.
    static constexpr int ReservedPoints = 100000;

    CRivIROImport();
    ~CRivIROImport() override;

    // Reads one grid from the stream and appends its points to the cloud;
    // then renews the bounding box and sets the average point distance to r.
    // ReadFailed when the grid ends early or a cell is not a decimal 32-bit
    // integer (a non-numeric word, a number out of range); the points
    // appended so far then stay, and box and average distance are left.
    int ReadGrid(std::istream& stream, CObjPtCloud& cloud);
    // The same over text already in memory.
    int ReadGridText(std::string_view text, CObjPtCloud& cloud);
    // Opens the file and reads its grid into the cloud. ReadFailed without a
    // message when the file cannot be opened; with the message "Fehler beim
    // Einlesen von <path>" when its grid cannot be read.
    int ReadRawData(const std::string& path, CObjPtCloud& cloud);
    // "Import Velkor Rohdaten": every chosen ".dat" file as a new cloud of the
    // document, named as the file without its extension, status "Imported";
    // the data folder becomes the folder of the last one.
    void ImportRawData();
};
