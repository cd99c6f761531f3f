#!/usr/bin/env python3
"""Builds examples/rechnung-zugferd.pdf: a hybrid invoice PDF in the PDF/A-3 manner.

The invoice data come from examples/rechnung-cii.xml, turned into its EN 16931 profile variant
(other number, profile "urn:cen.eu:en16931:2017"). That XML is embedded as factur-x.xml and the
visible page is drawn from the same data, so page and XML cannot drift apart.

Standard library only; the PDF objects and the cross-reference table are written by hand.
The output is deterministic: fixed dates, no random identifiers.

    scripts/make-example-pdf.py [--cii examples/rechnung-cii.xml] [--out examples/rechnung-zugferd.pdf]
"""

import argparse
import hashlib
import pathlib
import xml.etree.ElementTree as ET
import zlib
from decimal import Decimal

ROOT = pathlib.Path(__file__).resolve().parent.parent

CII_NUMBER = "RE-2025-04711"
PDF_NUMBER = "RE-2025-04713"
XRECHNUNG_GUIDELINE = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"
EN16931_GUIDELINE = "urn:cen.eu:en16931:2017"
EMBEDDED_NAME = "factur-x.xml"
PDF_DATE = "D:20250314090000+01'00'"
XMP_DATE = "2025-03-14T09:00:00+01:00"

NS = {
    "rsm": "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100",
    "ram": "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100",
    "udt": "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100",
    "qdt": "urn:un:unece:uncefact:data:standard:QualifiedDataType:100",
}

DARK_BLUE = (0x1F / 255, 0x4E / 255, 0x78 / 255)
LIGHT_BLUE = (0xEA / 255, 0xF2 / 255, 0xF8 / 255)
GREY = (0.35, 0.35, 0.35)
BLACK = (0, 0, 0)
WHITE = (1, 1, 1)

PAGE_W, PAGE_H = 595.28, 841.89
LEFT, RIGHT = 56.0, PAGE_W - 48.0

UNIT_NAMES = {"H87": "Stück", "C62": "Stück", "HUR": "Std.", "LS": "pauschal", "KGM": "kg", "MTR": "m"}


# --- the embedded XML ----------------------------------------------------------------------

def replace_exactly(text, old, new, count):
    found = text.count(old)
    if found != count:
        raise SystemExit(f"{old!r} kommt {found}-mal statt {count}-mal in der CII-Vorlage vor")
    return text.replace(old, new)


def en16931_variant(cii_bytes):
    """The XRechnung example as a plain EN 16931 invoice with its own number."""
    text = cii_bytes.decode("utf-8")
    text = replace_exactly(text, XRECHNUNG_GUIDELINE, EN16931_GUIDELINE, 1)
    text = replace_exactly(text, CII_NUMBER, PDF_NUMBER, 2)
    return text.encode("utf-8")


# --- invoice facts for the page --------------------------------------------------------------

def text_of(element, path):
    found = element.find(path, NS)
    return "" if found is None or found.text is None else found.text.strip()


def date_of(element, path):
    raw = text_of(element, path)
    return f"{raw[6:8]}.{raw[4:6]}.{raw[0:4]}" if len(raw) == 8 else raw


def party_of(element):
    address = element.find("ram:PostalTradeAddress", NS)
    lines = [text_of(element, "ram:Name")]
    lines += [text_of(address, f"ram:{tag}") for tag in ("LineOne", "LineTwo", "LineThree")]
    lines.append(f"{text_of(address, 'ram:PostcodeCode')} {text_of(address, 'ram:CityName')}")
    return [line for line in lines if line.strip()]


def read_invoice(xml_bytes):
    root = ET.fromstring(xml_bytes)
    doc = root.find("rsm:ExchangedDocument", NS)
    trade = root.find("rsm:SupplyChainTradeTransaction", NS)
    agreement = trade.find("ram:ApplicableHeaderTradeAgreement", NS)
    delivery = trade.find("ram:ApplicableHeaderTradeDelivery", NS)
    settlement = trade.find("ram:ApplicableHeaderTradeSettlement", NS)
    seller = agreement.find("ram:SellerTradeParty", NS)
    contact = seller.find("ram:DefinedTradeContact", NS)
    seller_address = seller.find("ram:PostalTradeAddress", NS)
    period = settlement.find("ram:BillingSpecifiedPeriod", NS)
    totals = settlement.find("ram:SpecifiedTradeSettlementHeaderMonetarySummation", NS)
    account = settlement.find(".//ram:PayeePartyCreditorFinancialAccount", NS)
    terms = settlement.find("ram:SpecifiedTradePaymentTerms", NS)

    lines = []
    for item in trade.findall("ram:IncludedSupplyChainTradeLineItem", NS):
        quantity = item.find("ram:SpecifiedLineTradeDelivery/ram:BilledQuantity", NS)
        lines.append({
            "position": text_of(item, "ram:AssociatedDocumentLineDocument/ram:LineID"),
            "item_id": text_of(item, "ram:SpecifiedTradeProduct/ram:SellerAssignedID"),
            "name": text_of(item, "ram:SpecifiedTradeProduct/ram:Name"),
            "description": text_of(item, "ram:SpecifiedTradeProduct/ram:Description"),
            "quantity": Decimal(quantity.text.strip()),
            "unit": UNIT_NAMES.get(quantity.get("unitCode"), quantity.get("unitCode")),
            "price": Decimal(text_of(item, ".//ram:NetPriceProductTradePrice/ram:ChargeAmount")),
            "rate": text_of(item, ".//ram:ApplicableTradeTax/ram:RateApplicablePercent"),
            "total": Decimal(text_of(item, ".//ram:LineTotalAmount")),
        })

    taxes = []
    for tax in settlement.findall("ram:ApplicableTradeTax", NS):
        taxes.append((text_of(tax, "ram:RateApplicablePercent"),
                      Decimal(text_of(tax, "ram:BasisAmount")),
                      Decimal(text_of(tax, "ram:CalculatedAmount"))))

    return {
        "number": text_of(doc, "ram:ID"),
        "issue_date": date_of(doc, "ram:IssueDateTime/udt:DateTimeString"),
        "notes": [n.text.strip() for n in doc.findall("ram:IncludedNote/ram:Content", NS)],
        "seller": party_of(seller),
        "seller_name": text_of(seller, "ram:Name"),
        "seller_street": text_of(seller_address, "ram:LineOne"),
        "seller_place": f"{text_of(seller_address, 'ram:PostcodeCode')} "
                        f"{text_of(seller_address, 'ram:CityName')}",
        "seller_vat": text_of(seller, "ram:SpecifiedTaxRegistration/ram:ID"),
        "seller_register": text_of(seller, "ram:SpecifiedLegalOrganization/ram:ID"),
        "contact_name": text_of(contact, "ram:PersonName"),
        "contact_phone": text_of(contact, "ram:TelephoneUniversalCommunication/ram:CompleteNumber"),
        "contact_mail": text_of(contact, "ram:EmailURIUniversalCommunication/ram:URIID"),
        "buyer": party_of(agreement.find("ram:BuyerTradeParty", NS)),
        "buyer_reference": text_of(agreement, "ram:BuyerReference"),
        "order": text_of(agreement, "ram:BuyerOrderReferencedDocument/ram:IssuerAssignedID"),
        "delivery_note": text_of(delivery, "ram:DeliveryNoteReferencedDocument/ram:IssuerAssignedID"),
        "ship_to": party_of(delivery.find("ram:ShipToTradeParty", NS)),
        "period": f"{date_of(period, 'ram:StartDateTime/udt:DateTimeString')} – "
                  f"{date_of(period, 'ram:EndDateTime/udt:DateTimeString')}",
        "due_date": date_of(terms, "ram:DueDateDateTime/udt:DateTimeString"),
        "currency": text_of(settlement, "ram:InvoiceCurrencyCode"),
        "iban": text_of(account, "ram:IBANID"),
        "account_name": text_of(account, "ram:AccountName"),
        "lines": lines,
        "taxes": taxes,
        "net": Decimal(text_of(totals, "ram:TaxBasisTotalAmount")),
        "tax_total": Decimal(text_of(totals, "ram:TaxTotalAmount")),
        "grand_total": Decimal(text_of(totals, "ram:GrandTotalAmount")),
        "due_payable": Decimal(text_of(totals, "ram:DuePayableAmount")),
    }


def money(value):
    """1234.5 -> "1.234,50" (German grouping)."""
    whole, frac = f"{value:,.2f}".split(".")
    return whole.replace(",", ".") + "," + frac


def quantity_text(value):
    text = f"{value.normalize():f}"
    return text.replace(".", ",")


def spaced_iban(iban):
    return " ".join(iban[i:i + 4] for i in range(0, len(iban), 4))


# --- text metrics (Helvetica and Helvetica-Bold, the standard 14 fonts' widths) --------------

_ASCII = "".join(chr(c) for c in range(32, 127))
_REGULAR = [278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
            556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
            1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
            667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
            333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
            556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584]
_BOLD = [278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
         556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
         975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
         667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
         333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
         611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584]
_EXTRA_REGULAR = {"ä": 556, "ö": 556, "ü": 556, "Ä": 667, "Ö": 778, "Ü": 722, "ß": 611,
                  "€": 556, "„": 333, "“": 333, "–": 556, "·": 278, "×": 584, "é": 556}
_EXTRA_BOLD = {"ä": 556, "ö": 611, "ü": 611, "Ä": 722, "Ö": 778, "Ü": 722, "ß": 611,
               "€": 556, "„": 500, "“": 500, "–": 556, "·": 278, "×": 584, "é": 556}
WIDTHS = {
    "F1": {**dict(zip(_ASCII, _REGULAR)), **_EXTRA_REGULAR},
    "F2": {**dict(zip(_ASCII, _BOLD)), **_EXTRA_BOLD},
}


def text_width(text, font, size):
    table = WIDTHS[font]
    return sum(table.get(ch, 556) for ch in text) * size / 1000.0


def wrap(text, font, size, width):
    lines, current = [], ""
    for word in text.split():
        candidate = f"{current} {word}".strip()
        if current and text_width(candidate, font, size) > width:
            lines.append(current)
            current = word
        else:
            current = candidate
    if current:
        lines.append(current)
    return lines


# --- page content ----------------------------------------------------------------------------

def pdf_string(text):
    raw = text.encode("cp1252")
    raw = raw.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
    return b"(" + raw + b")"


class Canvas:
    """Collects content-stream operators; y grows upwards as in PDF."""

    def __init__(self):
        self.ops = []

    def raw(self, line):
        self.ops.append(line.encode("ascii") if isinstance(line, str) else line)

    def fill_rect(self, x, y, w, h, rgb):
        self.raw(f"{rgb[0]:.3f} {rgb[1]:.3f} {rgb[2]:.3f} rg {x:.2f} {y:.2f} {w:.2f} {h:.2f} re f")

    def line(self, x1, y1, x2, y2, rgb=GREY, width=0.5):
        self.raw(f"{rgb[0]:.3f} {rgb[1]:.3f} {rgb[2]:.3f} RG {width:.2f} w "
                 f"{x1:.2f} {y1:.2f} m {x2:.2f} {y2:.2f} l S")

    def text(self, x, y, text, font="F1", size=9.0, rgb=BLACK, align="left"):
        if align == "right":
            x -= text_width(text, font, size)
        elif align == "center":
            x -= text_width(text, font, size) / 2
        self.raw(f"BT {rgb[0]:.3f} {rgb[1]:.3f} {rgb[2]:.3f} rg /{font} {size:.1f} Tf "
                 f"{x:.2f} {y:.2f} Td ".encode("ascii") + pdf_string(text) + b" Tj ET")

    def stream(self):
        return b"\n".join(self.ops) + b"\n"


def draw_page(inv):
    c = Canvas()
    cur = inv["currency"]

    # Header band with the seller's name.
    c.fill_rect(0, PAGE_H - 92, PAGE_W, 92, DARK_BLUE)
    c.text(LEFT, PAGE_H - 48, inv["seller_name"], "F2", 20, WHITE)
    c.text(LEFT, PAGE_H - 68, "Büro- und Objekteinrichtung · Planung · Montage", "F1", 10, LIGHT_BLUE)
    c.text(RIGHT, PAGE_H - 48, "RECHNUNG", "F2", 16, WHITE, "right")
    c.text(RIGHT, PAGE_H - 68, "mit eingebetteten Rechnungsdaten (EN 16931)", "F1", 8.5, LIGHT_BLUE,
           "right")

    # Address window: sender line, then the buyer.
    y = PAGE_H - 140
    sender = f"{inv['seller_name']} · {inv['seller_street']} · {inv['seller_place']}"
    c.text(LEFT, y, sender, "F1", 7, GREY)
    c.line(LEFT, y - 3, LEFT + text_width(sender, "F1", 7), y - 3, GREY, 0.4)
    y -= 18
    for i, line in enumerate(inv["buyer"]):
        c.text(LEFT, y, line, "F2" if i == 0 else "F1", 10)
        y -= 13

    # Facts block on the right.
    facts = [
        ("Rechnungsnummer", inv["number"]),
        ("Rechnungsdatum", inv["issue_date"]),
        ("Leistungszeitraum", inv["period"]),
        ("Lieferschein", inv["delivery_note"]),
        ("Ihre Bestellung", inv["order"]),
        ("Leitweg-ID", inv["buyer_reference"]),
        ("Fällig am", inv["due_date"]),
    ]
    box_x, box_w = 340.0, RIGHT - 340.0
    box_top = PAGE_H - 124
    box_h = 14 * len(facts) + 10
    c.fill_rect(box_x, box_top - box_h, box_w, box_h, LIGHT_BLUE)
    fy = box_top - 15
    for label, value in facts:
        c.text(box_x + 8, fy, label, "F1", 8.5, GREY)
        c.text(RIGHT - 8, fy, value, "F2", 8.5, BLACK, "right")
        fy -= 14

    # Title and greeting.
    y = box_top - box_h - 34
    c.text(LEFT, y, f"Rechnung {inv['number']}", "F2", 14, DARK_BLUE)
    y -= 18
    delivery = " · ".join(inv["ship_to"][1:])
    c.text(LEFT, y, f"Lieferanschrift: {delivery}", "F1", 8.5, GREY)
    y -= 13
    for line in wrap(inv["notes"][0], "F1", 9, RIGHT - LEFT):
        c.text(LEFT, y, line, "F1", 9)
        y -= 12

    # Line table.
    cols = {"pos": LEFT + 4, "name": LEFT + 30, "qty": 330.0, "unit": 337.0, "price": 440.0,
            "rate": 480.0, "total": RIGHT - 4}
    y -= 10
    c.fill_rect(LEFT, y - 6, RIGHT - LEFT, 20, DARK_BLUE)
    for key, label, align in (("pos", "Pos.", "left"), ("name", "Bezeichnung", "left"),
                              ("qty", "Menge", "right"), ("unit", "Einheit", "left"),
                              ("price", "Einzelpreis", "right"), ("rate", "USt.", "right"),
                              ("total", f"Betrag {cur}", "right")):
        c.text(cols[key], y, label, "F2", 8.5, WHITE, align)
    y -= 8
    for index, item in enumerate(inv["lines"]):
        desc_lines = wrap(item["description"], "F1", 7.5, cols["qty"] - cols["name"] - 30)
        name_lines = wrap(item["name"], "F2", 9, cols["qty"] - cols["name"] - 30)
        height = 8 + 11 * len(name_lines) + 9.5 * len(desc_lines) + 9 + 2
        if index % 2 == 1:
            c.fill_rect(LEFT, y - height, RIGHT - LEFT, height, LIGHT_BLUE)
        ty = y - 15
        c.text(cols["pos"], ty, item["position"], "F1", 9)
        c.text(cols["qty"], ty, quantity_text(item["quantity"]), "F1", 9, BLACK, "right")
        c.text(cols["unit"], ty, item["unit"], "F1", 9)
        c.text(cols["price"], ty, money(item["price"]), "F1", 9, BLACK, "right")
        c.text(cols["rate"], ty, f"{item['rate']} %", "F1", 9, BLACK, "right")
        c.text(cols["total"], ty, money(item["total"]), "F1", 9, BLACK, "right")
        for line in name_lines:
            c.text(cols["name"], ty, line, "F2", 9)
            ty -= 11
        for line in desc_lines:
            c.text(cols["name"], ty, line, "F1", 7.5, GREY)
            ty -= 9.5
        c.text(cols["name"], ty, f"Art.-Nr. {item['item_id']}", "F1", 7, GREY)
        y -= height
    c.line(LEFT, y, RIGHT, y, DARK_BLUE, 1.0)

    # Totals.
    y -= 18
    label_x = 330.0
    rows = [("Summe netto", inv["net"])]
    rows += [(f"Umsatzsteuer {rate} % auf {money(basis)}", amount) for rate, basis, amount in inv["taxes"]]
    for label, amount in rows:
        c.text(label_x, y, label, "F1", 9)
        c.text(cols["total"], y, f"{money(amount)} {cur}", "F1", 9, BLACK, "right")
        y -= 14
    y -= 4
    c.fill_rect(label_x - 8, y - 7, RIGHT - label_x + 8, 20, DARK_BLUE)
    c.text(label_x, y, "Rechnungsbetrag", "F2", 10, WHITE)
    c.text(cols["total"], y, f"{money(inv['grand_total'])} {cur}", "F2", 10, WHITE, "right")

    # Payment.
    y -= 40
    c.text(LEFT, y, "Zahlung", "F2", 10, DARK_BLUE)
    y -= 14
    payment = (f"Bitte überweisen Sie {money(inv['due_payable'])} {cur} bis zum {inv['due_date']} "
               f"ohne Abzug unter Angabe der Rechnungsnummer {inv['number']} auf das Konto "
               f"{inv['account_name']}, IBAN {spaced_iban(inv['iban'])}.")
    for line in wrap(payment, "F1", 9, RIGHT - LEFT):
        c.text(LEFT, y, line, "F1", 9)
        y -= 12
    y -= 6
    c.text(LEFT, y, "Vielen Dank für die gute Zusammenarbeit!", "F1", 9)

    # Footer with the seller's particulars.
    fy = 78.0
    c.line(LEFT, fy + 14, RIGHT, fy + 14, DARK_BLUE, 0.8)
    third = (RIGHT - LEFT) / 3
    columns = [
        [inv["seller_name"], inv["seller_street"], inv["seller_place"]],
        [f"Ansprechpartner: {inv['contact_name']}", f"Telefon {inv['contact_phone']}",
         inv["contact_mail"]],
        [f"USt-IdNr. {inv['seller_vat']}", f"Amtsgericht Bremen {inv['seller_register']}",
         f"IBAN {spaced_iban(inv['iban'])}"],
    ]
    for i, column in enumerate(columns):
        ly = fy
        for line in column:
            c.text(LEFT + i * third, ly, line, "F1", 7, GREY)
            ly -= 9.5
    c.text(PAGE_W / 2, 34, "Alle Firmen, Personen und Bankdaten dieser Beispielrechnung sind frei "
           f"erfunden. Die Rechnungsdaten liegen als {EMBEDDED_NAME} in dieser PDF-Datei.",
           "F1", 6.5, GREY, "center")
    return c.stream()


# --- PDF objects -----------------------------------------------------------------------------

def xmp_metadata(number):
    return f"""<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/">
   <pdfaid:part>3</pdfaid:part>
   <pdfaid:conformance>B</pdfaid:conformance>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Rechnung {number}</rdf:li></rdf:Alt></dc:title>
   <dc:creator><rdf:Seq><rdf:li>Lindenhof Büromöbel GmbH</rdf:li></rdf:Seq></dc:creator>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/">
   <xmp:CreateDate>{XMP_DATE}</xmp:CreateDate>
   <xmp:ModifyDate>{XMP_DATE}</xmp:ModifyDate>
   <xmp:CreatorTool>Kolvaro scripts/make-example-pdf.py</xmp:CreatorTool>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:pdf="http://ns.adobe.com/pdf/1.3/">
   <pdf:Producer>Kolvaro scripts/make-example-pdf.py</pdf:Producer>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:pdfaExtension="http://www.aiim.org/pdfa/ns/extension/"
    xmlns:pdfaSchema="http://www.aiim.org/pdfa/ns/schema#"
    xmlns:pdfaProperty="http://www.aiim.org/pdfa/ns/property#">
   <pdfaExtension:schemas>
    <rdf:Bag>
     <rdf:li rdf:parseType="Resource">
      <pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>
      <pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI>
      <pdfaSchema:prefix>fx</pdfaSchema:prefix>
      <pdfaSchema:property>
       <rdf:Seq>
        <rdf:li rdf:parseType="Resource"><pdfaProperty:name>DocumentFileName</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>Name of the embedded XML invoice file</pdfaProperty:description></rdf:li>
        <rdf:li rdf:parseType="Resource"><pdfaProperty:name>DocumentType</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>INVOICE</pdfaProperty:description></rdf:li>
        <rdf:li rdf:parseType="Resource"><pdfaProperty:name>Version</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>Version of the XML schema</pdfaProperty:description></rdf:li>
        <rdf:li rdf:parseType="Resource"><pdfaProperty:name>ConformanceLevel</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>Conformance level of the embedded XML</pdfaProperty:description></rdf:li>
       </rdf:Seq>
      </pdfaSchema:property>
     </rdf:li>
    </rdf:Bag>
   </pdfaExtension:schemas>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:fx="urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#">
   <fx:DocumentType>INVOICE</fx:DocumentType>
   <fx:DocumentFileName>{EMBEDDED_NAME}</fx:DocumentFileName>
   <fx:Version>1.0</fx:Version>
   <fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>""".encode("utf-8")


def pdf_text_string(text):
    """A text string for the Info dictionary: UTF-16BE with byte-order mark, as hex."""
    return b"<FEFF" + text.encode("utf-16-be").hex().upper().encode("ascii") + b">"


class PdfWriter:
    def __init__(self):
        self.objects = []  # bodies, object number = index + 1

    def reserve(self):
        self.objects.append(None)
        return len(self.objects)

    def set(self, number, body):
        self.objects[number - 1] = body

    def add(self, body):
        number = self.reserve()
        self.set(number, body)
        return number

    @staticmethod
    def stream(dictionary, data):
        return dictionary + b" /Length " + str(len(data)).encode() + b" >>\nstream\n" + data + \
            b"\nendstream"

    def write(self, root, info, file_id):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(self.objects, start=1):
            offsets.append(len(out))
            out += f"{number} 0 obj\n".encode() + body + b"\nendobj\n"
        xref = len(out)
        out += f"xref\n0 {len(self.objects) + 1}\n0000000000 65535 f \n".encode()
        for offset in offsets:
            out += f"{offset:010d} 00000 n \n".encode()
        out += (f"trailer\n<< /Size {len(self.objects) + 1} /Root {root} 0 R /Info {info} 0 R "
                f"/ID [<{file_id}> <{file_id}>] >>\nstartxref\n{xref}\n%%EOF\n").encode()
        return bytes(out)


def build_pdf(xml_bytes):
    invoice = read_invoice(xml_bytes)
    w = PdfWriter()
    catalog = w.reserve()
    pages = w.reserve()
    page = w.reserve()

    regular = w.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                    b"/Encoding /WinAnsiEncoding >>")
    bold = w.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold "
                 b"/Encoding /WinAnsiEncoding >>")
    content = w.add(w.stream(b"<< /Filter /FlateDecode", zlib.compress(draw_page(invoice), 9)))
    w.set(page, (f"<< /Type /Page /Parent {pages} 0 R /MediaBox [0 0 {PAGE_W} {PAGE_H}] "
                 f"/Resources << /Font << /F1 {regular} 0 R /F2 {bold} 0 R >> >> "
                 f"/Contents {content} 0 R >>").encode())
    w.set(pages, f"<< /Type /Pages /Kids [{page} 0 R] /Count 1 >>".encode())

    checksum = hashlib.md5(xml_bytes).hexdigest().upper()
    embedded = w.add(w.stream(
        (f"<< /Type /EmbeddedFile /Subtype /text#2Fxml /Filter /FlateDecode "
         f"/Params << /ModDate ({PDF_DATE}) /Size {len(xml_bytes)} /CheckSum <{checksum}> >>").encode(),
        zlib.compress(xml_bytes, 9)))
    filespec = w.add((f"<< /Type /Filespec /F ({EMBEDDED_NAME}) /UF ({EMBEDDED_NAME}) "
                      f"/Desc (Rechnungsdaten im Profil EN 16931) /AFRelationship /Data "
                      f"/EF << /F {embedded} 0 R /UF {embedded} 0 R >> >>").encode())
    metadata = w.add(w.stream(b"<< /Type /Metadata /Subtype /XML", xmp_metadata(invoice["number"])))
    w.set(catalog, (f"<< /Type /Catalog /Pages {pages} 0 R /Lang (de-DE) "
                    f"/Metadata {metadata} 0 R /PageMode /UseAttachments "
                    f"/Names << /EmbeddedFiles << /Names [({EMBEDDED_NAME}) {filespec} 0 R] >> >> "
                    f"/AF [{filespec} 0 R] >>").encode())
    info = w.add(b"<< /Title " + pdf_text_string(f"Rechnung {invoice['number']}") +
                 b" /Author " + pdf_text_string(invoice["seller_name"]) +
                 b" /Producer (Kolvaro scripts/make-example-pdf.py)" +
                 f" /CreationDate ({PDF_DATE}) /ModDate ({PDF_DATE}) >>".encode())
    file_id = hashlib.md5(xml_bytes + b"rechnung-zugferd").hexdigest().upper()
    return w.write(catalog, info, file_id)


def main():
    parser = argparse.ArgumentParser(description="Erzeugt die Beispiel-PDF mit eingebetteter Rechnung.")
    parser.add_argument("--cii", type=pathlib.Path, default=ROOT / "examples" / "rechnung-cii.xml")
    parser.add_argument("--out", type=pathlib.Path, default=ROOT / "examples" / "rechnung-zugferd.pdf")
    args = parser.parse_args()
    xml_bytes = en16931_variant(args.cii.read_bytes())
    args.out.write_bytes(build_pdf(xml_bytes))
    print(f"{args.out}: {EMBEDDED_NAME} mit {len(xml_bytes)} Bytes eingebettet")


if __name__ == "__main__":
    main()
