// The XRechnung rules: the German messages, the value checks both syntaxes share, and the
// dispatch to the syntax's own evaluation.

#include "checks/rules_xrechnung.hpp"

#include "checks/xml_names.hpp"

namespace kolvaro::checks {

namespace xrechnung {

namespace {

// One row of the table that Reporter::report searches by rule id. The row supplies the severity,
// the wording and the terms, so a check hands over only the id, the element and the values to
// quote.
struct Message {
    std::string_view rule;
    Severity severity;
    std::string_view text;  // "{}" takes the next value
    // An initializer_list does not own its strings. The arrays behind these lists live as long as
    // the messages table because its rows are brace-initialized in place; a list assigned later
    // from a temporary would dangle.
    std::initializer_list<std::string_view> terms;
    // Said instead when the first value is empty (nothing to quote); its "{}" take the others.
    std::string_view when_empty = {};
};

constexpr Severity F = Severity::fatal;
constexpr Severity W = Severity::warning;

// Reporter::report drops an id that has no row here, so a new rule needs its row before its
// findings can appear. The placeholders are filled by position: the order of "{}" in a text must
// be the order in which the check passes its values. BR-DEX-02, for example, expects the line, its
// amount and then the sum of its sub-lines.
const Message messages[] = {
    {"BR-DE-1",
     F,
     "Die Zahlungsanweisungen (BG-16) fehlen; eine XRechnung muss angeben, wie zu zahlen ist.",
     {"BG-16"}},
    {"BR-DE-2", F, "Die Kontaktangaben des Verkäufers (BG-6) fehlen.", {"BG-6"}},
    {"BR-DE-3", F, "Der Ort des Verkäufers (BT-37) fehlt.", {"BT-37"}},
    {"BR-DE-4", F, "Die Postleitzahl des Verkäufers (BT-38) fehlt.", {"BT-38"}},
    {"BR-DE-5", F, "Der Ansprechpartner beim Verkäufer (BT-41) fehlt.", {"BT-41"}},
    {"BR-DE-6", F, "Die Telefonnummer des Ansprechpartners beim Verkäufer (BT-42) fehlt.", {"BT-42"}},
    {"BR-DE-7", F, "Die E-Mail-Adresse des Ansprechpartners beim Verkäufer (BT-43) fehlt.", {"BT-43"}},
    {"BR-DE-8", F, "Der Ort des Käufers (BT-52) fehlt.", {"BT-52"}},
    {"BR-DE-9", F, "Die Postleitzahl des Käufers (BT-53) fehlt.", {"BT-53"}},
    {"BR-DE-10", F, "Die Lieferanschrift (BG-15) nennt keinen Ort (BT-77).", {"BT-77", "BG-15"}},
    {"BR-DE-11", F, "Die Lieferanschrift (BG-15) nennt keine Postleitzahl (BT-78).", {"BT-78", "BG-15"}},
    {"BR-DE-14",
     F,
     "Die Umsatzsteueraufschlüsselung (BG-23) der Kategorie „{}“ nennt keinen Steuersatz (BT-119).",
     {"BT-119", "BG-23"},
     "Eine Umsatzsteueraufschlüsselung (BG-23) nennt weder eine Kategorie noch einen Steuersatz (BT-119)."},
    {"BR-DE-15", F, "Die Käuferreferenz (BT-10), etwa die Leitweg-ID, fehlt.", {"BT-10"}},
    {"BR-DE-16",
     F,
     "Die Rechnung verwendet die Umsatzsteuerkategorie „{}“; dann muss die Umsatzsteuer-Identifikationsnummer (BT-31) oder die Steuernummer (BT-32) des Verkäufers oder sein Steuervertreter (BG-11) angegeben sein.",
     {"BT-31", "BT-32", "BG-11"}},
    {"BR-DE-17",
     W,
     "Die Rechnungsart (BT-3) ist „{}“; eine XRechnung soll nur die Codes 326, 380, 384, 389, 381, 875, 876 und 877 verwenden.",
     {"BT-3"},
     "Die Rechnungsart (BT-3) fehlt; eine XRechnung soll einen der Codes 326, 380, 384, 389, 381, 875, 876 und 877 verwenden."},
    {"BR-DE-18",
     F,
     "Die Skontoangabe in den Zahlungsbedingungen (BT-20) hat nicht die vorgeschriebene Form „#SKONTO#TAGE=n#PROZENT=n.nn#“ (wahlweise mit „BASISBETRAG=n.nn#“), in Großbuchstaben, ohne zusätzliche Leerzeichen und mit einem Zeilenumbruch am Ende: „{}“.",
     {"BT-20"}},
    {"BR-DE-19",
     W,
     "Die Kontokennung (BT-84) „{}“ ist keine gültige IBAN, obwohl die Zahlungsart 58 (SEPA-Überweisung) ist.",
     {"BT-84", "BT-81"},
     "Die Kontokennung (BT-84) fehlt, obwohl die Zahlungsart 58 (SEPA-Überweisung) eine IBAN verlangt."},
    {"BR-DE-20",
     W,
     "Die Kennung des belasteten Kontos (BT-91) „{}“ ist keine gültige IBAN, obwohl die Zahlungsart 59 (SEPA-Lastschrift) ist.",
     {"BT-91", "BT-81"},
     "Die Kennung des belasteten Kontos (BT-91) fehlt, obwohl die Zahlungsart 59 (SEPA-Lastschrift) eine IBAN verlangt."},
    {"BR-DE-21",
     W,
     "Die Spezifikationskennung (BT-24) „{}“ entspricht nicht der Kennung der XRechnung 3.0.",
     {"BT-24"},
     "Die Spezifikationskennung (BT-24) ist leer; sie soll die Kennung der XRechnung 3.0 sein."},
    {"BR-DE-22",
     F,
     "Der Dateiname „{}“ kommt bei mehreren angehängten Dokumenten (BT-125) vor; jeder Dateiname muss eindeutig sein.",
     {"BT-125-2"},
     "Mehrere angehängte Dokumente (BT-125) haben einen leeren Dateinamen; jeder Dateiname muss eindeutig sein."},
    {"BR-DE-23-a",
     F,
     "Die Zahlungsart (BT-81) „{}“ ist eine Überweisung, aber die Überweisungsangaben (BG-17) fehlen.",
     {"BT-81", "BG-17"}},
    {"BR-DE-23-b",
     F,
     "Bei einer Überweisung (Zahlungsart „{}“) dürfen keine Kartenangaben (BG-18) und keine Lastschriftangaben (BG-19) übermittelt werden.",
     {"BT-81", "BG-18", "BG-19"}},
    {"BR-DE-24-a",
     F,
     "Die Zahlungsart (BT-81) „{}“ ist eine Kartenzahlung, aber die Kartenangaben (BG-18) fehlen.",
     {"BT-81", "BG-18"}},
    {"BR-DE-24-b",
     F,
     "Bei einer Kartenzahlung (Zahlungsart „{}“) dürfen keine Überweisungsangaben (BG-17) und keine Lastschriftangaben (BG-19) übermittelt werden.",
     {"BT-81", "BG-17", "BG-19"}},
    {"BR-DE-25-a",
     F,
     "Die Zahlungsart (BT-81) ist eine Lastschrift (59), aber die Lastschriftangaben (BG-19) fehlen.",
     {"BT-81", "BG-19"}},
    {"BR-DE-25-b",
     F,
     "Bei einer Lastschrift (Zahlungsart 59) dürfen keine Überweisungsangaben (BG-17) und keine Kartenangaben (BG-18) übermittelt werden.",
     {"BT-81", "BG-17", "BG-18"}},
    {"BR-DE-26",
     W,
     "Die Rechnung ist eine korrigierte Rechnung (Rechnungsart 384), nennt aber keine vorausgegangene Rechnung (BG-3).",
     {"BT-3", "BG-3"}},
    {"BR-DE-27",
     W,
     "Die Telefonnummer des Ansprechpartners beim Verkäufer (BT-42) „{}“ enthält weniger als drei Ziffern.",
     {"BT-42"},
     "Die Telefonnummer des Ansprechpartners beim Verkäufer (BT-42) fehlt; sie soll mindestens drei Ziffern enthalten."},
    {"BR-DE-28",
     W,
     "Die E-Mail-Adresse des Ansprechpartners beim Verkäufer (BT-43) „{}“ ist keine gültige E-Mail-Adresse.",
     {"BT-43"},
     "Die E-Mail-Adresse des Ansprechpartners beim Verkäufer (BT-43) fehlt; sie soll eine gültige E-Mail-Adresse sein."},
    {"BR-DE-30",
     F,
     "Für die Lastschrift (BG-19) fehlt die Gläubiger-Identifikationsnummer (BT-90).",
     {"BT-90", "BG-19"}},
    {"BR-DE-31", F, "Für die Lastschrift (BG-19) fehlt die Kennung des belasteten Kontos (BT-91).", {"BT-91", "BG-19"}},
    {"BR-TMP-2",
     W,
     "Der Speicherort des externen Dokuments (BT-124) „{}“ ist keine absolute URL mit Schema (etwa „https://…“).",
     {"BT-124"},
     "Der Speicherort des externen Dokuments (BT-124) ist leer; er muss eine absolute URL mit Schema sein (etwa „https://…“)."},
    {"BR-TMP-3",
     F,
     "Die Basismengen (BT-149) von Bruttopreis und Nettopreis einer Position müssen übereinstimmen; angegeben sind „{}“ und „{}“.",
     {"BT-149", "BT-150"}},
    {"BR-DEX-01",
     F,
     "Das angehängte Dokument (BT-125) hat den nicht zulässigen MIME-Code „{}“; erlaubt sind application/pdf, image/png, image/jpeg, text/csv, die Tabellenformate von Office und OpenDocument sowie application/xml.",
     {"BT-125-1"}},
    {"BR-DEX-02",
     W,
     "Der Nettobetrag (BT-131) der Position „{}“ ist {}; ihre direkten Unterpositionen ergeben zusammen {}.",
     {"BT-131", "BG-DEX-01"}},
    {"BR-DEX-03",
     F,
     "Die Unterposition „{}“ muss genau eine Umsatzsteuerangabe (BG-DEX-06) enthalten; sie enthält {}.",
     {"BG-DEX-06"}},
    {"BR-DEX-04",
     F,
     "Das Schema „{}“ der Kennung einer Partei ist nicht in der Codeliste ISO 6523 ICD.",
     {"BT-29-1", "BT-46-1", "BT-60-1"}},
    {"BR-DEX-05",
     F,
     "Das Schema „{}“ der Registerkennung ist nicht in der Codeliste ISO 6523 ICD.",
     {"BT-30-1", "BT-47-1", "BT-61-1"}},
    {"BR-DEX-06",
     F,
     "Das Schema „{}“ der Artikelkennung (BT-157) ist nicht in der Codeliste ISO 6523 ICD.",
     {"BT-157-1"}},
    {"BR-DEX-07",
     F,
     "Das Schema „{}“ der elektronischen Adresse ist nicht in der Codeliste EAS.",
     {"BT-34-1", "BT-49-1"}},
    {"BR-DEX-08",
     F,
     "Das Schema „{}“ der Kennung des Lieferorts (BT-71) ist nicht in der Codeliste ISO 6523 ICD.",
     {"BT-71-1"}},
    {"BR-DEX-09",
     F,
     "Der fällige Betrag (BT-115) abzüglich der Rundung (BT-114) ist {}; der Bruttobetrag (BT-112) abzüglich des bereits gezahlten Betrags (BT-113) zuzüglich der Zahlungen Dritter (BT-DEX-002) ergibt {}.",
     {"BT-115", "BT-112", "BT-113", "BT-114", "BT-DEX-002"}},
    {"BR-DEX-10",
     F,
     "Bei einer Zahlung durch Dritte (BG-DEX-09) fehlt die Art der Zahlung (BT-DEX-001).",
     {"BT-DEX-001"}},
    {"BR-DEX-11", F, "Bei einer Zahlung durch Dritte (BG-DEX-09) fehlt der Betrag (BT-DEX-002).", {"BT-DEX-002"}},
    {"BR-DEX-12", F, "Bei einer Zahlung durch Dritte (BG-DEX-09) fehlt die Beschreibung (BT-DEX-003).", {"BT-DEX-003"}},
    {"BR-DEX-13",
     F,
     "Der Betrag einer Zahlung durch Dritte (BT-DEX-002) „{}“ hat mehr als zwei Nachkommastellen.",
     {"BT-DEX-002"}},
    {"BR-DEX-14",
     F,
     "Die Währung „{}“ einer Zahlung durch Dritte (BT-DEX-002) ist nicht die Rechnungswährung (BT-5) „{}“.",
     {"BT-DEX-002", "BT-5"},
     "Der Betrag einer Zahlung durch Dritte (BT-DEX-002) nennt keine Währung; sie muss die Rechnungswährung (BT-5) „{}“ sein."},
    {"BR-DEX-15",
     W,
     "Die Rechnung verwendet Unterpositionen (ParentLineID); in CII unterstützt die XRechnung sie nicht.",
     {"BG-DEX-01"}},
    {"BR-DE-CVD-01", F, "In einer Rechnung über saubere Fahrzeuge fehlt die Vertragsreferenz (BT-12).", {"BT-12"}},
    {"BR-DE-CVD-02",
     F,
     "In einer Rechnung über saubere Fahrzeuge fehlt die Vergabe- oder Losreferenz (BT-17).",
     {"BT-17"}},
    {"BR-DE-CVD-03",
     F,
     "In einer Rechnung über saubere Fahrzeuge muss mindestens eine Position eine Fahrzeugklasse (BT-158 mit dem Schema „CVD“) und das Merkmal „cva“ (BT-160) enthalten.",
     {"BT-158", "BT-160"}},
    {"BR-DE-CVD-04",
     F,
     "Die Fahrzeugklasse „{}“ (BT-158, Schema CVD) ist keine der zulässigen Klassen M1, M2, M3, N1, N2 und N3.",
     {"BT-158"},
     "Die Fahrzeugklasse (BT-158, Schema CVD) ist leer; zulässig sind M1, M2, M3, N1, N2 und N3."},
    {"BR-DE-CVD-05",
     F,
     "Das Merkmal „cva“ hat den Wert „{}“ (BT-161); zulässig sind „clean“, „zero-emission“ und „other“.",
     {"BT-161"},
     "Das Merkmal „cva“ hat keinen Wert (BT-161); zulässig sind „clean“, „zero-emission“ und „other“."},
    {"BR-DE-CVD-06-a",
     F,
     "Eine Position mit einer Fahrzeugklasse (BT-158, Schema CVD) muss genau ein Merkmal „cva“ (BT-160) enthalten; sie enthält {}.",
     {"BT-158", "BT-160"}},
    {"BR-DE-CVD-06-b",
     F,
     "Eine Position mit dem Merkmal „cva“ (BT-160) muss genau eine Fahrzeugklasse (BT-158, Schema CVD) enthalten; sie enthält {}.",
     {"BT-158", "BT-160"}},
    {"BR-TMP-CVD-01",
     F,
     "Das Schema „{}“ der Artikelklassifikation (BT-158-1) ist nicht in der Codeliste UNTDID 7143.",
     {"BT-158-1"}},
};

// Every code needs a blank on both sides, including the first and the last, because in_list
// searches for the code with its blanks. Adjacent literals are joined without a separator, so a
// code may be split across two rows: "0" and "016" give 0016. Keep the blanks at the row ends when
// editing.
constexpr std::string_view ICD_EXTENDED =
    " XR01 XR02 XR03  0002 0003 0004 0005 0006 0007 0008 0009 0010 0011 0012 0013 0014 0015 0"
    "016 0017 0018 0019 0020 0021 0022 0023 0024 0025 0026 0027 0028 0029 0030 0031 0032 0033"
    " 0034 0035 0036 0037 0038 0039 0040 0041 0042 0043 0044 0045 0046 0047 0048 0049 0050 00"
    "51 0052 0053 0054 0055 0056 0057 0058 0059 0060 0061 0062 0063 0064 0065 0066 0067 0068 "
    "0069 0070 0071 0072 0073 0074 0075 0076 0077 0078 0079 0080 0081 0082 0083 0084 0085 008"
    "6 0087 0088 0089 0090 0091 0093 0094 0095 0096 0097 0098 0099 0100 0101 0102 0104 0105 0"
    "106 0107 0108 0109 0110 0111 0112 0113 0114 0115 0116 0117 0118 0119 0120 0121 0122 0123"
    " 0124 0125 0126 0127 0128 0129 0130 0131 0132 0133 0134 0135 0136 0137 0138 0139 0140 01"
    "41 0142 0143 0144 0145 0146 0147 0148 0149 0150 0151 0152 0153 0154 0155 0156 0157 0158 "
    "0159 0160 0161 0162 0163 0164 0165 0166 0167 0168 0169 0170 0171 0172 0173 0174 0175 017"
    "6 0177 0178 0179 0180 0183 0184 0185 0186 0187 0188 0189 0190 0191 0192 0193 0194 0195 0"
    "196 0197 0198 0199 0200 0201 0202 0203 0204 0205 0206 0207 0208 0209 0210 0211 0212 0213"
    " 0214 0215 0216 0217 0218 0219 0220 0221 0222 0223 0224 0225 0226 0227 0228 0229 0230 02"
    "31 0232 0233 0234 0235 0236 0237 0238 0239 0240 0241 0242 0243 0244 0245 0246 0247 0248 ";
// The order of the codes does not matter, since the lookup is a plain substring search; 0244
// stands before 0242 here. The same rule of a blank on each side applies.
constexpr std::string_view EAS_EXTENDED =
    " XR01 XR02 XR03  0002 0007 0009 0037 0060 0088 0096 0097 0106 0130 0135 0142 0147 0151 0"
    "154 0158 0170 0177 0183 0184 0188 0190 0191 0192 0193 0194 0195 0196 0198 0199 0200 0201"
    " 0202 0203 0204 0205 0208 0209 0210 0211 0212 0213 0215 0216 0217 0218 0219 0220 0221 02"
    "25 0230 0235 0240 0244 0242 0245 0246 0248 9910 9913 9914 9915 9918 9919 9920 9922 9923 "
    "9924 9925 9926 9927 9928 9929 9930 9931 9932 9933 9934 9935 9936 9937 9938 9939 9940 994"
    "1 9942 9943 9944 9945 9946 9947 9948 9949 9950 9951 9952 9953 9957 9959 AN AQ AS AU EM ";
// Codes of different lengths share this list, and some begin with another one, such as SS and SSA.
// Only the surrounding blanks keep them apart.
constexpr std::string_view UNTDID_7143_CVD =
    " CVD  AA AB AC AD AE AF AG AH AI AJ AK AL AM AN AO AP AQ AR AS AT AU AV AW AX AY AZ BA B"
    "B BC BD BE BF BG BH BI BJ BK BL BM BN BO BP BQ BR BS BT BU BV BW BX BY BZ CC CG CL CR CV"
    " DR DW EC EF EMD EN FS GB GN GMN GS HS IB IN IS IT IZ MA MF MN MP NB ON PD PL PO PPI PV "
    "QS RC RN RU RY SA SG SK SN SRS SRT SRU SRV SRW SRX SRY SRZ SS SSA SSB SSC SSD SSE SSF SS"
    "G SSH SSI SSJ SSK SSL SSM SSN SSO SSP SSQ SSR SSS SST SSU SSV SSW SSX SSY SSZ ST STA STB"
    " STC STD STE STF STG STH STI STJ STK STL STM STN STO STP STQ STR STS STT STU STV STW STX"
    " STY STZ SUA SUB SUC SUD SUE SUF SUG SUH SUI SUJ SUK SUL SUM TG TSN TSO TSP TSQ TSR TSS "
    "TST TSU UA UP VN VP VS VX ZZZ ";

// ' X ' in the list, X without a space: the rules' contains(list, concat(' ', X, ' ')).
bool in_list(std::string_view list, std::string_view scheme) {
    // An empty scheme is searched as two blanks, and the double blank near the start of each table
    // matches that, so it counts as listed. Reducing those double blanks to one would change this
    // result.
    const std::string code = xml::normalize_space(scheme);
    // Without this test a value such as "0002 0003" would be found, because it matches the text
    // across two neighbouring entries.
    if (code.find(' ') != std::string::npos) return false;
    // The added blanks force a match on the whole code: " 88 " is not found in " 0088 ", while "
    // 0088 " is.
    return list.find(" " + code + " ") != std::string_view::npos;
}

}  // namespace

// Looks up the row for the rule, fills its text with the values from left to right and passes one
// finding to the sink. Placeholders and values need not match in number: a "{}" left without a
// value stays in the text as it is, and surplus values are ignored.
void Reporter::report(std::string_view rule, reader::Element element, std::initializer_list<std::string> values) {
    for (const Message& m : messages) {
        if (m.rule != rule) continue;
        std::string text;
        auto value = values.begin();
        std::string_view t = m.text;
        // The alternative text is used only if the row has one and the first value is empty. A row
        // without one quotes the empty value between its quotation marks.
        if (!m.when_empty.empty() && value != values.end() && value->empty()) {
            t = m.when_empty;
            // The empty value is used up here so that the rest line up with the placeholders of
            // the alternative text. For BR-DEX-14 with the values "" and "EUR", the single "{}"
            // then receives "EUR".
            ++value;
        }
        // The loop runs over the template and not over the result, so a "{}" inside a value taken
        // from the invoice is copied as plain text and never filled. Copying byte by byte keeps
        // the multi-byte UTF-8 characters intact, because their bytes stay in order.
        for (std::size_t i = 0; i < t.size(); ++i) {
            // At the last character compare sees only one character, which cannot equal "{}", so
            // the test does not read past the end.
            if (t.compare(i, 2, "{}") == 0 && value != values.end()) {
                text += *value++;
                // Skips the closing brace; the loop's own increment has only moved past the
                // opening one.
                ++i;
            } else {
                text += t[i];
            }
        }
        // The sink receives strings of its own, built from the views in the table.
        std::vector<std::string> terms(m.terms.begin(), m.terms.end());
        sink_.report(rule, m.severity, std::move(text), std::move(terms), element);
        return;
    }
}

// Checks the general form and then the modulo 97 checksum. Whitespace is dropped first, so an IBAN
// written in groups of four passes. The length set for each country is not checked.
bool iban_valid(std::string_view text) {
    std::string iban;
    for (char ch : text)
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') iban += ch;
    // These range tests cover ASCII only. Unlike std::isupper and its relatives they do not depend
    // on the locale, and they are well defined for the negative char values that UTF-8 bytes can
    // have.
    auto upper = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    auto alnum = [&](char ch) { return upper(ch) || digit(ch) || (ch >= 'a' && ch <= 'z'); };
    // The lower bound must be tested before the next line reads the first four characters; it also
    // turns away empty text.
    if (iban.size() < 4 || iban.size() > 34) return false;
    // The country code must be in upper case, although lower-case letters are accepted from the
    // fifth character on.
    if (!upper(iban[0]) || !upper(iban[1]) || !digit(iban[2]) || !digit(iban[3])) return false;
    for (std::size_t i = 4; i < iban.size(); ++i)
        if (!alnum(iban[i])) return false;
    // Letters become their code point minus 55 (lower case too, as the rule computes it).
    const std::string rearranged = iban.substr(4) + iban.substr(0, 4);
    // The rearranged IBAN can be a number of more than 60 digits, too long for any built-in
    // integer. Only its remainder is carried along, so the intermediate value stays at or below 96
    // * 10 + 9 = 969.
    unsigned remainder = 0;
    for (char ch : rearranged) {
        // Only letters and digits get this far, so a code above 64 means a letter. "A" gives 65 -
        // 55 = 10, "Z" gives 35, "a" gives 42 and "7" gives 55 - 48 = 7. No value is negative, so
        // to_string yields digits only.
        const int value = static_cast<unsigned char>(ch) > 64 ? ch - 55 : ch - 48;
        // A letter adds two decimal digits, fed in one at a time. With remainder 5, the letter "E"
        // (14) gives 51 and then 514 % 97 = 29, the same as appending 14 in one step.
        for (char d : std::to_string(value)) remainder = (remainder * 10 + static_cast<unsigned>(d - '0')) % 97;
    }
    return remainder == 1;
}

namespace {

// A cursor over a text for the small fixed grammars below (no regex engine: their recursion
// would grow with the input).
struct Cursor {
    // Only a view: the text must outlive the cursor.
    std::string_view text;
    // Stays at or below text.size(), because it moves only over characters that were matched.
    // substr in literal relies on this and would throw for a larger position.
    std::size_t at = 0;
    // Takes all of s or nothing. After a failed match the position is unchanged, which lets
    // skonto_line try an optional part and carry on from the same place.
    bool literal(std::string_view s) {
        // Near the end substr returns a shorter view, which compares unequal, so no length check
        // is needed.
        if (text.substr(at, s.size()) != s) return false;
        at += s.size();
        return true;
    }
    // Takes as many digits as there are. Zero is a normal result, and the caller decides whether
    // it is an error.
    std::size_t digits() {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    }
    // [0-9]+\.[0-9]{2}
    bool amount() {
        // "2.00" passes. "2.000" fails because digits takes all three decimals, and "2,00" fails
        // at the point. A failed amount may leave the cursor advanced, so the caller must give up
        // rather than try something else from there.
        if (digits() == 0 || !literal(".")) return false;
        return digits() == 2;
    }
    bool done() const { return at == text.size(); }
};

// #SKONTO#TAGE=[0-9]+#PROZENT=[0-9]+\.[0-9]{2}(#BASISBETRAG=-?[0-9]+\.[0-9]{2})?#
bool skonto_line(std::string_view line) {
    Cursor c{line};
    // The order of these calls is the grammar: each one moves the cursor on for the next, and the
    // first failure ends the chain. For "#SKONTO#TAGE=14#PROZENT=2.00#" the cursor stands on the
    // last "#" afterwards.
    if (!c.literal("#SKONTO#TAGE=") || c.digits() == 0 || !c.literal("#PROZENT=") || !c.amount()) return false;
    // If this part is absent, the cursor still stands on the "#", which is then read as the
    // closing one.
    if (c.literal("#BASISBETRAG=")) {
        // The result is ignored on purpose, since the minus sign is optional.
        c.literal("-");
        if (!c.amount()) return false;
    }
    // done rejects anything after the closing "#", including a second discount entry on the same
    // line.
    return c.literal("#") && c.done();
}

}  // namespace

// Returns the line at fault, or nullopt if there is nothing to complain about. The first pass
// checks the form of each line that starts with "#"; the second goes back to the raw text, because
// normalizing has removed the line break that the rule demands at the end.
std::optional<std::string> skonto_error(std::string_view terms) {
    std::vector<std::string> lines;  // the lines that start with '#', normalized
    std::size_t start = 0;
    // With <= the empty rest after a final line break, or an empty text, is handled as one more
    // line. start then becomes size + 1 and ends the loop, and substr never gets a position beyond
    // the end.
    while (start <= terms.size()) {
        std::size_t end = terms.find('\n', start);
        if (end == std::string_view::npos) end = terms.size();
        std::string_view line = terms.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string normalized = xml::normalize_space(line);
        // Indented lines count too, as the leading blanks are already gone. Blanks inside a line
        // are reduced to one but not removed, so "TAGE= 14" still fails in skonto_line.
        if (!normalized.empty() && normalized.front() == '#') lines.push_back(normalized);
        start = end + 1;
    }
    // Payment terms in free text, without any "#" line, are accepted.
    if (lines.empty()) return std::nullopt;
    for (const std::string& line : lines)
        if (!skonto_line(line)) return line;
    // After the last "#…#" on a line, only whitespace up to a line break may follow.
    std::size_t tail_start = 0;
    bool matched = false;
    start = 0;
    while (start <= terms.size()) {
        // This pass splits at "\r" as well as "\n", so a segment never contains either of them.
        std::size_t end = terms.find_first_of("\n\r", start);
        if (end == std::string_view::npos) end = terms.size();
        const std::string_view segment = terms.substr(start, end - start);
        const std::size_t first = segment.find('#');
        const std::size_t last = segment.rfind('#');
        // At least one character must stand between the first and the last "#", so "##" alone does
        // not count. Any segment with such a pair counts here, even if it does not start with "#",
        // and the last one in the text decides where the tail begins.
        if (first != std::string_view::npos && last >= first + 2) {
            tail_start = start + last + 1;
            matched = true;
        }
        start = end + 1;
    }
    const std::string_view tail = matched ? terms.substr(tail_start) : terms;
    // A text ending in "#PROZENT=2.00#" and a line break has the tail "\n" and passes. Without the
    // break the tail is empty, the loop does not run and the line is reported. Free text after the
    // break is not looked at, and a lone "\r" does not count as a break.
    for (char ch : tail) {
        if (ch == '\n') return std::nullopt;
        if (ch != ' ' && ch != '\t' && ch != '\r') break;
    }
    // Every line has the right form by now; only the line break is missing, so the last line is
    // the one returned.
    return lines.back();
}

// Counts ASCII digits anywhere in the text and ignores everything else, so "+49 30" passes with
// four digits, while "Tel. 12" and an empty text fail.
bool telephone_valid(std::string_view text) {
    int digits = 0;
    for (char ch : text)
        if (ch >= '0' && ch <= '9') ++digits;
    return digits >= 3;
}

bool email_valid(std::string_view text) {
    // [^@\s]+@([^@.\s]+\.)+[^@.\s]+ : one "@", a local part, and at least two domain labels.
    const std::string address = xml::normalize_space(text);
    const std::size_t at = address.find('@');
    // Rejects a missing "@", an empty local part and a second "@".
    if (at == std::string::npos || at == 0 || address.find('@', at + 1) != std::string::npos) return false;
    // Normalizing has turned every inner run of whitespace into one blank, so this single search
    // also covers tabs and line breaks. Blanks around the address do no harm.
    if (address.find(' ') != std::string::npos) return false;
    // A view into address, which must stay unchanged while domain is in use.
    const std::string_view domain = std::string_view(address).substr(at + 1);
    std::size_t labels = 0, start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
        if (end == start) return false;
        ++labels;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return labels >= 2;
}

// Tests only for a scheme followed by a colon; what comes after the colon is not examined. The
// text is not trimmed, so a leading blank makes it fail.
bool url_valid(std::string_view text) {
    auto letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
    if (text.empty() || !letter(text[0])) return false;
    std::size_t i = 1;
    while (i < text.size() && (letter(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
                               text[i] == '.' || text[i] == '-'))
        ++i;
    return i >= 2 && i < text.size() && text[i] == ':';
}

// This lookup and the two after it differ only in their table. They are case-sensitive, so "xr01"
// is not found, and whitespace around the scheme is ignored.
bool icd_scheme_extended(std::string_view scheme) {
    return in_list(ICD_EXTENDED, scheme);
}
bool eas_scheme_extended(std::string_view scheme) {
    return in_list(EAS_EXTENDED, scheme);
}
bool untdid_7143_cvd_scheme(std::string_view scheme) {
    return in_list(UNTDID_7143_CVD, scheme);
}

// An exact comparison without trimming: "Application/PDF" and "text/csv; charset=utf-8" are both
// refused. The text of BR-DEX-01 names the allowed types, so change the two together.
bool extension_mime_code(std::string_view code) {
    for (std::string_view allowed : {"application/pdf", "image/png", "image/jpeg", "text/csv",
                                     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                     "application/vnd.oasis.opendocument.spreadsheet", "application/xml"})
        if (code == allowed) return true;
    return false;
}

// Whitespace around the code is ignored here, unlike in extension_mime_code. The same eight codes
// are written out in both texts of BR-DE-17 and have to be kept in step.
bool xrechnung_type_code(std::string_view code) {
    const std::string normalized = xml::normalize_space(code);
    for (std::string_view allowed : {"326", "380", "384", "389", "381", "875", "876", "877"})
        if (normalized == allowed) return true;
    return false;
}

// Exact and case-sensitive, without trimming. Any other code, such as "O" or an empty one, gives
// false.
bool vat_code_needs_seller_id(std::string_view code) {
    for (std::string_view c : {"S", "Z", "E", "AE", "K", "G", "L", "M"})
        if (code == c) return true;
    return false;
}

}  // namespace xrechnung

// Does nothing for other profiles. Otherwise it settles the scope, which depends on the rule set
// and on the specification identifier in the invoice, and then runs the evaluation for the syntax
// at hand. The scope must be complete before that call.
void run_xrechnung_rules(const CheckContext& context, FindingSink& sink) {
    if (context.rule_set.profile != Profile::xrechnung) return;
    xrechnung::Scope scope;
    scope.extension = context.rule_set.xrechnung_extension;
    // The evaluations receive this reporter and not the sink, so their findings take severity and
    // wording from the messages table.
    xrechnung::Reporter reporter(sink);
    // Any syntax other than UBL is treated as CII.
    if (context.syntax == Syntax::ubl) {
        scope.cvd = xml::value(context.root, "cbc:CustomizationID") == xrechnung::CVD_ID;
        xrechnung::run_ubl(context.root, scope, reporter);
    } else {
        // CII keeps the identifier two levels below the document context, whereas UBL has it
        // directly under the root. In both cases it must equal CVD_ID exactly for the clean
        // vehicle rules to be switched on.
        const reader::Element id = xml::kid(xml::kid(xml::kid(context.root, "rsm:ExchangedDocumentContext"),
                                                     "ram:GuidelineSpecifiedDocumentContextParameter"),
                                            "ram:ID");
        scope.cvd = id.text() == xrechnung::CVD_ID;
        xrechnung::run_cii(context.root, scope, reporter);
    }
}

}  // namespace kolvaro::checks
