#!/usr/bin/env python3
"""Writes the rule tables of the syntax-binding and code-list checks from the official
EN 16931 Schematron files.

    scripts/gen-check-tables.py VALIDATION_DIR

VALIDATION_DIR holds en16931/cii/schematron/preprocessed/*.sch and
en16931/ubl/schematron/preprocessed/*.sch. The script writes src/checks/data/cii-rules.tsv and
src/checks/data/ubl-rules.tsv; the build embeds them, and src/checks/schematron_rules.cpp reads
them. Not part of the build: the generated files are committed, and edited there by hand only
through this script (its German texts live here).

Every pattern keeps all of its rules in their order, because a node is checked only by the first
rule of a pattern whose context it matches; only the asserts of the families we check are kept.
Each assert gets a German message. Messages are built from the shape of the test where it has one
of the plain forms (not(path), count(path) <= n, count(path) = 1, (path)); every other test has
its message written out below, and the script refuses a test it has no message for.

Message placeholders: {=XPATH} is replaced by the string value of XPATH in the context node ("„{=XPATH}“" by "(leer)"
when that is empty),
{#XPATH} by the number of its nodes as a German count ("nicht", "einmal", "zweimal", "4-mal").

File format, one record per line, fields separated by tabs:
    namespace  PREFIX  URI
    pattern    ID
    rule       CONTEXT
    assert     RULE-ID  fatal|warning  TEST  REVEAL  BUSINESS-TERMS  MESSAGE
REVEAL is the XPath of the element to show ("." for the context), BUSINESS-TERMS a
comma-separated list or "-".
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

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


def convert(sch_path, out_path):
    root = ET.parse(sch_path).getroot()
    lines = ["# Generated by scripts/gen-check-tables.py from " + os.path.basename(sch_path) + "; do not edit."]
    for ns in root.findall(SCH + "ns"):
        lines.append(f"namespace\t{ns.get('prefix')}\t{ns.get('uri')}")
    used = set()
    for pattern in root.findall(SCH + "pattern"):
        rules = []
        kept = 0
        for rule in pattern.findall(SCH + "rule"):
            if rule.find(SCH + "let") is not None:
                fail(f"variables in a rule are not supported ({pattern.get('id')})")
            context = flat(rule.get("context"))
            asserts = []
            for a in rule.findall(SCH + "assert"):
                rid = a.get("id")
                if not rid.startswith(FAMILIES):
                    continue
                flag = a.get("flag") or rule.get("flag")
                if flag not in ("fatal", "warning"):
                    fail(f"{rid}: flag {flag!r}")
                test = flat(a.get("test"))
                if rid.startswith("BR-CL-"):
                    message, bts = code_message(rid, test)
                    reveal = "."
                elif rid in SPECIAL:
                    message, reveal, bts = SPECIAL[rid]
                    used.add(rid)
                else:
                    plain = plain_message(rid, flag, test, context)
                    if plain is None:
                        fail(f"{rid}: no German message for the test {test!r}")
                    message, reveal = plain
                    bts = "-"
                for field in (test, reveal, message):
                    if "\t" in field:
                        fail(f"{rid}: tab in a field")
                asserts.append(f"assert\t{rid}\t{flag}\t{test}\t{reveal}\t{bts}\t{message}")
            rules.append((context, asserts))
            kept += len(asserts)
        if kept == 0:
            continue
        # Rules after the last one with a kept assert cannot shadow anything we check.
        while rules and not rules[-1][1]:
            rules.pop()
        lines.append(f"pattern\t{pattern.get('id')}")
        for context, asserts in rules:
            lines.append(f"rule\t{context}")
            lines.extend(asserts)
    with open(out_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return used


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("validation_dir")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "src", "checks", "data"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    used = set()
    for syntax, name in (("cii", "EN16931-CII-validation-preprocessed.sch"), ("ubl", "EN16931-UBL-validation-preprocessed.sch")):
        sch = os.path.join(args.validation_dir, "en16931", syntax, "schematron", "preprocessed", name)
        used |= convert(sch, os.path.join(args.out, f"{syntax}-rules.tsv"))
    unused = set(SPECIAL) - used
    if unused:
        fail(f"messages for rules that no longer exist: {sorted(unused)}")


if __name__ == "__main__":
    main()
