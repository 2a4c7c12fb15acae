/*
 * Holds the document library's failure texts and their German translations to each other, then
 * shows the result in the running program. The first test works on text alone: one helper reads a
 * context of Tavlin.ts into a map, the other collects reason literals from the .cpp files with
 * regular expressions, and the two sets are compared in both directions. The second test starts
 * the program in German and provokes two read failures.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QXmlStreamReader>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "document/CBPCFile.h"
#include "document/CORVAImportData.h"
#include "document/ReasonText.h"
#include "objects/CObjTriMesh.h"

namespace {

const std::filesystem::path SourceRoot() { return std::filesystem::path(ORVENA_SOURCE_ROOT); }

// The catalogue's entries of one context: English source to translation.
std::map<std::string, std::string> CatalogueContext(const std::string& context)
{
    // If the catalogue cannot be opened the map stays empty, and the caller then fails on the
    // first text it looks up.
    QFile file(QString::fromStdString((SourceRoot() / "src/resources/Tavlin.ts").string()));
    std::map<std::string, std::string> entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    std::string name, source;
    while (!xml.atEnd()) {
        // False also comes back at a closing tag, so the loop goes on until atEnd, which a parse
        // error reaches too.
        if (!xml.readNextStartElement())
            continue;
        // The context name and the source text are remembered until the translation that follows
        // them; a source occurring twice in the context keeps its last translation.
        if (xml.name() == QLatin1String("name"))
            name = xml.readElementText().toStdString();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText().toStdString();
        else if (xml.name() == QLatin1String("translation") && name == context)
            entries[source] = xml.readElementText().toStdString();
    }
    return entries;
}

// Every reason text the document library hands to Reason, ReasonText and
// ReasonNoop, adjacent literals joined, escapes of quotes and backslashes
// undone.
std::map<std::string, std::string> ReasonTextsInTheSources()
{
    // The word boundary keeps out longer names ending in Reason, and group 1 takes the whole run
    // of adjacent literals. A call whose first argument is not a literal is not matched.
    const std::regex call(R"re(\bReason(?:Text|Noop)?\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re");
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::map<std::string, std::string> texts;   // text -> file it was found in
    // Subfolders are not searched.
    for (const auto& entry : std::filesystem::directory_iterator(SourceRoot() / "src/document")) {
        if (entry.path().extension() != ".cpp")
            continue;
        std::ifstream in(entry.path());
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string code = buffer.str();
        for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
            std::string text;
            // The iterators below point into this string, so it needs a name and must outlive the
            // inner loop.
            const std::string literals = (*it)[1].str();
            // The default-constructed end serves both loops. Other escapes, such as \n, stay as
            // two characters.
            for (std::sregex_iterator l(literals.begin(), literals.end(), literal); l != end; ++l)
                text += std::regex_replace((*l)[1].str(), std::regex(R"(\\(["'\\]))"), "$1");
            // A text used in several files keeps the file met first.
            texts.emplace(text, entry.path().filename().string());
        }
    }
    return texts;
}

// Each reason the readers and writers give has its German entry, and each
// German entry keeps the placeholders of its English format in order.
TEST(FileReasons, EveryReasonOfTheReadersAndWritersIsInTheGermanCatalogue)
{
    const auto catalogue = CatalogueContext(orvena::document::ReasonContext);
    const auto texts = ReasonTextsInTheSources();
    // Guards against a scan that finds next to nothing, which would leave the loop below little to
    // check.
    ASSERT_GT(texts.size(), 150u);
    EXPECT_TRUE(texts.count("Cannot open %s"));
    for (const auto& [text, file] : texts) {
        const auto it = catalogue.find(text);
        ASSERT_NE(it, catalogue.end()) << "\"" << text << "\" of " << file << " is not in Tavlin.ts";
        EXPECT_FALSE(it->second.empty()) << text;
        // An entry that merely repeats the English counts as untranslated.
        EXPECT_NE(it->second, text) << text;
        EXPECT_EQ(orvena::document::FormatConversions(it->second), orvena::document::FormatConversions(text)) << text;
    }
    // No reader or writer builds a reason past the catalogue.
    const std::regex bare(R"re(\b(?:Fail|fail)\(\s*(?:"|StrPrintf)|\berror = (?:"|StrPrintf))re");
    for (const auto& entry : std::filesystem::directory_iterator(SourceRoot() / "src/document")) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 is a prefix test. The last three names must match exactly, so a
        // reader under another name is skipped until it is added here.
        const bool readerOrWriter = name.rfind("CORVAImportData", 0) == 0 || name.rfind("CORVAExportData", 0) == 0 ||
                                    name.rfind("CBPCFile", 0) == 0 || name == "MeshFileSupport.cpp" ||
                                    name == "MeshReadSupport.cpp" || name == "ObjectReadSupport.cpp";
        if (!readerOrWriter || entry.path().extension() != ".cpp")
            continue;
        std::ifstream in(entry.path());
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string code = buffer.str();
        std::smatch m;
        EXPECT_FALSE(std::regex_search(code, m, bare)) << name << ": " << m.str();
    }
    // No entry is left over from a reason that went.
    for (const auto& [source, translation] : catalogue)
        EXPECT_TRUE(texts.count(source)) << "\"" << source << "\" is in Tavlin.ts but no reader gives it";
}

TEST(FileReasons, TheGermanInterfaceShowsAReaderFailureInGerman)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, false);
    ASSERT_TRUE(running->started);
    ASSERT_TRUE(running->app->IsGermanLoaded());
    // Direct children only, so labels nested in other widgets cannot take index 0, which is read
    // below.
    const auto labels = running->app->GetMainFrame()->statusBar()->findChildren<QLabel*>(QString(),
                                                                                         Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(labels.isEmpty());

    // Nothing creates this file, so opening it fails. The label is read straight after ReadSTL
    // with no events processed between, so the text must be set by then.
    const std::string missing = (orvena::test::HomeFolder() / "missing.stl").string();
    CORVAImportData importer;
    CObjTriMesh mesh;
    EXPECT_EQ(importer.ReadSTL(missing, mesh), CORVAImportData::ReadFailed);
    EXPECT_EQ(importer.GetLastError(), missing + " kann nicht geöffnet werden");
    EXPECT_EQ(labels[0]->text().toStdString(), missing + " kann nicht geöffnet werden");

    // Numbers go into the German wording.
    const std::filesystem::path grid = orvena::test::HomeFolder() / "v9.bpc";
    {
        std::ofstream out(grid, std::ios::binary);
        // The length is given because the data holds zero bytes: six characters plus 09 00 00 00
        // make 10, and the 9 returns in the expected message. The enclosing block closes the
        // stream before Load reads the file.
        out.write("KP-BPC\x09\x00\x00\x00", 10);
    }
    CBPCFile bpc;
    EXPECT_FALSE(bpc.Load(grid.string()));
    EXPECT_EQ(bpc.GetLastError(), "Die Scanraster-Version 9 ist unbekannt");
    std::filesystem::remove(grid);
}

}   // namespace
