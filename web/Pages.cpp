#include "web/Pages.h"

namespace ledra::web {

std::string formPage(std::string_view) {
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Ledra QVD</title></head>"
           "<body></body></html>\n";
}

std::string resultPage(const ResultView&) {
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Ledra QVD</title></head>"
           "<body></body></html>\n";
}

std::string stylesheet() { return {}; }
std::string script() { return {}; }

} // namespace ledra::web
