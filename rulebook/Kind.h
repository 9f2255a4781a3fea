#pragma once
// The four kinds of submission and the two roles of a file in one. The
// kinds' numbers are the ones the window and the command line use, 0 to 3;
// a role's number is its file's table number in the catalogue's rows.
// Everything that differs by kind is read from the table here.
#include "base/Error.h"

#include <array>
#include <string>
#include <string_view>

namespace ledra::validation {

enum class Role : int { None = 0, Active = 1, Exits = 2 };

// The roles in the order a run takes their files: the active one first.
inline constexpr std::array<Role, 2> kRoles{Role::Active, Role::Exits};

struct Kind {
    int code;                   // 0..3
    const char* name;           // ASCII, as the command line and the tools take it
    const char* displayName;    // Windows-1252, as the window and the summary show it
    const char* activeTable;    // the catalogue's table of each role
    const char* exitsTable;
    const char* startField;     // the active file's date the birth date must not pass
    const char* birthAfterStart;  // the report's wording of that check (Windows-1252)
    int monthlyReasons;         // rows of the monthly table: reasons 1 to 9, or 1 to 3
    // Income: an exit's reason is the whole trimmed MOT_SAIDA and the
    // monthly table shows it as it is; otherwise the reason is MOT_SAIDA's
    // first digit and the table shows it in hundreds (100 to 900).
    bool income;

    int reasonLabel(int reason) const { return income ? reason : reason * 100; }
};

inline constexpr std::array<Kind, 4> kKinds{{
    {0, "sobrevivencia", "Sobreviv\xEAncia", "AT_SOB", "SA_SOB", "DATA_INGR",
     "Data de Nascimento maior que Data de Ingresso", 9, false},
    {1, "morte", "Morte", "AT_MOR", "SA_MOR", "DATA_INGR", "Data de Nascimento maior que Data de Ingresso", 9, false},
    {2, "invalidez", "Invalidez", "AT_INV", "SA_INV", "DATA_INGR",
     "Data de Nascimento maior que Data de Ingresso", 9, false},
    {3, "renda", "Renda", "BE_REN", "SB_REN", "DAT_INICIO", "Data de Nascimento maior que Data de In\xED" "cio", 3,
     true},
}};

// The exits file's wording of the birth-date check, the same for every kind.
inline constexpr const char* kBirthAfterEventText = "Data de Nascimento maior que Data do Evento ou Aviso";

// The kind of a code; null outside 0 to 3.
inline const Kind* findKind(int code) {
    return code >= 0 && code < static_cast<int>(kKinds.size()) ? &kKinds[static_cast<std::size_t>(code)] : nullptr;
}
// The kind of a code that names one; any other code is refused by name,
// never read as another kind.
inline const Kind& kindOf(int code) {
    if (const Kind* k = findKind(code)) return *k;
    throw Error("Tipo de arquivo inv\xE1lido: " + std::to_string(code));
}

// A kind by its code ("0" to "3") or its ASCII name in any letter case; null
// for anything else.
inline const Kind* kindByName(std::string_view text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '3') return &kKinds[static_cast<std::size_t>(text[0] - '0')];
    for (const Kind& k : kKinds) {
        const std::string_view name = k.name;
        if (name.size() != text.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < name.size(); ++i) {
            const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
            same = c == name[i];
        }
        if (same) return &k;
    }
    return nullptr;
}

// How the report words the birth-date check of a file of a kind.
inline const char* nascMaiorTexto(Role role, const Kind& kind) {
    return role == Role::Active ? kind.birthAfterStart : kBirthAfterEventText;
}

} // namespace ledra::validation
