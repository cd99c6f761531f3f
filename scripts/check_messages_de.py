"""German messages of the business rules, one per rule id, for scripts/gen-check-tables.py.

Each entry: rule id -> (text, reveal, business terms) shared by both syntaxes, or
{"cii": (…), "ubl": (…)} where the XPath in a placeholder or the element to reveal differs.
Placeholders besides {=XPATH} and {#XPATH}: {:XPATH} an amount in German form ("1.234,50"; a
value that is no number is quoted), {~XPATH} a number as written in German form ("7,5"),
{!XPATH} a text computed by XPath, not shortened (a sentence that depends on the values).
"""

BUSINESS = {}


def m(text, terms="-", reveal="."):
    return (text, reveal, terms)


def put(rule, entry):
    if rule in BUSINESS:
        raise SystemExit(f"check_messages_de: {rule} twice")
    BUSINESS[rule] = entry


def both(rule, text, terms="-", reveal="."):
    put(rule, m(text, terms, reveal))


def per(rule, cii, ubl):
    put(rule, {"cii": cii, "ubl": ubl})


# --- the core rules --------------------------------------------------------------------------
for rule, what, bt in [
    ("BR-01", "keine Spezifikationskennung (BT-24), also keine Angabe, nach welchen Regeln sie aufgebaut ist", "BT-24"),
    ("BR-02", "keine Rechnungsnummer (BT-1)", "BT-1"),
    ("BR-03", "kein Rechnungsdatum (BT-2)", "BT-2"),
    ("BR-04", "keinen Code der Rechnungsart (BT-3)", "BT-3"),
    ("BR-05", "keinen Währungscode (BT-5)", "BT-5"),
    ("BR-06", "keinen Namen des Verkäufers (BT-27)", "BT-27"),
    ("BR-07", "keinen Namen des Käufers (BT-44)", "BT-44"),
    ("BR-08", "keine Postanschrift des Verkäufers (BG-5)", "BG-5"),
    ("BR-10", "keine Postanschrift des Käufers (BG-8)", "BG-8"),
    ("BR-12", "keine Summe der Positionsnettobeträge (BT-106)", "BT-106"),
    ("BR-13", "keinen Gesamtbetrag ohne Umsatzsteuer (BT-109)", "BT-109"),
    ("BR-14", "keinen Gesamtbetrag mit Umsatzsteuer (BT-112)", "BT-112"),
    ("BR-15", "keinen fälligen Zahlungsbetrag (BT-115)", "BT-115"),
    ("BR-16", "keine Rechnungsposition (BG-25); mindestens eine ist vorgeschrieben", "BG-25"),
]:
    both(rule, f"Die Rechnung enthält {what}.", bt)

both("BR-09", "In der Postanschrift des Verkäufers (BG-5) fehlt der Ländercode (BT-40).", "BT-40")
both("BR-11", "In der Postanschrift des Käufers (BG-8) fehlt der Ländercode (BT-55).", "BT-55")
both("BR-17", "Ein vom Verkäufer verschiedener Zahlungsempfänger (BG-10) ist angegeben, aber ohne Namen (BT-59).", "BT-59")
both("BR-18", "Ein Steuervertreter des Verkäufers (BG-11) ist angegeben, aber ohne Namen (BT-62).", "BT-62")
both("BR-19", "Ein Steuervertreter des Verkäufers (BG-11) ist angegeben, aber ohne Postanschrift (BG-12).", "BG-12")
both("BR-20", "In der Postanschrift des Steuervertreters (BG-12) fehlt der Ländercode (BT-69).", "BT-69")
both("BR-21", "Eine Rechnungsposition hat keine Positionsnummer (BT-126).", "BT-126")
both("BR-22", "Die Rechnungsposition „{=ram:AssociatedDocumentLineDocument/ram:LineID|cbc:ID}“ hat keine Menge (BT-129).", "BT-129")
both("BR-23", "Die Rechnungsposition „{=ram:AssociatedDocumentLineDocument/ram:LineID|cbc:ID}“ nennt zur Menge keine Einheit (BT-130).", "BT-130")
both("BR-24", "Die Rechnungsposition „{=ram:AssociatedDocumentLineDocument/ram:LineID|cbc:ID}“ hat keinen Nettobetrag (BT-131).", "BT-131")
both("BR-25", "Die Rechnungsposition „{=ram:AssociatedDocumentLineDocument/ram:LineID|cbc:ID}“ nennt keinen Artikelnamen (BT-153).", "BT-153")
both("BR-26", "Die Rechnungsposition „{=ram:AssociatedDocumentLineDocument/ram:LineID|cbc:ID}“ nennt keinen Nettopreis (BT-146).", "BT-146")
per("BR-27",
    m("{!if (not(ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount)) then concat('Die Rechnungsposition „', ram:AssociatedDocumentLineDocument/ram:LineID, '“ nennt keinen Nettopreis (BT-146); ob er negativ ist, lässt sich daher nicht sagen.') else if (ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount castable as xs:decimal) then concat('Der Nettopreis (BT-146) der Rechnungsposition „', ram:AssociatedDocumentLineDocument/ram:LineID, '“ ist negativ (') else concat('Der Nettopreis (BT-146) der Rechnungsposition „', ram:AssociatedDocumentLineDocument/ram:LineID, '“ ist keine Zahl: ')}{:if (ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount) then ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount else ()}{!if (ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount castable as xs:decimal) then ').' else if (ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount) then '.' else ''}",
      "BT-146", "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount"),
    m("{!if (not(cac:Price/cbc:PriceAmount)) then concat('Die Rechnungsposition „', cbc:ID, '“ nennt keinen Nettopreis (BT-146); ob er negativ ist, lässt sich daher nicht sagen.') else if (cac:Price/cbc:PriceAmount castable as xs:decimal) then concat('Der Nettopreis (BT-146) der Rechnungsposition „', cbc:ID, '“ ist negativ (') else concat('Der Nettopreis (BT-146) der Rechnungsposition „', cbc:ID, '“ ist keine Zahl: ')}{:if (cac:Price/cbc:PriceAmount) then cac:Price/cbc:PriceAmount else ()}{!if (cac:Price/cbc:PriceAmount castable as xs:decimal) then ').' else if (cac:Price/cbc:PriceAmount) then '.' else ''}",
      "BT-146", "cac:Price/cbc:PriceAmount"))
per("BR-28",
    m("Der Bruttopreis (BT-148) der Rechnungsposition „{=ram:AssociatedDocumentLineDocument/ram:LineID}“ ist negativ oder keine Zahl: {:ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:ChargeAmount}.",
      "BT-148", "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:ChargeAmount"),
    m("Der Bruttopreis (BT-148) der Rechnungsposition „{=cbc:ID}“ ist negativ oder keine Zahl: {:cac:Price/cac:AllowanceCharge/cbc:BaseAmount}.",
      "BT-148", "cac:Price/cac:AllowanceCharge/cbc:BaseAmount"))
both("BR-29", "Das Ende des Rechnungszeitraums (BT-74) liegt vor seinem Beginn (BT-73).", "BT-73,BT-74")
both("BR-30", "Das Ende des Abrechnungszeitraums einer Position (BT-135) liegt vor seinem Beginn (BT-134).", "BT-134,BT-135")
both("BR-31", "Ein Nachlass auf Dokumentebene (BG-20) hat keinen Betrag (BT-92).", "BT-92")
both("BR-32", "Ein Nachlass auf Dokumentebene (BG-20) nennt keine Umsatzsteuerkategorie (BT-95).", "BT-95")
both("BR-33", "Ein Nachlass auf Dokumentebene (BG-20) nennt weder einen Grund (BT-97) noch einen Grund-Code (BT-98).", "BT-97,BT-98")
both("BR-36", "Ein Zuschlag auf Dokumentebene (BG-21) hat keinen Betrag (BT-99).", "BT-99")
both("BR-37", "Ein Zuschlag auf Dokumentebene (BG-21) nennt keine Umsatzsteuerkategorie (BT-102).", "BT-102")
both("BR-38", "Ein Zuschlag auf Dokumentebene (BG-21) nennt weder einen Grund (BT-104) noch einen Grund-Code (BT-105).", "BT-104,BT-105")
both("BR-41", "Ein Nachlass in einer Rechnungsposition (BG-27) hat keinen Betrag (BT-136).", "BT-136")
both("BR-42", "Ein Nachlass in einer Rechnungsposition (BG-27) nennt weder einen Grund (BT-139) noch einen Grund-Code (BT-140).", "BT-139,BT-140")
both("BR-43", "Ein Zuschlag in einer Rechnungsposition (BG-28) hat keinen Betrag (BT-141).", "BT-141")
both("BR-44", "Ein Zuschlag in einer Rechnungsposition (BG-28) nennt weder einen Grund (BT-144) noch einen Grund-Code (BT-145).", "BT-144,BT-145")
both("BR-45", "Eine Umsatzsteueraufschlüsselung (BG-23) hat keinen Nettobetrag der Kategorie (BT-116).", "BT-116")
both("BR-46", "Eine Umsatzsteueraufschlüsselung (BG-23) hat keinen Steuerbetrag (BT-117).", "BT-117")
both("BR-47", "Eine Umsatzsteueraufschlüsselung (BG-23) nennt keine Umsatzsteuerkategorie (BT-118).", "BT-118")
both("BR-48", "Eine Umsatzsteueraufschlüsselung (BG-23) nennt keinen Steuersatz (BT-119); nur bei nicht steuerbaren Umsätzen (Kategorie O) darf er fehlen.", "BT-119")
both("BR-49", "Eine Zahlungsanweisung (BG-16) nennt keinen Code der Zahlungsart (BT-81).", "BT-81")
both("BR-50", "Für die Überweisung (BG-17) fehlt die Kontokennung, etwa die IBAN (BT-84).", "BT-84")
both("BR-51", "Die Kartennummer (BT-87) sollte nicht vollständig in der Rechnung stehen; höchstens die ersten sechs und die letzten vier Ziffern.", "BT-87")
both("BR-52", "Ein rechnungsbegründendes Dokument (BG-24) hat keine Kennung (BT-122).", "BT-122")
both("BR-53", "Ein Währungscode für die Umsatzsteuer (BT-6) ist angegeben, aber nicht der Umsatzsteuergesamtbetrag in dieser Währung (BT-111).", "BT-6,BT-111")
both("BR-54", "Eine Artikeleigenschaft (BG-32) braucht einen Namen (BT-160) und einen Wert (BT-161); hier fehlt eines von beiden.", "BT-160,BT-161")
both("BR-55", "Ein Verweis auf eine vorausgegangene Rechnung (BG-3) nennt deren Nummer nicht (BT-25).", "BT-25")
both("BR-56", "Der Steuervertreter des Verkäufers (BG-11) hat keine Umsatzsteuer-Identifikationsnummer (BT-63).", "BT-63")
both("BR-57", "In der Lieferanschrift (BG-15) fehlt der Ländercode (BT-80).", "BT-80")
both("BR-61", "Bei Zahlung per Überweisung (Zahlungsart 30, 58 oder 42) fehlt die Kontokennung, etwa die IBAN (BT-84).", "BT-81,BT-84")
both("BR-62", "Die elektronische Adresse des Verkäufers (BT-34) nennt kein Schema (schemeID).", "BT-34")
both("BR-63", "Die elektronische Adresse des Käufers (BT-49) nennt kein Schema (schemeID).", "BT-49")
both("BR-64", "Die Artikelkennung nach einem Standard (BT-157) nennt kein Schema (schemeID).", "BT-157")
both("BR-65", "Die Artikelklassifizierung (BT-158) nennt kein Schema (listID).", "BT-158")

# --- calculations and dependencies -----------------------------------------------------------
both("BR-CO-03", "Das Datum der Steuerfälligkeit (BT-7) und der Code dafür (BT-8) schließen einander aus; angegeben sind beide.", "BT-7,BT-8")
per("BR-CO-04",
    m("{!if (ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode) then concat('Die Rechnungsposition „', ram:AssociatedDocumentLineDocument/ram:LineID, '“ nennt eine Umsatzsteuerkategorie, aber bei der Steuerart (TypeCode) steht „', ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:TypeCode, '“ statt „VAT“; so zählt sie als Position ohne Umsatzsteuerkategorie (BT-151).') else concat('Die Rechnungsposition „', ram:AssociatedDocumentLineDocument/ram:LineID, '“ nennt keine Umsatzsteuerkategorie (BT-151).')}",
      "BT-151"),
    m("{!if (cac:Item/cac:ClassifiedTaxCategory/cbc:ID) then concat('Die Rechnungsposition „', cbc:ID, '“ nennt eine Umsatzsteuerkategorie, aber bei der Steuerart (TaxScheme/ID) steht „', cac:Item/cac:ClassifiedTaxCategory/cac:TaxScheme/cbc:ID, '“ statt „VAT“; so zählt sie als Position ohne Umsatzsteuerkategorie (BT-151).') else concat('Die Rechnungsposition „', cbc:ID, '“ nennt keine Umsatzsteuerkategorie (BT-151).')}",
      "BT-151"))
both("BR-CO-05", "Der Grund-Code eines Nachlasses (BT-98) und sein Grund als Text (BT-97) müssen dieselbe Art von Nachlass bezeichnen.", "BT-97,BT-98")
both("BR-CO-06", "Der Grund-Code eines Zuschlags (BT-105) und sein Grund als Text (BT-104) müssen dieselbe Art von Zuschlag bezeichnen.", "BT-104,BT-105")
both("BR-CO-07", "Der Grund-Code eines Positionsnachlasses (BT-140) und sein Grund als Text (BT-139) müssen dieselbe Art von Nachlass bezeichnen.", "BT-139,BT-140")
both("BR-CO-08", "Der Grund-Code eines Positionszuschlags (BT-145) und sein Grund als Text (BT-144) müssen dieselbe Art von Zuschlag bezeichnen.", "BT-144,BT-145")
both("BR-CO-09", "Die Umsatzsteuer-Identifikationsnummer „{=ram:ID|cbc:CompanyID}“ beginnt nicht mit einem Ländercode (ISO 3166-1, für Griechenland auch EL).", "BT-31,BT-48,BT-63")
per("BR-CO-10",
    m("Die Summe der Positionsnettobeträge (BT-106) ist {:ram:LineTotalAmount}; die Positionen (BT-131) ergeben zusammen {!if (every $a in ../../ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount satisfies $a castable as xs:decimal) then '' else 'nichts Rechenbares: ein Positionsnettobetrag (BT-131) ist leer oder keine Zahl; ohne ihn '}{:sum(../../ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount[. castable as xs:decimal]/xs:decimal(.))}.",
      "BT-106,BT-131", "(../../ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount[not(. castable as xs:decimal)], ram:LineTotalAmount)[1]"),
    m("Die Summe der Positionsnettobeträge (BT-106) ist {:cbc:LineExtensionAmount}; die Positionen (BT-131) ergeben zusammen {!if (every $a in ../cac:InvoiceLine/cbc:LineExtensionAmount | ../cac:CreditNoteLine/cbc:LineExtensionAmount satisfies $a castable as xs:decimal) then '' else 'nichts Rechenbares: ein Positionsnettobetrag (BT-131) ist leer oder keine Zahl; ohne ihn '}{:sum((../cac:InvoiceLine/cbc:LineExtensionAmount | ../cac:CreditNoteLine/cbc:LineExtensionAmount)[. castable as xs:decimal]/xs:decimal(.))}.",
      "BT-106,BT-131", "((../cac:InvoiceLine/cbc:LineExtensionAmount | ../cac:CreditNoteLine/cbc:LineExtensionAmount)[not(. castable as xs:decimal)], cbc:LineExtensionAmount)[1]"))

CII_SUMS = "/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement"
per("BR-CO-11",
    m("Die Summe der Nachlässe auf Dokumentebene (BT-107) ist {:ram:AllowanceTotalAmount}; die einzelnen Nachlässe (BT-92) ergeben zusammen {:sum(" + CII_SUMS + "/ram:SpecifiedTradeAllowanceCharge[ram:ChargeIndicator/udt:Indicator = 'false']/ram:ActualAmount[. castable as xs:decimal]/xs:decimal(.))}.",
      "BT-107,BT-92", "(ram:AllowanceTotalAmount, .)[1]"),
    m("Die Summe der Nachlässe auf Dokumentebene (BT-107) ist {:cbc:AllowanceTotalAmount}; die einzelnen Nachlässe (BT-92) ergeben zusammen {:sum(../cac:AllowanceCharge[cbc:ChargeIndicator = 'false']/cbc:Amount[. castable as xs:decimal]/xs:decimal(.))}.",
      "BT-107,BT-92", "(cbc:AllowanceTotalAmount, .)[1]"))
per("BR-CO-12",
    m("Die Summe der Zuschläge auf Dokumentebene (BT-108) ist {:ram:ChargeTotalAmount}; die einzelnen Zuschläge (BT-99) ergeben zusammen {:sum(" + CII_SUMS + "/ram:SpecifiedTradeAllowanceCharge[ram:ChargeIndicator/udt:Indicator = 'true']/ram:ActualAmount[. castable as xs:decimal]/xs:decimal(.))}.",
      "BT-108,BT-99", "(ram:ChargeTotalAmount, .)[1]"),
    m("Die Summe der Zuschläge auf Dokumentebene (BT-108) ist {:cbc:ChargeTotalAmount}; die einzelnen Zuschläge (BT-99) ergeben zusammen {:sum(../cac:AllowanceCharge[cbc:ChargeIndicator = 'true']/cbc:Amount[. castable as xs:decimal]/xs:decimal(.))}.",
      "BT-108,BT-99", "(cbc:ChargeTotalAmount, .)[1]"))
per("BR-CO-13",
    m("Der Gesamtbetrag ohne Umsatzsteuer (BT-109) ist {:ram:TaxBasisTotalAmount}; die Positionen (BT-106) {:ram:LineTotalAmount} abzüglich Nachlässe (BT-107) {:(ram:AllowanceTotalAmount, 0)[1]} zuzüglich Zuschläge (BT-108) {:(ram:ChargeTotalAmount, 0)[1]} ergeben etwas anderes.",
      "BT-109,BT-106,BT-107,BT-108", "(ram:TaxBasisTotalAmount, .)[1]"),
    m("Der Gesamtbetrag ohne Umsatzsteuer (BT-109) ist {:cbc:TaxExclusiveAmount}; die Positionen (BT-106) {:cbc:LineExtensionAmount} abzüglich Nachlässe (BT-107) {:(cbc:AllowanceTotalAmount, 0)[1]} zuzüglich Zuschläge (BT-108) {:(cbc:ChargeTotalAmount, 0)[1]} ergeben etwas anderes.",
      "BT-109,BT-106,BT-107,BT-108", "(cbc:TaxExclusiveAmount, .)[1]"))
per("BR-CO-14",
    m("Der Umsatzsteuergesamtbetrag (BT-110) ist {:.}; die Steuerbeträge der Aufschlüsselung (BT-117) ergeben zusammen {:sum(" + CII_SUMS + "/ram:ApplicableTradeTax/ram:CalculatedAmount[. castable as xs:decimal]/xs:decimal(.))}.", "BT-110,BT-117"),
    m("Der Umsatzsteuergesamtbetrag (BT-110) ist {:cbc:TaxAmount}; die Steuerbeträge der Aufschlüsselung (BT-117) ergeben zusammen {:sum(cac:TaxSubtotal/cbc:TaxAmount[. castable as xs:decimal]/xs:decimal(.))}.", "BT-110,BT-117", "(cbc:TaxAmount, .)[1]"))
both("BR-CO-15", "Der Gesamtbetrag mit Umsatzsteuer (BT-112) ist nicht die Summe aus dem Gesamtbetrag ohne Umsatzsteuer (BT-109) und dem Umsatzsteuergesamtbetrag (BT-110) in Rechnungswährung, oder der Umsatzsteuergesamtbetrag in Rechnungswährung steht nicht genau einmal da.", "BT-112,BT-109,BT-110")
per("BR-CO-16",
    m("Der fällige Betrag (BT-115) ist {:ram:DuePayableAmount}; der Gesamtbetrag mit Umsatzsteuer (BT-112) {:ram:GrandTotalAmount} abzüglich bereits gezahlt (BT-113) {:(ram:TotalPrepaidAmount, 0)[1]} zuzüglich Rundung (BT-114) {:(ram:RoundingAmount, 0)[1]} ergibt etwas anderes.",
      "BT-115,BT-112,BT-113,BT-114", "(ram:DuePayableAmount, .)[1]"),
    m("Der fällige Betrag (BT-115) ist {:cbc:PayableAmount}; der Gesamtbetrag mit Umsatzsteuer (BT-112) {:cbc:TaxInclusiveAmount} abzüglich bereits gezahlt (BT-113) {:(cbc:PrepaidAmount, 0)[1]} zuzüglich Rundung (BT-114) {:(cbc:PayableRoundingAmount, 0)[1]} ergibt etwas anderes.",
      "BT-115,BT-112,BT-113,BT-114", "(cbc:PayableAmount, .)[1]"))
per("BR-CO-17",
    m("{!if (not(ram:RateApplicablePercent)) then concat('Für die Kategorie „', ram:CategoryCode, '“ fehlt der Umsatzsteuersatz (BT-119); ob der Steuerbetrag (BT-117) stimmt, lässt sich so nicht prüfen.') else if (not(ram:RateApplicablePercent castable as xs:decimal)) then concat('Der Umsatzsteuersatz (BT-119) der Kategorie „', ram:CategoryCode, '“ ist keine Zahl: „', ram:RateApplicablePercent, '“.') else ''}{!if (ram:RateApplicablePercent castable as xs:decimal) then concat('Der Steuerbetrag (BT-117) der Kategorie „', ram:CategoryCode, '“ mit ') else ''}{~if (ram:RateApplicablePercent castable as xs:decimal) then ram:RateApplicablePercent else ()}{!if (ram:RateApplicablePercent castable as xs:decimal) then ' % ist ' else ''}{:if (ram:RateApplicablePercent castable as xs:decimal) then ram:CalculatedAmount else ()}{!if (ram:RateApplicablePercent castable as xs:decimal) then '; der Nettobetrag (BT-116) ' else ''}{:if (ram:RateApplicablePercent castable as xs:decimal) then ram:BasisAmount else ()}{!if (ram:RateApplicablePercent castable as xs:decimal) then ' mal ' else ''}{~if (ram:RateApplicablePercent castable as xs:decimal) then ram:RateApplicablePercent else ()}{!if (ram:RateApplicablePercent castable as xs:decimal) then ' % ergibt ' else ''}{:if (ram:RateApplicablePercent castable as xs:decimal and ram:BasisAmount castable as xs:decimal) then round(xs:decimal(ram:BasisAmount) * xs:decimal(ram:RateApplicablePercent)) div 100 else ()}{!if (ram:RateApplicablePercent castable as xs:decimal) then '.' else ''}",
      "BT-117,BT-116,BT-119", "(ram:RateApplicablePercent[not(. castable as xs:decimal)], ram:CalculatedAmount[../ram:RateApplicablePercent], ram:CategoryCode)[1]"),
    m("{!if (not(cac:TaxCategory/cbc:Percent)) then concat('Für die Kategorie „', cac:TaxCategory/cbc:ID, '“ fehlt der Umsatzsteuersatz (BT-119); ob der Steuerbetrag (BT-117) stimmt, lässt sich so nicht prüfen.') else if (not(cac:TaxCategory/cbc:Percent castable as xs:decimal)) then concat('Der Umsatzsteuersatz (BT-119) der Kategorie „', cac:TaxCategory/cbc:ID, '“ ist keine Zahl: „', cac:TaxCategory/cbc:Percent, '“.') else ''}{!if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then concat('Der Steuerbetrag (BT-117) der Kategorie „', cac:TaxCategory/cbc:ID, '“ mit ') else ''}{~if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then cac:TaxCategory/cbc:Percent else ()}{!if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then ' % ist ' else ''}{:if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then cbc:TaxAmount else ()}{!if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then '; der Nettobetrag (BT-116) ' else ''}{:if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then cbc:TaxableAmount else ()}{!if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then ' mal ' else ''}{~if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then cac:TaxCategory/cbc:Percent else ()}{!if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then ' % ergibt ' else ''}{:if (cac:TaxCategory/cbc:Percent castable as xs:decimal and cbc:TaxableAmount castable as xs:decimal) then round(xs:decimal(cbc:TaxableAmount) * xs:decimal(cac:TaxCategory/cbc:Percent)) div 100 else ()}{!if (cac:TaxCategory/cbc:Percent castable as xs:decimal) then '.' else ''}",
      "BT-117,BT-116,BT-119", "(cac:TaxCategory/cbc:Percent[not(. castable as xs:decimal)], cbc:TaxAmount[../cac:TaxCategory/cbc:Percent], cac:TaxCategory)[1]"))
# Checked at every line in CII; revealed at the root, so that it is one finding.
both("BR-CO-18", "Die Rechnung enthält keine Umsatzsteueraufschlüsselung (BG-23); mindestens eine ist vorgeschrieben.", "BG-23", "/*")
both("BR-CO-19", "Ein Rechnungszeitraum (BG-14) ist angegeben, aber weder mit Beginn (BT-73) noch mit Ende (BT-74).", "BT-73,BT-74")
both("BR-CO-20", "Ein Abrechnungszeitraum einer Position (BG-26) ist angegeben, aber weder mit Beginn (BT-134) noch mit Ende (BT-135).", "BT-134,BT-135")
both("BR-CO-21", "Ein Nachlass auf Dokumentebene (BG-20) nennt weder einen Grund (BT-97) noch einen Grund-Code (BT-98).", "BT-97,BT-98")
both("BR-CO-22", "Ein Zuschlag auf Dokumentebene (BG-21) nennt weder einen Grund (BT-104) noch einen Grund-Code (BT-105).", "BT-104,BT-105")
both("BR-CO-23", "Ein Nachlass in einer Rechnungsposition (BG-27) nennt weder einen Grund (BT-139) noch einen Grund-Code (BT-140).", "BT-139,BT-140")
both("BR-CO-24", "Ein Zuschlag in einer Rechnungsposition (BG-28) nennt weder einen Grund (BT-144) noch einen Grund-Code (BT-145).", "BT-144,BT-145")
both("BR-CO-25", "Der fällige Betrag (BT-115) ist positiv, aber die Rechnung nennt weder ein Fälligkeitsdatum (BT-9) noch Zahlungsbedingungen (BT-20).", "BT-115,BT-9,BT-20")
both("BR-CO-26", "Der Verkäufer ist nicht eindeutig zu erkennen: es fehlen seine Kennung (BT-29), seine Registernummer (BT-30) und seine Umsatzsteuer-Identifikationsnummer (BT-31).", "BT-29,BT-30,BT-31")

# --- decimals ---------------------------------------------------------------------------------
for rule, what, bt in [
    ("BR-DEC-01", "Der Betrag eines Nachlasses auf Dokumentebene", "BT-92"),
    ("BR-DEC-02", "Der Grundbetrag eines Nachlasses auf Dokumentebene", "BT-93"),
    ("BR-DEC-05", "Der Betrag eines Zuschlags auf Dokumentebene", "BT-99"),
    ("BR-DEC-06", "Der Grundbetrag eines Zuschlags auf Dokumentebene", "BT-100"),
    ("BR-DEC-09", "Die Summe der Positionsnettobeträge", "BT-106"),
    ("BR-DEC-10", "Die Summe der Nachlässe auf Dokumentebene", "BT-107"),
    ("BR-DEC-11", "Die Summe der Zuschläge auf Dokumentebene", "BT-108"),
    ("BR-DEC-12", "Der Gesamtbetrag ohne Umsatzsteuer", "BT-109"),
    ("BR-DEC-13", "Der Umsatzsteuergesamtbetrag", "BT-110"),
    ("BR-DEC-14", "Der Gesamtbetrag mit Umsatzsteuer", "BT-112"),
    ("BR-DEC-15", "Der Umsatzsteuergesamtbetrag in Abrechnungswährung", "BT-111"),
    ("BR-DEC-16", "Der bereits gezahlte Betrag", "BT-113"),
    ("BR-DEC-17", "Der Rundungsbetrag", "BT-114"),
    ("BR-DEC-18", "Der fällige Betrag", "BT-115"),
    ("BR-DEC-19", "Der Nettobetrag einer Umsatzsteuerkategorie", "BT-116"),
    ("BR-DEC-20", "Der Steuerbetrag einer Umsatzsteuerkategorie", "BT-117"),
    ("BR-DEC-23", "Der Nettobetrag einer Rechnungsposition", "BT-131"),
    ("BR-DEC-24", "Der Betrag eines Positionsnachlasses", "BT-136"),
    ("BR-DEC-25", "Der Grundbetrag eines Positionsnachlasses", "BT-137"),
    ("BR-DEC-27", "Der Betrag eines Positionszuschlags", "BT-141"),
    ("BR-DEC-28", "Der Grundbetrag eines Positionszuschlags", "BT-142"),
]:
    both(rule, f"{what} ({bt}) hat mehr als zwei Nachkommastellen.", bt)

# --- the VAT categories ----------------------------------------------------------------------
# (rule prefix, code, German name, rate on lines: "positive", "zero", "any" or "none",
#  exemption reason: "required" or "forbidden", breakdown: "one" or "some")
CATEGORIES = [
    ("S", "S", "Normalsatz", "positive", "forbidden", "some"),
    ("Z", "Z", "Nullsatz", "zero", "forbidden", "one"),
    ("E", "E", "steuerbefreit", "zero", "required", "one"),
    ("AE", "AE", "Umkehrung der Steuerschuld", "zero", "required", "one"),
    ("IC", "K", "innergemeinschaftliche Lieferung", "zero", "required", "one"),
    ("G", "G", "Ausfuhr aus der EU", "zero", "required", "one"),
    ("O", "O", "nicht steuerbar", "none", "required", "one"),
    ("AF", "L", "IGIC der Kanarischen Inseln", "positive", "forbidden", "some"),
    ("AG", "M", "IPSI von Ceuta und Melilla", "any", "forbidden", "some"),
]
CII_ROOT = "/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction"


def vat_category(prefix, code, name, rate, reason, breakdown):
    cat = f"„{name}“ ({code})"
    r = lambda n: f"BR-{prefix}-{n:02d}"  # noqa: E731
    where = {"some": "mindestens eine", "one": "genau eine"}[breakdown]
    missing = {"some": "keine", "one": "keine oder mehr als eine"}[breakdown]
    both(r(1), f"Positionen, Nachlässe oder Zuschläge der Umsatzsteuerkategorie {cat} verlangen {where} "
               f"Umsatzsteueraufschlüsselung (BG-23) mit dieser Kategorie; die Rechnung hat {missing}.", "BG-23,BT-118")
    ids = ("die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31), seine Steuernummer (BT-32) oder die "
           "Umsatzsteuer-Identifikationsnummer seines Steuervertreters (BT-63)")
    if prefix == "G":
        ids = "die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31) oder seines Steuervertreters (BT-63)"
    buyer = ""
    if prefix in ("AE",):
        buyer = " sowie die Umsatzsteuer-Identifikationsnummer des Käufers (BT-48) oder seine Registernummer (BT-47)"
    if prefix == "IC":
        ids = "die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31) oder seines Steuervertreters (BT-63)"
        buyer = " sowie die Umsatzsteuer-Identifikationsnummer des Käufers (BT-48)"
    for n, what in ((2, "Rechnungspositionen"), (3, "Nachlässe auf Dokumentebene"), (4, "Zuschläge auf Dokumentebene")):
        if prefix == "O":
            both(r(n), f"{what} der Kategorie {cat} vertragen keine Umsatzsteuer-Identifikationsnummer des Verkäufers "
                       f"(BT-31), seines Steuervertreters (BT-63) oder des Käufers (BT-48); die Rechnung nennt eine.",
                 "BT-31,BT-63,BT-48")
        else:
            both(r(n), f"{what} der Kategorie {cat} verlangen {ids}{buyer}; die Rechnung nennt sie nicht.",
                 "BT-31,BT-32,BT-63" + (",BT-48" if buyer else ""))
    for n, what, subject, bt in ((5, "einer Rechnungsposition", "Eine Rechnungsposition", "BT-152"),
                                 (6, "eines Nachlasses auf Dokumentebene", "Ein Nachlass auf Dokumentebene", "BT-96"),
                                 (7, "eines Zuschlags auf Dokumentebene", "Ein Zuschlag auf Dokumentebene", "BT-103")):
        shown = {"cii": "ram:RateApplicablePercent", "ubl": "cbc:Percent"}
        def text(syn):
            given = f"{{!if ({shown[syn]}) then 'angegeben ist ' else 'er fehlt'}}{{~{shown[syn]}}}{{!if ({shown[syn]}) then ' %' else ''}}"
            if rate == "positive":
                return f"Der Umsatzsteuersatz ({bt}) {what} der Kategorie {cat} muss größer als null sein; {given}."
            if rate == "zero":
                return f"Der Umsatzsteuersatz ({bt}) {what} der Kategorie {cat} muss 0 sein; {given}."
            if rate == "any":
                return f"Der Umsatzsteuersatz ({bt}) {what} der Kategorie {cat} muss 0 oder größer sein; {given}."
            return f"{subject} der Kategorie {cat} darf keinen Umsatzsteuersatz ({bt}) nennen; angegeben ist {{~{shown[syn]}}} %."
        per(r(n), m(text("cii"), bt, f"({shown['cii']}, .)[1]"), m(text("ubl"), bt, f"({shown['ubl']}, .)[1]"))
    # 08: the taxable amount against lines, allowances and charges of the category (and rate).
    num = lambda path: f"{path}[. castable as xs:decimal]/xs:decimal(.)"  # noqa: E731
    by_rate = prefix in ("S", "AF", "AG")
    cii_lines = (f"{CII_ROOT}/ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement"
                 f"[ram:ApplicableTradeTax/ram:CategoryCode = '{code}']"
                 "/ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount")
    cii_ac = lambda ind: (f"{CII_ROOT}/ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge"  # noqa: E731
                          f"[ram:ChargeIndicator/udt:Indicator = '{ind}'][ram:CategoryTradeTax/ram:CategoryCode = '{code}']/ram:ActualAmount")
    ubl_lines = (f"(/*/cac:InvoiceLine | /*/cac:CreditNoteLine)[cac:Item/cac:ClassifiedTaxCategory/normalize-space(cbc:ID) = '{code}']"
                 "/cbc:LineExtensionAmount")
    ubl_ac = lambda ind: (f"/*/cac:AllowanceCharge[cbc:ChargeIndicator = '{ind}'][cac:TaxCategory/normalize-space(cbc:ID) = '{code}']"  # noqa: E731
                          "/cbc:Amount")
    expected_cii = f"sum({num(cii_lines)}) - sum({num(cii_ac('false'))}) + sum({num(cii_ac('true'))})"
    expected_ubl = f"sum({num(ubl_lines)}) - sum({num(ubl_ac('false'))}) + sum({num(ubl_ac('true'))})"
    per(r(8),
        m(f"Der Nettobetrag (BT-116) der Kategorie {cat}{{!if (../ram:RateApplicablePercent) then ' mit ' else ''}}{{~../ram:RateApplicablePercent}}{{!if (../ram:RateApplicablePercent) then ' %' else ''}} ist {{:../ram:BasisAmount}}; "
          f"die Positionen (BT-131) dieser Kategorie abzüglich der Nachlässe (BT-92) zuzüglich der Zuschläge (BT-99) ergeben {{:{expected_cii}}}"
          + (" (alle Sätze zusammen)" if by_rate else "") + ".",
          "BT-116,BT-131,BT-92,BT-99", "(../ram:BasisAmount, .)[1]"),
        m(f"Der Nettobetrag (BT-116) der Kategorie {cat}{{!if (cbc:Percent) then ' mit ' else ''}}{{~cbc:Percent}}{{!if (cbc:Percent) then ' %' else ''}} ist {{:../cbc:TaxableAmount}}; "
          f"die Positionen (BT-131) dieser Kategorie abzüglich der Nachlässe (BT-92) zuzüglich der Zuschläge (BT-99) ergeben {{:{expected_ubl}}}"
          + (" (alle Sätze zusammen)" if by_rate else "") + ".",
          "BT-116,BT-131,BT-92,BT-99", "(../cbc:TaxableAmount, .)[1]"))
    # 09: the tax amount.
    if prefix in ("S", "AF", "AG"):
        per(r(9),
            m(f"Der Steuerbetrag (BT-117) der Kategorie {cat} ist {{:../ram:CalculatedAmount}}; "
              "{!if (../ram:RateApplicablePercent castable as xs:decimal) then 'der Nettobetrag ' else 'ohne Umsatzsteuersatz (BT-119) lässt er sich nicht nachrechnen.'}"
              "{:if (../ram:RateApplicablePercent castable as xs:decimal) then ../ram:BasisAmount else ()}{!if (../ram:RateApplicablePercent castable as xs:decimal) then ' × ' else ''}"
              "{~if (../ram:RateApplicablePercent castable as xs:decimal) then ../ram:RateApplicablePercent else ()}{!if (../ram:RateApplicablePercent castable as xs:decimal) then ' % ergibt ' else ''}"
              "{:if (../ram:BasisAmount castable as xs:decimal and ../ram:RateApplicablePercent castable as xs:decimal) then round(xs:decimal(../ram:BasisAmount) * xs:decimal(../ram:RateApplicablePercent)) div 100 else ()}"
              "{!if (../ram:RateApplicablePercent castable as xs:decimal) then '.' else ''}",
              "BT-117,BT-116,BT-119", "(../ram:CalculatedAmount, .)[1]"),
            m(f"Der Steuerbetrag (BT-117) der Kategorie {cat} ist {{:../cbc:TaxAmount}}; "
              "{!if (cbc:Percent castable as xs:decimal) then 'der Nettobetrag ' else 'ohne Umsatzsteuersatz (BT-119) lässt er sich nicht nachrechnen.'}"
              "{:if (cbc:Percent castable as xs:decimal) then ../cbc:TaxableAmount else ()}{!if (cbc:Percent castable as xs:decimal) then ' × ' else ''}"
              "{~if (cbc:Percent castable as xs:decimal) then cbc:Percent else ()}{!if (cbc:Percent castable as xs:decimal) then ' % ergibt ' else ''}"
              "{:if (../cbc:TaxableAmount castable as xs:decimal and cbc:Percent castable as xs:decimal) then round(xs:decimal(../cbc:TaxableAmount) * xs:decimal(cbc:Percent)) div 100 else ()}"
              "{!if (cbc:Percent castable as xs:decimal) then '.' else ''}",
              "BT-117,BT-116,BT-119", "(../cbc:TaxAmount, .)[1]"))
    else:
        per(r(9),
            m(f"Der Steuerbetrag (BT-117) der Kategorie {cat} muss 0 sein; angegeben ist {{:../ram:CalculatedAmount}}.", "BT-117", "(../ram:CalculatedAmount, .)[1]"),
            m(f"Der Steuerbetrag (BT-117) der Kategorie {cat} muss 0 sein; angegeben ist {{:../cbc:TaxAmount}}.", "BT-117", "(../cbc:TaxAmount, .)[1]"))
    if reason == "required":
        both(r(10), f"Die Umsatzsteueraufschlüsselung der Kategorie {cat} braucht einen Befreiungsgrund, als Code (BT-121) oder als Text (BT-120).", "BT-120,BT-121")
    else:
        both(r(10), f"Die Umsatzsteueraufschlüsselung der Kategorie {cat} darf keinen Befreiungsgrund nennen, weder als Code (BT-121) noch als Text (BT-120).", "BT-120,BT-121")


for c in CATEGORIES:
    vat_category(*c)

both("BR-IC-11", "Bei einer innergemeinschaftlichen Lieferung (Kategorie K) fehlen das Lieferdatum (BT-72) und der Rechnungszeitraum (BG-14); eines von beiden ist vorgeschrieben.", "BT-72,BG-14")
both("BR-IC-12", "Bei einer innergemeinschaftlichen Lieferung (Kategorie K) fehlt der Ländercode der Lieferanschrift (BT-80).", "BT-80")
both("BR-O-11", "Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keine weitere Umsatzsteueraufschlüsselung (BG-23) enthalten.", "BG-23")
per("BR-O-12",
    m("Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keine Rechnungsposition (BG-25) mit der Kategorie „{=(//ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode[. != 'O'])[1]}“ enthalten.",
      "BT-151", "(//ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax[ram:CategoryCode != 'O'], .)[1]"),
    m("Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keine Rechnungsposition (BG-25) mit der Kategorie „{=(//cac:ClassifiedTaxCategory/cbc:ID[normalize-space(.) != 'O'])[1]}“ enthalten.",
      "BT-151", "(//cac:ClassifiedTaxCategory[normalize-space(cbc:ID) != 'O'], .)[1]"))
both("BR-O-13", "Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keinen Nachlass auf Dokumentebene (BG-20) einer anderen Kategorie enthalten.", "BT-95")
both("BR-O-14", "Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keinen Zuschlag auf Dokumentebene (BG-21) einer anderen Kategorie enthalten.", "BT-102")
both("BR-B-01", "Eine Rechnung mit der Kategorie „Split Payment“ (B) muss eine inländische italienische Rechnung sein.", "BT-151,BT-95,BT-102")
both("BR-B-02", "Eine Rechnung mit der Kategorie „Split Payment“ (B) darf keine Position, keinen Nachlass und keinen Zuschlag mit dem Normalsatz (S) enthalten.", "BT-151,BT-95,BT-102")

# --- XRechnung ---------------------------------------------------------------------------------
XR = [
    ("BR-DE-1", "Eine XRechnung braucht Angaben zur Zahlung (BG-16); sie fehlen.", "BG-16"),
    ("BR-DE-2", "Eine XRechnung braucht einen Kontakt beim Verkäufer (BG-6); er fehlt.", "BG-6"),
    ("BR-DE-3", "Eine XRechnung braucht den Ort des Verkäufers (BT-37); er fehlt.", "BT-37"),
    ("BR-DE-4", "Eine XRechnung braucht die Postleitzahl des Verkäufers (BT-38); sie fehlt.", "BT-38"),
    ("BR-DE-5", "Eine XRechnung braucht beim Kontakt des Verkäufers einen Namen oder eine Stelle (BT-41); er fehlt.", "BT-41"),
    ("BR-DE-6", "Eine XRechnung braucht die Telefonnummer des Kontakts beim Verkäufer (BT-42); sie fehlt.", "BT-42"),
    ("BR-DE-7", "Eine XRechnung braucht die E-Mail-Adresse des Kontakts beim Verkäufer (BT-43); sie fehlt.", "BT-43"),
    ("BR-DE-8", "Eine XRechnung braucht den Ort des Käufers (BT-52); er fehlt.", "BT-52"),
    ("BR-DE-9", "Eine XRechnung braucht die Postleitzahl des Käufers (BT-53); sie fehlt.", "BT-53"),
    ("BR-DE-10", "Eine Lieferanschrift (BG-15) braucht in einer XRechnung den Ort (BT-77); er fehlt.", "BT-77"),
    ("BR-DE-11", "Eine Lieferanschrift (BG-15) braucht in einer XRechnung die Postleitzahl (BT-78); sie fehlt.", "BT-78"),
    ("BR-DE-13", "Eine XRechnung nennt genau eine Art der Zahlung: Überweisung (BG-17), Karte (BG-18) oder Lastschrift (BG-19); hier sind es keine oder mehrere.", "BG-17,BG-18,BG-19"),
    ("BR-DE-14", "Eine XRechnung braucht in jeder Umsatzsteueraufschlüsselung den Steuersatz (BT-119); er fehlt.", "BT-119"),
    ("BR-DE-15", "Eine XRechnung braucht die Leitweg-ID oder eine andere Käuferreferenz (BT-10); sie fehlt oder ist leer.", "BT-10"),
    ("BR-DE-16", "Eine XRechnung braucht die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31), seine Steuernummer (BT-32) oder einen Steuervertreter (BG-11); nichts davon ist angegeben.", "BT-31,BT-32,BG-11"),
    ("BR-DE-17", "Die Rechnungsart „{=normalize-space(ram:TypeCode|cbc:InvoiceTypeCode|cbc:CreditNoteTypeCode)}“ (BT-3) ist in einer XRechnung nicht vorgesehen; üblich sind 326, 380, 384, 389, 381, 875, 876 und 877.", "BT-3"),
    ("BR-DE-18", "Die Angaben zu Skonto oder Verzugszinsen in den Zahlungsbedingungen (BT-20) folgen nicht der XRechnung-Form „#SKONTO#TAGE=14#PROZENT=2.00#“ (jede Angabe in eigener Zeile, Prozent mit zwei Nachkommastellen, am Ende ein Zeilenumbruch).", "BT-20"),
    ("BR-DE-18-a", "Die Zahlungsbedingungen (BT-20) stehen mehrfach in der Rechnung; eine XRechnung erlaubt sie nur einmal.", "BT-20"),
    ("BR-DE-19", "Bei SEPA-Überweisung (Zahlungsart 58) sollte die Kontokennung (BT-84) eine gültige IBAN sein; „{=normalize-space(ram:PayeePartyCreditorFinancialAccount/ram:IBANID|cac:PayeeFinancialAccount/cbc:ID)}“ ist keine.", "BT-84"),
    ("BR-DE-20", "Bei SEPA-Lastschrift (Zahlungsart 59) sollte das belastete Konto (BT-91) eine gültige IBAN sein; „{=normalize-space(ram:PayerPartyDebtorFinancialAccount/ram:IBANID|cac:PaymentMandate/cac:PayerFinancialAccount/cbc:ID)}“ ist keine.", "BT-91"),
    ("BR-DE-21", "Die Spezifikationskennung (BT-24) „{=normalize-space(rsm:ExchangedDocumentContext/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID|cbc:CustomizationID)}“ entspricht nicht der Kennung dieser XRechnung-Fassung.", "BT-24"),
    ("BR-DE-22", "Mehrere Anhänge (BT-125) tragen denselben Dateinamen; in einer XRechnung muss jeder Name eindeutig sein.", "BT-125"),
    ("BR-DE-23-a", "Bei Zahlung per Überweisung (Zahlungsart 30 oder 58) fehlen die Angaben zur Überweisung (BG-17).", "BG-17,BT-81"),
    ("BR-DE-23-b", "Bei Zahlung per Überweisung (Zahlungsart 30 oder 58) dürfen keine Karten- (BG-18) oder Lastschriftangaben (BG-19) stehen.", "BG-18,BG-19,BT-81"),
    ("BR-DE-24-a", "Bei Kartenzahlung (Zahlungsart 48, 54 oder 55) fehlen die Kartenangaben (BG-18).", "BG-18,BT-81"),
    ("BR-DE-24-b", "Bei Kartenzahlung (Zahlungsart 48, 54 oder 55) dürfen keine Überweisungs- (BG-17) oder Lastschriftangaben (BG-19) stehen.", "BG-17,BG-19,BT-81"),
    ("BR-DE-25-a", "Bei Lastschrift (Zahlungsart 59) fehlen die Lastschriftangaben (BG-19).", "BG-19,BT-81"),
    ("BR-DE-25-b", "Bei Lastschrift (Zahlungsart 59) dürfen keine Überweisungs- (BG-17) oder Kartenangaben (BG-18) stehen.", "BG-17,BG-18,BT-81"),
    ("BR-DE-26", "Eine korrigierte Rechnung (Rechnungsart 384) sollte auf die vorausgegangene Rechnung verweisen (BG-3); der Verweis fehlt.", "BG-3,BT-3"),
    ("BR-DE-27", "Die Telefonnummer des Kontakts beim Verkäufer (BT-42) „{=normalize-space(ram:TelephoneUniversalCommunication/ram:CompleteNumber|cbc:Telephone)}“ sollte mindestens drei Ziffern enthalten.", "BT-42"),
    ("BR-DE-28", "Die E-Mail-Adresse des Kontakts beim Verkäufer (BT-43) „{=normalize-space(ram:EmailURIUniversalCommunication/ram:URIID|cbc:ElectronicMail)}“ sieht nicht wie eine E-Mail-Adresse aus (genau ein @, davor und danach mindestens zwei Zeichen, ohne Leerzeichen).", "BT-43"),
    ("BR-DE-29", "Bei Lastschrift (BG-19) fehlt die Mandatsreferenz (BT-89).", "BT-89"),
    ("BR-DE-30", "Bei Lastschrift (BG-19) fehlt die Gläubiger-Identifikationsnummer (BT-90).", "BT-90"),
    ("BR-DE-31", "Bei Lastschrift (BG-19) fehlt das belastete Konto (BT-91).", "BT-91"),
    ("BR-DE-CVD-01", "Eine Rechnung über saubere Fahrzeuge braucht die Vertragsnummer (BT-12); sie fehlt.", "BT-12"),
    ("BR-DE-CVD-02", "Eine Rechnung über saubere Fahrzeuge braucht die Kennung der Ausschreibung oder des Loses (BT-17); sie fehlt.", "BT-17"),
    ("BR-DE-CVD-03", "Eine Rechnung über saubere Fahrzeuge braucht mindestens eine Position, deren Artikelklassifizierung (BT-158) das Schema „CVD“ hat und die eine Artikeleigenschaft „cva“ (BT-160) nennt.", "BT-158,BT-160"),
    ("BR-DE-CVD-04", "Die Fahrzeugklasse „{=normalize-space(.)}“ in der Artikelklassifizierung (BT-158, Schema „CVD“) ist keine der zulässigen: M1, M2, M3, N1, N2, N3.", "BT-158"),
    ("BR-DE-CVD-05", "Der Wert „{=normalize-space(ram:Value|cbc:Value)}“ der Artikeleigenschaft „cva“ (BT-161) ist keiner der zulässigen: clean, zero-emission, other.", "BT-161"),
    ("BR-DE-CVD-06-a", "Eine Position mit Fahrzeugklasse (BT-158, Schema „CVD“) braucht genau eine Artikeleigenschaft „cva“ (BT-160).", "BT-158,BT-160"),
    ("BR-DE-CVD-06-b", "Eine Position mit der Artikeleigenschaft „cva“ (BT-160) braucht genau eine Fahrzeugklasse (BT-158, Schema „CVD“).", "BT-158,BT-160"),
    ("BR-DE-TMP-32", "Die Rechnung sollte das Liefer- oder Leistungsdatum nennen: das Lieferdatum (BT-72), einen Rechnungszeitraum (BG-14) oder in jeder Position einen Abrechnungszeitraum (BG-26).", "BT-72,BG-14,BG-26"),
    ("BR-TMP-2", "Der Verweis auf ein externes Dokument (BT-124) „{=normalize-space(.)}“ ist keine vollständige Adresse mit Schema (etwa „https://…“).", "BT-124"),
    ("BR-TMP-3", "Die Einheit der Preisbasismenge (BT-150) steht an zwei Stellen mit verschiedenen Werten; beide müssen gleich sein.", "BT-150"),
    ("BR-TMP-CVD-01", "Das Schema „{=@listID}“ der Artikelklassifizierung (BT-158) steht nicht in der Codeliste UNTDID 7143.", "BT-158"),
    ("BR-DEX-01", "Der Anhang (BT-125) hat den MIME-Typ „{=@mimeCode}“, der auch in einer XRechnung-Extension nicht zulässig ist (dort zusätzlich erlaubt: application/xml).", "BT-125"),
    ("BR-DEX-02", "Der Nettobetrag (BT-131) einer Position mit Unterpositionen sollte die Summe der Nettobeträge ihrer direkten Unterpositionen (BG-DEX-01) sein.", "BT-131"),
    ("BR-DEX-03", "Eine Unterposition (BG-DEX-01) braucht genau eine Umsatzsteuerangabe (BG-DEX-06).", "BG-DEX-06"),
    ("BR-DEX-04", "Das Kennungsschema „{=@schemeID}“ steht nicht in der Codeliste ISO 6523 ICD.", "-"),
    ("BR-DEX-05", "Das Kennungsschema „{=@schemeID}“ steht nicht in der Codeliste ISO 6523 ICD.", "-"),
    ("BR-DEX-06", "Das Kennungsschema „{=@schemeID}“ steht nicht in der Codeliste ISO 6523 ICD.", "-"),
    ("BR-DEX-07", "Das Schema „{=@schemeID}“ der elektronischen Adresse steht nicht in der Codeliste EAS.", "BT-34,BT-49"),
    ("BR-DEX-08", "Das Kennungsschema „{=@schemeID}“ des Lieferorts steht nicht in der Codeliste ISO 6523 ICD.", "BT-71"),
    ("BR-DEX-09", "Der fällige Betrag (BT-115) ist nicht Gesamtbetrag mit Umsatzsteuer (BT-112) abzüglich gezahlt (BT-113) zuzüglich Rundung (BT-114) abzüglich der Zahlungen Dritter (BT-DEX-002).", "BT-115,BT-112,BT-113,BT-114"),
    ("BR-DEX-10", "Eine Zahlung Dritter (BG-DEX-09) braucht die Art der Zahlung (BT-DEX-001); sie fehlt.", "BT-DEX-001"),
    ("BR-DEX-11", "Eine Zahlung Dritter (BG-DEX-09) braucht den Betrag (BT-DEX-002); er fehlt.", "BT-DEX-002"),
    ("BR-DEX-12", "Eine Zahlung Dritter (BG-DEX-09) braucht eine Beschreibung (BT-DEX-003); sie fehlt.", "BT-DEX-003"),
    ("BR-DEX-13", "Der Betrag einer Zahlung Dritter (BT-DEX-002) hat mehr als zwei Nachkommastellen.", "BT-DEX-002"),
    ("BR-DEX-14", "Der Betrag einer Zahlung Dritter (BT-DEX-002) ist in einer anderen Währung angegeben als die Rechnung (BT-5).", "BT-DEX-002,BT-5"),
    ("BR-DEX-15", "Die Rechnung scheint Unterpositionen zu verwenden; eine XRechnung in CII kennt sie nicht.", "-"),
]
for rule, text, bt in XR:
    both(rule, text, bt)

# --- Peppol -------------------------------------------------------------------------------------
PEPPOL = [
    ("PEPPOL-EN16931-R001", "Die Geschäftsprozesskennung (BT-23) fehlt.", "BT-23"),
    ("PEPPOL-EN16931-R002", "Auf Dokumentebene ist nur eine Bemerkung (BT-22) erlaubt, außer Verkäufer und Käufer sitzen beide in Deutschland.", "BT-22"),
    ("PEPPOL-EN16931-R003", "Die Rechnung braucht eine Käuferreferenz (BT-10) oder eine Bestellnummer (BT-13); beide fehlen.", "BT-10,BT-13"),
    ("PEPPOL-EN16931-R004", "Die Spezifikationskennung (BT-24) „{=normalize-space(.)}“ beginnt nicht mit der Kennung von Peppol BIS Billing 3.0.", "BT-24"),
    ("PEPPOL-EN16931-R005", "Der Währungscode für die Umsatzsteuer (BT-6) darf nicht gleich dem Währungscode der Rechnung (BT-5) sein.", "BT-5,BT-6"),
    ("PEPPOL-EN16931-R007", "Die Geschäftsprozesskennung (BT-23) „{=normalize-space(.)}“ ist keine anerkannte.", "BT-23"),
    ("PEPPOL-EN16931-R008", "Das Element „{=local-name()}“ ist leer; leere Elemente sind nicht erlaubt.", "-"),
    ("PEPPOL-EN16931-R010", "Die elektronische Adresse des Käufers (BT-49) fehlt.", "BT-49"),
    ("PEPPOL-EN16931-R020", "Die elektronische Adresse des Verkäufers (BT-34) fehlt.", "BT-34"),
    ("PEPPOL-EN16931-R040", "Der Betrag des Nachlasses oder Zuschlags ist nicht Grundbetrag × Prozentsatz / 100.", "BT-92,BT-93,BT-94,BT-99,BT-100,BT-101"),
    ("PEPPOL-EN16931-R041", "Zum Prozentsatz eines Nachlasses oder Zuschlags fehlt der Grundbetrag.", "BT-93,BT-100"),
    ("PEPPOL-EN16931-R042", "Zum Grundbetrag eines Nachlasses oder Zuschlags fehlt der Prozentsatz.", "BT-94,BT-101"),
    ("PEPPOL-EN16931-R043", "Die Angabe, ob Nachlass oder Zuschlag (ChargeIndicator), muss „true“ oder „false“ lauten.", "-"),
    ("PEPPOL-EN16931-R043-1", "Die Angabe, ob Nachlass oder Zuschlag (ChargeIndicator), muss „true“ oder „false“ lauten.", "-"),
    ("PEPPOL-EN16931-R043-2", "Die Angabe, ob Nachlass oder Zuschlag (ChargeIndicator), muss „true“ oder „false“ lauten.", "-"),
    ("PEPPOL-EN16931-R044", "Am Preis ist nur ein Nachlass erlaubt, kein Zuschlag.", "BT-147"),
    ("PEPPOL-EN16931-R046", "Der Nettopreis (BT-146) ist nicht Bruttopreis (BT-148) abzüglich Preisnachlass (BT-147).", "BT-146,BT-147,BT-148"),
    ("PEPPOL-EN16931-R051", "Ein Betrag ist in einer anderen Währung angegeben als die Rechnung (BT-5); nur der Umsatzsteuergesamtbetrag in Abrechnungswährung (BT-111) darf abweichen.", "BT-5"),
    ("PEPPOL-EN16931-R053", "Der Umsatzsteuergesamtbetrag in Rechnungswährung (BT-110) steht mehr als einmal da.", "BT-110"),
    ("PEPPOL-EN16931-R054", "Der Umsatzsteuergesamtbetrag in Abrechnungswährung (BT-111) muss genau einmal dastehen, wenn ein Währungscode für die Umsatzsteuer (BT-6) angegeben ist.", "BT-111"),
    ("PEPPOL-EN16931-R055", "Der Umsatzsteuergesamtbetrag (BT-110) und der in Abrechnungswährung (BT-111) haben verschiedene Vorzeichen.", "BT-110,BT-111"),
    ("PEPPOL-EN16931-R061", "Bei Lastschrift fehlt die Mandatsreferenz (BT-89).", "BT-89"),
    ("PEPPOL-EN16931-R080", "Auf Dokumentebene ist nur eine Projektreferenz (BT-11) erlaubt.", "BT-11"),
    ("PEPPOL-EN16931-R100", "Eine Rechnungsposition darf nur eine Objektkennung (BT-128) haben.", "BT-128"),
    ("PEPPOL-EN16931-R101", "Ein referenziertes Dokument in einer Position darf nur die Objektkennung (BT-128, Typ 130) sein.", "BT-128"),
    ("PEPPOL-EN16931-R110", "Der Beginn des Abrechnungszeitraums der Position (BT-134) liegt außerhalb des Rechnungszeitraums.", "BT-134,BG-14"),
    ("PEPPOL-EN16931-R111", "Das Ende des Abrechnungszeitraums der Position (BT-135) liegt außerhalb des Rechnungszeitraums.", "BT-135,BG-14"),
    ("PEPPOL-EN16931-R120", "Der Nettobetrag der Position (BT-131) ist nicht Menge × Nettopreis / Preisbasismenge zuzüglich Zuschläge abzüglich Nachlässe der Position.", "BT-131,BT-129,BT-146,BT-149"),
    ("PEPPOL-EN16931-R121", "Die Preisbasismenge (BT-149) muss größer als null sein.", "BT-149"),
    ("PEPPOL-EN16931-R130", "Die Einheit der Preisbasismenge (BT-150) muss die Einheit der Menge (BT-130) sein.", "BT-130,BT-150"),
    ("PEPPOL-EN16931-CL001", "Der MIME-Typ „{=@mimeCode}“ des Anhangs ist in Peppol nicht zulässig.", "BT-125"),
    ("PEPPOL-EN16931-CL002", "Der Grund-Code „{=normalize-space(.)}“ eines Nachlasses steht nicht in der Peppol-Auswahl der Codeliste UNTDID 5189.", "BT-98,BT-140"),
    ("PEPPOL-EN16931-CL003", "Der Grund-Code „{=normalize-space(.)}“ eines Zuschlags steht nicht in der Codeliste UNTDID 7161.", "BT-105,BT-145"),
    ("PEPPOL-EN16931-CL006", "Der Code „{=normalize-space(.)}“ des Rechnungszeitraums steht nicht in der Codeliste UNTDID 2005.", "BT-8"),
    ("PEPPOL-EN16931-CL007", "Der Währungscode „{=normalize-space(.)}“ steht nicht in der Codeliste ISO 4217.", "BT-5,BT-6"),
    ("PEPPOL-EN16931-CL008", "Das Schema „{=@schemeID}“ der elektronischen Adresse steht nicht in der Codeliste EAS.", "BT-34,BT-49"),
    ("PEPPOL-EN16931-F001", "Das Datum „{=normalize-space(.)}“ hat nicht die Form JJJJ-MM-TT.", "-"),
    ("PEPPOL-EN16931-P0100", "Die Rechnungsart „{=normalize-space(.)}“ (BT-3) passt nicht zum Geschäftsprozess.", "BT-3"),
    ("PEPPOL-EN16931-P0101", "Die Art der Gutschrift „{=normalize-space(.)}“ (BT-3) passt nicht zum Geschäftsprozess.", "BT-3"),
    ("PEPPOL-EN16931-P0104", "Der Befreiungscode VATEX-EU-G verlangt die Umsatzsteuerkategorie G.", "BT-121,BT-118"),
    ("PEPPOL-EN16931-P0105", "Der Befreiungscode VATEX-EU-O verlangt die Umsatzsteuerkategorie O.", "BT-121,BT-118"),
    ("PEPPOL-EN16931-P0106", "Der Befreiungscode VATEX-EU-IC verlangt die Umsatzsteuerkategorie K.", "BT-121,BT-118"),
    ("PEPPOL-EN16931-P0107", "Der Befreiungscode VATEX-EU-AE verlangt die Umsatzsteuerkategorie AE.", "BT-121,BT-118"),
    ("PEPPOL-EN16931-P0108", "Der Befreiungscode VATEX-EU-D verlangt die Umsatzsteuerkategorie E.", "BT-121,BT-118"),
    ("PEPPOL-EN16931-P0109", "Der Befreiungscode VATEX-EU-F verlangt die Umsatzsteuerkategorie E.", "BT-121,BT-118"),
    ("PEPPOL-EN16931-P0110", "Der Befreiungscode VATEX-EU-I verlangt die Umsatzsteuerkategorie E.", "BT-121,BT-118"),
    ("PEPPOL-EN16931-P0111", "Der Befreiungscode VATEX-EU-J verlangt die Umsatzsteuerkategorie E.", "BT-121,BT-118"),
    ("PEPPOL-EN16931-P0112", "Die Rechnungsarten 326 und 384 (BT-3) sind nur erlaubt, wenn Verkäufer und Käufer in Deutschland sitzen.", "BT-3"),
    ("PEPPOL-COMMON-R040", "Die GLN „{=normalize-space(.)}“ hat keine gültige Prüfziffer.", "-"),
    ("PEPPOL-COMMON-R041", "Die norwegische Organisationsnummer „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R042", "Die dänische CVR-Nummer „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R043", "Die belgische Unternehmensnummer „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R044", "Der italienische IPA-Code „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R045", "Die italienische Steuernummer (Codice Fiscale) „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R046", "Die italienische Steuernummer (Codice Fiscale) „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R047", "Die italienische Umsatzsteuernummer (Partita IVA) „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R049", "Die schwedische Organisationsnummer „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R050", "Die australische ABN „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R052", "Die dänische P-Nummer „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R053", "Die dänische SE-Nummer „{=normalize-space(.)}“ hat nicht die richtige Form.", "-"),
    ("PEPPOL-COMMON-R054", "Die niederländische KVK-Nummer „{=normalize-space(.)}“ hat nicht die Form 12345678.", "-"),
    ("PEPPOL-COMMON-R055", "Die niederländische OIN „{=normalize-space(.)}“ hat nicht die Form aus 20 Ziffern.", "-"),
    ("PEPPOL-COMMON-R056-1", "Die niederländische Umsatzsteuernummer „{=normalize-space(.)}“ hat nicht die Form NL123456789B12.", "-"),
    ("PEPPOL-COMMON-R056-2", "Die niederländische Umsatzsteuernummer „{=normalize-space(.)}“ hat nicht die Form NL123456789B12.", "-"),
    ("PEPPOL-COMMON-R057", "Die niederländische Niederlassungsnummer „{=normalize-space(.)}“ hat nicht die Form aus 12 Ziffern.", "-"),
]
for rule, text, bt in PEPPOL:
    both(rule, text, bt)

# The Peppol rules for German trading partners repeat the XRechnung rules.
GERMAN = ("Verkäufer und Käufer sitzen in Deutschland: ")
for rule, text, bt in [
    ("DE-R-001", "Angaben zur Zahlung (BG-16) fehlen.", "BG-16"),
    ("DE-R-002", "der Kontakt beim Verkäufer (BG-6) fehlt.", "BG-6"),
    ("DE-R-003", "der Ort des Verkäufers (BT-37) fehlt.", "BT-37"),
    ("DE-R-004", "die Postleitzahl des Verkäufers (BT-38) fehlt.", "BT-38"),
    ("DE-R-005", "beim Kontakt des Verkäufers fehlt ein Name oder eine Stelle (BT-41).", "BT-41"),
    ("DE-R-006", "die Telefonnummer des Kontakts beim Verkäufer (BT-42) fehlt.", "BT-42"),
    ("DE-R-007", "die E-Mail-Adresse des Kontakts beim Verkäufer (BT-43) fehlt.", "BT-43"),
    ("DE-R-008", "der Ort des Käufers (BT-52) fehlt.", "BT-52"),
    ("DE-R-009", "die Postleitzahl des Käufers (BT-53) fehlt.", "BT-53"),
    ("DE-R-010", "in der Lieferanschrift fehlt der Ort (BT-77).", "BT-77"),
    ("DE-R-011", "in der Lieferanschrift fehlt die Postleitzahl (BT-78).", "BT-78"),
    ("DE-R-014", "in der Umsatzsteueraufschlüsselung fehlt der Steuersatz (BT-119).", "BT-119"),
    ("DE-R-015", "die Käuferreferenz, etwa die Leitweg-ID (BT-10), fehlt.", "BT-10"),
    ("DE-R-016", "es fehlen die Umsatzsteuer-Identifikationsnummer (BT-31), die Steuernummer (BT-32) und ein Steuervertreter (BG-11) des Verkäufers.", "BT-31,BT-32,BG-11"),
    ("DE-R-017", "die Rechnungsart (BT-3) ist keine der üblichen (326, 380, 384, 389, 381, 875, 876, 877).", "BT-3"),
    ("DE-R-018", "Skonto in den Zahlungsbedingungen (BT-20) folgt nicht der Form „#SKONTO#TAGE=14#PROZENT=2.00#“.", "BT-20"),
    ("DE-R-019", "bei SEPA-Überweisung sollte die Kontokennung (BT-84) eine gültige IBAN sein.", "BT-84"),
    ("DE-R-020", "bei SEPA-Lastschrift sollte das belastete Konto (BT-91) eine gültige IBAN sein.", "BT-91"),
    ("DE-R-022", "mehrere Anhänge (BT-125) tragen denselben Dateinamen.", "BT-125"),
    ("DE-R-023-1", "bei Überweisung (Zahlungsart 30 oder 58) fehlen die Überweisungsangaben (BG-17).", "BG-17"),
    ("DE-R-023-2", "bei Überweisung dürfen keine Karten- oder Lastschriftangaben (BG-18, BG-19) stehen.", "BG-18,BG-19"),
    ("DE-R-024-1", "bei Kartenzahlung fehlen die Kartenangaben (BG-18).", "BG-18"),
    ("DE-R-024-2", "bei Kartenzahlung dürfen keine Überweisungs- oder Lastschriftangaben (BG-17, BG-19) stehen.", "BG-17,BG-19"),
    ("DE-R-025-1", "bei Lastschrift fehlen die Lastschriftangaben (BG-19).", "BG-19"),
    ("DE-R-025-2", "bei Lastschrift dürfen keine Überweisungs- oder Kartenangaben (BG-17, BG-18) stehen.", "BG-17,BG-18"),
    ("DE-R-026", "eine korrigierte Rechnung (384) sollte auf die vorausgegangene Rechnung verweisen (BG-3).", "BG-3"),
    ("DE-R-027", "die Telefonnummer des Kontakts beim Verkäufer (BT-42) sollte mindestens drei Ziffern enthalten.", "BT-42"),
    ("DE-R-028", "die E-Mail-Adresse des Kontakts beim Verkäufer (BT-43) sieht nicht wie eine E-Mail-Adresse aus.", "BT-43"),
    ("DE-R-030", "bei Lastschrift fehlt die Gläubiger-Identifikationsnummer (BT-90).", "BT-90"),
    ("DE-R-031", "bei Lastschrift fehlt das belastete Konto (BT-91).", "BT-91"),
    ("DE-R-T02", "der Verweis auf ein externes Dokument (BT-124) ist keine vollständige Adresse mit Schema.", "BT-124"),
]:
    both(rule, GERMAN + text, bt)

# National rules of other countries, for invoices from or to them.
for rule, text, bt in [
    ("DK-R-002", "Dänische Verkäufer müssen ihre CVR-Nummer als Registernummer (BT-30) angeben.", "BT-30"),
    ("DK-R-003", "Dänische Verkäufer sollten für die Artikelklassifizierung UNSPSC 19.05.01 oder 26.08.01 verwenden.", "BT-158"),
    ("DK-R-004", "Dänische Verkäufer müssen andere Steuern als die Umsatzsteuer mit Grund-Code „ZZZ“ und der Steuerkategorie im Grund angeben.", "BT-105"),
    ("DK-R-005", "Für dänische Verkäufer ist diese Zahlungsart (BT-81) nicht erlaubt; erlaubt sind 1, 10, 31, 42, 48, 49, 50, 58, 59, 93 und 97.", "BT-81"),
    ("DK-R-006", "Bei Zahlungsart 31 oder 42 müssen dänische Verkäufer Konto- und Registrierungsnummer angeben.", "BT-84"),
    ("DK-R-007", "Bei Zahlungsart 49 müssen dänische Verkäufer Mandat und belastetes Konto angeben.", "BT-89,BT-91"),
    ("DK-R-008", "Bei Giro-Zahlung (50) müssen dänische Verkäufer einen Verwendungszweck mit 01#, 04# oder 15# und ein Girokonto aus 7 oder 8 Ziffern angeben.", "BT-83,BT-84"),
    ("DK-R-009", "Bei Giro-Zahlung mit 04# oder 15# muss der Verwendungszweck die 16-stellige Kennung enthalten.", "BT-83"),
    ("DK-R-010", "Bei FIK-Zahlung (93) müssen dänische Verkäufer einen Verwendungszweck mit 71#, 73# oder 75# und ein Konto aus 8 Zeichen angeben.", "BT-83,BT-84"),
    ("DK-R-011", "Bei FIK-Zahlung mit 71# oder 75# muss der Verwendungszweck die 15- bis 16-stellige Kennung enthalten.", "BT-83"),
    ("DK-R-013", "Dänische Verkäufer müssen bei Kennungen von Verkäufer und Käufer das Schema (schemeID) angeben.", "BT-29,BT-46"),
    ("DK-R-014", "Dänische Verkäufer müssen ihre Registernummer mit dem Schema „0184“ (CVR) angeben.", "BT-30"),
    ("DK-R-016", "Eine Gutschrift eines dänischen Verkäufers darf keinen negativen fälligen Betrag haben.", "BT-115"),
    ("DK-R-017", "Bei dänischen Käufern muss die Registernummer das Schema „0184“ (CVR) haben.", "BT-47"),
    ("GR-R-001-1", "Bei griechischen Verkäufern besteht die Rechnungsnummer (BT-1) aus sechs Teilen.", "BT-1"),
    ("GR-R-001-2", "Bei griechischen Verkäufern beginnt die Rechnungsnummer (BT-1) mit der gültigen Steuernummer des Verkäufers oder seines Steuervertreters.", "BT-1"),
    ("GR-R-001-3", "Bei griechischen Verkäufern ist der zweite Teil der Rechnungsnummer (BT-1) das Rechnungsdatum.", "BT-1,BT-2"),
    ("GR-R-001-4", "Bei griechischen Verkäufern ist der dritte Teil der Rechnungsnummer (BT-1) eine positive ganze Zahl.", "BT-1"),
    ("GR-R-001-5", "Bei griechischen Verkäufern ist der vierte Teil der Rechnungsnummer (BT-1) eine griechische Belegart.", "BT-1"),
    ("GR-R-001-6", "Bei griechischen Verkäufern darf der fünfte Teil der Rechnungsnummer (BT-1) nicht leer sein.", "BT-1"),
    ("GR-R-001-7", "Bei griechischen Verkäufern darf der sechste Teil der Rechnungsnummer (BT-1) nicht leer sein.", "BT-1"),
    ("GR-R-002", "Griechische Verkäufer müssen ihren vollständigen eingetragenen Namen angeben.", "BT-27"),
    ("GR-R-003", "Bei griechischen Verkäufern beginnt die Umsatzsteuer-Identifikationsnummer mit „EL“ und ist eine gültige Steuernummer.", "BT-31"),
    ("GR-R-004-1", "Griechische Verkäufer müssen genau eine MARK-Nummer angeben.", "BT-122"),
    ("GR-R-004-2", "Die MARK-Nummer muss eine positive ganze Zahl sein.", "BT-122"),
    ("GR-R-005", "Griechische Verkäufer müssen den vollständigen Namen des Käufers angeben.", "BT-44"),
    ("GR-R-006", "Griechische Verkäufer müssen die Umsatzsteuer-Identifikationsnummer eines griechischen Käufers angeben.", "BT-48"),
    ("GR-R-008-2", "Griechische Verkäufer sollten höchstens eine Rechnungs-URL angeben.", "BT-124"),
    ("GR-R-008-3", "Zur Rechnungs-URL griechischer Verkäufer gehört die externe Adresse (BT-124).", "BT-124"),
    ("GR-R-009", "Griechische Verkäufer müssen als elektronische Adresse eine gültige Steuernummer mit Schema 9933 angeben.", "BT-34"),
    ("GR-R-010", "Griechische Verkäufer müssen einem griechischen Käufer eine gültige Steuernummer mit Schema 9933 als elektronische Adresse angeben.", "BT-49"),
    ("GR-S-008-1", "Griechische Verkäufer sollten eine Rechnungs-URL angeben.", "BT-124"),
    ("GR-S-011", "Griechische Verkäufer müssen ihre Steuernummer mit Ländercode angeben.", "BT-32"),
    ("IS-R-001", "Bei isländischen Verkäufern sollte die Rechnungsart (BT-3) 380 oder 381 sein.", "BT-3"),
    ("IS-R-002", "Isländische Verkäufer müssen ihre Registernummer (Kennitala, BT-30) angeben.", "BT-30"),
    ("IS-R-003", "Isländische Verkäufer müssen Straße und Postleitzahl angeben (BT-35, BT-38).", "BT-35,BT-38"),
    ("IS-R-004", "Bei isländischem Verkäufer und Käufer muss die Registernummer des Käufers (BT-47) angegeben sein.", "BT-47"),
    ("IS-R-005", "Bei isländischem Verkäufer und Käufer muss die Anschrift des Käufers Straße und Postleitzahl enthalten (BT-50, BT-53).", "BT-50,BT-53"),
    ("IS-R-006", "Bei isländischem Verkäufer und Zahlungsart 9 muss eine zwölfstellige Kontonummer angegeben sein.", "BT-84"),
    ("IS-R-007", "Bei isländischem Verkäufer und Zahlungsart 42 muss eine zwölfstellige Kontonummer angegeben sein.", "BT-84"),
    ("IS-R-008", "Der Fälligkeitstermin EINDAGI (BT-122) muss die Form JJJJ-MM-TT haben.", "BT-122"),
    ("IS-R-009", "Mit einem EINDAGI (BT-122) muss auch das Fälligkeitsdatum (BT-9) angegeben sein.", "BT-9"),
    ("IS-R-010", "Der EINDAGI (BT-122) darf nicht vor dem Fälligkeitsdatum (BT-9) liegen.", "BT-9,BT-122"),
    ("IT-R-001", "Bei italienischen Verkäufern hat die Steuernummer (BT-32) 11 bis 16 Zeichen.", "BT-32"),
    ("IT-R-002", "Italienische Verkäufer müssen die erste Adresszeile (BT-35) angeben.", "BT-35"),
    ("IT-R-003", "Italienische Verkäufer müssen den Ort (BT-37) angeben.", "BT-37"),
    ("IT-R-004", "Italienische Verkäufer müssen die Postleitzahl (BT-38) angeben.", "BT-38"),
    ("NL-R-001", "Bei niederländischen Verkäufern muss eine Gutschrift auf die Rechnung verweisen (BT-25).", "BT-25"),
    ("NL-R-002", "Bei niederländischen Verkäufern muss die Anschrift Straße, Ort und Postleitzahl enthalten.", "BT-35,BT-37,BT-38"),
    ("NL-R-003", "Bei niederländischen Verkäufern muss die Registernummer (BT-30) eine KVK- oder OIN-Nummer sein (Schema 0106 oder 0190).", "BT-30"),
    ("NL-R-004", "Bei niederländischem Verkäufer und Käufer muss die Anschrift des Käufers Straße, Ort und Postleitzahl enthalten.", "BT-50,BT-52,BT-53"),
    ("NL-R-005", "Bei niederländischem Verkäufer und Käufer muss die Registernummer des Käufers (BT-47) eine KVK- oder OIN-Nummer sein.", "BT-47"),
    ("NL-R-006", "Bei niederländischen Verkäufern muss die Anschrift eines niederländischen Steuervertreters Straße, Ort und Postleitzahl enthalten.", "BG-12"),
    ("NL-R-007", "Niederländische Verkäufer müssen eine Zahlungsanweisung (BG-16) angeben.", "BG-16"),
    ("NL-R-008", "Bei niederländischem Verkäufer und Käufer muss die Zahlungsart (BT-81) 30, 48, 49, 57, 58 oder 59 sein.", "BT-81"),
    ("NL-R-009", "Ein Verweis auf eine Bestellposition (BT-132) verlangt eine Bestellnummer (BT-13) auf Dokumentebene.", "BT-13,BT-132"),
    ("NO-R-001", "Bei norwegischen Verkäufern lautet die Umsatzsteuernummer „NO“, neun Ziffern und „MVA“.", "BT-31"),
    ("NO-R-002", "Norwegische Aktiengesellschaften sollten „Foretaksregisteret“ bei den rechtlichen Angaben (BT-33) nennen.", "BT-33"),
    ("SE-R-001", "Bei schwedischen Verkäufern hat die Umsatzsteuernummer 14 Zeichen.", "BT-31"),
    ("SE-R-002", "Bei schwedischen Verkäufern sind die letzten zwölf Zeichen der Umsatzsteuernummer Ziffern.", "BT-31"),
    ("SE-R-003", "Die schwedische Organisationsnummer sollte nur aus Ziffern bestehen.", "BT-30"),
    ("SE-R-004", "Die schwedische Organisationsnummer hat zehn Zeichen.", "BT-30"),
    ("SE-R-005", "Schwedische Verkäufer mit Steuernummer müssen „Godkänd för F-skatt“ angeben.", "BT-32"),
    ("SE-R-006", "Schwedische Verkäufer verwenden nur die Umsatzsteuersätze 6, 12 oder 25 %.", "BT-119,BT-152"),
    ("SE-R-007", "Bei Plusgiro muss die Kontokennung aus Ziffern bestehen.", "BT-84"),
    ("SE-R-008", "Bei Bankgiro muss die Kontokennung aus Ziffern bestehen.", "BT-84"),
    ("SE-R-009", "Bei Bankgiro hat die Kontokennung 7 bis 8 Zeichen.", "BT-84"),
    ("SE-R-010", "Bei Plusgiro hat die Kontokennung 2 bis 8 Zeichen.", "BT-84"),
    ("SE-R-011", "Bankgiro und Plusgiro werden mit Zahlungsart 30 und der Bankkennung SE:BANKGIRO oder SE:PLUSGIRO angegeben.", "BT-81,BT-86"),
    ("SE-R-012", "Zwischen schwedischen Partnern sollte die Überweisung mit Zahlungsart 30 angegeben werden.", "BT-81"),
    ("SE-R-013", "Die letzte Ziffer der schwedischen Organisationsnummer ist keine gültige Prüfziffer.", "BT-30"),
]:
    both(rule, text, bt)

# --- Factur-X / ZUGFeRD EXTENDED ---------------------------------------------------------------
for rule, text, bt in [
    ("BR-FXEXT-01", "Eine Bemerkung mit Betreff-Code (BT-21) braucht einen Text, als Code (BT-X-5) oder frei (BT-22); stehen beide da, müssen sie dasselbe sagen.", "BT-21,BT-22"),
    ("BR-FXEXT-02", "Eine Positionsbemerkung mit Betreff-Code (BT-X-10) braucht einen Text, als Code (BT-X-9) oder frei (BT-127).", "BT-127"),
    ("BR-FXEXT-03", "Für diesen Geschäftspartner ist nur eine Umsatzsteuer-Identifikationsnummer als Steuerregistrierung erlaubt.", "-"),
    ("BR-FXEXT-04", "Die Artikeleigenschaft sollte einen Code aus der Liste UNTDED 6313 mit Factur-X-Erweiterung verwenden.", "BT-160"),
    ("BR-FXEXT-06", "Eine Position mit Verweis auf eine übergeordnete Position (BT-X-304) braucht die Art der Position (BT-X-8).", "BT-X-8"),
    ("BR-FXEXT-08", "Der Nettobetrag (BT-131) einer Zwischensumme (GROUP) ist nicht die Summe der Nettobeträge der Positionen darunter.", "BT-131"),
    ("BR-FXEXT-11", "Der Verweis auf eine übergeordnete Position (BT-X-304) nennt keine vorhandene Positionsnummer (BT-126).", "BT-126"),
    ("BR-FXEXT-12", "Unter einer Zwischensumme (GROUP) mit Nettobetrag müssen auch die untergeordneten Zwischensummen einen Nettobetrag (BT-131) nennen.", "BT-131"),
    ("BR-FXEXT-BR-22", "Eine gewöhnliche Rechnungsposition (DETAIL) braucht eine Menge (BT-129).", "BT-129"),
    ("BR-FXEXT-BR-23", "Eine gewöhnliche Rechnungsposition (DETAIL) braucht zur Menge eine Einheit (BT-130).", "BT-130"),
    ("BR-FXEXT-BR-24", "Eine gewöhnliche Rechnungsposition (DETAIL) braucht einen Nettobetrag (BT-131).", "BT-131"),
    ("BR-FXEXT-BR-26", "Eine gewöhnliche Rechnungsposition (DETAIL) braucht einen Nettopreis (BT-146).", "BT-146"),
    ("BR-FXEXT-BR-38", "Ein Zuschlag oder eine Steuer auf Dokumentebene (BG-21) braucht einen Grund (BT-104), einen Grund-Code (BT-105) oder einen Steuer-Code (BT-177).", "BT-104,BT-105"),
    ("BR-FXEXT-BR-44", "Ein Zuschlag oder eine Steuer in einer Position (BG-28) braucht einen Grund (BT-144), einen Grund-Code (BT-145) oder einen Steuer-Code (BT-193).", "BT-144,BT-145"),
    ("BR-FXEXT-BR-54-1", "Eine Artikeleigenschaft (BG-32) braucht einen Namen (BT-160) oder einen Code (BT-X-11).", "BT-160"),
    ("BR-FXEXT-BR-54-2", "Eine Artikeleigenschaft (BG-32) braucht genau einen Wert: als Text (BT-161) oder als Menge mit Einheit (BT-X-12).", "BT-161"),
    ("BR-FXEXT-CII-DT-097a", "Das Datum „{=normalize-space(.)}“ im Format 205 muss JJJJMMTTHHMMSS lauten.", "-"),
    ("BR-FXEXT-CO-04", "Eine gewöhnliche Rechnungsposition (DETAIL) braucht eine Umsatzsteuerkategorie (BT-151).", "BT-151"),
    ("BR-FXEXT-CO-10", "Die Summe der Positionsnettobeträge (BT-106) weicht um mehr als einen Cent je Position von der Summe der Positionen (BT-131) ab.", "BT-106,BT-131"),
    ("BR-FXEXT-CO-11", "Die Summe der Nachlässe (BT-107) weicht um mehr als einen Cent je Nachlass von den einzelnen Nachlässen (BT-92) ab.", "BT-107,BT-92"),
    ("BR-FXEXT-CO-12", "Die Summe der Zuschläge (BT-108) weicht um mehr als einen Cent je Betrag von den Zuschlägen (BT-99) und Logistikgebühren (BT-X-272) ab.", "BT-108,BT-99"),
    ("BR-FXEXT-CO-13", "Der Gesamtbetrag ohne Umsatzsteuer (BT-109) weicht um mehr als einen Cent je Betrag von Positionen abzüglich Nachlässe zuzüglich Zuschläge ab.", "BT-109"),
    ("BR-FXEXT-CO-15", "Der Gesamtbetrag mit Umsatzsteuer (BT-112) weicht von Gesamtbetrag ohne Umsatzsteuer (BT-109) zuzüglich Umsatzsteuer (BT-110) ab.", "BT-112,BT-109,BT-110"),
    ("BR-FXEXT-CO-16", "Der fällige Betrag (BT-115) ist nicht Gesamtbetrag mit Umsatzsteuer (BT-112) abzüglich gezahlt (BT-113) zuzüglich Rundung (BT-114) zuzüglich der für Dritte erhobenen Beträge (BT-179).", "BT-115,BT-112,BT-113,BT-114"),
    ("BR-FXEXT-S08b", "Der Nettobetrag der Kategorie „Normalsatz“ (S) (BT-116) weicht für diesen Satz um mehr als die Rundung von Positionen, Nachlässen und Zuschlägen ab.", "BT-116"),
    ("BR-FXEXT-S-09b", "Der Steuerbetrag der Kategorie „Normalsatz“ (S) (BT-117) weicht um mehr als die Rundung von Nettobetrag × Satz ab.", "BT-117,BT-116,BT-119"),
]:
    both(rule, text, bt)

for prefix, code, name in [("S", "S", "Normalsatz"), ("Z", "Z", "Nullsatz"), ("E", "E", "steuerbefreit"),
                           ("AE", "AE", "Umkehrung der Steuerschuld"), ("IC", "K", "innergemeinschaftliche Lieferung"),
                           ("G", "G", "Ausfuhr aus der EU"), ("O", "O", "nicht steuerbar"),
                           ("AF", "L", "IGIC der Kanarischen Inseln"), ("AG", "M", "IPSI von Ceuta und Melilla")]:
    both(f"BR-FXEXT-{prefix}-01", f"Positionen, Nachlässe, Zuschläge oder Logistikgebühren der Kategorie „{name}“ ({code}) verlangen eine Umsatzsteueraufschlüsselung (BG-23) mit dieser Kategorie.", "BG-23")
    for variant, what in (("08b", ""), ("08ini", " (für eine Rechnung)"), ("08rev", " (für eine Gutschrift)")):
        if prefix == "S" and variant == "08b":
            continue
        both(f"BR-FXEXT-{prefix}-{variant}", f"Der Nettobetrag der Kategorie „{name}“ ({code}) (BT-116) weicht um mehr als die Rundung von Positionen, Nachlässen, Zuschlägen und Logistikgebühren dieser Kategorie ab{what}.", "BT-116")
