// /metricas: Prometheus text whose histogram a scraper can add up.
#include "server/Admission.h"
#include "server/Metrics.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ledra::server {
namespace {

// The value of the sample whose name and labels are exactly `series`.
std::string sample(const std::string& text, const std::string& series) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(series + " ", 0) == 0) return line.substr(series.size() + 1);
    return "(none)";
}

TEST(Metrics, CountersAndACumulativeHistogram) {
    Metrics m;
    m.runEnded(0, 100, 0.02);
    m.runEnded(1, 2000, 3.0);
    m.runEnded(3, 0, 0.001);
    m.conferenceEnded(true);
    m.conferenceEnded(false);
    m.conferenceEnded(false);
    m.refused(413);
    m.refused(503);
    m.refused(503);
    m.refused(200);  // not a refusal
    Admission a(2, 8);
    a.admit();
    DiskBudget d(1000);
    d.add(123);
    const std::string t = m.text(a, d);

    const std::pair<const char*, const char*> cases[] = {
        {"qvd_criticas_total{resultado=\"limpa\"}", "1"},
        {"qvd_criticas_total{resultado=\"com_ocorrencias\"}", "1"},
        {"qvd_criticas_total{resultado=\"erro\"}", "1"},
        {"qvd_registros_total", "2100"},
        {"qvd_conferencias_total{confere=\"sim\"}", "1"},
        {"qvd_conferencias_total{confere=\"nao\"}", "2"},
        {"qvd_recusas_total{situacao=\"413\"}", "1"},
        {"qvd_recusas_total{situacao=\"503\"}", "2"},
        {"qvd_recusas_total{situacao=\"200\"}", "(none)"},
        // Each bucket counts every run at or under its bound.
        {"qvd_critica_duracao_segundos_bucket{le=\"0.01\"}", "1"},
        {"qvd_critica_duracao_segundos_bucket{le=\"0.05\"}", "2"},
        {"qvd_critica_duracao_segundos_bucket{le=\"2.5\"}", "2"},
        {"qvd_critica_duracao_segundos_bucket{le=\"5\"}", "3"},
        {"qvd_critica_duracao_segundos_bucket{le=\"+Inf\"}", "3"},
        {"qvd_critica_duracao_segundos_count", "3"},
        {"qvd_critica_duracao_segundos_sum", "3.021"},
        {"qvd_trabalhos_na_fila", "1"},
        {"qvd_trabalhos_em_andamento", "0"},
        {"qvd_disco_bytes", "123"},
    };
    for (const auto& [series, value] : cases) EXPECT_EQ(sample(t, series), value) << series;
    // Every family is announced with its type before its samples.
    for (const char* family : {"qvd_criticas_total counter", "qvd_critica_duracao_segundos histogram",
                               "qvd_disco_bytes gauge", "qvd_recusas_total counter"})
        EXPECT_NE(t.find(std::string("# TYPE ") + family + "\n"), std::string::npos) << family;
}

} // namespace
} // namespace ledra::server
