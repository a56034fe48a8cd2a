// The folders of src/ import only downwards: every quoted include that crosses folders must go
// to a folder on a lower layer of the table in docs/ARCHITECTURE.md.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace quibex {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QUIBEX_SOURCE_DIR_FOR_TESTS;

// folder -> layer, from the rows "| <layer> | `<folder>` | ... |".
std::map<std::string, int> read_layer_table(const fs::path& doc) {
    std::ifstream in(doc);
    std::map<std::string, int> layers;
    const std::regex row(R"(^\|\s*(\d+)\s*\|\s*`([^`]+)`\s*\|)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, row))
            layers[m[2].str()] = std::stoi(m[1].str());
    }
    return layers;
}

// The folder of src/ a file belongs to: its first path component, or "." at the top.
std::string folder_of(const fs::path& relative) {
    const auto first = relative.begin();
    return std::next(first) == relative.end() ? "." : first->string();
}

struct Edge {
    std::string file;
    std::string include;
};

// Every quoted include of the files below `src` that names a file of another folder of src/.
std::vector<Edge> cross_folder_includes(const fs::path& src) {
    std::vector<Edge> edges;
    const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), src);
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include))
                continue;
            const fs::path target(m[1].str());
            if (std::next(target.begin()) == target.end() || !fs::exists(src / target))
                continue;  // a file beside the includer, or a system or generated header
            if (folder_of(target) != folder_of(relative))
                edges.push_back({relative.generic_string(), target.generic_string()});
        }
    }
    return edges;
}

// The violations among `edges`: includes of an unplaced folder, a sibling or a higher layer.
std::vector<std::string> violations(const std::vector<Edge>& edges,
                                    const std::map<std::string, int>& layers) {
    std::vector<std::string> found;
    for (const auto& edge : edges) {
        const auto from = layers.find(folder_of(fs::path(edge.file)));
        const auto to = layers.find(folder_of(fs::path(edge.include)));
        if (from == layers.end() || to == layers.end() || to->second >= from->second)
            found.push_back(edge.file + " -> " + edge.include);
    }
    return found;
}

TEST(LayerTable, EveryFolderOfSrcIsPlaced) {
    const auto layers = read_layer_table(kSourceDir / "docs" / "ARCHITECTURE.md");
    ASSERT_FALSE(layers.empty()) << "no layer table in docs/ARCHITECTURE.md";
    for (const auto& entry : fs::directory_iterator(kSourceDir / "src")) {
        if (!entry.is_directory())
            continue;
        EXPECT_TRUE(layers.count(entry.path().filename().string()))
            << entry.path().filename().string() << " has no row in the layer table";
    }
}

TEST(LayerTable, NoFolderIncludesOneOnItsOwnLayerOrAbove) {
    const auto layers = read_layer_table(kSourceDir / "docs" / "ARCHITECTURE.md");
    std::ostringstream report;
    for (const auto& line : violations(cross_folder_includes(kSourceDir / "src"), layers))
        report << "  " << line << "\n";
    EXPECT_EQ(report.str(), "") << "includes against the layer table:\n" << report.str();
}

TEST(LayerTable, TheCheckSeesUpwardAndSiblingIncludes) {
    const std::map<std::string, int> layers{{"common", 0}, {"app", 9}, {"gui", 9}, {".", 10}};
    const std::vector<Edge> edges{{"common/a.cpp", "app/b.h"},
                                  {"gui/qt/c.cpp", "app/d.h"},
                                  {"app/e.cpp", "common/f.h"},
                                  {"main.cpp", "gui/g.h"},
                                  {"app/h.cpp", "nowhere/i.h"}};
    EXPECT_EQ(violations(edges, layers),
              (std::vector<std::string>{"common/a.cpp -> app/b.h", "gui/qt/c.cpp -> app/d.h",
                                        "app/h.cpp -> nowhere/i.h"}));
}

}  // namespace
}  // namespace quibex
