#!/usr/bin/env python3
"""Writes the rule tables of every rule release we check, and their German messages, from the
official compiled rules (XSLT) in the validation folder.

    scripts/gen-check-tables.py VALIDATION_DIR

One table per release and syntax (src/checks/data/<family>-<release>-<syntax>.tsv), plus
src/checks/data/messages.tsv, one German message per rule id shared by all releases, and
src/checks/data/levels.tsv, the levels of the KoSIT XRechnung configuration. The build
embeds every .tsv of that folder; src/checks/rule_tables.cpp reads them. Not part of the build:
the generated files are committed, and changed only through this script (its German texts live
here and in check_messages_de.py).

A table keeps the official semantics: the patterns in the order the stylesheet runs them, within
a pattern its rules in priority order (a node is checked only by the first rule whose context it
matches), each rule's variables and asserts in their order. Global parameters and variables and
the functions the stylesheet defines come along as data; a lookup in an official code-list file
(document('…_codedb.xml')) becomes code-list(value, ' CODE … ').

Table format, one record per line, fields separated by tabs:
    release    NAME  RELEASE  SYNTAX        e.g. "XRechnung  3.0.2  cii"
    namespace  PREFIX  URI
    function   NAME  RESULT-TYPE  PARAMS  BODY     PARAMS: name:type,… or "-"; BODY one expression
    variable   NAME  EXPR                         a global, evaluated against the document node
    pattern    ID
    rule       CONTEXT
    let        NAME  EXPR                         a variable of the rule, against its context
    assert     RULE-ID  fatal|warning|information  TEST

Message format (messages.tsv):
    currency   SYNTAX  XPATH                      the invoice's currency, shown after amounts
    message    RULE-ID  SYNTAX  REVEAL  BUSINESS-TERMS  TEXT
SYNTAX is "*" for every syntax or "cii" / "ubl" where the XPath differs. REVEAL is the XPath of
the element to show ("." for the context), BUSINESS-TERMS a comma-separated list or "-".
Placeholders in TEXT: {=XPATH} is replaced by the string value of XPATH in the context node
("„{=XPATH}“" by "(leer)" when that is empty), {#XPATH} by the number of its nodes as a German
count ("nicht", "einmal", "zweimal", "4-mal"), {:XPATH} by an amount in German form with its
currency ("1.234,50 EUR"; a value that is no number quoted), {~XPATH} by a number in German form
("7,5"), {!XPATH} by the text XPATH computes, not shortened.
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_messages_de import BUSINESS  # noqa: E402

SCH = "{http://purl.oclc.org/dsdl/schematron}"
FAMILIES = ("CII-SR-", "CII-DT-", "UBL-SR-", "UBL-DT-", "UBL-CR-", "BR-CL-")

# The code lists: German name of what the code stands for, and its business terms.
CODE_LISTS = {
    "BR-CL-01": ("Rechnungsart-Code (UNTDID 1001)", "BT-3"),
    "BR-CL-03": ("Währungscode (ISO 4217)", "BT-5"),
    "BR-CL-04": ("Währungscode der Rechnung (ISO 4217)", "BT-5"),
    "BR-CL-05": ("Währungscode der Umsatzsteuer (ISO 4217)", "BT-6"),
    "BR-CL-06": ("Code für das Steuerfälligkeitsdatum", "BT-8"),
    "BR-CL-07": ("Kennungsschema des Objekts (UNTDID 1153)", "BT-18"),
    "BR-CL-08": ("Betreff-Code einer Bemerkung (UNTDID 4451)", "BT-21"),
    "BR-CL-10": ("Kennungsschema (ISO 6523 ICD)", "BT-29,BT-46,BT-60,BT-71"),
    "BR-CL-11": ("Schema der Registernummer (ISO 6523 ICD)", "BT-30,BT-47,BT-61"),
    "BR-CL-13": ("Schema der Artikelklassifizierung (UNTDID 7143)", "BT-158"),
    "BR-CL-14": ("Ländercode (ISO 3166-1)", "BT-40,BT-55,BT-69,BT-80"),
    "BR-CL-15": ("Ländercode des Herkunftslands (ISO 3166-1)", "BT-159"),
    "BR-CL-16": ("Code der Zahlungsart (UNTDID 4461)", "BT-81"),
    "BR-CL-17": ("Umsatzsteuerkategorie (UNTDID 5305)", "BT-95,BT-102"),
    "BR-CL-18": ("Umsatzsteuerkategorie (UNTDID 5305)", "BT-118,BT-151"),
    "BR-CL-19": ("Grund-Code eines Nachlasses (UNTDID 5189)", "BT-98,BT-140"),
    "BR-CL-20": ("Grund-Code eines Zuschlags (UNTDID 7161)", "BT-105,BT-145"),
    "BR-CL-21": ("Schema der Artikelkennung (ISO 6523 ICD)", "BT-157"),
    "BR-CL-22": ("Code des Befreiungsgrunds (VATEX)", "BT-121"),
    "BR-CL-23": ("Einheiten-Code (UN/ECE Empfehlung 20/21)", "BT-130,BT-150"),
    "BR-CL-24": ("MIME-Typ eines Anhangs", "BT-125"),
    "BR-CL-25": ("Schema der elektronischen Adresse (EAS)", "BT-34,BT-49"),
    "BR-CL-26": ("Schema der Kennung des Lieferorts (ISO 6523 ICD)", "BT-71"),
}

# Tests without a plain shape: (message, element to reveal, business terms).
WHERE = "in „{=local-name()}“"
SPECIAL = {
    "CII-SR-046": ("Die Artikelkennung „GlobalID“ hat kein Attribut „schemeID“; das Kennungsschema muss angegeben sein.", "ram:GlobalID", "BT-157"),
    "CII-SR-090": ("Das Herkunftsland (OriginTradeCountry) muss genau einen Ländercode „ID“ haben; es hat {#ram:OriginTradeCountry/ram:ID}.", "ram:OriginTradeCountry", "BT-159"),
    "CII-SR-119": ("Am Bruttopreis ist nur ein Nachlass mit Betrag vorgesehen (ChargeIndicator „false“ und ActualAmount); hier steht etwas anderes.", "ram:GrossPriceProductTradePrice", "BT-147"),
    "CII-SR-474": ("Eine Position sollte höchstens einen referenzierten Beleg mit TypeCode 130 haben; sie hat {#ram:AdditionalReferencedDocument[normalize-space(ram:TypeCode) = '130']}.", "ram:AdditionalReferencedDocument[normalize-space(ram:TypeCode) = '130'][2]", "BT-128"),
    "CII-SR-450": ("Für den Käufer sollte nur eine Kennung angegeben sein, entweder „ID“ oder „GlobalID“, nicht beide.", "ram:BuyerTradeParty", "BT-46"),
    "CII-SR-457": ("Ein Beleg mit TypeCode 50 (Ausschreibung oder Los) sollte höchstens einmal angegeben sein; er steht {#ram:AdditionalReferencedDocument[ram:TypeCode='50']} da.", "ram:AdditionalReferencedDocument[ram:TypeCode='50'][2]", "BT-17"),
    "CII-SR-458": ("Ein Beleg mit TypeCode 130 (Objektkennung) sollte höchstens einmal angegeben sein; er steht {#ram:AdditionalReferencedDocument[ram:TypeCode='130']} da.", "ram:AdditionalReferencedDocument[ram:TypeCode='130'][2]", "BT-18"),
    "CII-SR-465": ("Beim Kontakt des Verkäufers stehen Personenname und Abteilung zugleich; vorgesehen ist nur eines der beiden.", "ram:SellerTradeParty/ram:DefinedTradeContact", "BT-41"),
    "CII-SR-466": ("Beim Kontakt des Käufers stehen Personenname und Abteilung zugleich; vorgesehen ist nur eines der beiden.", "ram:BuyerTradeParty/ram:DefinedTradeContact", "BT-56"),
    "CII-SR-475": ("Ein beigefügter Beleg (TypeCode 916) sollte höchstens eine Beschreibung „Name“ haben.", "ram:AdditionalReferencedDocument[normalize-space(ram:TypeCode) = '916']", "BT-123"),
    "CII-SR-476": ("Ein beigefügter Beleg (TypeCode 916) sollte höchstens einen eingebetteten Anhang haben.", "ram:AdditionalReferencedDocument[normalize-space(ram:TypeCode) = '916']", "BT-125"),
    "CII-SR-449": ("Für den Lieferort sollte nur eine Kennung angegeben sein, entweder „ID“ oder „GlobalID“, nicht beide.", "ram:ShipToTradeParty", "BT-71"),
    "CII-SR-451": ("Für den Zahlungsempfänger sollte nur eine Kennung angegeben sein, entweder „ID“ oder „GlobalID“, nicht beide.", "ram:PayeeTradeParty", "BT-60"),
    "CII-SR-462": ("Die Umsatzsteueraufstellungen nennen verschiedene Codes für das Steuerfälligkeitsdatum (DueDateTypeCode); es darf nur einer sein.", "(//ram:ApplicableTradeTax/ram:DueDateTypeCode)[1]", "BT-8"),
    "CII-SR-470": ("Bei Zahlung per Überweisung (Zahlungsart 30 oder 58) fehlt die Kontokennung: weder IBAN noch eine andere Kontonummer ist angegeben.", "ram:SpecifiedTradeSettlementPaymentMeans[(normalize-space(ram:TypeCode) = '30' or normalize-space(ram:TypeCode) = '58')]", "BT-84"),
    "CII-SR-467": ("Die Zahlungsanweisungen nennen verschiedene Zahlungsarten; alle müssen denselben Code haben wie die erste („{=normalize-space((//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode)[1])}“).", "//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode[normalize-space(.) != normalize-space((//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode)[1])]", "BT-81"),
    "CII-SR-468": ("Die Zahlungsanweisungen nennen verschiedene Texte zur Zahlungsart; alle müssen denselben Text haben.", "//ram:SpecifiedTradeSettlementPaymentMeans/ram:Information[normalize-space(.) != normalize-space((//ram:SpecifiedTradeSettlementPaymentMeans/ram:Information)[1])]", "BT-82"),
    "CII-DT-015": ("„URIID“ ist in „{=local-name()}“ nicht zulässig; nur ein beigefügter Beleg (TypeCode 916) hat einen Verweis auf ein externes Dokument.", "ram:URIID", "-"),
    "CII-DT-018": ("Der TypeCode „{=ram:TypeCode}“ in „{=local-name()}“ ist nicht zulässig; nur ein weiterer Beleg (AdditionalReferencedDocument) hat einen TypeCode, und zwar 50, 130 oder 916.", "ram:TypeCode", "-"),
    "CII-DT-021": ("„Name“ ist in „{=local-name()}“ nicht zulässig; nur ein beigefügter Beleg (TypeCode 916) hat eine Beschreibung.", "ram:Name", "-"),
    "CII-DT-022": ("„AttachmentBinaryObject“ ist in „{=local-name()}“ nicht zulässig; nur ein beigefügter Beleg (TypeCode 916) hat einen eingebetteten Anhang.", "ram:AttachmentBinaryObject", "-"),
    "CII-DT-024": ("„ReferenceTypeCode“ ist in „{=local-name()}“ nicht zulässig; nur eine Objektkennung (TypeCode 130) hat ein Kennungsschema.", "ram:ReferenceTypeCode", "-"),
    "CII-DT-027": ("„FormattedIssueDateTime“ ist in „{=local-name()}“ nicht zulässig; nur die vorausgegangene Rechnung (InvoiceReferencedDocument) hat ein Datum.", "ram:FormattedIssueDateTime", "-"),
    "CII-DT-033": ("Das Attribut „unitCode“ an „{=local-name()}“ ist nur an der berechneten Menge einer Position zulässig.", ".", "-"),
    "CII-DT-037": ("Die Steuerart (TypeCode) in „{=local-name()}“ ist „{=ram:TypeCode}“; zulässig ist nur „VAT“.", "ram:TypeCode", "-"),
    "CII-DT-041": ("„BasisAmount“ in „{=local-name()}“ ist nur in der Umsatzsteueraufstellung der Rechnung vorgesehen.", "ram:BasisAmount", "-"),
    "CII-DT-052": ("„ExemptionReasonCode“ in „{=local-name()}“ ist nur in der Umsatzsteueraufstellung (ApplicableTradeTax) vorgesehen.", "ram:ExemptionReasonCode", "-"),
    "CII-DT-098": ("„ExemptionReason“ in „{=local-name()}“ ist nur in der Umsatzsteueraufstellung (ApplicableTradeTax) vorgesehen.", "ram:ExemptionReason", "-"),
    "CII-DT-054": ("„TaxPointDate“ in „{=local-name()}“ ist nur in der Umsatzsteueraufstellung der Rechnung vorgesehen.", "ram:TaxPointDate", "-"),
    "CII-DT-058": ("„DueDateTypeCode“ in „{=local-name()}“ ist nur in der Umsatzsteueraufstellung der Rechnung vorgesehen.", "ram:DueDateTypeCode", "-"),
    "CII-DT-097": ("Das Datum „{=.}“ ist im Format 102 angegeben und muss dann JJJJMMTT lauten (z. B. 20240131).", ".", "-"),
    "UBL-SR-51": ("Die Adresse hat {#cac:AddressLine} eine dritte Adresszeile (AddressLine); zulässig ist höchstens eine.", "cac:AddressLine[2]", "BT-163"),
    "UBL-SR-43": ("Ein Kennungsschema (schemeID) am Beleg „{=cbc:ID}“ ist nur für eine Objektkennung (DocumentTypeCode 130) zulässig.", "cbc:ID", "BT-18"),
    "UBL-DT-01": ("Der Betrag „{=.}“ in „{=local-name()}“ hat mehr als zwei Nachkommastellen.", ".", "-"),
    "UBL-SR-53": ("Zur Steuerregistrierung (PartyTaxScheme) fehlt die Nummer (CompanyID) oder die Steuerart (TaxScheme/ID).", ".", "BT-31,BT-32,BT-48,BT-63"),
    "UBL-CR-002": ("Die UBL-Version ist „{=cbc:UBLVersionID}“; vorgesehen ist keine Angabe oder „2.1“.", "cbc:UBLVersionID", "-"),
    "UBL-CR-412": ("Ein Fälligkeitsdatum in der Zahlungsanweisung (PaymentMeans/PaymentDueDate) ist in einer Rechnung nicht vorgesehen.", "cac:PaymentMeans/cbc:PaymentDueDate", "-"),
    "UBL-CR-665": ("Ein Kennungsschema (schemeID) an der Kennung eines Belegs ist nur bei einer Objektkennung (DocumentTypeCode 130) vorgesehen.", "//cac:AdditionalDocumentReference[cbc:DocumentTypeCode != '130' or not(cbc:DocumentTypeCode)]/cbc:ID[@schemeID]", "-"),
    "UBL-CR-666": ("Ein Beleg, der eine Objektkennung ist (DocumentTypeCode 130), darf keinen Anhang haben.", "//cac:AdditionalDocumentReference[cbc:DocumentTypeCode = '130']/cac:Attachment", "BT-18"),
    "UBL-CR-673": ("Ein Beleg, der eine Objektkennung ist (DocumentTypeCode 130), darf keine Beschreibung haben.", "//cac:AdditionalDocumentReference[cbc:DocumentTypeCode = '130']/cbc:DocumentDescription", "BT-18"),
    "UBL-DT-18": ("Das Attribut „name“ ist nur am Code der Zahlungsart (PaymentMeansCode) vorgesehen.", "(//*[@name][not(self::cbc:PaymentMeansCode)])[1]", "-"),
    "UBL-SR-04": ("Die Objektkennung (Beleg mit DocumentTypeCode 130) ist {#cac:AdditionalDocumentReference[cbc:DocumentTypeCode='130']/cbc:ID} angegeben; zulässig ist höchstens einmal.", "cac:AdditionalDocumentReference[cbc:DocumentTypeCode='130'][2]", "BT-18"),
    "UBL-SR-12": ("Die Umsatzsteuer-Identifikationsnummer des Verkäufers ist {#cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme[cac:TaxScheme/upper-case(cbc:ID)='VAT']/cbc:CompanyID} angegeben; zulässig ist höchstens einmal.", "cac:AccountingSupplierParty/cac:Party", "BT-31"),
    "UBL-SR-13": ("Die Steuernummer des Verkäufers ist {#cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme[cac:TaxScheme/upper-case(cbc:ID)!='VAT']/cbc:CompanyID} angegeben; zulässig ist höchstens einmal.", "cac:AccountingSupplierParty/cac:Party", "BT-32"),
    "UBL-SR-18": ("Die Umsatzsteuer-Identifikationsnummer des Käufers ist {#cac:AccountingCustomerParty/cac:Party/cac:PartyTaxScheme[cac:TaxScheme/upper-case(cbc:ID)='VAT']/cbc:CompanyID} angegeben; zulässig ist höchstens einmal.", "cac:AccountingCustomerParty/cac:Party", "BT-48"),
    "UBL-SR-29": ("Die Gläubiger-Identifikationsnummer (schemeID „SEPA“) ist {#//cac:PartyIdentification/cbc:ID[upper-case(@schemeID) = 'SEPA']} angegeben; zulässig ist höchstens einmal.", "(//cac:PartyIdentification/cbc:ID[upper-case(@schemeID) = 'SEPA'])[2]", "BT-90"),
    "UBL-SR-44": ("Die Rechnung nennt verschiedene Verwendungszwecke (PaymentID); zulässig ist einer, der in mehreren Zahlungsanweisungen stehen darf.", "(//cbc:PaymentID)[1]", "BT-83"),
    "UBL-SR-47": ("Die Zahlungsanweisungen nennen verschiedene Zahlungsarten (PaymentMeansCode); alle müssen gleich sein.", "(//cbc:PaymentMeansCode)[1]", "BT-81"),
    "UBL-SR-19": ("Der Name des Zahlungsempfängers ist mehrfach angegeben oder gleich dem Namen des Verkäufers; er steht nur da, wenn der Zahlungsempfänger ein anderer ist, und dann höchstens einmal.", "cac:PartyName/cbc:Name", "BT-59"),
    "UBL-SR-20": ("Die Kennung des Zahlungsempfängers ist mehrfach angegeben, oder der Zahlungsempfänger trägt den Namen des Verkäufers; sie steht nur da, wenn der Zahlungsempfänger ein anderer ist, und dann höchstens einmal.", "cac:PartyIdentification", "BT-60"),
    "UBL-SR-21": ("Die Registernummer des Zahlungsempfängers ist mehrfach angegeben, oder der Zahlungsempfänger trägt den Namen des Verkäufers; sie steht nur da, wenn der Zahlungsempfänger ein anderer ist, und dann höchstens einmal.", "cac:PartyLegalEntity/cbc:CompanyID", "BT-61"),
}

COUNT_WORDS = {1: "einmal", 2: "zweimal", 3: "dreimal"}


def fail(message):
    sys.exit(f"gen-check-tables: {message}")


def flat(text):
    """One line: runs of white space outside string literals become one space."""
    out, quote = [], None
    for c in text.strip():
        if quote:
            if c in "\t\r\n":
                fail(f"line break inside a string literal: {text[:80]!r}")
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c in " \t\r\n":
            if out and out[-1] == " ":
                continue
            c = " "
        out.append(c)
    return "".join(out)


QNAME = r"(?:[a-z]+:[A-Za-z0-9]+|@[A-Za-z]+)"
PATH = rf"(?:(?:\({QNAME}\|{QNAME}\)|{QNAME}|//{QNAME}|//@[A-Za-z]+)(?:/{QNAME})*)"


def local(path):
    return re.sub(r"[a-z]+:", "", path)


def subject(path):
    """German noun phrase for a path, and where it sits relative to the context."""
    anywhere = path.startswith("//")
    p = path[2:] if anywhere else path
    line = re.match(r"^\(cac:InvoiceLine\|cac:CreditNoteLine\)/(.*)$", p)
    if line:
        p = line.group(1)
    attribute = None
    m = re.match(r"^(.*?)/?@([A-Za-z]+)$", p)
    if m:
        p, attribute = m.group(1), m.group(2)
    p = local(p)
    if attribute and p:
        phrase = f"Das Attribut „{attribute}“ an „{p}“"
    elif attribute:
        phrase = f"Das Attribut „{attribute}“"
    else:
        phrase = f"„{p}“"
    if line:
        phrase += " in einer Rechnungsposition"
    return phrase, "line" if line else ("anywhere" if anywhere else "")


def where(context, scope):
    """Where the subject sits, to follow it: " in der Rechnung", " in „…“", or nothing when the
    subject already says it ("in einer Rechnungsposition")."""
    if scope == "line":
        return ""
    if scope == "anywhere":
        return "in der Rechnung"
    if re.fullmatch(r"/(rsm:CrossIndustryInvoice|ubl:Invoice \| /cn:CreditNote)", context):
        return "in der Rechnung"
    return WHERE


def reveal_of(path):
    """The element to show for a path: the path itself; an attribute shows its element."""
    m = re.match(r"^(.*?)/?@[A-Za-z]+$", path)
    if m:
        base = m.group(1)
        if base in ("", "/"):
            return "."
        if base == "/" or base.endswith("/"):
            base = base + "*"
        return base
    return path


def plain_message(rule_id, flag, test, context):
    """Message and reveal for a test of a plain shape, or None."""
    t = test
    m = re.fullmatch(rf"\(?not\s*\(({PATH})\)\)?", t)
    if m:
        path = m.group(1)
        phrase, anywhere = subject(path)
        w = where(context, anywhere)
        if path.startswith("//@"):
            attribute = path[3:]
            phrase, w = f"Das Attribut „{attribute}“", "in der Rechnung"
            reveal = f"(//*[@{attribute}])[1]"
        else:
            reveal = reveal_of(path)
        w = f" {w}" if w else ""
        if flag == "warning":
            text = f"{phrase}{w} ist in EN 16931 nicht vorgesehen."
        else:
            text = f"{phrase}{w} ist nicht zulässig."
        return text, reveal
    m = re.fullmatch(rf"\(?\s*count\(({PATH})\)\s*<=\s*(\d)\s*\)?", t)
    if m:
        path, limit = m.group(1), int(m.group(2))
        phrase, anywhere = subject(path)
        verb = "sollte" if flag == "warning" else "darf"
        w = where(context, anywhere)
        w = f" {w}" if w else ""
        text = (f"{phrase} kommt{w} {{#{path}}} vor; es {verb} höchstens "
                f"{COUNT_WORDS[limit]} vorkommen.")
        return text, f"({path})[{limit + 1}]"
    m = re.fullmatch(rf"\(?\s*count\(({PATH})\)\s*=\s*1\s*\)?", t)
    if m:
        path = m.group(1)
        phrase, anywhere = subject(path)
        verb = "sollte" if flag == "warning" else "muss"
        w = where(context, anywhere)
        w = f" {w}" if w else ""
        text = f"{phrase} kommt{w} {{#{path}}} vor; es {verb} genau einmal vorkommen."
        return text, "."
    m = re.fullmatch(rf"\(({PATH})\)", t)
    if m:
        path = m.group(1)
        phrase, anywhere = subject(path)
        w = where(context, anywhere)
        return f"{phrase} fehlt{' ' + w if w else ''}.", "."
    return None


def code_message(rule_id, test):
    name, bts = CODE_LISTS[rule_id]
    if "@currencyID" in test:
        value = "@currencyID"
    elif "@schemeID" in test:
        value = "@schemeID"
    elif "@listID" in test:
        value = "@listID"
    elif "@unitCode" in test:
        value = "@unitCode"
    elif "@mimeCode" in test:
        value = "@mimeCode"
    else:
        value = "."
    if rule_id == "BR-CL-08" and "substring-after(.,'#')" in test:
        return ("Der Betreff-Code „{=substring-before(substring-after(.,'#'),'#')}“ am Anfang der "
                "Bemerkung steht nicht in der Codeliste „" + name + "“."), bts
    shown = "normalize-space(.)" if value == "." else f"normalize-space({value})"
    return f"„{{={shown}}}“ steht nicht in der Codeliste „{name}“.", bts



XSL = "{http://www.w3.org/1999/XSL/Transform}"
SVRL = "{http://purl.oclc.org/dsdl/svrl}"
SKIPPED_GLOBALS = {"archiveDirParameter", "archiveNameParameter", "fileNameParameter", "fileDirParameter",
                   "document-uri"}

# (family, release, syntax, file below VALIDATION_DIR, table name)
RELEASES = [
    ("EN 16931", "1.3.16", "cii", "en16931/cii/xslt/EN16931-CII-validation.xslt"),
    ("EN 16931", "1.3.16", "ubl", "en16931/ubl/xslt/EN16931-UBL-validation.xslt"),
] + [
    ("XRechnung", rel, syn, f"xrechnung-releases/{rel}/XRechnung-{syn.upper()}-validation.xslt")
    for rel in ("1.2", "2.0", "2.1", "2.2", "2.3", "3.0.2") for syn in ("cii", "ubl")
] + [
    (f"Factur-X {p.replace('-', ' ')}", "1.09.2", "cii", f"facturx-1.09/xslt/FACTUR-X_{p}.xslt")
    for p in ("MINIMUM", "BASIC-WL", "BASIC", "EN16931", "EXTENDED")
] + [
    ("Peppol BIS Billing", "2026.5", "ubl", "peppol-2026.5/PEPPOL-EN16931-UBL.xslt"),
]


def table_file(family, release, syntax):
    key = re.sub(r"[^a-z0-9]+", "-", family.lower()).strip("-")
    return f"{key}-{release}-{syntax}.tsv"


def select_of(el):
    """The expression of an xsl:variable / xsl:param: its select, or its content as text."""
    sel = el.get("select")
    if sel is not None:
        expr = flat(sel)
    else:
        inner = [c for c in el if c.tag in (XSL + "value-of", XSL + "sequence")]
        if inner:
            expr = f"string({flat(inner[0].get('select'))})"
        else:
            text = el.text or ""
            if "'" in text:
                fail(f"quote in the text of variable {el.get('name')}")
            expr = f"'{text}'"
    as_type = el.get("as")
    if as_type in ("xs:integer", "xs:decimal", "xs:string", "xs:boolean", "xs:date", "xs:double"):
        expr = f"{as_type}({expr})"
    return expr


CODEDB = re.compile(r"document\('([^']+)'\)/codedb/cl\[@id=(\d+)\]/enumeration\[@value=(\$[\w.-]+)\]")


def code_lists(folder, expr, cache):
    def lookup(m):
        path = os.path.join(folder, m.group(1))
        if path not in cache:
            lists = {}
            for cl in ET.parse(path).getroot().findall("cl"):
                values = [e.get("value") for e in cl.findall("enumeration")]
                for v in values:
                    if not v or any(c in v for c in " '\t\n"):
                        fail(f"code {v!r} in {path} cannot be a word of a list")
                lists[cl.get("id")] = values
            cache[path] = lists
        words = cache[path][m.group(2)]
        return f"code-list({m.group(3)}, ' {' '.join(words)} ')"
    return CODEDB.sub(lookup, expr)


def function_body(fn):
    """An xsl:function as one expression: its variables become lets, xsl:choose an if."""
    def block(nodes):
        lets, result = [], None
        for c in nodes:
            if c.tag == XSL + "param":
                continue
            if c.tag == XSL + "variable":
                lets.append((c.get("name"), select_of(c)))
            elif c.tag in (XSL + "sequence", XSL + "value-of"):
                sel = flat(c.get("select"))
                result = sel if c.tag == XSL + "sequence" else f"string({sel})"
            elif c.tag == XSL + "choose":
                whens = c.findall(XSL + "when")
                other = c.find(XSL + "otherwise")
                expr = block(list(other)) if other is not None else "()"
                for w in reversed(whens):
                    expr = f"if ({flat(w.get('test'))}) then ({block(list(w))}) else ({expr})"
                result = expr
            else:
                fail(f"{fn.get('name')}: unsupported element {c.tag}")
        if result is None:
            fail(f"{fn.get('name')}: no result")
        for name, expr in reversed(lets):
            result = f"let ${name} := ({expr}) return ({result})"
        return result
    params = []
    for p in fn.findall(XSL + "param"):
        params.append(f"{p.get('name')}:{p.get('as') or 'item()*'}")
    return params, block(list(fn))


def without_predicates(expr):
    out, depth = [], 0
    for c in expr:
        if c == "[":
            depth += 1
        elif c == "]":
            depth -= 1
        elif depth == 0:
            out.append(c)
    return "".join(out)


def read_stylesheet(path):
    """Namespaces, globals, functions and patterns of a compiled Schematron stylesheet."""
    namespaces = {}
    for _, (prefix, uri) in ET.iterparse(path, events=["start-ns"]):
        if prefix and prefix not in namespaces:
            namespaces[prefix] = uri
    root = ET.parse(path).getroot()
    folder = os.path.dirname(path)
    cache = {}
    globals_, functions, templates, order = [], [], {}, []
    for el in root:
        if el.tag in (XSL + "param", XSL + "variable"):
            if el.get("name") in SKIPPED_GLOBALS:
                continue
            globals_.append((el.get("name"), select_of(el)))
        elif el.tag == XSL + "function":
            params, body = function_body(el)
            functions.append((el.get("name"), el.get("as") or "item()*", params, body))
        elif el.tag == XSL + "template":
            mode, match = el.get("mode"), el.get("match")
            if match == "/" and mode is None:
                order += [a.get("mode") for a in el.iter(XSL + "apply-templates")
                          if a.get("select") == "/" and a.get("mode")]
            elif mode and el.get("priority") and float(el.get("priority")) >= 0:
                templates.setdefault(mode, []).append(el)
    patterns = []
    for mode in order:
        rules = []
        for t in sorted(templates.get(mode, []), key=lambda t: -float(t.get("priority"))):
            items = []
            for c in t:
                if c.tag == XSL + "variable":
                    items.append(("let", c.get("name"), code_lists(folder, select_of(c), cache)))
                elif c.tag == XSL + "choose":
                    when, other = c.find(XSL + "when"), c.find(XSL + "otherwise")
                    fa = other.find(SVRL + "failed-assert") if other is not None else None
                    if fa is None:
                        continue
                    rid, flag = fa.get("id"), fa.get("flag")
                    for at in fa.findall(XSL + "attribute"):
                        if at.get("name") == "id":
                            rid = (at.text or "").strip()
                        if at.get("name") == "flag":
                            flag = (at.text or "").strip()
                    text = fa.find(SVRL + "text")
                    items.append(("assert", rid, flag or "fatal", code_lists(folder, flat(when.get("test")), cache),
                                  " ".join("".join(text.itertext()).split()) if text is not None else ""))
            if any("@" in alt.split("/")[-1] for alt in without_predicates(t.get("match")).split("|")):
                fail(f"{path}: a rule about attributes ({t.get('match')})")
            rules.append((flat(t.get("match")), items))
        patterns.append((mode, rules))
    return namespaces, globals_, functions, patterns


def write_table(family, release, syntax, path, out_dir, official):
    namespaces, globals_, functions, patterns = read_stylesheet(path)
    lines = [f"# Generated by scripts/gen-check-tables.py from {os.path.basename(path)}; do not edit.",
             f"release\t{family}\t{release}\t{syntax}"]
    for prefix, uri in sorted(namespaces.items()):
        lines.append(f"namespace\t{prefix}\t{uri}")
    for name, result, params, body in functions:
        lines.append(f"function\t{name}\t{result}\t{','.join(params) or '-'}\t{body}")
    for name, expr in globals_:
        lines.append(f"variable\t{name}\t{expr}")
    for mode, rules in patterns:
        lines.append(f"pattern\t{mode}")
        for context, items in rules:
            lines.append(f"rule\t{context}")
            for item in items:
                if item[0] == "let":
                    lines.append(f"let\t{item[1]}\t{item[2]}")
                else:
                    _, rid, flag, test, text = item
                    if flag not in ("fatal", "warning", "information"):
                        fail(f"{rid}: flag {flag!r}")
                    lines.append(f"assert\t{rid}\t{flag}\t{test}")
                    official.setdefault(rid, []).append((syntax, flag, test, context, text))
    for line in lines:
        if line.count("\n"):
            fail("line break in a record")
    with open(os.path.join(out_dir, table_file(family, release, syntax)), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


FX_SHAPES = [
    (re.compile(r"Element '([\w:]+)' must occur exactly 1 times\."), "exactly"),
    (re.compile(r"Element '([\w:]+)' may occur at maximum (\d) times\."), "max"),
    (re.compile(r"Element variant '([^']+)' may occur at maximum (\d) times\."), "max"),
    (re.compile(r"Element '([\w:]+)' must occur at least 1 times\."), "least"),
    (re.compile(r"Attribute '@([\w:]+)' is required in this context\."), "attribute"),
    (re.compile(r"Value of '@?([^']+)' is not allowed\."), "value"),
]


def fx_message(rid, text):
    """The German text of a Factur-X structure rule, from its official text."""
    for pattern, kind in FX_SHAPES:
        m = pattern.fullmatch(text.strip())
        if not m:
            continue
        name = m.group(1)
        shown = local(name.split("[")[0])
        if kind == "exactly":
            return f"„{shown}“ kommt in „{{=local-name()}}“ {{#{name}}} vor; im Profil muss es genau einmal vorkommen.", "."
        if kind == "max":
            limit = int(m.group(2))
            return (f"„{shown}“ kommt in „{{=local-name()}}“ {{#{name}}} vor; im Profil darf es höchstens "
                    f"{COUNT_WORDS[limit]} vorkommen.", f"({name})[{limit + 1}]")
        if kind == "least":
            return f"„{shown}“ fehlt in „{{=local-name()}}“; im Profil muss es mindestens einmal vorkommen.", "."
        if kind == "attribute":
            return f"Das Attribut „{shown}“ fehlt an „{{=local-name()}}“; im Profil ist es vorgeschrieben.", "."
        if text.startswith("Value of '@"):
            return f"Der Wert „{{=@{name}}}“ des Attributs „{shown}“ ist im Profil nicht zulässig.", "."
        if name.startswith(("ram:", "rsm:", "udt:", "qdt:")) or kind == "value":
            return f"Der Wert „{{=normalize-space(.)}}“ in „{shown}“ ist im Profil nicht zulässig.", "."
    fail(f"{rid}: no German message for {text!r}")


def syntax_message(rid, flag, test, context):
    if rid.startswith("BR-CL-"):
        message, bts = code_message(rid, test)
        return message, ".", bts
    if rid in SPECIAL:
        return SPECIAL[rid]
    plain = plain_message(rid, flag, test, context)
    if plain is None:
        return None
    return plain[0], plain[1], "-"


def write_messages(official, out_dir):
    lines = ["# Generated by scripts/gen-check-tables.py; the German texts live in the script and in",
             "# check_messages_de.py. One message per rule id, shared by every release.",
             "currency\tcii\t/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/ram:InvoiceCurrencyCode",
             "currency\tubl\t/*/cbc:DocumentCurrencyCode"]
    missing = []
    for rid in sorted(official):
        variants = official[rid]
        if rid in BUSINESS:
            entry = BUSINESS[rid]
            for syn, (text, reveal, bts) in (entry.items() if isinstance(entry, dict) else [("*", entry)]):
                lines.append(f"message\t{rid}\t{syn}\t{reveal}\t{bts}\t{text}")
            continue
        if rid.startswith("FX-SCH-"):
            text, reveal = fx_message(rid, variants[0][4])
            lines.append(f"message\t{rid}\t*\t{reveal}\t-\t{text}")
            continue
        if rid.startswith(FAMILIES):
            by_syntax = {}
            for syn, flag, test, context, _ in variants:
                if syn in by_syntax:
                    continue
                m = syntax_message(rid, flag, test, context)
                if m is None:
                    # A rule of a later stylesheet whose test has no plain shape.
                    missing.append(rid)
                    break
                by_syntax[syn] = m
            if len(set(by_syntax.values())) == 1:
                text, reveal, bts = next(iter(by_syntax.values()))
                lines.append(f"message\t{rid}\t*\t{reveal}\t{bts}\t{text}")
            else:
                for syn, (text, reveal, bts) in sorted(by_syntax.items()):
                    lines.append(f"message\t{rid}\t{syn}\t{reveal}\t{bts}\t{text}")
            continue
        missing.append(rid)
    with open(os.path.join(out_dir, "messages.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return sorted(set(missing))


def write_levels(validation_dir, out_dir):
    """The custom levels of the KoSIT XRechnung configuration, per scenario and document."""
    ns = "{http://www.xoev.de/de/validator/framework/1/scenarios}"
    root = ET.parse(os.path.join(validation_dir, "kosit", "scenarios.xml")).getroot()
    lines = ["# Generated by scripts/gen-check-tables.py from kosit/scenarios.xml; do not edit.",
             "# level  SCENARIO  DOCUMENT  RULE  LEVEL"]
    for sc in root.findall(ns + "scenario"):
        name = sc.find(ns + "name").text
        kind = "extension" if "Extension" in name else "cvd" if "CVD" in name else "cius"
        doc = "cii" if "(CII)" in name else "ubl-creditnote" if "CreditNote" in name else "ubl-invoice"
        for level in sc.iter(ns + "customLevel"):
            lines.append(f"level\t{kind}\t{doc}\t{level.text.strip()}\t{level.get('level')}")
    with open(os.path.join(out_dir, "levels.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("validation_dir")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "src", "checks", "data"))
    parser.add_argument("--list-missing", action="store_true", help="print rule ids without a German message")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".tsv"):
            os.remove(os.path.join(args.out, old))
    official = {}
    for family, release, syntax, rel in RELEASES:
        write_table(family, release, syntax, os.path.join(args.validation_dir, rel), args.out, official)
    missing = write_messages(official, args.out)
    write_levels(args.validation_dir, args.out)
    if args.list_missing:
        for rid in missing:
            print(rid, "|", official[rid][0][4])
    elif missing:
        print(f"gen-check-tables: {len(missing)} rule ids without a German message", file=sys.stderr)


if __name__ == "__main__":
    main()
