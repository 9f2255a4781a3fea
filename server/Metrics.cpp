/*
 * Accumulates the service's counters and writes them out as Prometheus text. The event methods and
 * text() share one mutex, so a scrape sees the counts of a run together; the request counter alone
 * is atomic and stays outside it. The gauges are not kept here: text() asks the Admission and
 * DiskBudget it is given.
 */
#include "server/Metrics.h"

#include "server/Admission.h"

#include <cstdio>

namespace ledra::server {
namespace {

// %.6g drops trailing zeros, so the bucket labels read 0.01, 2.5 and 30.
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

void header(std::string& t, const char* name, const char* type, const char* help) {
    t += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

} // namespace

void Metrics::runEnded(int status, std::int64_t records, double seconds) {
    std::lock_guard lock(m_);
    (status == 0 ? clean_ : status == 1 ? findings_ : errors_)++;
    // A negative count would become a huge number when cast to unsigned, so it adds nothing.
    if (records > 0) records_ += static_cast<std::uint64_t>(records);
    // Buckets are cumulative, as the format wants: a run of 0.3 s raises the six from 0.5 to 30,
    // not just the first that fits. One of 40 s raises none and shows only under +Inf, which is
    // durationCount_.
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) ++buckets_[i];
    ++durationCount_;
    durationSum_ += seconds;
}

void Metrics::conferenceEnded(bool same) {
    std::lock_guard lock(m_);
    (same ? same_ : different_)++;
}

void Metrics::refused(int status) {
    // The status is the array's index, so this range test also keeps the access within its 600
    // entries.
    if (status < 400 || status >= static_cast<int>(byStatus_.size())) return;
    std::lock_guard lock(m_);
    ++byStatus_[static_cast<std::size_t>(status)];
}

std::string Metrics::text(const Admission& admission, const DiskBudget& disk) const {
    // Held while Admission and DiskBudget take their own locks below; neither calls back into
    // Metrics, so the order cannot turn into a deadlock.
    std::lock_guard lock(m_);
    std::string t;
    header(t, "qvd_requisicoes_total", "counter", "Requisições HTTP recebidas.");
    t += "qvd_requisicoes_total " + std::to_string(requests_.load()) + "\n";
    header(t, "qvd_criticas_total", "counter", "Críticas terminadas, por resultado.");
    t += "qvd_criticas_total{resultado=\"limpa\"} " + std::to_string(clean_) + "\n";
    t += "qvd_criticas_total{resultado=\"com_ocorrencias\"} " + std::to_string(findings_) + "\n";
    t += "qvd_criticas_total{resultado=\"erro\"} " + std::to_string(errors_) + "\n";
    header(t, "qvd_registros_total", "counter", "Registros lidos pelas críticas (ativos e saídas).");
    t += "qvd_registros_total " + std::to_string(records_) + "\n";
    header(t, "qvd_conferencias_total", "counter", "Comprovantes conferidos, por resultado.");
    t += "qvd_conferencias_total{confere=\"sim\"} " + std::to_string(same_) + "\n";
    t += "qvd_conferencias_total{confere=\"nao\"} " + std::to_string(different_) + "\n";
    header(t, "qvd_recusas_total", "counter", "Respostas de erro, por situação HTTP.");
    // A status that has not occurred gets no line.
    for (std::size_t s = 400; s < byStatus_.size(); ++s)
        if (byStatus_[s]) t += "qvd_recusas_total{situacao=\"" + std::to_string(s) + "\"} " + std::to_string(byStatus_[s]) + "\n";
    header(t, "qvd_critica_duracao_segundos", "histogram", "Duração das críticas, do fim do envio ao resultado.");
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        t += "qvd_critica_duracao_segundos_bucket{le=\"" + number(kBuckets[i]) + "\"} " + std::to_string(buckets_[i]) + "\n";
    t += "qvd_critica_duracao_segundos_bucket{le=\"+Inf\"} " + std::to_string(durationCount_) + "\n";
    t += "qvd_critica_duracao_segundos_sum " + number(durationSum_) + "\n";
    t += "qvd_critica_duracao_segundos_count " + std::to_string(durationCount_) + "\n";
    header(t, "qvd_trabalhos_em_andamento", "gauge", "Críticas e conferências em andamento.");
    t += "qvd_trabalhos_em_andamento " + std::to_string(admission.running()) + "\n";
    header(t, "qvd_trabalhos_na_fila", "gauge", "Críticas e conferências à espera de vez.");
    t += "qvd_trabalhos_na_fila " + std::to_string(admission.waiting()) + "\n";
    header(t, "qvd_disco_bytes", "gauge", "Bytes na pasta de trabalho (envios e resultados guardados).");
    t += "qvd_disco_bytes " + std::to_string(disk.used()) + "\n";
    return t;
}

} // namespace ledra::server
