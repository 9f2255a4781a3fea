// The API's description: a document a client's tools can read, naming every
// route the service answers, and the bytes the program serves are the files
// it was built from.
#include "web/Assets.h"
#include "web/OpenApi.h"
#include "web/Pages.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <set>
#include <utility>
#include <string>

namespace ledra::web {
namespace {

using nlohmann::json;

// The routes of the service and the method of each, every answer a route
// may give it in the API's own documents.
TEST(OpenApi, DescribesEveryRouteOfTheService) {
    const json doc = json::parse(openApiJson());
    EXPECT_EQ(doc.at("openapi").get<std::string>().substr(0, 4), "3.0.");
    const json& paths = doc.at("paths");
    struct Route {
        const char* path;
        const char* method;
        std::set<std::string> statuses;
    };
    const Route routes[] = {
        {"/", "get", {"200"}},
        {"/criticar", "post", {"303", "400", "408", "413", "500", "503"}},
        {"/resultados/{id}", "get", {"200", "404"}},
        {"/estilo.css", "get", {"200"}},
        {"/pagina.js", "get", {"200"}},
        {"/api/v1/criticas", "post", {"201", "400", "408", "413", "500", "503"}},
        {"/api/v1/criticas/{id}/relatorio.txt", "get", {"200", "404", "500"}},
        {"/api/v1/criticas/{id}/ocorrencias.csv", "get", {"200", "404", "500"}},
        {"/api/v1/criticas/{id}/resumo.json", "get", {"200", "404", "500"}},
        {"/api/v1/criticas/{id}/comprovante.json", "get", {"200", "404", "500"}},
        {"/api/v1/conferencias", "post", {"200", "400", "408", "413", "500", "503"}},
        {"/saude", "get", {"200"}},
        {"/metricas", "get", {"200"}},
        {"/api/v1/openapi.json", "get", {"200"}},
    };
    std::set<std::string> described;
    for (const auto& [path, item] : paths.items()) described.insert(path);
    std::set<std::string> expected;
    for (const Route& r : routes) {
        SCOPED_TRACE(r.path);
        expected.insert(r.path);
        ASSERT_TRUE(paths.contains(r.path));
        ASSERT_TRUE(paths[r.path].contains(r.method));
        std::set<std::string> statuses;
        for (const auto& [status, answer] : paths[r.path][r.method].at("responses").items()) statuses.insert(status);
        EXPECT_EQ(statuses, r.statuses);
    }
    // No route the service does not have.
    EXPECT_EQ(described, expected);
}

// Every reference leads somewhere: a tool stops at the first that does not.
TEST(OpenApi, ResolvesEveryReference) {
    const json doc = json::parse(openApiJson());
    std::vector<std::string> refs;
    const auto walk = [&refs](const json& node, const auto& self) -> void {
        if (node.is_object()) {
            for (const auto& [key, value] : node.items()) {
                if (key == "$ref") refs.push_back(value.template get<std::string>());
                else self(value, self);
            }
        } else if (node.is_array()) {
            for (const auto& value : node) self(value, self);
        }
    };
    walk(doc, walk);
    EXPECT_GT(refs.size(), 10u);
    for (const std::string& ref : refs) {
        ASSERT_EQ(ref.substr(0, 2), "#/") << ref;
        EXPECT_TRUE(doc.contains(json::json_pointer(ref.substr(1)))) << ref;
    }
}

// The help book shows the very description the service serves, its markup
// escaped (tests run in the build's bin folder, beside the book).
TEST(OpenApi, IsTheOneTheHelpBookShows) {
    const std::string page = test::readFile("ajuda/servico.html");
    ASSERT_FALSE(page.empty());
    const std::string open = "<pre id=\"openapi-texto\">";
    const std::size_t at = page.find(open);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = page.find("</pre>", at);
    std::string shown = page.substr(at + open.size(), end - at - open.size());
    EXPECT_EQ(shown.find('<'), std::string::npos);
    for (const auto& [entity, ch] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}})
        for (std::size_t p; (p = shown.find(entity)) != std::string::npos;) shown.replace(p, std::strlen(entity), ch);
    EXPECT_EQ(shown + "\n", openApiJson());
}

// The program serves its files byte for byte as they are in the sources.
TEST(Assets, AreTheFilesTheyWereBuiltFrom) {
    const std::string folder = std::string(QVD_SOURCE_DIR) + "/web/assets/";
    const std::pair<std::string, std::string> files[] = {
        {"estilo.css", stylesheet()}, {"pagina.js", script()}, {"openapi.json", openApiJson()}};
    for (const auto& [name, served] : files) {
        SCOPED_TRACE(name);
        const std::string source = test::readFile(folder + name);
        ASSERT_FALSE(source.empty());
        EXPECT_EQ(served, source);
    }
}

} // namespace
} // namespace ledra::web
