#include "schema/validate.hpp"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "schema/embedded_schemas.hpp"
#include "schema/error_text.hpp"

namespace kolvaro::schema {

namespace {

// The base of every schema's address: relative imports resolve against it, and the loader
// answers only to addresses below it.
constexpr std::string_view BASE = "kolvaro-schema:///";

// What one call of the push parser takes.
constexpr std::size_t PIECE = std::size_t{64} << 10;

const char* entry_file(Schema schema) {
    switch (schema) {
        case Schema::cii_d16b:
            return "cii-d16b/CII/uncefact/data/standard/CrossIndustryInvoice_100pD16B.xsd";
        case Schema::ubl_invoice:
            return "ubl-2.1/maindoc/UBL-Invoice-2.1.xsd";
        case Schema::ubl_credit_note:
            return "ubl-2.1/maindoc/UBL-CreditNote-2.1.xsd";
        case Schema::facturx_minimum:
            return "facturx-1.09/MINIMUM/FACTUR-X_MINIMUM.xsd";
        case Schema::facturx_basic_wl:
            return "facturx-1.09/BASIC-WL/FACTUR-X_BASICWL.xsd";
        case Schema::facturx_basic:
            return "facturx-1.09/BASIC/FACTUR-X_BASIC.xsd";
        case Schema::facturx_extended:
            return "facturx-1.09/EXTENDED/FACTUR-X_EXTENDED.xsd";
        case Schema::none:
            break;
    }
    return nullptr;
}

// Installed for the whole process before the first schema is compiled: libxml2 asks it for every
// schema, DTD and entity it would read, and it answers only from the built-in set.
xmlParserInputPtr embedded_only(const char* url, const char*, xmlParserCtxtPtr context) {
    if (url == nullptr || context == nullptr) return nullptr;
    const std::string_view address(url);
    if (!address.starts_with(BASE)) return nullptr;
    const EmbeddedSchemaFile* file = embedded_schema_file(address.substr(BASE.size()));
    if (file == nullptr) return nullptr;
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
        reinterpret_cast<const char*>(file->bytes), static_cast<int>(file->size), XML_CHAR_ENCODING_NONE);
    if (buffer == nullptr) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    // Later imports resolve against the name the input carries.
    input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
    return input;
}

void collect_message(void* context, xmlErrorPtr error) {
    auto* messages = static_cast<std::string*>(context);
    if (error != nullptr && error->message != nullptr && messages->size() < 4000) *messages += error->message;
}

struct CompiledSchemas {
    std::array<std::once_flag, 8> once;
    std::array<xmlSchemaPtr, 8> schemas{};
};

CompiledSchemas& compiled() {
    static CompiledSchemas all;
    return all;
}

void initialise_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(embedded_only);
    });
}

xmlSchemaPtr compile(Schema schema) {
    const std::string url = std::string(BASE) + entry_file(schema);
    std::string messages;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(url.c_str());
    if (parser == nullptr) throw std::bad_alloc();
    xmlSchemaSetParserStructuredErrors(parser, collect_message, &messages);
    xmlSchemaPtr result = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (result == nullptr)
        throw std::runtime_error("Das eingebaute XML-Schema „" + std::string(entry_file(schema)) +
                                 "“ ließ sich nicht übersetzen: " + messages);
    return result;
}

// A compiled schema lives as long as the process; libxml2 only reads it while validating.
xmlSchemaPtr schema_for(Schema schema) {
    initialise_library();
    auto& all = compiled();
    const auto slot = static_cast<std::size_t>(schema);
    std::call_once(all.once[slot], [&] { all.schemas[slot] = compile(schema); });
    return all.schemas[slot];
}

// Hands the bytes to libxml2 piece by piece. The push parser waits for the end of a text before
// reporting it, so the validator gets a long text (an embedded file of many megabytes) in one
// piece: collected from small pieces, it would be copied over and over.
using PieceWalk = std::function<void(const std::function<void(std::string_view)>&)>;

// Stops a walk over the pieces once libxml2 has given up.
struct Stopped {};

// Follows the elements as libxml2 meets them: the n-th start tag is the element with pre-order
// index n in the tree parsed from the same bytes. Our callbacks run before the validator's, so
// `current` is the element the validator is looking at: the one just opened, or the one being
// closed (where content and values are judged).
struct Run {
    const reader::XmlTree* tree = nullptr;
    SchemaOutcome* outcome = nullptr;
    xmlParserCtxtPtr parser = nullptr;
    std::vector<std::uint32_t> open;
    std::uint32_t next = 0;
    std::uint32_t current = reader::XmlTree::NONE;
    bool stopped = false;
};

void on_start(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
              const xmlChar**) {
    auto* run = static_cast<Run*>(context);
    run->current = run->next++;
    run->open.push_back(run->current);
}

void on_end(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* run = static_cast<Run*>(context);
    if (run->open.empty()) return;
    run->current = run->open.back();
    run->open.pop_back();
}

void on_error(void* context, xmlErrorPtr error) {
    auto* run = static_cast<Run*>(context);
    if (error == nullptr || error->level == XML_ERR_WARNING || run->stopped) return;
    SchemaOutcome& outcome = *run->outcome;
    ++outcome.error_count;
    if (error->domain != XML_FROM_SCHEMASV && error->level == XML_ERR_FATAL) {
        // The reader has already accepted these bytes; what libxml2 cannot read ends the step
        // with this one error, since what follows it would only echo it.
        run->stopped = true;
        if (run->parser != nullptr) xmlStopParser(run->parser);
    }
    if (outcome.errors.size() >= MAX_LISTED_ERRORS) return;
    SchemaError item;
    item.element = run->tree != nullptr && run->current != reader::XmlTree::NONE ? run->tree->element(run->current)
                                                                                 : reader::Element();
    item.message = error_text(*error, item.element);
    item.line = error->line > 0 ? static_cast<std::size_t>(error->line) : 0;
    outcome.errors.push_back(std::move(item));
}

int locate(void* context, const char** file, unsigned long* line) {
    auto* run = static_cast<Run*>(context);
    *file = nullptr;
    *line = run->parser != nullptr ? static_cast<unsigned long>(xmlSAX2GetLineNumber(run->parser)) : 0;
    return 0;
}

// Restores the thread's own handler for libxml2's errors on every way out.
class ThreadErrorHandler {
public:
    ThreadErrorHandler(void* context, xmlStructuredErrorFunc handler)
        : previous_(xmlStructuredError), previous_context_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(context, handler);
    }
    ~ThreadErrorHandler() { xmlSetStructuredErrorFunc(previous_context_, previous_); }
    ThreadErrorHandler(const ThreadErrorHandler&) = delete;
    ThreadErrorHandler& operator=(const ThreadErrorHandler&) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void* previous_context_;
};

SchemaOutcome run_validation(const PieceWalk& walk, Schema schema, const reader::XmlTree* tree) {
    SchemaOutcome outcome;
    if (entry_file(schema) == nullptr) return outcome;
    xmlSchemaPtr compiled_schema = schema_for(schema);
    outcome.checked = true;

    Run run;
    run.tree = tree;
    run.outcome = &outcome;

    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = on_start;
    handler.endElementNs = on_end;

    const ThreadErrorHandler errors(&run, on_error);
    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> validator(
        xmlSchemaNewValidCtxt(compiled_schema), xmlSchemaFreeValidCtxt);
    if (!validator) throw std::bad_alloc();
    xmlSchemaSetValidStructuredErrors(validator.get(), on_error, &run);

    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(
        xmlCreatePushParserCtxt(&handler, &run, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!parser) throw std::bad_alloc();
    // No DTD, no entity and nothing from the network, whatever the document asks for; the size
    // limits are those of the reader, which has read these bytes already.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_HUGE);
    parser->linenumbers = 1;
    run.parser = parser.get();

    xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(validator.get(), &parser->sax, &parser->userData);
    if (plug == nullptr) throw std::bad_alloc();
    xmlSchemaValidateSetLocator(validator.get(), locate, &run);
    try {
        walk([&](std::string_view piece) {
            for (std::size_t at = 0; at < piece.size(); at += PIECE) {
                const auto size = static_cast<int>(std::min(PIECE, piece.size() - at));
                if (xmlParseChunk(parser.get(), piece.data() + at, size, 0) != 0 || run.stopped) throw Stopped{};
            }
        });
        xmlParseChunk(parser.get(), nullptr, 0, 1);
    } catch (const Stopped&) {
        // libxml2 has reported why; the rest is not read.
    } catch (...) {
        xmlSchemaSAXUnplug(plug);
        throw;
    }
    xmlSchemaSAXUnplug(plug);
    run.parser = nullptr;

    outcome.valid = outcome.error_count == 0 && parser->wellFormed;
    if (!parser->wellFormed && outcome.error_count == 0) {
        outcome.error_count = 1;
        outcome.errors.push_back({unreadable_text(), 0, {}});
    }
    return outcome;
}

}  // namespace

SchemaOutcome validate(const reader::PackedBytes& xml, Schema schema, const reader::XmlTree* tree) {
    return run_validation([&](const auto& piece) { xml.for_each_piece(0, piece); }, schema, tree);
}

SchemaOutcome validate(std::string_view xml, Schema schema, const reader::XmlTree* tree) {
    return run_validation([&](const auto& piece) { piece(xml); }, schema, tree);
}

}  // namespace kolvaro::schema
