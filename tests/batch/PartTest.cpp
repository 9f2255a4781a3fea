// The batch's pieces that need no process: the share of a part, and a row
// read back as it was written.
#include "batch/Batch.h"

#include <gtest/gtest.h>

namespace {

using ledra::batch::inPart;

// Worked out apart with Python's hashlib: the first 8 bytes of the SHA-256,
// big-endian, modulo n.
struct Share {
    const char* id;
    int n;
    int k;  // the part it falls in
};

TEST(PartTest, AnIdentifierFallsInTheOnePartItsDigestSays) {
    const Share shares[] = {
        {"envios/cia1", 4, 2}, {"envios/cia1", 7, 2}, {"envios/multi#3", 4, 1}, {"envios/multi#3", 7, 3},
        {"a", 4, 3},           {"a", 7, 5},           {"x/y_z-1.2", 4, 4},      {"x/y_z-1.2", 2, 2},
    };
    for (const Share& s : shares) {
        SCOPED_TRACE(std::string(s.id) + " " + std::to_string(s.n));
        for (int k = 1; k <= s.n; ++k) EXPECT_EQ(inPart(s.id, k, s.n), k == s.k) << k;
    }
}

TEST(PartTest, ARowReadsBackAsItWasWritten) {
    ledra::batch::Row r;
    r.id = "envios/ação#3";
    r.kind = 3;
    r.activeFile = "envios/BE_REN.DBF";
    r.folder = "envios/x/BE_REN";
    r.outputs = {"relatorio.txt", "resumo.json"};
    r.companyName = "Mútua \"Cruzeiro\"";
    r.activeRecords = 1234567890123;
    r.status = 1;
    r.byRule = {{"BE_REN", "CPF", "dominio", 4}, {"SB_REN", "SEXO", "nulo", 1}};
    r.receiptState = "difere";
    r.receiptText = "arquivo de ativos: outro sha256";
    r.activeSha256 = std::string(64, 'a');
    EXPECT_EQ(ledra::batch::rowFromJson(ledra::batch::rowJson(r)), r);
}

} // namespace
