#pragma once
// The forms of the image-stack parameter dialogs and of the file-type
// choice (platform/ImageStackDialogs.h): "Build 2D Pointcloud" (289),
// "Image Parameters" (287), "Build 3D Pointcloud" (288), "Build 3D Mesh" (290 and 380), "Re-Sample Voxelmodel" (361, each resolution
// held to 2 ... 10000: a value outside is refused with the range message and
// the dialog stays open) and "File Types" (446, a list in which several
// entries may be chosen). RegisterImageStackForms() makes them the windows
// of the templates' models.
//
// User-interface thread only.

#include <string>
#include <vector>

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CBuild2DPointCloudForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CBuild2DPointCloudForm(QWidget* parent = nullptr);

    float threshold = 0.0f;   // percent
};

class CImageParamsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CImageParamsForm(QWidget* parent = nullptr);

    float pixelSize = 0.0f;   // mm
    float sliceDistance = 0.0f;
};

class CResizeVoxelModelForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CResizeVoxelModelForm(QWidget* parent = nullptr);

    int xResolution = 0;
    int yResolution = 0;
    int zResolution = 0;
};

// "Build 3D Mesh" (290): the triangle quality's slider and field follow
// each other; the reduction's fields are enabled only while it is checked.
class CBuild3DMeshForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CBuild3DMeshForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

    int numImages = 0;
    int firstImage = 0;
    int lastImage = 0;
    int keepOldData = 0;
    float triangleQuality = 0.0f;
    float featureAngle = 0.0f;
    float tolerance = 0.0f;
    int blockSize = 0;
    int reduction = 0;
    float threshold = 0.0f;

private:
    void OnReduction();
};

// "Build 3D Pointcloud" (288): a single image is a range.
class CBuild3DPointCloudForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CBuild3DPointCloudForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

    int numImages = 0;
    int firstImage = 0;
    int lastImage = 0;
    int threshold = 0;   // percent, 0 or more
    int keepOldData = 0;
};

// "Build 3D Mesh" (380): the reduction and the sequential storing switch
// each other off; "Browse" asks for the output file.
class CBuild3DMeshNewForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CBuild3DMeshNewForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

    int numImages = 0;
    int firstImage = 0;
    int lastImage = 0;
    int keepOldData = 0;
    float threshold = 0.0f;
    int closedXY = 0, closedZ = 0;
    int skipXY = 0, skipZ = 0;
    int blockSize = 0, bufferSize = 0;
    int reduction = 0, sequential = 0;
    std::string fileName;
    float tolerance = 0.0f, maxSideLength = 0.0f, triangleQuality = 0.0f;
    std::string initialFolder;

private:
    void OnReduction();
    void OnSequential();
    void OnBrowse();
};

class CORVAFileTypesForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CORVAFileTypesForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

    // The entries shown, in order, and after OK one flag per entry (1 chosen).
    std::vector<std::string> texts;
    std::vector<int> chosen;
};

// "Goto Slice": the number and the "out of %d" text beside it.
class CCTGoSliceForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCTGoSliceForm(QWidget* parent = nullptr);

    int number = 0;
    std::string text;
};

// Installs the eight forms as the dialog factories of their templates.
void RegisterImageStackForms();

}   // namespace orvena::dialogs
