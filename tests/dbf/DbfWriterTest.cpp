// The streaming writer the generator uses must write the very bytes of the
// in-memory writer, however its buffer splits the records.
#include "dbf/DbfWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ledra;

TEST(DbfFileWriter, WritesTheSameBytesAsTheInMemoryWriter) {
    const std::vector<dbf::FieldSpec> campos = {{"NOME", 'C', 7}, {"VALOR", 'N', 9, 2}, {"OK", 'L', 1}};
    dbf::DbfWriter esperado(campos);
    test::TempDir dir;
    // A buffer smaller than the records forces many partial flushes.
    dbf::DbfFileWriter w(dir.file("t.dbf"), campos, 0x03, 16);
    for (int i = 0; i < 3000; ++i) {
        const bool excluido = i % 7 == 3;
        const std::string nome = "n" + std::to_string(i), valor = std::to_string(i) + ".25";
        esperado.addRecord({nome, valor, i % 2 ? "T" : "F"}, excluido);
        w.addRawRecord(std::string(1, excluido ? '*' : ' ') + nome + std::string(7 - nome.size(), ' ')
                       + std::string(9 - valor.size(), ' ') + valor + (i % 2 ? 'T' : 'F'));
    }
    w.finish();
    EXPECT_EQ(w.recordCount(), 3000u);
    EXPECT_EQ(test::readFile(dir.file("t.dbf")), esperado.bytes());
}

TEST(DbfFileWriter, AnEmptyTableIsHeaderAndEndByte) {
    const std::vector<dbf::FieldSpec> campos = {{"A", 'C', 3}};
    test::TempDir dir;
    dbf::DbfFileWriter w(dir.file("e.dbf"), campos);
    w.finish();
    EXPECT_EQ(test::readFile(dir.file("e.dbf")), dbf::DbfWriter(campos).bytes());
}

TEST(DbfFileWriter, AFolderThatDoesNotExistIsAnError) {
    test::TempDir dir;
    EXPECT_THROW(dbf::DbfFileWriter(dir.file("no/such/t.dbf"), {{"A", 'C', 3}}), std::runtime_error);
}

} // namespace
