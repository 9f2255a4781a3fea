// The peer to time against: shapelib's DBF reader reading every field of
// every record as text, through its public interface only.
#include <shapefil.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    std::uint64_t chars = 0, records = 0;
    for (int a = 1; a < argc; ++a) {
        DBFHandle h = DBFOpen(argv[a], "rb");
        if (!h) {
            std::fprintf(stderr, "%s: cannot open\n", argv[a]);
            return 1;
        }
        const int nRecords = DBFGetRecordCount(h);
        const int nFields = DBFGetFieldCount(h);
        for (int r = 0; r < nRecords; ++r) {
            for (int f = 0; f < nFields; ++f) {
                const char* s = DBFReadStringAttribute(h, r, f);
                if (s) chars += std::strlen(s);
            }
        }
        records += static_cast<std::uint64_t>(nRecords);
        DBFClose(h);
    }
    std::printf("%llu records, %llu characters\n", static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(chars));
    return 0;
}
