#include "reader/xml_error_text.hpp"

#include <expat.h>

namespace kolvaro::reader {

std::string xml_error_text(int code) {
    // Switched on the plain number: expat grows its enum, also in distribution backports of an
    // unchanged version, and a code added later must still get a German text, not a build error.
    switch (code) {
        case XML_ERROR_NONE:
            return "kein Fehler";
        case XML_ERROR_NO_MEMORY:
            return "nicht genug Arbeitsspeicher";
        case XML_ERROR_SYNTAX:
            return "Syntaxfehler";
        case XML_ERROR_NO_ELEMENTS:
            return "kein Element gefunden";
        case XML_ERROR_INVALID_TOKEN:
            return "ungültiges Zeichen";
        case XML_ERROR_UNCLOSED_TOKEN:
            return "nicht geschlossenes Element";
        case XML_ERROR_PARTIAL_CHAR:
            return "unvollständiges Zeichen";
        case XML_ERROR_TAG_MISMATCH:
            return "schließendes Tag passt nicht zum öffnenden";
        case XML_ERROR_DUPLICATE_ATTRIBUTE:
            return "doppeltes Attribut";
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
            return "Inhalt nach dem Wurzelelement";
        case XML_ERROR_PARAM_ENTITY_REF:
            return "unzulässiger Verweis auf eine Parameter-Entität";
        case XML_ERROR_UNDEFINED_ENTITY:
            return "nicht definierte Entität";
        case XML_ERROR_RECURSIVE_ENTITY_REF:
            return "rekursiver Verweis auf eine Entität";
        case XML_ERROR_ASYNC_ENTITY:
            return "asynchrone Entität";
        case XML_ERROR_BAD_CHAR_REF:
            return "Verweis auf eine ungültige Zeichennummer";
        case XML_ERROR_BINARY_ENTITY_REF:
            return "Verweis auf eine binäre Entität";
        case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
            return "Verweis auf eine externe Entität in einem Attribut";
        case XML_ERROR_MISPLACED_XML_PI:
            return "XML-Deklaration nicht am Anfang der Datei";
        case XML_ERROR_UNKNOWN_ENCODING:
            return "unbekannte Zeichenkodierung";
        case XML_ERROR_INCORRECT_ENCODING:
            return "die Zeichenkodierung der XML-Deklaration ist falsch";
        case XML_ERROR_UNCLOSED_CDATA_SECTION:
            return "nicht geschlossener CDATA-Abschnitt";
        case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
            return "Fehler beim Verarbeiten einer externen Entität";
        case XML_ERROR_NOT_STANDALONE:
            return "das Dokument ist nicht eigenständig";
        case XML_ERROR_UNEXPECTED_STATE:
            return "unerwarteter Zustand des Parsers";
        case XML_ERROR_ENTITY_DECLARED_IN_PE:
            return "Entität in einer Parameter-Entität deklariert";
        case XML_ERROR_FEATURE_REQUIRES_XML_DTD:
            return "die Funktion erfordert DTD-Unterstützung";
        case XML_ERROR_CANT_CHANGE_FEATURE_ONCE_PARSING:
            return "Einstellung während des Lesens nicht änderbar";
        case XML_ERROR_UNBOUND_PREFIX:
            return "nicht deklariertes Namensraum-Präfix";
        case XML_ERROR_UNDECLARING_PREFIX:
            return "ein Namensraum-Präfix darf nicht aufgehoben werden";
        case XML_ERROR_INCOMPLETE_PE:
            return "unvollständiges Markup in einer Parameter-Entität";
        case XML_ERROR_XML_DECL:
            return "fehlerhafte XML-Deklaration";
        case XML_ERROR_TEXT_DECL:
            return "fehlerhafte Textdeklaration";
        case XML_ERROR_PUBLICID:
            return "unzulässige Zeichen in der öffentlichen Kennung";
        case XML_ERROR_SUSPENDED:
            return "das Lesen ist angehalten";
        case XML_ERROR_NOT_SUSPENDED:
            return "das Lesen ist nicht angehalten";
        case XML_ERROR_ABORTED:
            return "das Lesen wurde abgebrochen";
        case XML_ERROR_FINISHED:
            return "das Lesen ist bereits beendet";
        case XML_ERROR_SUSPEND_PE:
            return "das Lesen kann in einer externen Parameter-Entität nicht angehalten werden";
        case XML_ERROR_RESERVED_PREFIX_XML:
            return "das reservierte Präfix „xml“ ist falsch verwendet";
        case XML_ERROR_RESERVED_PREFIX_XMLNS:
            return "das reservierte Präfix „xmlns“ darf nicht deklariert werden";
        case XML_ERROR_RESERVED_NAMESPACE_URI:
            return "ein reservierter Namensraum ist an ein falsches Präfix gebunden";
        case XML_ERROR_INVALID_ARGUMENT:
            return "ungültiges Argument";
        case XML_ERROR_NO_BUFFER:
            return "kein Puffer vorhanden";
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
            return "Entitäten vervielfachen den Inhalt über die zulässige Grenze";
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH + 1:  // XML_ERROR_NOT_STARTED, expat 2.6.4
            return "das Lesen wurde noch nicht begonnen";
    }
    return "unbekannter Fehler Nr. " + std::to_string(code);
}

}  // namespace kolvaro::reader
